// The in-memory console of the unit tests.
#include "platform/memory/console.hpp"

#include <string>

namespace degcalc::platform {

// Both indexes count from 1. The bounds are checked against the size recorded by activate(), so
// the cells themselves are reached only with a position inside the grid.
const Cell& MemoryConsole::at(int row, int column) const {
  if (!activated || row < 1 || row > activated_size.rows || column < 1 || column > activated_size.columns)
    throw ConsoleMisuse("memory console: at(" + std::to_string(row) + ", " + std::to_string(column) +
                        ") outside the activated screen");
  return screen.at(row, column);
}

std::string MemoryConsole::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= activated_size.columns; ++column) text += static_cast<char>(at(row, column).character);
  return text;
}

// The keys go behind those already queued. The cast to an unsigned byte keeps characters from 128
// up at 128 to 255 where char is signed.
void MemoryConsole::type(std::string_view text) {
  for (char c : text) keys.push_back(Key{static_cast<std::uint8_t>(c), 0});
}

void MemoryConsole::write_stdout(const std::uint8_t* bytes, std::size_t count) {
  stdout_bytes.append(reinterpret_cast<const char*>(bytes), count);
}

// The position moves only when a byte is handed out, so once the bytes are used up each further
// call gives the same end or failure.
StdinByte MemoryConsole::read_stdin() {
  if (stdin_position < stdin_bytes.size())
    return {StdinByte::byte, static_cast<std::uint8_t>(stdin_bytes[stdin_position++])};
  if (stdin_failure) return {StdinByte::failure, 0};
  return {StdinByte::end, 0};
}

void MemoryConsole::activate(ScreenCells cells) {
  if (!display) return;
  if (activated) throw ConsoleMisuse("memory console: activate() called twice");
  if (cells.columns < 1 || cells.rows < 2) throw ConsoleMisuse("memory console: activate() with an empty screen");
  // An 80 by 25 screen must bring exactly 2000 cells.
  if (cells.cells.size() != static_cast<std::size_t>(cells.columns * cells.rows))
    throw ConsoleMisuse("memory console: activate() with cells that do not fill the screen");
  activated = true;
  activated_size = {cells.columns, cells.rows};
  screen = cells;
}

void MemoryConsole::require_rows(const char* call, int top, int bottom) const {
  if (!activated) throw ConsoleMisuse(std::string("memory console: ") + call + " before activate()");
  if (top < 1 || bottom > activated_size.rows || top > bottom)
    throw ConsoleMisuse(std::string("memory console: ") + call + " rows " + std::to_string(top) + " to " +
                        std::to_string(bottom) + " outside the grid");
}

// The run is over, and so is its text screen: what it showed stays to be read.
void MemoryConsole::release_cells() {
  // A second release must stop here: the cells already lie in kept_cells_, and a vector may not be
  // assigned from its own elements.
  if (!activated || screen.cells.data() == kept_cells_.data()) return;
  kept_cells_.assign(screen.cells.begin(), screen.cells.end());
  // Only after the copy, as assign() may move the vector's storage.
  screen.cells = kept_cells_;
  screen.row_versions = {};
}

void MemoryConsole::scrolled(int top, int bottom) {
  if (!display) return;
  require_rows("scrolled()", top, bottom);
  ++scrolls;
}

// Column columns + 1 is allowed: the text screen's pending wrap.
void MemoryConsole::place_cursor(int row, int column) {
  if (!display) return;
  require_rows("place_cursor()", row, row);
  if (column < 1 || column > activated_size.columns + 1)
    throw ConsoleMisuse("memory console: place_cursor() column " + std::to_string(column) + " outside the grid");
  cursor = {row, column};
}

// Needs no activation, and a repeated shape is recorded again.
void MemoryConsole::show_cursor(CursorShape new_shape) {
  if (!display) return;
  shape = new_shape;
  shape_history.push_back(new_shape);
}

void MemoryConsole::restore() {
  ++restores;
  cursor_at_restore = cursor;
}

// The wait is recorded before the queue is looked at, so a call that throws still leaves its entry
// in key_waits, with the cursor and shape of that moment.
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
  // The old keys must be cleared before the swap, or they would come back at the next discard.
  // With late_keys_at_discard at 2, the first discard only empties the queue and the second lets
  // the late keys in.
  if (discards >= late_keys_at_discard) keys.swap(keys_after_discard);
}

std::optional<std::string> MemoryConsole::environment(const char* name) {
  const auto entry = environment_entries.find(name);
  if (entry == environment_entries.end()) return std::nullopt;
  return entry->second;
}

// Only adds up the time asked for, without sleeping, so tests do not wait.
void MemoryConsole::pause(int milliseconds) {
  ++pauses;
  paused_milliseconds += milliseconds;
}

}  // namespace degcalc::platform
