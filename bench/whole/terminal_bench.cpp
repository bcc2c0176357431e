// The program in a pseudo-terminal read by libvterm: keystroke-to-echo latency, and the bytes
// it writes for a whole normal run, for echoing one typed character and for repainting its
// final screen on a blank terminal (SIGWINCH), against ncurses painting the same cells.
//   terminal_bench DEGCALC NCURSES_PAINT [KEYS]
// Prints one row per figure: name, value, unit, goal.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pty_session.hpp"

namespace {

using degcalc::terminal_test::PtySession;
using Clock = std::chrono::steady_clock;

degcalc::terminal_test::SessionOptions options(const std::string& binary) {
  degcalc::terminal_test::SessionOptions o;
  o.program = binary;
  o.environment = {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"};
  return o;
}

[[noreturn]] void give_up(const char* what, PtySession& session) {
  std::fprintf(stderr, "terminal_bench: %s\n%s", what, session.terminal().screen_text().c_str());
  std::exit(1);
}

void wait_for(PtySession& session, const char* text) {
  if (!session.wait_for_text(text, 10000)) give_up(text, session);
  session.pump_until_quiet(50, 2000);
}

// The bytes the program writes in answer to `keys`.
std::string answer_to(PtySession& session, const char* keys) {
  const std::size_t before = session.output().size();
  session.type(keys);
  session.pump_until_quiet(100, 3000);
  return session.output().substr(before);
}

std::string escaped(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == 0x1B) text += "ESC";
    else if (c >= 0x20 && c < 0x7F) text += static_cast<char>(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

void row(const char* name, double value, const char* unit, const std::string& goal = "") {
  std::printf(unit == std::string("x") ? "%s\t%.2f\t%s\t%s\n" : "%s\t%.0f\t%s\t%s\n", name, value, unit, goal.c_str());
}

// One cell as the ncurses painter reads it: its character and colours (-1 the terminal's
// default, 0 to 255 an indexed colour, 0x1000000 | RGB a direct one).
struct Cell {
  char32_t character = U' ';
  int foreground = -1;
  int background = -1;
  bool blink = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

int colour_of(bool is_default, int index, std::uint32_t rgb) {
  if (is_default) return -1;
  return index >= 0 ? index : static_cast<int>(0x1000000 | rgb);
}

using Screen = std::vector<Cell>;

// The cells as they look: a blank shows no foreground, so a blank takes the foreground of the
// cell before it (which also lets ncurses paint a run of them in one colour pair).
Screen cells_of(const degcalc::terminal_test::VirtualTerminal& terminal) {
  Screen cells;
  int foreground = -1;
  for (int r = 1; r <= terminal.rows(); ++r)
    for (int c = 1; c <= terminal.columns(); ++c) {
      const degcalc::terminal_test::CellLook look = terminal.cell(r, c);
      Cell cell{look.character,
                colour_of(look.default_foreground, look.foreground_index, look.foreground),
                colour_of(look.default_background, look.background_index, look.background),
                look.blink};
      if (cell.character == U' ' && !cell.blink) cell.foreground = foreground;
      foreground = cell.foreground;
      cells.push_back(cell);
    }
  return cells;
}

std::string write_dump(const degcalc::terminal_test::VirtualTerminal& terminal, const Screen& cells,
                       const degcalc::terminal_test::CursorLook& cursor) {
  const std::string path = "/tmp/degcalc-final-screen-" + std::to_string(getpid());
  std::ofstream dump(path);
  dump << terminal.rows() << ' ' << terminal.columns() << ' ' << cursor.row << ' ' << cursor.column << '\n';
  for (const auto& cell : cells)
    dump << static_cast<unsigned long>(cell.character) << ' ' << cell.foreground << ' ' << cell.background << ' '
         << (cell.blink ? 1 : 0) << '\n';
  return path;
}

std::map<std::string, long> ncurses_figures(const std::string& painter, const std::string& dump) {
  const std::string command = painter + " xterm-256color " + dump;
  std::FILE* pipe = popen(command.c_str(), "r");
  std::map<std::string, long> figures;
  char line[256];
  while (pipe && std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    const auto tab = text.find('\t');
    if (tab != std::string::npos) figures[text.substr(0, tab)] = std::atol(text.c_str() + tab + 1);
  }
  if (!pipe || pclose(pipe) != 0 || figures.size() != 3) {
    std::fprintf(stderr, "terminal_bench: %s failed\n", command.c_str());
    std::exit(1);
  }
  return figures;
}

// A normal run with the answers typed once each prompt is shown: every byte it writes.
std::size_t whole_run_bytes(const std::string& binary) {
  PtySession session(options(binary));
  for (const char* prompt : {"Degr", "Minutes", "Seconds", "press ENTER"}) {
    wait_for(session, prompt);
    session.type(prompt[0] == 'D' ? "45\r" : prompt[0] == 'M' ? "30\r" : prompt[0] == 'S' ? "0\r" : "\r");
  }
  if (!session.wait_exit(10000)) give_up("the run did not end", session);
  return session.output().size();
}

// The final screen, its repaint after SIGWINCH on a blank terminal, and the echo of one typed
// character, against ncurses.
void screen_figures(const std::string& binary, const std::string& painter) {
  PtySession session(options(binary));
  wait_for(session, "Degr");
  const std::string first_echo = answer_to(session, "4");
  session.type("5\r");
  wait_for(session, "Minutes");
  session.type("30\r");
  wait_for(session, "Seconds");
  session.type("0\r");
  wait_for(session, "press ENTER");
  const Screen final_screen = cells_of(session.terminal());
  const degcalc::terminal_test::CursorLook cursor = session.terminal().cursor();

  session.terminal().reset();
  const std::size_t before = session.output().size();
  session.send_signal(SIGWINCH);
  session.pump_until_quiet(150, 3000);
  const std::size_t repaint = session.output().size() - before;
  const Screen repainted = cells_of(session.terminal());
  long differing = 0;
  for (std::size_t i = 0; i < final_screen.size(); ++i) {
    differing += final_screen[i] == repainted[i] ? 0 : 1;
    if (!(final_screen[i] == repainted[i]) && differing <= 3)
      std::fprintf(stderr, "repaint: cell %zu was U+%04X %d/%d, now U+%04X %d/%d\n", i,
                   unsigned(final_screen[i].character), final_screen[i].foreground, final_screen[i].background,
                   unsigned(repainted[i].character), repainted[i].foreground, repainted[i].background);
  }
  const degcalc::terminal_test::CursorLook now = session.terminal().cursor();
  if (now.row != cursor.row || now.column != cursor.column) ++differing;
  const std::string final_echo = answer_to(session, "4");
  session.type("\r");
  if (!session.wait_exit(10000)) give_up("the run did not end", session);

  const std::string dump = write_dump(session.terminal(), final_screen, cursor);
  const auto ncurses = ncurses_figures(painter, dump);
  std::remove(dump.c_str());

  const long reference = ncurses.at("repaint with clear");
  row("terminal, repaint of the final screen (SIGWINCH)", static_cast<double>(repaint), "bytes",
      "no more than ncurses (" + std::to_string(reference) + "): " +
          (static_cast<long>(repaint) <= reference ? "met" : "MISSED"));
  if (differing > 0) row("terminal, cells the repaint left wrong", static_cast<double>(differing), "cells", "0: MISSED");
  row("ncurses, repaint of the same cells with clear", static_cast<double>(reference), "bytes");
  row("ncurses, paint of the same cells on a blank terminal", static_cast<double>(ncurses.at("paint from blank")), "bytes");
  row("terminal, echo of one typed character (degrees prompt)", static_cast<double>(first_echo.size()), "bytes",
      "ncurses: " + std::to_string(ncurses.at("echo one character")) + "; sent: " + escaped(first_echo));
  row("terminal, echo of one typed character (final prompt)", static_cast<double>(final_echo.size()), "bytes",
      "sent: " + escaped(final_echo));
}

// Keystroke to echo: a digit, then Backspace, and so on, each timed from the write of the key
// to the first byte of the program's answer, added to `us`.
void time_echoes(PtySession& session, int keys, std::vector<double>& us) {
  for (int k = 0; k < keys; ++k) {
    const auto start = Clock::now();
    session.type(k % 2 == 0 ? "7" : "\x7f");
    if (!session.read_some(2000)) give_up("no echo within 2 s", session);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    while (session.read_some(1)) {
    }
  }
}

// The program's echo times against a minimal raw-mode echo program's (raw_echo). Both run for
// the whole measurement, and the keys go to them in turns of a hundred, so that the machine's
// load falls on both alike. One session each: the first key of a session is slow for any
// program (about twice the others here), and sessions started afresh for each turn made those
// first keys the slowest 1% of the samples, so the 99th percentile fell on their edge.
void latency_figures(const std::string& binary, const std::string& floor, int keys) {
  PtySession program(options(binary));
  wait_for(program, "Degr");
  PtySession raw(options(floor));
  wait_for(raw, "Degr");
  std::vector<double> us, floor_us;
  for (int done = 0; done < keys; done += 100) {
    const int turn = std::min(100, keys - done);
    time_echoes(program, turn, us);
    time_echoes(raw, turn, floor_us);
  }
  std::sort(us.begin(), us.end());
  std::sort(floor_us.begin(), floor_us.end());
  const double median = us[us.size() / 2], p99 = us[us.size() * 99 / 100];
  const double floor_median = floor_us[floor_us.size() / 2], floor_p99 = floor_us[floor_us.size() * 99 / 100];
  row("terminal, keystroke to echo, median", median, "us", std::string("under 1000: ") + (median < 1000 ? "met" : "MISSED"));
  row("terminal, keystroke to echo, 99th percentile", p99, "us");
  row("terminal, keystroke to echo, slowest", us.back(), "us");
  row("raw echo program, keystroke to echo, median", floor_median, "us");
  row("raw echo program, keystroke to echo, 99th percentile", floor_p99, "us");
  char ratio[64];
  std::snprintf(ratio, sizeof ratio, "at most 1.1: %s", median / floor_median <= 1.1 ? "met" : "MISSED");
  row("terminal / raw echo program, median", median / floor_median, "x", ratio);
  std::snprintf(ratio, sizeof ratio, "at most 1.1: %s", p99 / floor_p99 <= 1.1 ? "met" : "MISSED");
  row("terminal / raw echo program, 99th percentile", p99 / floor_p99, "x", ratio);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DEGCALC NCURSES_PAINT [KEYS]\n", argv[0]);
    return 2;
  }
  const std::string self = argv[0];
  const std::string raw_echo = self.substr(0, self.rfind('/') + 1) + "raw_echo";
  latency_figures(argv[1], raw_echo, argc > 3 ? std::atoi(argv[3]) : 2000);
  screen_figures(argv[1], argv[2]);
  row("terminal, whole normal run", static_cast<double>(whole_run_bytes(argv[1])), "bytes");
  return 0;
}
