// The POSIX terminal behind the console interface: the display and the keyboard put together,
// the standard streams, and the terminal handed back at the end. A terminal that declares no
// cursor addressing (TERM=dumb, or no TERM) is never sent an escape sequence: the screen goes
// to it as plain lines (teletype.hpp) and the keys come through its own line discipline,
// whose settings are left as they are.
#include "platform/posix/console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/keys.hpp"
#include "platform/stream_buffers.hpp"
#include "platform/posix/alt_escape.hpp"
#include "platform/posix/byte_streams.hpp"
#include "platform/posix/colours.hpp"
#include "platform/posix/display.hpp"
#include "platform/posix/keyboard.hpp"
#include "platform/posix/standard_input.hpp"
#include "platform/posix/terminal_guard.hpp"

namespace degcalc::platform::posix {
namespace {

constexpr int cursor_report_wait_milliseconds = 200;
constexpr int hang_up_status = 128 + SIGHUP;  // should the hang-up signal not end the process
constexpr std::uint8_t ctrl_c = 0x03;

std::string_view env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool locale_is_utf8() {
  std::string_view name = env_or_empty("LC_ALL");
  if (name.empty()) name = env_or_empty("LC_CTYPE");
  if (name.empty()) name = env_or_empty("LANG");
  std::string lower(name);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

std::string environment_text(const char* name) { return std::string(env_or_empty(name)); }

// TERM=dumb, or no TERM at all: the terminal has declared that it cannot address its cursor.
bool declares_no_addressing(std::string_view term) { return term.empty() || term == "dumb"; }

// The terminfo entry is read only where a terminal may be drawn on.
ColourFacts colour_facts(std::string_view term, bool terminal) {
  ColourFacts facts;
  facts.term = term;
  facts.colorterm = env_or_empty("COLORTERM");
  facts.no_color = !env_or_empty("NO_COLOR").empty();
  facts.inside_tmux = std::getenv("TMUX") != nullptr;
  if (terminal) facts.terminfo = find_terminfo_colours(term, environment_text);
  return facts;
}

TerminalStyle style_from_environment(const ColourFacts& facts) {
  TerminalStyle style;
  style.colours = choose_colour_tier(facts);
  style.teletype = declares_no_addressing(facts.term);
  style.utf8 = locale_is_utf8();
  style.linux_console = facts.term == "linux" || facts.term.starts_with("linux-");
  return style;
}

int open_controlling_terminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!::isatty(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The display: standard output when it is the terminal, else the controlling terminal while
// answers are typed there. With both streams redirected (a script) there is none: the screen
// lives in memory only and the terminal is never reached.
Display make_display(bool stdout_terminal, bool stdin_terminal, const TerminalStyle& style) {
  if (stdout_terminal) return Display(STDOUT_FILENO, false, style);
  const int fd = stdin_terminal ? open_controlling_terminal() : -1;
  return Display(fd, fd >= 0, style);
}

// A hang-up of the terminal ends the run quietly, as the hang-up signal would.
[[noreturn]] void end_on_hang_up() {
  finish_terminal();
  restore_terminal(true);
  std::signal(SIGHUP, SIG_DFL);
  std::raise(SIGHUP);
  ::_exit(hang_up_status);
}

class PosixConsole final : public Console, private KeyboardHost {
 public:
  PosixConsole()
      : stdin_terminal_(::isatty(STDIN_FILENO) == 1),
        stdout_terminal_(::isatty(STDOUT_FILENO) == 1),
        term_(env_or_empty("TERM")),
        colour_facts_(colour_facts(term_, stdin_terminal_ || stdout_terminal_)),
        style_(style_from_environment(colour_facts_)),
        display_(make_display(stdout_terminal_, stdin_terminal_, style_)) {
    // A run that reaches no terminal (both streams redirected) has nothing to hand back at
    // any ending: it only ignores the signals of failed writes, so that a script's run
    // starts with no more system calls than it needs.
    if (stdin_terminal_ || stdout_terminal_)
      install_terminal_guard();
    else
      ignore_failed_write_signals();
    const InputEncoding encoding = style_.utf8 ? InputEncoding::utf8 : InputEncoding::latin1;
    // Raw mode from the start, so that keys typed ahead arrive as typed (Enter as CR,
    // Ctrl-C as a key) and are not echoed over the screen. A terminal that refuses raw mode
    // is read as a plain stream, in the terminal's own line mode. A terminal without cursor
    // addressing keeps its line mode: the user types each answer as a line, with the
    // terminal's own echo and editing.
    if (stdin_terminal_ && style_.teletype) {
      keyboard_.emplace(STDIN_FILENO, encoding, static_cast<KeyboardHost&>(*this), true);
      take_interrupt_as_key();  // Ctrl-C stays the break key, by way of the driver's signal
    }
    else if (stdin_terminal_ && enter_raw_mode(STDIN_FILENO))
      keyboard_.emplace(STDIN_FILENO, encoding, static_cast<KeyboardHost&>(*this));
    else
      stdin_terminal_ = false;
  }

  ~PosixConsole() override {
    if (!restored_) restore();
  }

  // Standard streams.
  bool stdin_is_console() override { return stdin_terminal_; }
  bool stdout_is_console() override { return stdout_terminal_; }

  // Redirected output is gathered and written before the program next waits (for a byte of
  // standard input, a key or a pause) and at the end, so a pipe sees each answer's output
  // before the program reads on, as with byte-by-byte writes, at a fraction of the calls.
  // Between two waits the program only computes, so a signal that ends the run meanwhile
  // loses no more than it would have a moment earlier.
  void write_stdout(const std::uint8_t* bytes, std::size_t count) override {
    if (!stdout_terminal_) {
      stdout_buffer_.write(bytes, count);
      return;
    }
    process_byte_streams().standard_output().write(bytes, count);  // failures ignored
    display_.note_foreign_output();
  }

  StdinByte read_stdin() override {
    if (!standard_input_.holds_bytes()) flush_stdout();  // a byte already read never waits
    return standard_input_.read();
  }

  // Display.
  bool has_display() override { return display_.present(); }
  Size display_size() override { return display_.present() ? display_.terminal_size() : Size{}; }

  Position display_cursor() override {
    if (!display_.present()) return {1, 1};
    Position where{display_.terminal_size().rows, 1};
    if (query_cursor(where)) display_.note_shell_cursor(where);
    return where;
  }

  void activate(ScreenCells cells) override {
    if (!display_.present() || display_.active() || restored_) return;
    ensure_raw_mode();
    display_.activate(cells);
  }

  void release_cells() override { display_.drop_cells(); }
  void scrolled(int top, int bottom) override { display_.scrolled(top, bottom); }
  void place_cursor(int row, int column) override { display_.place_cursor(row, column); }
  void show_cursor(CursorShape shape) override { display_.show_cursor(shape); }

  void bell() override {
    if (display_.present() && !restored_) display_.bell();
  }

  void flush() override {
    flush_stdout();
    if (restored_) return;
    // SIGWINCH: the terminal has a new size; SIGCONT: raw mode and the screen are back; an
    // interrupt from the terminal's line discipline: the break key.
    const TerminalEvents events = take_terminal_events();
    if (events.interrupted && keyboard_) {
      keyboard_->add_key_of(ctrl_c);
      ++interrupt_keys_;
    }
    if (!display_.present()) return;
    if (events.continued && display_.active()) reenter_raw_mode();
    if (!display_.update(events)) hang_up();
  }

  void restore() override {
    flush_stdout();
    standard_input_.give_back();
    if (restored_) return;
    if (display_.active()) {
      display_.show_cursor(CursorShape::hidden);
      flush();
    }
    finish_terminal();  // first, so that no SIGCONT puts raw mode back after the restore
    restore_terminal();
    restored_ = true;
  }

  // Keyboard.
  bool key_waiting() override {
    if (!keyboard_) return false;
    if (keyboard_->has_keys()) return true;
    ensure_raw_mode();
    keyboard_->gather_keys(0);
    return keyboard_->has_keys();
  }

  // The display is brought up to date once before the wait. What comes during the wait (a
  // resize, a continue, the terminal's interrupt) is seen to before the key is taken; when
  // nothing came, the screen is as painted and the key is taken at once.
  Key next_key() override {
    if (!keyboard_) return enter_key;  // no keyboard: as if Enter were pressed
    flush();
    for (;;) {
      if (keyboard_->has_keys()) {
        const Key key = keyboard_->take_key();
        if (interrupt_keys_ > 0 && key.character == ctrl_c)
          --interrupt_keys_;  // the terminal's interrupt: nothing was typed on the line
        else
          display_.typed(key == enter_key);
        return key;
      }
      ensure_raw_mode();
      keyboard_->gather_keys(-1);
      if (terminal_wake_pending() || !keyboard_->has_keys()) flush();
    }
  }

  void discard_keys() override {
    if (!keyboard_) return;
    flush();  // an interrupt key not yet taken is dropped with the rest
    ensure_raw_mode();
    keyboard_->discard();
    interrupt_keys_ = 0;
  }

  // Process.
  std::optional<std::string> environment(const char* name) override {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  }

  void pause(int milliseconds) override {
    flush();  // also the redirected output
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

 private:
  // KeyboardHost.
  void refresh() override { flush(); }
  [[noreturn]] void hang_up() override {
    flush_stdout();
    end_on_hang_up();
  }

  void flush_stdout() { stdout_buffer_.flush(); }

  // Raw mode again where something (a stop, another program) took it away. Should the
  // terminal refuse it now, the next read tries again.
  void ensure_raw_mode() {
    if (keyboard_ && !restored_ && !style_.teletype) enter_raw_mode(STDIN_FILENO);
  }

  // Asks the terminal where its cursor is, and, in the same round trip, whether it keeps
  // 24-bit colours and whether its Alt sends ESC. The cursor report ends the round trip: a
  // terminal that answers only it costs no wait of its own. A terminal without cursor
  // addressing is asked nothing.
  bool query_cursor(Position& where) {
    if (!keyboard_ || restored_ || style_.teletype) return false;
    ensure_raw_mode();
    static constexpr std::string_view cursor_request = "\x1b[6n";
    std::string request;
    const bool ask_colours = ask_for_direct_colour(colour_facts_, style_.colours);
    if (ask_colours) request = direct_colour_request();
    const bool ask_alt = may_switch_alt_escape(term_, colour_facts_.inside_tmux);
    if (ask_alt) request += alt_escape_request;
    request += cursor_request;
    if (!display_.send(request)) hang_up();
    const bool reported = keyboard_->await_cursor_report(where, cursor_report_wait_milliseconds);
    if (ask_alt && switch_alt_escape_on(keyboard_->take_mode_report(alt_escape_mode)))
      display_.switch_alt_escape();
    if (ask_colours) {
      const std::optional<std::string> answer = keyboard_->take_status_answer();
      if (answer && keeps_direct_colour(*answer)) {
        style_.colours = ColourTier::truecolor;
        display_.use_colours(style_.colours);
      }
    }
    return reported;
  }

  bool stdin_terminal_;
  bool stdout_terminal_;
  std::string term_;
  ColourFacts colour_facts_;  // its texts point into term_ and the environment
  TerminalStyle style_;
  Display display_;
  std::optional<Keyboard> keyboard_;  // while standard input is the terminal
  int interrupt_keys_ = 0;            // break keys from the terminal's interrupt, not yet taken
  bool restored_ = false;
  OutputBuffer stdout_buffer_{process_byte_streams().standard_output()};
  StandardInput standard_input_;
};

}  // namespace

std::unique_ptr<Console> make_posix_console() { return std::make_unique<PosixConsole>(); }

void hand_back_terminal() {
  finish_terminal();  // first, so that no SIGCONT puts raw mode back after the restore
  restore_terminal();
}

}  // namespace degcalc::platform::posix
