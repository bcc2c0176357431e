// The Windows console behind the console interface: the display (display.hpp) and the
// keyboard (keyboard.hpp) put together, the standard streams as bytes, the control handler
// (control_handler.hpp), and everything found at start put back at every ending. The standard
// streams are the byte streams' (byte_streams.hpp) behind the console's buffers.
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
//   smaller one shows the part of the screen that holds the cursor (viewport.hpp; the key
//   line is not kept on the window's last row, as a terminal keeps it). A new window size
//   repaints.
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

#include "platform/cp437.hpp"
#include "platform/keys.hpp"
#include "platform/stream_buffers.hpp"
#include "platform/windows/byte_streams.hpp"
#include "platform/windows/control_handler.hpp"
#include "platform/windows/display.hpp"
#include "platform/windows/keyboard.hpp"
#include "platform/windows/system.hpp"

namespace degcalc::platform::windows {
namespace {

class WindowsConsole final : public Console, private KeyboardHost, private ControlTarget {
 public:
  WindowsConsole()
      : stdin_(GetStdHandle(STD_INPUT_HANDLE)),
        stdout_(GetStdHandle(STD_OUTPUT_HANDLE)),
        stdin_console_(is_console(stdin_)),
        stdout_console_(is_console(stdout_)),
        display_(stdout_, stdout_console_, stdin_console_),
        keyboard_(stdin_, stdin_console_, static_cast<KeyboardHost&>(*this)) {
    install_control_handler(static_cast<ControlTarget&>(*this));
  }

  ~WindowsConsole() override {
    if (!handed_back_) restore();
  }

  // Standard streams.
  bool stdin_is_console() override { return stdin_console_; }
  bool stdout_is_console() override { return stdout_console_; }

  // Redirected output is gathered and written before the program next waits and at the end.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override {
    if (stdout_console_) {
      if (!handed_back_) display_.write_text(bytes, count);
      return;
    }
    stdout_buffer_.write(bytes, count);
  }

  // Redirected input, a block at a time: a pipe's reader gone is its end; a standard input
  // closed at start fails, as every read of it does.
  StdinByte read_stdin() override {
    flush_stdout();
    return stdin_buffer_.read(stdin_block_.size(), [](std::uint8_t* into, std::size_t room) {
      return process_standard_input().read(into, room);
    });
  }

  // Display.
  bool has_display() override { return display_.present(); }
  Size display_size() override { return display_.window(); }
  Position display_cursor() override { return display_.shell_cursor(); }

  void activate(ScreenCells screen) override {
    if (!handed_back_) display_.activate(screen);
  }

  // The window keeps what it shows; only the cursor is brought up to date from here on.
  void release_cells() override {
    if (!handed_back_) display_.update();
    display_.drop_cells();
  }

  // Rewriting the changed rows costs a console no more than moving them.
  void scrolled(int, int) override {}
  void place_cursor(int row, int column) override { display_.place_cursor(row, column); }
  void show_cursor(CursorShape shape) override { display_.show_cursor(shape); }

  void bell() override {
    if (!handed_back_) display_.bell();
  }

  void flush() override {
    flush_stdout();
    if (!handed_back_) display_.update();
  }

  void restore() override {
    flush_stdout();
    if (handed_back_) return;
    display_.finish();
    hand_back();
    remove_control_handler();
  }

  // Keyboard.
  bool key_waiting() override {
    if (!keyboard_.present()) return false;
    if (!keyboard_.has_keys()) keyboard_.gather_keys(0);
    return keyboard_.has_keys();
  }

  Key next_key() override {
    if (!keyboard_.present()) return enter_key;  // no keyboard: as if Enter were pressed
    for (;;) {
      flush();
      if (keyboard_.has_keys()) return keyboard_.take_key();
      keyboard_.gather_keys(INFINITE);
    }
  }

  void discard_keys() override {
    if (keyboard_.present()) keyboard_.discard();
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

 private:
  // KeyboardHost.
  void window_resized() override {
    display_.resized();
    flush();
  }

  // ControlTarget.
  bool take_break() override {
    if (!keyboard_.present() || handed_back_) return false;
    keyboard_.take_break();
    return true;
  }

  void hand_back() override {
    if (handed_back_.exchange(true)) return;
    display_.hand_back();
    keyboard_.hand_back();
  }

  void flush_stdout() { stdout_buffer_.flush(); }

  HANDLE stdin_;
  HANDLE stdout_;
  bool stdin_console_;
  bool stdout_console_;
  Display display_;
  Keyboard keyboard_;
  std::atomic<bool> handed_back_{false};

  OutputBuffer stdout_buffer_{process_byte_streams().standard_output()};
  std::array<std::uint8_t, 4096> stdin_block_{};
  InputBuffer stdin_buffer_{stdin_block_};
};

}  // namespace

void use_binary_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::unique_ptr<Console> make_windows_console() { return std::make_unique<WindowsConsole>(); }

}  // namespace degcalc::platform::windows
