// The Windows console behind the console interface: the text screen's cells written to the
// console's screen buffer with WriteConsoleOutputW at each flush, keys from
// ReadConsoleInputW, Ctrl-Break and the closing of the window from the control handler, the
// standard streams as bytes, and everything found at start put back at every ending.
//
// Decisions:
// - The attribute byte is the console's attribute as it stands: the PC's colour bits are the
//   console's (blue 1, green 2, red 4, intensity 8, and the same again for the background),
//   and bit 7, blink, shows as the bright background, as on a PC whose display is switched
//   from blinking to bright backgrounds. Every console host shows that the same way, where
//   blinking through escape sequences would depend on the host.
// - Where the console lets a program set its colour table, the PC's sixteen colours are loaded
//   at activation and the user's table is put back at the end.
// - Glyphs are written as UTF-16, so code page 437 shows whatever the console's code pages
//   are; the program never changes them, so they are always as found.
// - The normal cursor fills the cell's bottom eighth (13 %), the insert cursor its lower half.
// - The W x H screen sits at the top-left corner of the console's window, after the shell's
//   lines have been pushed up into the scrollback; a larger window keeps the rest blank, a
//   smaller one shows the part of the screen that holds the cursor, as near the top-left
//   corner as that allows. A new window size repaints.
// - Closing the console window (also logging off, shutting down) ends the run as a hang-up
//   does on POSIX: the console is handed back and the process exits at once, status 129.
// - Ctrl-Break (and a Ctrl-C signal) reaches the program as the break key while standard
//   input is the console; while it is redirected, it ends the run as an interrupt would,
//   after the console is handed back.
#include "platform/windows/console.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/key_queue.hpp"
#include "platform/keys.hpp"
#include "platform/palette.hpp"
#include "platform/viewport.hpp"
#include "platform/windows/key_events.hpp"
#include "platform/windows/system.hpp"

namespace degcalc::platform::windows {
namespace {

static_assert(control::right_alt == RIGHT_ALT_PRESSED && control::left_alt == LEFT_ALT_PRESSED &&
              control::right_ctrl == RIGHT_CTRL_PRESSED && control::left_ctrl == LEFT_CTRL_PRESSED &&
              control::shift == SHIFT_PRESSED && control::num_lock == NUMLOCK_ON &&
              control::enhanced_key == ENHANCED_KEY);

constexpr DWORD normal_cursor_size = 13;
constexpr DWORD insert_cursor_size = 50;
constexpr UINT hang_up_status = 129;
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

bool is_console(HANDLE handle, DWORD& mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// What a cell shows, as one number; unknown_look matches no cell.
std::uint32_t look(const Cell& cell) { return std::uint32_t(cell.character) << 8 | cell.attribute; }
constexpr std::uint32_t unknown_look = 0xFFFFFFFF;

class WindowsConsole;
std::atomic<WindowsConsole*> active_console{nullptr};
BOOL WINAPI on_control(DWORD event);
LONG WINAPI on_crash(EXCEPTION_POINTERS*);

class WindowsConsole final : public Console {
 public:
  WindowsConsole() {
    stdin_ = GetStdHandle(STD_INPUT_HANDLE);
    stdout_ = GetStdHandle(STD_OUTPUT_HANDLE);
    stdin_console_ = is_console(stdin_, saved_keyboard_mode_);
    stdout_console_ = is_console(stdout_, saved_display_mode_);
    if (stdout_console_) {
      display_ = stdout_;
    } else if (stdin_console_) {
      display_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      owns_display_ = usable(display_);
      if (!is_console(display_, saved_display_mode_)) forget_display();
    }
    if (display_) {
      GetConsoleCursorInfo(display_, &saved_cursor_);
      SetConsoleMode(display_, saved_display_mode_ | ENABLE_PROCESSED_OUTPUT);
    }
    if (stdin_console_) {
      keyboard_ = stdin_;
      // Key by key, no echo, Ctrl-C as a key (not processed), and window size events; the
      // user's quick-edit setting is kept.
      SetConsoleMode(keyboard_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                                    (saved_keyboard_mode_ & ENABLE_QUICK_EDIT_MODE));
    }
    break_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    shadow_.reserve(80 * 50);
    chars_.reserve(80 * 50);
    active_console = this;
    SetConsoleCtrlHandler(on_control, TRUE);
    SetUnhandledExceptionFilter(on_crash);
  }

  ~WindowsConsole() override {
    if (!handed_back_) restore();
    if (owns_display_) CloseHandle(display_);
    if (break_event_) CloseHandle(break_event_);
  }

  // Standard streams.
  bool stdin_is_console() override { return stdin_console_; }
  bool stdout_is_console() override { return stdout_console_; }

  // Redirected output is gathered and written before the program next waits and at the end.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override {
    if (stdout_console_) {
      write_console_text(bytes, count);
      return;
    }
    while (count > 0) {
      if (pending_stdout_ == stdout_buffer_.size()) flush_stdout();
      const std::size_t n = std::min(count, stdout_buffer_.size() - pending_stdout_);
      std::copy_n(bytes, n, stdout_buffer_.data() + pending_stdout_);
      pending_stdout_ += n;
      bytes += n;
      count -= n;
    }
  }

  StdinByte read_stdin() override {
    flush_stdout();
    if (stdin_next_ == stdin_filled_) {
      if (!usable(stdin_)) return {StdinByte::end, 0};
      DWORD got = 0;
      if (!ReadFile(stdin_, stdin_buffer_.data(), DWORD(stdin_buffer_.size()), &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {StdinByte::end, 0};
        return {StdinByte::failure, 0};
      }
      if (got == 0) return {StdinByte::end, 0};
      stdin_next_ = 0;
      stdin_filled_ = got;
    }
    return {StdinByte::byte, stdin_buffer_[stdin_next_++]};
  }

  // Display.
  bool has_display() override { return display_ != nullptr; }

  Size display_size() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!display_ || !GetConsoleScreenBufferInfo(display_, &info)) return {0, 0};
    return window_size(info.srWindow);
  }

  Position display_cursor() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!display_ || !GetConsoleScreenBufferInfo(display_, &info)) return {1, 1};
    const Size window = window_size(info.srWindow);
    const int row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
    const int column = info.dwCursorPosition.X - info.srWindow.Left + 1;
    // The rows above the cursor hold the shell's output; so does the cursor's own row unless
    // the cursor is at its start. A cursor outside the window: the whole window.
    const bool inside = row >= 1 && row <= window.rows && column >= 1 && column <= window.columns;
    shell_lines_ = inside ? (column > 1 ? row : row - 1) : window.rows;
    return {std::clamp(row, 1, window.rows), std::clamp(column, 1, window.columns)};
  }

  void activate(ScreenCells screen) override {
    if (!display_ || activated_ || handed_back_) return;
    screen_ = screen;
    push_shell_lines();
    load_palette();
    activated_ = true;
    repaint_all_ = true;
  }

  // The window keeps what it shows; only the cursor is brought up to date from here on.
  void release_cells() override {
    if (activated_ && !handed_back_) paint();
    cells_released_ = true;
  }

  // Rewriting the changed rows costs a console no more than moving them.
  void scrolled(int, int) override {}

  void place_cursor(int row, int column) override {
    cursor_row_ = row;
    cursor_column_ = column;
  }

  void show_cursor(CursorShape shape) override { shape_ = shape; }

  void bell() override {
    if (!display_ || handed_back_) return;
    DWORD written = 0;
    WriteConsoleW(display_, L"\a", 1, &written, nullptr);
  }

  void flush() override {
    flush_stdout();
    if (!display_ || handed_back_ || !activated_) return;
    paint();
  }

  void restore() override {
    flush_stdout();
    if (handed_back_) return;
    if (activated_) {
      shape_ = CursorShape::hidden;
      paint();
    }
    hand_back();
    SetConsoleCtrlHandler(on_control, FALSE);
    active_console = nullptr;
  }

  // Keyboard.
  bool key_waiting() override {
    if (!keyboard_) return false;
    if (keys_.empty()) gather_keys(0);
    return !keys_.empty();
  }

  Key next_key() override {
    if (!keyboard_) return enter_key;  // no keyboard: as if Enter were pressed
    for (;;) {
      flush();
      if (!keys_.empty()) return keys_.take();
      gather_keys(INFINITE);
    }
  }

  void discard_keys() override {
    if (!keyboard_) return;
    FlushConsoleInputBuffer(keyboard_);
    pending_breaks_ = 0;
    keys_.clear();
  }

  // Process.
  // The environment holds UTF-16 text: a value comes back as code page 437 bytes, character
  // by character, '?' for a character that code page 437 lacks. Names are matched as the
  // system matches them, whatever their case.
  std::optional<std::string> environment(const char* name) override {
    std::wstring wide_name(name, name + std::strlen(name));
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), size));
    std::string bytes;
    for (const wchar_t c : value) {
      if (c >= 0xDC00 && c <= 0xDFFF) continue;  // the second half of a character
      if (c < 0x80) {
        bytes += char(c);
      } else {
        const std::optional<std::uint8_t> byte = cp437_from_typed(char32_t(c));
        bytes += byte ? char(*byte) : '?';
      }
    }
    return bytes;
  }

  void pause(int milliseconds) override {
    flush();
    if (milliseconds > 0) Sleep(DWORD(milliseconds));
  }

  // From the control handler's thread. A break while the keyboard is read becomes the break
  // key; false when there is no keyboard to take it.
  bool take_break() {
    if (!keyboard_ || handed_back_) return false;
    ++pending_breaks_;
    SetEvent(break_event_);
    return true;
  }

  // Everything found at start, put back: the colour table, the cursor's shape and
  // visibility, the console modes. Once; also from the control handler and after a crash.
  void hand_back() {
    if (handed_back_.exchange(true)) return;
    if (palette_loaded_) set_palette(saved_palette_);
    if (display_ && activated_) {
      CONSOLE_CURSOR_INFO cursor = saved_cursor_;
      if (!cursor.bVisible) cursor = {normal_cursor_size, TRUE};
      SetConsoleCursorInfo(display_, &cursor);
    }
    if (display_) SetConsoleMode(display_, saved_display_mode_);
    if (keyboard_) SetConsoleMode(keyboard_, saved_keyboard_mode_);
  }

 private:
  static Size window_size(const SMALL_RECT& window) {
    return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
  }

  void forget_display() {
    if (owns_display_) CloseHandle(display_);
    display_ = nullptr;
    owns_display_ = false;
  }

  void flush_stdout() {
    const std::uint8_t* bytes = stdout_buffer_.data();
    std::size_t left = pending_stdout_;
    pending_stdout_ = 0;  // a failed write is ignored: those bytes are lost
    while (left > 0 && usable(stdout_)) {
      DWORD written = 0;
      if (!WriteFile(stdout_, bytes, DWORD(left), &written, nullptr) || written == 0) return;
      bytes += written;
      left -= written;
    }
  }

  // Bytes for standard output while it is the console: the console acts on the line ends,
  // tab, backspace and bell, and shows every other byte as its code page 437 glyph.
  void write_console_text(const std::uint8_t* bytes, std::size_t count) {
    if (!display_ || handed_back_) return;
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
      WriteConsoleW(display_, text, DWORD(n), &written, nullptr);
      bytes += n;
      count -= n;
    }
    repaint_all_ = true;  // the text went past the screen's cells
  }

  // The shell's lines go up into the scrollback: line feeds written at the window's bottom
  // row move them out of the window, as a terminal's scrolling would.
  void push_shell_lines() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(display_, &info)) return;
    int lines = shell_lines_ < 0 ? window_size(info.srWindow).rows : shell_lines_;
    if (lines <= 0) return;
    SetConsoleCursorPosition(display_, {info.srWindow.Left, info.srWindow.Bottom});
    static constexpr wchar_t line_feeds[] = L"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
    while (lines > 0) {
      const int n = std::min(lines, int(std::size(line_feeds) - 1));
      DWORD written = 0;
      WriteConsoleW(display_, line_feeds, DWORD(n), &written, nullptr);
      lines -= n;
    }
  }

  bool set_palette(const std::array<COLORREF, 16>& table) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(display_, &info)) return false;
    std::copy(table.begin(), table.end(), info.ColorTable);
    // The call reads the window's right and bottom edges as exclusive, where the query gave
    // them inclusive: without this the window shrinks by a row and a column.
    ++info.srWindow.Right;
    ++info.srWindow.Bottom;
    return SetConsoleScreenBufferInfoEx(display_, &info) != 0;
  }

  void load_palette() {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(display_, &info)) return;
    std::copy(std::begin(info.ColorTable), std::end(info.ColorTable), saved_palette_.begin());
    if (console_palette == saved_palette_) return;
    palette_loaded_ = set_palette(console_palette);
  }

  // Brings the console window up to date: the rows that changed since the last paint (every
  // row after a new window size or viewport), then the cursor.
  void paint() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(display_, &info)) return;
    const SMALL_RECT window = info.srWindow;
    if (window.Left != window_.Left || window.Top != window_.Top ||
        window.Right != window_.Right || window.Bottom != window_.Bottom) {
      window_ = window;
      repaint_all_ = true;
    }
    const Size size = window_size(window);
    if (size.rows < 1 || size.columns < 1 || screen_.rows < 1 || screen_.columns < 1) return;
    const Viewport view = follow_cursor({screen_.columns, screen_.rows}, size,
                                        {cursor_row_, cursor_column_});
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
    SetConsoleCursorPosition(display_, {SHORT(window.Left + cursor.column - 1),
                                        SHORT(window.Top + cursor.row - 1)});
    if (shape_ != shown_shape_ || !shape_known_) {
      CONSOLE_CURSOR_INFO cursor{normal_cursor_size, TRUE};
      if (shape_ == CursorShape::insert) cursor.dwSize = insert_cursor_size;
      if (shape_ == CursorShape::hidden) cursor.bVisible = FALSE;
      SetConsoleCursorInfo(display_, &cursor);
      shown_shape_ = shape_;
      shape_known_ = true;
    }
  }

  // The whole window blank, so that a window larger than the screen keeps the rest blank.
  void blank_window(Size size) {
    for (int r = 0; r < size.rows; ++r) {
      const COORD start{window_.Left, SHORT(window_.Top + r)};
      DWORD done = 0;
      FillConsoleOutputCharacterW(display_, L' ', DWORD(size.columns), start, &done);
      FillConsoleOutputAttribute(display_, blank_attribute, DWORD(size.columns), start, &done);
    }
    shadow_.assign(std::size_t(view_.rows * view_.columns), unknown_look);
  }

  const Cell& visible_cell(int row, int column) const {  // 0-based in the window
    return screen_.at(view_.screen_row(row + 1), view_.screen_column(column + 1));
  }

  void paint_changed_rows() {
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
    SMALL_RECT region{window_.Left, SHORT(window_.Top + first),
                      SHORT(window_.Left + view_.columns - 1), SHORT(window_.Top + last)};
    WriteConsoleOutputW(display_, chars_.data(), {SHORT(view_.columns), SHORT(last - first + 1)},
                        {0, 0}, &region);
  }

  // Waits up to `timeout` ms for input and turns every waiting event into keys.
  void gather_keys(DWORD timeout) {
    const HANDLE waits[2] = {keyboard_, break_event_};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeout);
    // The keys typed before a break are in the input buffer already: they come first.
    if (woke == WAIT_OBJECT_0 || woke == WAIT_OBJECT_0 + 1) read_events();
    take_breaks();
  }

  void take_breaks() {
    for (int n = pending_breaks_.exchange(0); n > 0; --n) keys_.push_back(break_key);
  }

  void read_events() {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(keyboard_, &waiting) || waiting == 0) return;
    INPUT_RECORD records[128];
    DWORD got = 0;
    if (!ReadConsoleInputW(keyboard_, records, std::min<DWORD>(waiting, 128), &got)) return;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        repaint_all_ = true;
        flush();
        continue;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& e = records[i].Event.KeyEvent;
      const std::optional<Key> key = pc_key({e.bKeyDown != 0, e.wVirtualKeyCode, e.wVirtualScanCode,
                                            static_cast<char16_t>(e.uChar.UnicodeChar),
                                            e.dwControlKeyState});
      if (!key) continue;
      for (WORD n = std::max<WORD>(e.wRepeatCount, 1); n > 0; --n) keys_.push_back(*key);
    }
  }

  HANDLE stdin_ = nullptr;
  HANDLE stdout_ = nullptr;
  HANDLE display_ = nullptr;  // the console's screen buffer, or none
  HANDLE keyboard_ = nullptr;  // the console's input, or none
  HANDLE break_event_ = nullptr;
  bool owns_display_ = false;
  bool stdin_console_ = false;
  bool stdout_console_ = false;
  DWORD saved_keyboard_mode_ = 0;
  DWORD saved_display_mode_ = 0;
  CONSOLE_CURSOR_INFO saved_cursor_{normal_cursor_size, TRUE};
  std::array<COLORREF, 16> saved_palette_{};
  bool palette_loaded_ = false;
  std::atomic<bool> handed_back_{false};
  std::atomic<int> pending_breaks_{0};

  bool activated_ = false;
  int shell_lines_ = -1;  // rows of the shell's output, -1 when not looked at
  ScreenCells screen_;  // the text screen's cells, read at each paint until they are released
  bool cells_released_ = false;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  CursorShape shape_ = CursorShape::hidden;
  CursorShape shown_shape_ = CursorShape::hidden;
  bool shape_known_ = false;

  SMALL_RECT window_{};
  Viewport view_;  // the part of the window that shows the screen
  bool repaint_all_ = true;
  std::vector<std::uint32_t> shadow_;  // the looks of the window's cells, view_.rows x view_.columns
  std::vector<CHAR_INFO> chars_;

  std::array<std::uint8_t, 4096> stdout_buffer_{};
  std::size_t pending_stdout_ = 0;
  std::array<std::uint8_t, 4096> stdin_buffer_{};
  std::size_t stdin_next_ = 0;
  std::size_t stdin_filled_ = 0;
  KeyQueue keys_;
};

BOOL WINAPI on_control(DWORD event) {
  WindowsConsole* console = active_console.load();
  if (!console) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (console->take_break()) return TRUE;
      console->hand_back();
      return FALSE;  // the system's own handling ends the process
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      console->hand_back();
      ExitProcess(hang_up_status);
    default:
      return FALSE;
  }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  if (WindowsConsole* console = active_console.load()) console->hand_back();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void use_binary_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::unique_ptr<Console> make_windows_console() { return std::make_unique<WindowsConsole>(); }

}  // namespace degcalc::platform::windows
