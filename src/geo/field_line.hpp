// One line of a delimited file (CSV) with some fields converted: the listed fields are read
// as one angle each and replaced by its text; every other field, the quoting and the line end
// pass through unchanged. A pure function of the line, its options and the arithmetic; the
// fields that cannot be read are kept as they were and handed to a report.
//
// Settled here:
// - Fields are split as CSV splits them: a field that begins with a double quote runs to its
//   closing quote ("" inside stands for one quote), so delimiters inside quotes do not split.
//   A quoted field's angle is read from its unquoted text and written back inside quotes.
// - An empty field stays empty and is no error; a line with fewer fields has nothing to convert
//   in the missing ones.
// - A header: on the first line of a file, when none of the listed fields that are present
//   and not empty reads as an angle, the line passes through unchanged, with no report.
// - A header names a field's kind for --to-dms's letters: lat or latitude a latitude; lon,
//   lng, long or longitude a longitude (any case, blanks and quotes around it ignored).
#pragma once
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "geo/coordinate_line.hpp"
#include "geo/dms_text.hpp"
#include "geo/geo_options.hpp"
#include "numbers/arithmetic.hpp"

namespace degcalc::geo {

// Hears of each field that cannot be read: its number, counted from 1, and the reason.
class FieldReport {
 public:
  virtual void refused(std::size_t field, std::string_view reason) = 0;

 protected:
  ~FieldReport() = default;
};

// The longest line convert_fields writes for a line of `length` bytes, its line end included.
std::size_t longest_field_line(std::size_t length);

// Whether the first line of a file is a header.
bool is_header(const GeoOptions& options, std::string_view line);

// The kind of each field (from field 1) that a header names.
std::vector<AngleKind> header_kinds(const GeoOptions& options, std::string_view line);

// `line` is without its line end; `line_end` is what the output line ends with; `first_line`
// is true for the first line of a file (a possible header). `kinds` (from field 1) gives the
// fields' kinds where the angle's own letter does not.
CoordinateOutcome convert_fields(const numbers::Arithmetic& arithmetic, const GeoOptions& options,
                                 std::string_view line, std::string_view line_end, bool first_line, char* out,
                                 FieldReport& report, std::span<const AngleKind> kinds = {});

}  // namespace degcalc::geo
