// The compiled terminfo format: a header of six counts, the names, the booleans, the numbers,
// the string offsets and the string table; then, optionally, the same for the extended
// (user-defined) capabilities, whose names are stored after their string values.
#include "platform/posix/terminfo.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

namespace degcalc::platform {
namespace {

// Turns a terminal name into its colour abilities. The search builds an ordered list of
// directories from the environment and the system paths, reads each candidate file whole into
// memory, and hands the bytes to the parser, stopping at the first one that parses. The parser
// walks the bytes once, front to back, through a bounds-checked cursor, so each section has to be
// consumed in file order even where its content is not needed.
constexpr int magic_16bit_numbers = 0432;
constexpr int magic_32bit_numbers = 01036;
constexpr int colors_index = 13;  // the colors capability among the standard numbers
constexpr std::size_t largest_entry = 1 << 16;
const char* const system_directories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// Little-endian reads that fail past the end instead of reading beyond it.
class Reader {
 public:
  // Holds a view, not a copy: the bytes have to outlive the reader. Throughout, at_ never exceeds
  // the size, which keeps the subtractions below from wrapping.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool skip(std::size_t count) {
    // Compared with what is left, since at_ + count could overflow for a huge count.
    if (count > bytes_.size() - at_) return false;
    at_ += count;
    return true;
  }
  // Evenness is counted from the start of the span, so the span has to begin at the entry's first
  // byte.
  bool align() { return at_ % 2 == 0 || skip(1); }
  std::optional<int> short_value() {
    if (bytes_.size() - at_ < 2) return std::nullopt;
    const int v = bytes_[at_] | bytes_[at_ + 1] << 8;
    at_ += 2;
    // Sign-extends by hand: FF FF reads as 65535 and becomes -1, FE FF becomes -2. Callers take a
    // negative value as absent.
    return v >= 0x8000 ? v - 0x10000 : v;
  }
  std::optional<long> number(bool wide) {
    if (!wide) return short_value();
    if (bytes_.size() - at_ < 4) return std::nullopt;
    const std::uint32_t v = std::uint32_t(bytes_[at_]) | std::uint32_t(bytes_[at_ + 1]) << 8 |
                            std::uint32_t(bytes_[at_ + 2]) << 16 | std::uint32_t(bytes_[at_ + 3]) << 24;
    at_ += 4;
    // Going through 32 bits keeps the sign where long is wider: FF FF FF FF gives -1, not
    // 4294967295.
    return long(std::int32_t(v));
  }
  std::size_t at() const { return at_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The NUL-ended text at `offset` of a string table, or nothing when it runs off the table.
std::optional<std::string_view> table_text(std::span<const std::uint8_t> table, int offset) {
  // A negative offset marks a string without a value, so it has to be refused before the cast
  // makes it huge.
  if (offset < 0 || std::size_t(offset) >= table.size()) return std::nullopt;
  const auto* start = reinterpret_cast<const char*>(table.data()) + offset;
  const void* end = std::memchr(start, 0, table.size() - std::size_t(offset));
  if (!end) return std::nullopt;
  return std::string_view(start, std::size_t(static_cast<const char*>(end) - start));
}

// The extended part: only the names matter, and whether a boolean is set or a number or
// string present; RGB may be of any of the three types.
bool read_extended(Reader& in, bool wide, TerminfoColours& result) {
  // In order: booleans, numbers, strings, items in the string table, and the table's size in
  // bytes.
  std::array<int, 5> counts{};
  for (int& c : counts) {
    const auto v = in.short_value();
    if (!v || *v < 0) return false;
    c = *v;
  }
  const auto [booleans, numbers, strings, items, table_size] = counts;
  const std::size_t boolean_start = in.at();
  // The skip proves that the boolean bytes exist before the loop below indexes them.
  if (!in.skip(std::size_t(booleans)) || !in.align()) return false;
  std::vector<bool> present;
  // Filled in the order booleans, numbers, strings, the same order as the names, so index i means
  // the same capability in both lists. Only the byte 1 counts as set.
  for (int i = 0; i < booleans; ++i) present.push_back(in.bytes()[boolean_start + std::size_t(i)] == 1);
  for (int i = 0; i < numbers; ++i) {
    const auto v = in.number(wide);
    if (!v) return false;
    present.push_back(*v >= 0);
  }
  std::vector<int> string_offsets;
  for (int i = 0; i < strings; ++i) {
    const auto v = in.short_value();
    if (!v) return false;
    string_offsets.push_back(*v);
    present.push_back(*v >= 0);
  }
  const int names = booleans + numbers + strings;
  if (items < names) return false;
  std::vector<int> name_offsets;
  for (int i = 0; i < names; ++i) {
    const auto v = in.short_value();
    if (!v) return false;
    name_offsets.push_back(*v);
  }
  const std::size_t table_start = in.at();
  if (!in.skip(std::size_t(table_size))) return false;
  const auto table = in.bytes().subspan(table_start, std::size_t(table_size));
  // The names follow the last string value.
  std::size_t names_start = 0;
  // Takes the furthest end, as offsets need not ascend: values "abc" at 0 and "de" at 4 end at 4
  // and 7, so names start at 7. Absent strings yield no text and are passed over.
  for (int offset : string_offsets)
    if (const auto text = table_text(table, offset))
      names_start = std::max(names_start, std::size_t(offset) + text->size() + 1);
  if (names_start > table.size()) return false;
  const auto name_table = table.subspan(names_start);
  for (int i = 0; i < names; ++i) {
    // Name offsets count from the start of the names, not of the whole table.
    const auto name = table_text(name_table, name_offsets[std::size_t(i)]);
    if (!name) return false;
    const bool is_boolean = i < booleans;
    if (present[std::size_t(i)] && (*name == "RGB" || (*name == "Tc" && is_boolean)))
      result.direct = true;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  // Caps what is read: a longer file is cut at 65536 bytes, and the parser judges that part.
  std::vector<std::uint8_t> bytes(largest_entry);
  std::size_t size = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    // An error ends the loop as the end of the file does. A directory, for instance, opens but
    // cannot be read, giving empty bytes that the parser then rejects.
    if (n <= 0) break;
    size += std::size_t(n);
    if (size == bytes.size()) break;
  }
  ::close(fd);
  bytes.resize(size);
  return bytes;
}

// A terminal name that is safe to put in a path.
bool plain_name(std::string_view term) {
  // A slash or a dot name could lead out of the directory, and a NUL would cut the path short in
  // open().
  return !term.empty() && term.find('/') == std::string_view::npos && term != "." && term != ".." &&
         term.find('\0') == std::string_view::npos;
}

// Needs a non-empty term, which plain_name() has ensured before the call.
std::optional<TerminfoColours> find_in(const std::string& directory, std::string_view term) {
  if (directory.empty()) return std::nullopt;
  static constexpr char hex[] = "0123456789abcdef";
  // Unsigned, so that a byte of 0x80 or more still gives table indexes from 0 to 15.
  const auto first = static_cast<unsigned char>(term[0]);
  const std::string letter(1, term[0]);
  // For "xterm" the first letter is 0x78, so the subdirectories tried are "x" and then "78".
  const std::string code{hex[first >> 4], hex[first & 15]};
  for (const std::string& sub : {letter, code}) {
    const auto bytes = read_file(directory + "/" + sub + "/" + std::string(term));
    if (!bytes) continue;
    // A file that does not parse does not end the search; one that parses does, even if it names
    // no colours.
    if (const auto colours = parse_terminfo(*bytes)) return colours;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TerminfoColours> parse_terminfo(std::span<const std::uint8_t> entry) {
  Reader in(entry);
  std::array<int, 6> header{};
  for (int& h : header) {
    const auto v = in.short_value();
    if (!v) return std::nullopt;
    h = *v;
  }
  const auto [magic, names_size, booleans, numbers, strings, table_size] = header;
  if (magic != magic_16bit_numbers && magic != magic_32bit_numbers) return std::nullopt;
  if (names_size < 0 || booleans < 0 || numbers < 0 || strings < 0 || table_size < 0) return std::nullopt;
  const bool wide = magic == magic_32bit_numbers;
  // Numbers start at an even offset: after the 12 header bytes, 15 of names and 38 booleans end at
  // 65, so one padding byte is skipped.
  if (!in.skip(std::size_t(names_size) + std::size_t(booleans)) || !in.align()) return std::nullopt;
  TerminfoColours result;
  for (int i = 0; i < numbers; ++i) {
    const auto v = in.number(wide);
    if (!v) return std::nullopt;
    // An entry with fewer than 14 numbers never gets here and keeps -1.
    if (i == colors_index && *v >= 0) result.colours = int(std::min<long>(*v, 1L << 30));
  }
  // String offsets take two bytes each, even when the numbers take four.
  if (!in.skip(std::size_t(strings) * 2 + std::size_t(table_size))) return std::nullopt;
  // An extended part is optional; a damaged one leaves what the standard part said.
  if (in.align() && in.at() + 10 <= entry.size()) {
    // Worked on as a copy, because read_extended() may set direct and then fail on a later name.
    TerminfoColours extended = result;
    if (read_extended(in, wide, extended)) result = extended;
  }
  return result;
}

std::optional<TerminfoColours> find_terminfo_colours(
    std::string_view term, const std::function<std::string(const char*)>& environment) {
  if (!plain_name(term)) return std::nullopt;
  std::vector<std::string> directories;
  directories.push_back(environment("TERMINFO"));
  if (const std::string home = environment("HOME"); !home.empty()) directories.push_back(home + "/.terminfo");
  const std::string list = environment("TERMINFO_DIRS");
  // The bound is <= so that a trailing colon counts as an empty element: "a:" gives "a", then at
  // start 2 an empty one, which stands for the system directories.
  for (std::size_t start = 0; !list.empty() && start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string directory = list.substr(start, end - start);
    if (directory.empty())
      directories.insert(directories.end(), std::begin(system_directories), std::end(system_directories));
    else
      directories.push_back(directory);
    start = end + 1;
  }
  directories.insert(directories.end(), std::begin(system_directories), std::end(system_directories));
  // Order is precedence: an entry in an earlier directory hides those of the same name further on.
  for (const std::string& directory : directories)
    if (const auto colours = find_in(directory, term)) return colours;
  return std::nullopt;
}

}  // namespace degcalc::platform
