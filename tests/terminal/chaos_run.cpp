// A chaos run: the plan's steps sent to the real program, the closing, and the checks of the
// ending and of the terminal handed back.
#include "chaos_run.hpp"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <chrono>
#include <set>

#include "pty_session.hpp"

namespace degcalc::terminal_test::chaos {
namespace {

// Generous, for a machine under load: a run that is still there after them has hung.
constexpr int answer_for_milliseconds = 20000;
constexpr int signal_ends_within_milliseconds = 10000;

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string signal_name(int signal_number) { return std::string("SIG") + sigabbrev_np(signal_number); }

// The endings that what was sent allows (the README's exit statuses and signals).
struct Allowed {
  int enters = 0;               // the run may have answered every prompt, or met an error
  bool break_key = false;       // Ctrl-C: status 130
  std::set<int> signals;        // sent by a process, or the line discipline's quit key
  bool normal() const { return enters >= 3; }
};

// The stop signals sent since the last SIGCONT.
struct SentStops {
  bool tstp = false, stop = false;
  void note(int signal_number) {
    if (signal_number == SIGCONT) tstp = stop = false;
    tstp = tstp || signal_number == SIGTSTP;
    stop = stop || signal_number == SIGSTOP;
  }
  bool only_tstp() const { return tstp && !stop; }
};

class ChaosRun {
 public:
  ChaosRun(const Plan& plan, const std::string& program) : plan_(plan), session_(options(plan, program)) {}

  Outcome run() {
    for (const Step& step : plan_.steps) {
      session_.pump(step.pause_milliseconds);
      if (session_.ended()) {
        note("(ended)");
        break;
      }
      check_if_stopped();
      take(step);
    }
    session_.pump(plan_.closing_pause_milliseconds);
    if (plan_.closing == Closing::enter)
      close_by_answering();
    else
      close_by_signal();
    if (!session_.ended()) {
      hung();
      return outcome_;
    }
    check_ending(*session_.wait_exit(5000));
    check_terminal();
    return outcome_;
  }

 private:
  static SessionOptions options(const Plan& plan, const std::string& program) {
    SessionOptions o;
    o.program = program;
    o.rows = plan.rows;
    o.columns = plan.columns;
    o.environment = plan.environment;
    o.stdout_to_file = plan.stdout_to_file;
    return o;
  }

  void note(const std::string& what) { outcome_.trace += " " + what; }
  void fault(const std::string& what) { outcome_.faults.push_back(what); }

  // What the program wrote is read first, as a terminal reads it before a key turns into a
  // signal in line mode (the line discipline then discards the output not yet read).
  void drain() {
    while (session_.read_some(0)) {
    }
  }

  bool title_written() const {
    const std::string written = plan_.stdout_to_file ? session_.stdout_file() : session_.output();
    return written.find("CONVERSION") != std::string::npos;
  }

  void look_at_modes() { seen_raw_ = seen_raw_ || (session_.modes_now().c_lflag & ISIG) == 0; }

  void take(const Step& step) {
    look_at_modes();
    note("+" + std::to_string(step.pause_milliseconds) + "ms " + step.name + ";");
    switch (step.kind) {
      case StepKind::keys: type(step.keys); break;
      case StepKind::resize: session_.resize(step.rows, step.columns); break;
      case StepKind::signal: signal(step.signal_number); break;
    }
  }

  // Keys typed before the program has first taken the terminal in raw mode (it is still
  // starting) reach the line discipline, as they would before any program runs: Ctrl-C and
  // Ctrl-\ may end it there with their signals. In line mode they do so for the whole run.
  void signal(int signal_number) {
    sent_stops_.note(signal_number);
    if (signal_number == SIGCONT) stop_checked_ = false;
    session_.send_signal(signal_number);
  }

  // A run stopped by SIGTSTP alone (no SIGSTOP since the last continue) has handed the
  // terminal back first: its modes as found, the cursor shown, autowrap on. Looked at once a
  // stop, when a step finds the run stopped, after what it wrote before the stop is read.
  void check_if_stopped() {
    if (stop_checked_ || !sent_stops_.only_tstp() || !session_.program_stopped()) return;
    stop_checked_ = true;
    session_.pump_until_quiet(5, 200);
    note("(stopped)");
    if (!same_modes(session_.modes_now(), session_.modes_at_start()))
      fault("stopped by SIGTSTP in modes it did not find: " + describe_modes(session_.modes_now()));
    if (plan_.line_mode()) return;
    const std::size_t faults_before = outcome_.faults.size();
    VirtualTerminal& terminal = session_.terminal();
    if (!terminal.cursor().visible) fault("stopped by SIGTSTP with the cursor hidden");
    if (terminal.rows() >= 2 && terminal.columns() >= 2 && !terminal.autowrap_on())
      fault("stopped by SIGTSTP with autowrap off");
    excuse_if_discarded(faults_before);
  }

  void type(const std::string& keys) {
    drain();
    look_at_modes();
    // In line mode the interrupt becomes the break key when the console is made, before
    // the program writes its title (what is written before may be the terminal's echo).
    const bool starting = plan_.line_mode() ? !title_written() : !seen_raw_;
    for (char c : keys) {
      if (c == '\r') ++allowed_.enters;
      if (c == '\x1a' && plan_.line_mode()) sent_stops_.note(SIGTSTP);  // the discipline's stop
      if (c == '\x03') {
        allowed_.break_key = true;
        typed_signal_keys_.insert(SIGINT);
        if (starting) allowed_.signals.insert(SIGINT);
      }
      if (c == '\x1c') {
        typed_signal_keys_.insert(SIGQUIT);
        if (starting || plan_.line_mode()) allowed_.signals.insert(SIGQUIT);
      }
    }
    session_.type(keys);
  }

  // The line is emptied, the closing answer typed and Enter pressed until the run ends
  // (the formula overflows on that answer, or each is 0); any key ends the closing prompt. A stopped run is continued first; in line mode output
  // stopped by Ctrl-S is let go on.
  void close_by_answering() {
    note("close by answering;");
    allowed_.enters = 3;
    const std::string finish =
        (plan_.line_mode() ? "\x11\x15" : "\x1b[H\x1b[1;5F") + plan_.closing_answer + "\r";
    const long long deadline = now_ms() + answer_for_milliseconds;
    while (!session_.ended() && now_ms() < deadline) {
      if (continued_if_stopped()) continue;
      drain();
      session_.type(finish);
      session_.pump_until_quiet(50, 400);
    }
  }

  // As a shell kills a job: the signal, then a continue should the job be stopped.
  void close_by_signal() {
    note("close by " + signal_name(plan_.closing_signal) + ";");
    if (session_.ended()) return;
    allowed_.signals.insert(plan_.closing_signal);
    if (typed_signal_keys_.count(plan_.closing_signal)) let_pending_signals_in();
    if (session_.ended()) return;
    session_.send_signal(plan_.closing_signal);
    const long long deadline = now_ms() + signal_ends_within_milliseconds;
    while (!session_.ended() && now_ms() < deadline) {
      if (!continued_if_stopped()) session_.pump(20);
    }
  }

  // A signal sent while the same one waits is merged with it, so the kernel would hand
  // the program only the one its line discipline made of a key typed while it was stopped
  // (taken as the key, as it was typed for the program). A shell takes the terminal back
  // while its job is stopped, so such keys reach a stopped program only here: the program is
  // let go on and take what waits before the signal is sent.
  void let_pending_signals_in() {
    const long long deadline = now_ms() + signal_ends_within_milliseconds;
    while (!session_.ended() && now_ms() < deadline && continued_if_stopped()) {
    }
    session_.pump(50);
  }

  bool continued_if_stopped() {
    if (!session_.program_stopped()) return false;
    check_if_stopped();
    note("(continued)");
    signal(SIGCONT);
    session_.pump(20);
    return true;
  }

  void hung() {
    const bool stopped = session_.program_stopped();
    const termios now = session_.modes_now();
    const bool raw = (now.c_lflag & (ICANON | ECHO)) == 0;
    outcome_.ending = "hang";
    fault(std::string("still running after the closing (") + (stopped ? "stopped" : "not stopped") +
          ", terminal in " + (raw ? "raw" : "line") + " mode); screen:\n" + session_.terminal().screen_text());
  }

  void check_ending(int status) {
    if (WIFSIGNALED(status)) {
      const int signal_number = WTERMSIG(status);
      outcome_.ending = signal_name(signal_number);
      if (!allowed_.signals.count(signal_number)) fault("ended by " + outcome_.ending + ", which nothing sent");
      if (WCOREDUMP(status)) fault("dumped core");
      return;
    }
    const int code = WEXITSTATUS(status);
    outcome_.ending = "exit " + std::to_string(code);
    const bool allowed = ((code == 0 || code == 1) && allowed_.normal()) || (code == 130 && allowed_.break_key);
    if (!allowed) fault("ended with " + outcome_.ending + ", which nothing that was sent allows");
  }

  // The last bytes the terminal was sent, escaped, for a report of what the restore left.
  std::string last_written() const {
    const std::string& written = session_.output();
    std::string text;
    for (char c : written.substr(written.size() > 160 ? written.size() - 160 : 0)) {
      const unsigned char b = static_cast<unsigned char>(c);
      if (b == 0x1b) text += "\\e";
      else if (b < 0x20 || b >= 0x7f) text += "\\x" + std::string(1, "0123456789abcdef"[b >> 4]) + "0123456789abcdef"[b & 15];
      else text += c;
    }
    return text;
  }

  // The line discipline echoes a signal key it takes in line mode (^C, ^\, ^Z) and throws
  // away the output the terminal has not read yet. A key typed just before a hand-back, but
  // taken by the discipline just after it (late, on a loaded machine), costs the restore
  // bytes written meanwhile, as the README says: nothing the program can keep. So when the
  // terminal's look is wrong and such an echo follows the last escape sequence, the look's
  // faults since `faults_before` are dropped (the modes are still checked) and the run is
  // counted.
  void excuse_if_discarded(std::size_t faults_before) {
    if (outcome_.faults.size() == faults_before) return;
    const std::string& written = session_.output();
    const std::size_t last_escape = written.rfind('\x1b');
    const std::size_t from = last_escape == std::string::npos ? 0 : last_escape;
    for (const char* echo : {"^C", "^\\", "^Z"}) {
      if (written.find(echo, from) == std::string::npos) continue;
      outcome_.faults.resize(faults_before);
      outcome_.restore_discarded = true;
      return;
    }
  }

  void check_terminal() {
    if (!same_modes(session_.modes_now(), session_.modes_at_start()))
      fault("terminal modes not handed back: " + describe_modes(session_.modes_now()) + " (found " +
            describe_modes(session_.modes_at_start()) + ")");
    const std::string& written = session_.output();
    if (plan_.line_mode()) {
      if (written.find('\x1b') != std::string::npos) fault("an escape sequence written to a line-mode terminal");
      return;
    }
    for (const char* alternate : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"})
      if (written.find(alternate) != std::string::npos) fault("switched to the alternate screen");
    const std::size_t faults_before = outcome_.faults.size();
    check_terminal_look();
    excuse_if_discarded(faults_before);
    if (outcome_.faults.size() > faults_before) fault("the terminal was sent last: " + last_written());
  }

  // The display's modes as the restore bytes leave them.
  void check_terminal_look() {
    VirtualTerminal& terminal = session_.terminal();
    if (!terminal.cursor().visible) fault("cursor left hidden");
    if (terminal.cursor().shape != 1) fault("cursor shape not the user's (CSI 0 SP q)");
    if (terminal.alt_sends_escape()) fault("Alt left sending ESC");
    terminal.resize(25, 80);  // room for the autowrap check, whatever size the run ended in
    if (!terminal.autowrap_on()) fault("autowrap left off");
    const CellLook pen = terminal.cell(1, 80);  // written by the check with the pen left behind
    if (!pen.default_foreground || !pen.default_background || pen.bold || pen.blink || pen.reverse)
      fault("colours and attributes not reset");
  }

  const Plan& plan_;
  PtySession session_;
  Allowed allowed_;
  bool seen_raw_ = false;  // the program has had the terminal in raw mode
  SentStops sent_stops_;
  bool stop_checked_ = false;  // this stop has been looked at
  std::set<int> typed_signal_keys_;  // the signals of the keys typed (Ctrl-C, Ctrl-\)
  Outcome outcome_;
};

}  // namespace

Outcome run_plan(const Plan& plan, const std::string& program) { return ChaosRun(plan, program).run(); }

}  // namespace degcalc::terminal_test::chaos
