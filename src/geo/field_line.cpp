// CSV fields split, the listed ones read and replaced, the rest copied.
#include "geo/field_line.hpp"

#include <cstring>
#include <string>

#include "geo/angle_text.hpp"
#include "geo/notation_reader.hpp"

namespace degcalc::geo {
namespace {

struct Field {
  std::string_view raw;   // as it stands in the line
  std::string_view text;  // what is read: the raw field, or its quoted text
  bool quoted = false;
  bool escaped = false;   // the quoted text holds "" pairs
};

// The field that starts at `at`; `at` moves past it and its delimiter.
Field next_field(std::string_view line, std::size_t& at, char delimiter) {
  const std::size_t start = at;
  Field field;
  if (at < line.size() && line[at] == '"') {
    std::size_t close = at + 1;
    for (;;) {
      close = line.find('"', close);
      if (close == std::string_view::npos) break;
      if (close + 1 < line.size() && line[close + 1] == '"') {
        field.escaped = true;
        close += 2;
        continue;
      }
      break;
    }
    if (close != std::string_view::npos) {
      field.quoted = true;
      field.text = line.substr(at + 1, close - at - 1);
      at = close + 1;
    }
  }
  const std::size_t end = line.find(delimiter, at);
  at = end == std::string_view::npos ? line.size() : end;
  field.raw = line.substr(start, at - start);
  if (!field.quoted) field.text = field.raw;
  // Text after a closing quote makes the field no quoted field after all.
  if (field.quoted && field.raw.size() != field.text.size() + 2) {
    field.quoted = false;
    field.text = field.raw;
  }
  return field;
}

// Reads a field's angle; an escaped quoted field is read from its unescaped copy in `copy`,
// which must outlive the reading (its numbers point into it).
Reading read_field(const Field& field, std::string& copy) {
  if (!field.escaped) return read_angle(field.text);
  copy.clear();
  for (std::size_t i = 0; i < field.text.size(); ++i) {
    copy += field.text[i];
    if (field.text[i] == '"') ++i;  // the second of a pair
  }
  return read_angle(copy);
}

std::size_t put(char* out, std::size_t at, std::string_view text) {
  std::memcpy(out + at, text.data(), text.size());
  return at + text.size();
}

AngleKind kind_named(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '"')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '"')) name.remove_suffix(1);
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "lat" || lower == "latitude") return AngleKind::latitude;
  if (lower == "lon" || lower == "lng" || lower == "long" || lower == "longitude") return AngleKind::longitude;
  return AngleKind::unknown;
}

}  // namespace

std::vector<AngleKind> header_kinds(const GeoOptions& options, std::string_view line) {
  std::vector<AngleKind> kinds;
  for (std::size_t at = 0; at <= line.size(); ++at) kinds.push_back(kind_named(next_field(line, at, options.delimiter).raw));
  return kinds;
}

bool is_header(const GeoOptions& options, std::string_view line) {
  std::size_t at = 0, number = 0;
  bool any_read = false, any_refused = false;
  std::string copy;
  while (at <= line.size()) {
    const Field field = next_field(line, at, options.delimiter);
    ++at;  // past the delimiter
    if (!options.field_listed(++number) || field.text.empty()) continue;
    const int angles = read_field(field, copy).angles;
    any_refused = any_refused || angles < 0;
    any_read = any_read || angles > 0;
  }
  return any_refused && !any_read;
}

std::size_t longest_field_line(std::size_t length) { return (length + 1) * (longest_angle_text + 2) + 2; }

CoordinateOutcome convert_fields(const numbers::Arithmetic& arithmetic, const GeoOptions& options,
                                 std::string_view line, std::string_view line_end, bool first_line, char* out,
                                 FieldReport& report, std::span<const AngleKind> kinds) {
  if (first_line && is_header(options, line)) return {put(out, put(out, 0, line), line_end), false};
  std::size_t at = 0, number = 0, written = 0;
  bool failed = false;
  std::string copy;
  while (at <= line.size()) {
    if (number > 0) out[written++] = options.delimiter;
    const Field field = next_field(line, at, options.delimiter);
    ++at;  // past the delimiter
    if (!options.field_listed(++number) || field.text.empty()) {
      written = put(out, written, field.raw);
      continue;
    }
    const Reading reading = read_field(field, copy);
    if (reading.angles < 0) {
      report.refused(number, reading.refusal.view());
      failed = true;
    }
    if (reading.angles != 1) {
      written = put(out, written, field.raw);
      continue;
    }
    if (field.quoted) out[written++] = '"';
    AngleKind kind = kind_of(reading.angle[0]);
    if (kind == AngleKind::unknown && number <= kinds.size()) kind = kinds[number - 1];
    written += write_angle(arithmetic, options, reading.angle[0], kind, out + written);
    if (field.quoted) out[written++] = '"';
  }
  return {put(out, written, line_end), failed};
}

}  // namespace degcalc::geo
