// The platform boundary: the only way the program reaches the display, the keyboard, the
// standard streams and the process. Each backend lives in a folder of its own below this one
// (posix/: the terminal; windows/: the Windows console; memory/: the unit tests' console).
// Rows and columns count from 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace degcalc::platform {

// A PC key: its character code and, for a key without a character, its PC key (scan) code.
// Ctrl-Break is the all-zero key. Keys with a character carry the scan code too where the
// decoder knows it (Enter is 13 with code 0x1C); the line editor looks at the character first.
struct Key {
  std::uint8_t character = 0;
  std::uint8_t code = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

enum class CursorShape : std::uint8_t {
  hidden,
  normal,  // an underline in the bottom scan line
  insert,  // a block over the lower half of the cell
};

// One cell of the text screen: a code page 437 byte and its PC attribute (bit 7 blink,
// bits 6-4 background, bits 3-0 foreground). Bytes 0x00 and 0xFF show as blanks.
struct Cell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The text screen's cells as a backend reads them: columns x rows, row-major. The text screen
// owns them; a backend only reads them, when it brings the display up to date.
struct ScreenCells {
  int columns = 0;
  int rows = 0;
  std::span<const Cell> cells;  // columns * rows of them
  // One count per row that the screen raises whenever it changes a cell of that row, so a
  // console compares only the rows whose count moved; empty when the counts are not known.
  std::span<const std::uint32_t> row_versions;
  const Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
};

struct Size {
  int columns = 0;
  int rows = 0;
};
struct Position {
  int row = 1;
  int column = 1;
};

// One byte from standard input, its end, or a failure of the device (which the program
// reports as a device error, whatever the cause).
struct StdinByte {
  enum Status : std::uint8_t { byte, end, failure } status = end;
  std::uint8_t value = 0;
};

class Console {
 public:
  virtual ~Console() = default;

  // Standard streams. "The console" is the console device: a terminal, or a console window.
  virtual bool stdin_is_console() = 0;
  virtual bool stdout_is_console() = 0;
  virtual void write_stdout(const std::uint8_t* bytes, std::size_t count) = 0;  // failures ignored
  virtual StdinByte read_stdin() = 0;

  // Display. Without one (no terminal at all) every display call does nothing and
  // display_size() is {0, 0}.
  virtual bool has_display() = 0;
  virtual Size display_size() = 0;  // the terminal's size at start
  // Where the shell left the cursor, in the terminal's own rows and columns: the text screen
  // chooses its size and fits the cursor into it.
  virtual Position display_cursor() = 0;
  // Screen activation: from here on the display shows `screen`, the text screen's own cells,
  // which stay where they are (and alive) until release_cells(). The screen only changes its cells;
  // the backend reads them at each flush, so there is one grid, and no cell is sent twice.
  // A terminal diffs them against what it shows; a console with a cell buffer of its own can
  // write them all in one call per flush.
  virtual void activate(ScreenCells screen) = 0;
  // The text screen ends and its cells with it: the display keeps what it shows, and the
  // backend reads the cells no more.
  virtual void release_cells() = 0;
  // Rows top+1..bottom of the cells have just moved up by one (row bottom is new): a backend
  // may move what the display shows instead of drawing those rows again. Only a hint.
  virtual void scrolled(int top, int bottom) = 0;
  // The text screen's cursor: row 1..rows, column 1..columns + 1 (the pending wrap, shown in
  // the last column). The text screen keeps it in that range.
  virtual void place_cursor(int row, int column) = 0;
  virtual void show_cursor(CursorShape shape) = 0;
  virtual void bell() = 0;
  // Brings the display up to date from the cells; done before every key wait, pause and
  // ending.
  virtual void flush() = 0;
  // Console restore: the cursor shown at the text screen's cursor in the user's shape,
  // the terminal's modes as found. The cells stay as they are.
  virtual void restore() = 0;

  // Keyboard (only while standard input is the console).
  virtual bool key_waiting() = 0;
  virtual Key next_key() = 0;  // waits; brings the display up to date first
  virtual void discard_keys() = 0;

  // Process.
  virtual std::optional<std::string> environment(const char* name) = 0;
  virtual void pause(int milliseconds) = 0;
};

}  // namespace degcalc::platform
