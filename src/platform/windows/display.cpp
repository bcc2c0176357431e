// The console window's display: the screen buffer found, the shell's lines pushed up, the PC
// palette loaded, the changed rows written, the cursor shown, and all of it handed back.
#include "platform/windows/display.hpp"

#include <algorithm>
#include <iterator>

#include "platform/cp437.hpp"
#include "platform/palette.hpp"

namespace degcalc::platform::windows {
namespace {

constexpr DWORD normal_cursor_size = 13;
constexpr DWORD insert_cursor_size = 50;
constexpr WORD blank_attribute = 0x07;

// The PC palette as the console's colour table holds it (0x00BBGGRR).
constexpr std::array<COLORREF, 16> console_palette = [] {
  std::array<COLORREF, 16> table{};
  for (int c = 0; c < 16; ++c) {
    const std::uint32_t rgb = pc_colour_rgb(c);
    table[std::size_t(c)] = RGB(red_of(rgb), green_of(rgb), blue_of(rgb));
  }
  return table;
}();

// What a cell shows, as one number; unknown_look matches no cell.
std::uint32_t look(const Cell& cell) { return std::uint32_t(cell.character) << 8 | cell.attribute; }
constexpr std::uint32_t unknown_look = 0xFFFFFFFF;

Size window_size(const SMALL_RECT& window) {
  return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

}  // namespace

Display::Display(HANDLE standard_output, bool stdout_console, bool stdin_console)
    : saved_cursor_{normal_cursor_size, TRUE} {
  if (stdout_console) {
    handle_ = standard_output;
    GetConsoleMode(handle_, &saved_mode_);
  } else if (stdin_console) {
    handle_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
    owns_handle_ = usable(handle_);
    if (!is_console(handle_, saved_mode_)) forget();
  }
  if (handle_) {
    GetConsoleCursorInfo(handle_, &saved_cursor_);
    SetConsoleMode(handle_, saved_mode_ | ENABLE_PROCESSED_OUTPUT);
  }
  shadow_.reserve(80 * 50);
  chars_.reserve(80 * 50);
}

Display::~Display() {
  if (owns_handle_) CloseHandle(handle_);
}

void Display::forget() {
  if (owns_handle_) CloseHandle(handle_);
  handle_ = nullptr;
  owns_handle_ = false;
}

Size Display::window() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!handle_ || !GetConsoleScreenBufferInfo(handle_, &info)) return {0, 0};
  return window_size(info.srWindow);
}

Position Display::shell_cursor() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!handle_ || !GetConsoleScreenBufferInfo(handle_, &info)) return {1, 1};
  const Size window = window_size(info.srWindow);
  const int row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  const int column = info.dwCursorPosition.X - info.srWindow.Left + 1;
  // The rows above the cursor hold the shell's output; so does the cursor's own row unless
  // the cursor is at its start. A cursor outside the window: the whole window.
  const bool inside = row >= 1 && row <= window.rows && column >= 1 && column <= window.columns;
  shell_lines_ = inside ? (column > 1 ? row : row - 1) : window.rows;
  return {std::clamp(row, 1, window.rows), std::clamp(column, 1, window.columns)};
}

void Display::activate(ScreenCells screen) {
  if (!handle_ || activated_) return;
  screen_ = screen;
  push_shell_lines();
  load_palette();
  activated_ = true;
  repaint_all_ = true;
}

void Display::bell() {
  if (!handle_) return;
  DWORD written = 0;
  WriteConsoleW(handle_, L"\a", 1, &written, nullptr);
}

// The console acts on the line ends, tab, backspace and bell, and shows every other byte as
// its code page 437 glyph.
void Display::write_text(const std::uint8_t* bytes, std::size_t count) {
  if (!handle_) return;
  if (activated_) paint();
  wchar_t text[256];
  while (count > 0) {
    const std::size_t n = std::min(count, std::size(text));
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = bytes[i];
      const bool acted_on = b == 0x07 || b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D;
      text[i] = acted_on ? wchar_t(b) : wchar_t(cp437_glyph(b));
    }
    DWORD written = 0;
    WriteConsoleW(handle_, text, DWORD(n), &written, nullptr);
    bytes += n;
    count -= n;
  }
  repaint_all_ = true;  // the text went past the screen's cells
}

void Display::update() {
  if (handle_ && activated_) paint();
}

void Display::finish() {
  if (!activated_) return;
  shape_ = CursorShape::hidden;
  paint();
}

void Display::hand_back() {
  if (palette_loaded_) set_palette(saved_palette_);
  if (handle_ && activated_) {
    CONSOLE_CURSOR_INFO cursor = saved_cursor_;
    if (!cursor.bVisible) cursor = {normal_cursor_size, TRUE};
    SetConsoleCursorInfo(handle_, &cursor);
  }
  if (handle_) SetConsoleMode(handle_, saved_mode_);
}

// The shell's lines go up into the scrollback: line feeds written at the window's bottom
// row move them out of the window, as a terminal's scrolling would.
void Display::push_shell_lines() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handle_, &info)) return;
  int lines = shell_lines_ < 0 ? window_size(info.srWindow).rows : shell_lines_;
  if (lines <= 0) return;
  SetConsoleCursorPosition(handle_, {info.srWindow.Left, info.srWindow.Bottom});
  static constexpr wchar_t line_feeds[] = L"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
  while (lines > 0) {
    const int n = std::min(lines, int(std::size(line_feeds) - 1));
    DWORD written = 0;
    WriteConsoleW(handle_, line_feeds, DWORD(n), &written, nullptr);
    lines -= n;
  }
}

bool Display::set_palette(const std::array<COLORREF, 16>& table) {
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!GetConsoleScreenBufferInfoEx(handle_, &info)) return false;
  std::copy(table.begin(), table.end(), info.ColorTable);
  // The call reads the window's right and bottom edges as exclusive, where the query gave
  // them inclusive: without this the window shrinks by a row and a column.
  ++info.srWindow.Right;
  ++info.srWindow.Bottom;
  return SetConsoleScreenBufferInfoEx(handle_, &info) != 0;
}

// Where the console lets a program set its colour table, the PC's colours, unless they are
// there already.
void Display::load_palette() {
  CONSOLE_SCREEN_BUFFER_INFOEX info{};
  info.cbSize = sizeof info;
  if (!GetConsoleScreenBufferInfoEx(handle_, &info)) return;
  std::copy(std::begin(info.ColorTable), std::end(info.ColorTable), saved_palette_.begin());
  if (console_palette == saved_palette_) return;
  palette_loaded_ = set_palette(console_palette);
}

// Brings the console window up to date: the rows that changed since the last paint (every
// row after a new window size or viewport), then the cursor.
void Display::paint() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handle_, &info)) return;
  const SMALL_RECT window = info.srWindow;
  if (window.Left != window_.Left || window.Top != window_.Top || window.Right != window_.Right ||
      window.Bottom != window_.Bottom) {
    window_ = window;
    repaint_all_ = true;
  }
  const Size size = window_size(window);
  if (size.rows < 1 || size.columns < 1 || screen_.rows < 1 || screen_.columns < 1) return;
  const Viewport view = follow_cursor({screen_.columns, screen_.rows}, size, {cursor_row_, cursor_column_});
  if (view != view_) {
    view_ = view;
    repaint_all_ = true;
  }
  if (!cells_released_) {
    if (repaint_all_) blank_window(size);
    paint_changed_rows();
    repaint_all_ = false;
  }
  const Position cursor = view_.cursor_shown({cursor_row_, cursor_column_});
  SetConsoleCursorPosition(handle_, {SHORT(window.Left + cursor.column - 1), SHORT(window.Top + cursor.row - 1)});
  show_cursor_shape();
}

void Display::show_cursor_shape() {
  if (shape_ == shown_shape_ && shape_known_) return;
  CONSOLE_CURSOR_INFO cursor{normal_cursor_size, TRUE};
  if (shape_ == CursorShape::insert) cursor.dwSize = insert_cursor_size;
  if (shape_ == CursorShape::hidden) cursor.bVisible = FALSE;
  SetConsoleCursorInfo(handle_, &cursor);
  shown_shape_ = shape_;
  shape_known_ = true;
}

// The whole window blank, so that a window larger than the screen keeps the rest blank.
void Display::blank_window(Size size) {
  for (int r = 0; r < size.rows; ++r) {
    const COORD start{window_.Left, SHORT(window_.Top + r)};
    DWORD done = 0;
    FillConsoleOutputCharacterW(handle_, L' ', DWORD(size.columns), start, &done);
    FillConsoleOutputAttribute(handle_, blank_attribute, DWORD(size.columns), start, &done);
  }
  shadow_.assign(std::size_t(view_.rows * view_.columns), unknown_look);
}

const Cell& Display::visible_cell(int row, int column) const {  // 0-based in the window
  return screen_.at(view_.screen_row(row + 1), view_.screen_column(column + 1));
}

void Display::paint_changed_rows() {
  int first = -1, last = -1;
  for (int r = 0; r < view_.rows; ++r) {
    for (int c = 0; c < view_.columns; ++c) {
      if (look(visible_cell(r, c)) == shadow_[std::size_t(r * view_.columns + c)]) continue;
      if (first < 0) first = r;
      last = r;
      break;
    }
  }
  if (first < 0) return;
  chars_.resize(std::size_t((last - first + 1) * view_.columns));
  for (int r = first; r <= last; ++r) {
    for (int c = 0; c < view_.columns; ++c) {
      const Cell& cell = visible_cell(r, c);
      CHAR_INFO& shown = chars_[std::size_t((r - first) * view_.columns + c)];
      shown.Char.UnicodeChar = wchar_t(cp437_glyph(cell.character));
      shown.Attributes = cell.attribute;
      shadow_[std::size_t(r * view_.columns + c)] = look(cell);
    }
  }
  SMALL_RECT region{window_.Left, SHORT(window_.Top + first), SHORT(window_.Left + view_.columns - 1),
                    SHORT(window_.Top + last)};
  WriteConsoleOutputW(handle_, chars_.data(), {SHORT(view_.columns), SHORT(last - first + 1)}, {0, 0}, &region);
}

}  // namespace degcalc::platform::windows
