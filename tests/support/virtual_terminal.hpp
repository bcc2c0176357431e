// A terminal for the tests: libvterm fed with everything the program writes, read back as
// cells (characters and RGB colours), cursor (position, visibility, shape) and scrollback,
// and the one mode libvterm does not keep: whether Alt sends ESC (DEC private mode 1036).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace degcalc::terminal_test {

struct CellLook {
  std::string text;        // UTF-8 of the cell's character, " " for an empty cell
  char32_t character = U' ';
  std::uint32_t foreground = 0;  // 0xRRGGBB after the palette
  std::uint32_t background = 0;
  bool default_foreground = false;
  bool default_background = false;
  int foreground_index = -1;  // the palette index where the colour was given as one
  int background_index = -1;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

struct CursorLook {
  int row = 1;  // 1-based
  int column = 1;
  bool visible = true;
  bool blinking = true;
  int shape = 1;  // 1 block, 2 underline, 3 bar (libvterm's numbers)
};

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void feed(std::string_view bytes);  // as if the program wrote them
  std::string take_replies();         // what the terminal answers (cursor reports)
  void resize(int rows, int columns);
  void reset();  // the terminal forgets its cells and modes, as after a hard reset

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  CellLook cell(int row, int column) const;  // 1-based
  std::string row_text(int row) const;       // trailing blanks dropped
  std::string screen_text() const;           // every row, '\n' after each
  CursorLook cursor() const;
  int lines_pushed_to_scrollback() const { return scrollback_; }
  int bells() const { return bells_; }
  // "Meta sends escape", set and reset as xterm does (CSI ? 1036 h / l, also among other
  // modes), and reported as xterm does to a mode request (CSI ? 1036 $ p).
  bool alt_sends_escape() const { return alt_escape_; }
  void set_alt_sends_escape(bool on) { alt_escape_ = on; }
  // Writes two characters from the last column of row 1 (spoiling rows 1 and 2): does the
  // second one wrap onto row 2?
  bool autowrap_on();

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  int rows_;
  int columns_;
  bool cursor_visible_ = true;
  bool cursor_blinking_ = true;
  int cursor_shape_ = 1;
  int scrollback_ = 0;
  int bells_ = 0;
  bool alt_escape_ = false;
  std::string unfinished_;  // a private mode sequence cut off at the end of the last feed
  std::string replies_;     // answers taken from libvterm so far
  void feed_terminal(std::string_view bytes);
  void private_mode_sequence(std::string_view parameters, char final_byte);
  friend struct VirtualTerminalCallbacks;
};

}  // namespace degcalc::terminal_test
