// The frame of each console backend's key mapping tests: a row is one of the system's key
// events, the PC key it stands for (none: the program does not take it) and the editing code
// the line editor gives that key.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "input/edit_codes.hpp"
#include "platform/console.hpp"

namespace degcalc::platform::key_rows {

template <class Event>
struct Row {
  const char* name;
  Event event;
  std::optional<Key> key;
  input::EditCode edit = input::nothing;
};

template <class Event>
void PrintTo(const Row<Event>& row, std::ostream* out) {
  *out << row.name;
}

inline std::string describe(const std::optional<Key>& key) {
  if (!key) return "no key";
  char text[32];
  std::snprintf(text, sizeof text, "{%u, 0x%02X}", key->character, key->code);
  return text;
}

// `key` is what the mapping gave for the row's event.
template <class Event>
void expect_row(const Row<Event>& row, const std::optional<Key>& key) {
  EXPECT_EQ(describe(key), describe(row.key));
  if (key && row.key) {
    const input::EditCode edit = input::key_code(*key);
    EXPECT_EQ(static_cast<int>(edit.kind), static_cast<int>(row.edit.kind));
    EXPECT_EQ(edit.value, row.edit.value);
  }
}

// The row's name as a test name: every character that is no letter or digit becomes '_'.
template <class Event>
std::string row_name(const testing::TestParamInfo<Row<Event>>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

}  // namespace degcalc::platform::key_rows
