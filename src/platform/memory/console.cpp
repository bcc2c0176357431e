// The in-memory console of the unit tests.
#include "platform/memory/console.hpp"

#include <string>

namespace degcalc::platform {

const GridCell& MemoryConsole::at(int row, int column) const {
  if (!activated || row < 1 || row > activated_size.rows || column < 1 || column > activated_size.columns)
    throw ConsoleMisuse("memory console: at(" + std::to_string(row) + ", " + std::to_string(column) +
                        ") outside the activated grid");
  return grid[static_cast<std::size_t>((row - 1) * activated_size.columns + (column - 1))];
}

GridCell& MemoryConsole::cell(int row, int column) { return const_cast<GridCell&>(at(row, column)); }

std::string MemoryConsole::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= activated_size.columns; ++column) text += static_cast<char>(at(row, column).character);
  return text;
}

void MemoryConsole::type(std::string_view text) {
  for (char c : text) keys.push_back(Key{static_cast<std::uint8_t>(c), 0});
}

void MemoryConsole::write_stdout(const std::uint8_t* bytes, std::size_t count) {
  stdout_bytes.append(reinterpret_cast<const char*>(bytes), count);
}

StdinByte MemoryConsole::read_stdin() {
  if (stdin_position < stdin_bytes.size())
    return {StdinByte::byte, static_cast<std::uint8_t>(stdin_bytes[stdin_position++]), 0};
  if (stdin_failure) return {StdinByte::failure, 0, *stdin_failure};
  return {StdinByte::end, 0, 0};
}

// Activation starts from a blank screen, as the text screen's own model does.
void MemoryConsole::activate(int columns, int rows) {
  if (!display) return;
  if (activated) throw ConsoleMisuse("memory console: activate() called twice");
  if (columns < 1 || rows < 2) throw ConsoleMisuse("memory console: activate() with an empty screen");
  activated = true;
  activated_size = {columns, rows};
  grid.assign(static_cast<std::size_t>(columns * rows), GridCell{});
}

void MemoryConsole::require_rows(const char* call, int top, int bottom) const {
  if (!activated) throw ConsoleMisuse(std::string("memory console: ") + call + " before activate()");
  if (top < 1 || bottom > activated_size.rows || top > bottom)
    throw ConsoleMisuse(std::string("memory console: ") + call + " rows " + std::to_string(top) + " to " +
                        std::to_string(bottom) + " outside the grid");
}

void MemoryConsole::write_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  if (!display) return;
  require_rows("write_cell()", row, row);
  cell(row, column) = {character, attribute};
  ++cells_written;
}

void MemoryConsole::scroll_up(int top, int bottom, std::uint8_t fill_attribute) {
  if (!display) return;
  require_rows("scroll_up()", top, bottom);
  const int columns = activated_size.columns;
  for (int row = top; row < bottom; ++row)
    for (int column = 1; column <= columns; ++column) cell(row, column) = cell(row + 1, column);
  for (int column = 1; column <= columns; ++column) cell(bottom, column) = {0x20, fill_attribute};
  ++scrolls;
}

void MemoryConsole::clear_rows(int top, int bottom, std::uint8_t attribute) {
  if (!display) return;
  require_rows("clear_rows()", top, bottom);
  for (int row = top; row <= bottom; ++row)
    for (int column = 1; column <= activated_size.columns; ++column) cell(row, column) = {0x20, attribute};
  ++clears;
}

// Column columns + 1 is allowed: the text screen's pending wrap.
void MemoryConsole::place_cursor(int row, int column) {
  if (!display) return;
  require_rows("place_cursor()", row, row);
  if (column < 1 || column > activated_size.columns + 1)
    throw ConsoleMisuse("memory console: place_cursor() column " + std::to_string(column) + " outside the grid");
  cursor = {row, column};
}

void MemoryConsole::show_cursor(CursorShape new_shape) {
  if (!display) return;
  shape = new_shape;
  shape_history.push_back(new_shape);
}

void MemoryConsole::restore() {
  ++restores;
  cursor_at_restore = cursor;
}

Key MemoryConsole::next_key() {
  flush();
  key_waits.push_back({cursor, shape});
  if (keys.empty()) throw NoKeyWaiting();
  const Key key = keys.front();
  keys.pop_front();
  return key;
}

void MemoryConsole::discard_keys() {
  ++discards;
  keys.clear();
  if (discards >= late_keys_at_discard) keys.swap(keys_after_discard);
}

std::optional<std::string> MemoryConsole::environment(const char* name) {
  const auto entry = environment_entries.find(name);
  if (entry == environment_entries.end()) return std::nullopt;
  return entry->second;
}

void MemoryConsole::pause(int milliseconds) {
  ++pauses;
  paused_milliseconds += milliseconds;
}

}  // namespace degcalc::platform
