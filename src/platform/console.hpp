// The platform boundary: the only way the program reaches the display, the keyboard, the
// standard streams and the process. Each backend lives in a folder of its own below this one
// (posix/: the terminal; memory/: the unit tests' console). Rows and columns count from 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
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

struct Size {
  int columns = 0;
  int rows = 0;
};
struct Position {
  int row = 1;
  int column = 1;
};

// One byte from standard input, its end, or a failure of the device.
struct StdinByte {
  enum Status : std::uint8_t { byte, end, failure } status = end;
  std::uint8_t value = 0;
  int error_number = 0;  // errno of a failure
};

class Console {
 public:
  virtual ~Console() = default;

  // Standard streams. "The console" means a terminal.
  virtual bool stdin_is_console() = 0;
  virtual bool stdout_is_console() = 0;
  virtual void write_stdout(const std::uint8_t* bytes, std::size_t count) = 0;  // failures ignored
  virtual StdinByte read_stdin() = 0;

  // Display. Without one (no terminal at all) every display call does nothing and
  // display_size() is {0, 0}.
  virtual bool has_display() = 0;
  virtual Size display_size() = 0;        // the terminal's size at start
  virtual Position display_cursor() = 0;  // where the shell left the cursor
  // Screen activation: the display becomes a columns x rows text screen from here on.
  virtual void activate(int columns, int rows) = 0;
  virtual void write_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) = 0;
  // Rows top+1..bottom move up one; row bottom becomes blanks (0x20) in fill_attribute.
  virtual void scroll_up(int top, int bottom, std::uint8_t fill_attribute) = 0;
  virtual void clear_rows(int top, int bottom, std::uint8_t attribute) = 0;  // blanks 0x20
  virtual void place_cursor(int row, int column) = 0;
  virtual void show_cursor(CursorShape shape) = 0;
  virtual void bell() = 0;
  // Brings the display up to date; done before every key wait, pause and ending.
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
