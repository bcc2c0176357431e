// libvterm as the tests' terminal: screen callbacks for the cursor's properties, the bell and
// the scrollback, and cells read back with their colours converted through the palette.
#include "virtual_terminal.hpp"

#include <vterm.h>

#include <algorithm>
#include <stdexcept>

namespace degcalc::terminal_test {

// Bytes given to feed go through feed_terminal into libvterm, which updates its cells and calls
// back here for cursor properties, bells and lines scrolled off the top. Its answers are drained
// into replies_ and wait there for take_replies. On the way, feed picks out private mode sequences
// so that mode 1036 can be kept in alt_escape_. Reading starts from cell, on which row_text and
// screen_text build; rows and columns count from 1 here and from 0 in libvterm.
struct VirtualTerminalCallbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* t = static_cast<VirtualTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: t->cursor_visible_ = value->boolean; break;
      case VTERM_PROP_CURSORBLINK: t->cursor_blinking_ = value->boolean; break;
      case VTERM_PROP_CURSORSHAPE: t->cursor_shape_ = value->number; break;
      default: break;
    }
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<VirtualTerminal*>(user)->bells_;
    return 1;
  }
  // The line's cells are dropped; only the count is kept.
  static int sb_pushline(int, const VTermScreenCell*, void* user) {
    ++static_cast<VirtualTerminal*>(user)->scrollback_;
    return 1;
  }
};

namespace {

// Entries are matched by position, and libvterm keeps the pointer, so the table must outlive every
// terminal.
const VTermScreenCallbacks screen_callbacks = {
    nullptr,  // damage
    nullptr,  // moverect
    nullptr,  // movecursor
    VirtualTerminalCallbacks::settermprop,
    VirtualTerminalCallbacks::bell,
    nullptr,  // resize
    VirtualTerminalCallbacks::sb_pushline,
    nullptr,  // sb_popline
};

// É (U+00C9) takes the two-byte branch: 0xC0 | 3 and 0x80 | 9 give C3 89.
std::string utf8(std::uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

// The conversion overwrites its argument, so the colour is taken by value and the caller's keeps
// its palette index.
std::uint32_t rgb_of(const VTermScreen* screen, VTermColor colour) {
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return std::uint32_t(colour.rgb.red) << 16 | std::uint32_t(colour.rgb.green) << 8 |
         colour.rgb.blue;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  if (!vt_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Set before the reset, so that the cursor properties the reset announces reach this object.
  vterm_screen_set_callbacks(screen_, &screen_callbacks, this);
  vterm_screen_reset(screen_, 1);
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vt_); }

// libvterm sees every byte; each private mode sequence is looked at once libvterm has taken
// it, so that a report comes in its place among the other answers.
void VirtualTerminal::feed(std::string_view bytes) {
  std::string text = unfinished_ + std::string(bytes);
  unfinished_.clear();
  std::size_t fed = 0;
  for (std::size_t at = text.find("\x1b[?"); at != std::string::npos; at = text.find("\x1b[?", at + 1)) {
    const std::size_t end = text.find_first_not_of("0123456789;$", at + 3);
    // No final byte yet: what precedes the sequence is fed now and the rest waits for the next
    // call. "ab ESC [ ? 10" feeds "ab"; a following "36h" completes the sequence.
    if (end == std::string::npos) {
      feed_terminal(std::string_view(text).substr(fed, at - fed));
      unfinished_ = text.substr(at);
      return;
    }
    // Up to and including the final byte, so that libvterm's answer is already in replies_ when
    // the sequence is looked at.
    feed_terminal(std::string_view(text).substr(fed, end + 1 - fed));
    fed = end + 1;
    private_mode_sequence(std::string_view(text).substr(at + 3, end - at - 3), text[end]);
  }
  feed_terminal(std::string_view(text).substr(fed));
}

void VirtualTerminal::feed_terminal(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  char buffer[256];
  for (std::size_t n; (n = vterm_output_read(vt_, buffer, sizeof buffer)) > 0;)
    replies_.append(buffer, n);
}

void VirtualTerminal::private_mode_sequence(std::string_view parameters, char final_byte) {
  static constexpr std::string_view unknown_mode = "\x1b[?1036;0$y";  // libvterm's answer
  if (final_byte == 'p' && parameters == "1036$") {
    // The last match belongs to this request, as libvterm has only just answered it. In the report
    // 1 means set and 2 reset.
    const std::size_t at = replies_.rfind(unknown_mode);
    if (at != std::string::npos)
      replies_.replace(at, unknown_mode.size(), alt_escape_ ? "\x1b[?1036;1$y" : "\x1b[?1036;2$y");
    return;
  }
  if (final_byte != 'h' && final_byte != 'l') return;
  // With "25;1036" the pieces are 0 to 2 and 3 to 7; then from is 8, past the size, and the loop
  // ends.
  for (std::size_t from = 0; from <= parameters.size();) {
    const std::size_t to = std::min(parameters.find(';', from), parameters.size());
    if (parameters.substr(from, to - from) == "1036") alt_escape_ = final_byte == 'h';
    from = to + 1;
  }
}

std::string VirtualTerminal::take_replies() {
  std::string replies;
  // The swap empties replies_, so each answer is handed out once.
  replies.swap(replies_);
  return replies;
}

void VirtualTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
}

void VirtualTerminal::reset() { vterm_screen_reset(screen_, 1); }

CellLook VirtualTerminal::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  CellLook look;
  // An empty cell holds 0 and reads as a blank; combining characters after the first are left out.
  look.character = c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
  look.text = utf8(look.character);
  look.default_foreground = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
  look.default_background = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  if (VTERM_COLOR_IS_INDEXED(&c.fg)) look.foreground_index = c.fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&c.bg)) look.background_index = c.bg.indexed.idx;
  look.foreground = rgb_of(screen_, c.fg);
  look.background = rgb_of(screen_, c.bg);
  look.blink = c.attrs.blink;
  look.bold = c.attrs.bold;
  look.reverse = c.attrs.reverse;
  return look;
}

std::string VirtualTerminal::row_text(int row) const {
  std::string text;
  // Offsets in the text are bytes, not columns: É fills one column but adds two bytes.
  for (int column = 1; column <= columns_; ++column) text += cell(row, column).text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string VirtualTerminal::screen_text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += row_text(row) + "\n";
  return text;
}

CursorLook VirtualTerminal::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_, &pos);
  return {pos.row + 1, pos.col + 1, cursor_visible_, cursor_blinking_, cursor_shape_};
}

bool VirtualTerminal::autowrap_on() {
  const CursorLook before = cursor();
  // The # replaces any Y already at the start of row 2. X then fills the last column, and Y lands
  // on row 2 only if the terminal wraps.
  feed("\x1b[2;1H#\x1b[1;" + std::to_string(columns_) + "HXY");
  const bool wrapped = cell(2, 1).text == "Y";
  feed("\x1b[" + std::to_string(before.row) + ";" + std::to_string(before.column) + "H");
  return wrapped;
}

}  // namespace degcalc::terminal_test
