// The in-memory console of the unit tests: the text screen's own cells read back, a key queue
// and byte buffers in place of the terminal, with a record of everything the program asked of
// it.
//
// Configure it through the public members before the run, then read back what happened. It is
// strict where the real terminal would silently misdraw: a scroll or cursor placement before
// activate() or outside the screen throws ConsoleMisuse, and next_key() on an empty queue
// throws NoKeyWaiting, so a faulty test ends at once instead of hanging.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"

namespace degcalc::platform {

// next_key() was called with no key left in the queue.
struct NoKeyWaiting : std::logic_error {
  NoKeyWaiting() : std::logic_error("memory console: next_key() with no key left in the queue") {}
};

// A display call that no correct screen makes (outside the grid, or before activation).
struct ConsoleMisuse : std::logic_error {
  using std::logic_error::logic_error;
};

// What the console looked like each time the program waited for a key.
struct KeyWait {
  Position cursor;
  CursorShape shape = CursorShape::hidden;
};

class MemoryConsole final : public Console {
 public:
  MemoryConsole() = default;
  MemoryConsole(Size size, Position cursor) : size(size), start_cursor(cursor) {}

  // --- Configuration, read by the program through the Console interface.
  bool stdin_console = true;
  bool stdout_console = true;
  bool display = true;  // false: no terminal at all; display calls do nothing
  Size size{80, 25};
  Position start_cursor{1, 1};
  std::deque<Key> keys;
  // Keys typed after a discard: discard_keys() empties `keys`, then moves these into it.
  std::deque<Key> keys_after_discard;
  int late_keys_at_discard = 1;  // which discard (1 = the first) lets them in
  bool slow_typist = false;  // key_waiting() is always false: each key arrives after a wait
  std::string stdin_bytes;
  bool stdin_failure = false;  // a failure once stdin_bytes are used up, else their end
  std::map<std::string, std::string> environment_entries;

  // --- What happened.
  bool activated = false;
  Size activated_size{};
  ScreenCells screen;          // the cells handed over at activation, or kept at their release
  Position cursor{1, 1};       // where place_cursor() last put it
  CursorShape shape = CursorShape::hidden;
  std::vector<CursorShape> shape_history;  // every show_cursor() call, in order
  std::vector<KeyWait> key_waits;
  std::string stdout_bytes;
  std::size_t stdin_position = 0;
  int bells = 0;
  int flushes = 0;
  int restores = 0;
  Position cursor_at_restore{};
  int discards = 0;
  int pauses = 0;
  int paused_milliseconds = 0;
  int scrolls = 0;

  // The cell at (row, column) of the activated screen.
  const Cell& at(int row, int column) const;
  // The characters of one row, columns 1 to the grid's width.
  std::string row_text(int row) const;
  // Queues keys: each byte of the text becomes a key with that character and no code.
  void type(std::string_view text);

  // --- Console.
  bool stdin_is_console() override { return stdin_console; }
  bool stdout_is_console() override { return stdout_console; }
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override;
  StdinByte read_stdin() override;

  bool has_display() override { return display; }
  Size display_size() override { return display ? size : Size{}; }
  Position display_cursor() override { return display ? start_cursor : Position{}; }
  void activate(ScreenCells cells) override;
  void release_cells() override;
  void scrolled(int top, int bottom) override;
  void place_cursor(int row, int column) override;
  void show_cursor(CursorShape shape) override;
  void bell() override { ++bells; }
  void flush() override { ++flushes; }
  void restore() override;

  bool key_waiting() override { return !slow_typist && !keys.empty(); }
  Key next_key() override;
  void discard_keys() override;

  std::optional<std::string> environment(const char* name) override;
  void pause(int milliseconds) override;

 private:
  std::vector<Cell> kept_cells_;  // the last screen, once the text screen has ended
  void require_rows(const char* call, int top, int bottom) const;
};

}  // namespace degcalc::platform
