// The field list of --fields, as cut reads its lists.
#include "geo/geo_options.hpp"

namespace degcalc::geo {
namespace {

// A field number from 1 up, or 0 when the text is not one.
std::size_t field_number(std::string_view text) {
  if (text.empty() || text.size() > 9) return 0;
  std::size_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

std::vector<FieldRange> read_field_list(std::string_view list) {
  std::vector<FieldRange> ranges;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const std::size_t dash = item.find('-');
    FieldRange range;
    if (dash == std::string_view::npos) {
      range.first = range.last = field_number(item);
    } else {
      range.first = dash == 0 ? 1 : field_number(item.substr(0, dash));
      range.last = dash + 1 == item.size() ? open_end : field_number(item.substr(dash + 1));
      if (dash == 0 && dash + 1 == item.size()) range.first = 0;  // "-" alone
    }
    if (range.first == 0 || range.last == 0 || range.last < range.first) return {};
    ranges.push_back(range);
    if (comma == std::string_view::npos) return ranges;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace degcalc::geo
