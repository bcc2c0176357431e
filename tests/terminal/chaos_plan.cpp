// The chaos plan's tables (terminals, keys, signals, pauses, each drawn with a weight) and the
// drawing of a plan from its seed.
#include "chaos_plan.hpp"

#include <signal.h>
#include <string.h>

#include <random>
#include <span>

namespace degcalc::terminal_test::chaos {
namespace {

using Random = std::mt19937_64;

template <typename Row>
const Row& pick(Random& random, std::span<const Row> rows) {
  int total = 0;
  for (const Row& row : rows) total += row.weight;
  int at = std::uniform_int_distribution<int>(0, total - 1)(random);
  for (const Row& row : rows) {
    if (at < row.weight) return row;
    at -= row.weight;
  }
  return rows.back();
}

int between(Random& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

struct TermRow {
  int weight;
  const char* term;  // "" leaves TERM out
};
// The families the key decoder and the painter tell apart, and the two line-mode terminals.
constexpr TermRow terms[] = {
    {6, "xterm"},  {6, "xterm-256color"}, {2, "xterm-direct"},          {5, "linux"},
    {4, "vt100"},  {2, "vt220"},          {4, "screen"},                {2, "screen-256color"},
    {3, "tmux-256color"}, {2, "rxvt-unicode-256color"}, {2, "st-256color"}, {2, "kitty"},
    {1, "ansi"},   {1, "no-such-terminal"}, {5, "dumb"},                {2, ""},
};

struct SizeRow {
  int weight;
  int rows, columns;  // 0: drawn
};
// The sizes the program treats apart (40 and 80 columns, 25, 43 and 50 rows, one short of
// the screen, the common 80 x 24) and any other, down to a single cell.
constexpr SizeRow sizes[] = {
    {6, 25, 80}, {5, 24, 80}, {2, 43, 80}, {2, 50, 80}, {2, 25, 40}, {2, 24, 40},
    {1, 50, 40}, {2, 60, 200}, {1, 1, 1}, {1, 2, 10}, {6, 0, 0},
};

void draw_size(Random& random, int& rows, int& columns) {
  const SizeRow& row = pick<SizeRow>(random, sizes);
  rows = row.rows ? row.rows : between(random, 1, 70);
  columns = row.columns ? row.columns : between(random, 1, 220);
}

struct KeyRow {
  int weight;
  const char* name;
  const char* bytes;
};
// The editing keys as the terminal families send them, and the control keys the line
// discipline would turn into signals or flow control in line mode.
constexpr KeyRow keys[] = {
    {8, "Enter", "\r"},        {4, "Left", "\x1b[D"},        {3, "Right", "\x1b[C"},
    {2, "Home", "\x1b[H"},     {1, "Home", "\x1b[1~"},       {1, "Home", "\x1bOH"},
    {2, "End", "\x1b[F"},      {1, "End", "\x1b[4~"},        {4, "Backspace", "\x7f"},
    {1, "Backspace", "\x08"},  {2, "Del", "\x1b[3~"},        {3, "Ins", "\x1b[2~"},
    {2, "Esc", "\x1b"},        {2, "Tab", "\t"},             {2, "Ctrl-T", "\x14"},
    {1, "Ctrl-Left", "\x1b[1;5D"}, {1, "Ctrl-Right", "\x1b[1;5C"}, {1, "Ctrl-End", "\x1b[1;5F"},
    {1, "F1", "\x1bOP"},       {1, "Up", "\x1b[A"},          {1, "PgUp", "\x1b[5~"},
    {1, "Alt-A", "\x1b" "a"},  {1, "Ctrl-J", "\n"},          {2, "Ctrl-C", "\x03"},
    {3, "Ctrl-Z", "\x1a"},     {3, "Ctrl-\\", "\x1c"},       {2, "Ctrl-S", "\x13"},
    {2, "Ctrl-Q", "\x11"},     {1, "Ctrl-U", "\x15"},
    {2, "answer 45", "45\r"},  {2, "answer 3.4E38", "3.4E38\r"},  // the formula overflows on two
};

// Answers and pieces of answers: numbers in every notation the field reader knows, refused
// text, characters outside ASCII (with and without a code page 437 glyph), long pastes.
constexpr const char* texts[] = {
    "45", "30", "0", "12.5", "-7", "1E38", "3.4E38", "1D-40", "&HFFFF", "&O777", "&777",
    "1,2", "1 2", "abc", "+", ".", "9999999999", "é", "€", "\xc3", "1e", "-0", "  ",
};

std::string typed_text(Random& random) {
  if (between(random, 0, 40) == 0) return std::string(std::size_t(between(random, 200, 400)), '7');
  std::string text;
  for (int n = between(random, 1, 3); n > 0; --n) text += texts[between(random, 0, std::size(texts) - 1)];
  return text;
}

struct SignalRow {
  int weight;
  int signal_number;
};
// The run's own signals; the ending ones close a run (see draw_closing).
constexpr SignalRow signals[] = {
    {5, SIGTSTP}, {3, SIGSTOP}, {6, SIGCONT}, {4, SIGWINCH},
};
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

struct StepRow {
  int weight;
  Step (*draw)(Random&);
};

Step key_step(Random& random) {
  const KeyRow& key = pick<KeyRow>(random, keys);
  Step step;
  step.name = key.name;
  step.keys = key.bytes;
  return step;
}

Step text_step(Random& random) {
  Step step;
  step.keys = typed_text(random);
  step.name = step.keys.size() > 12 ? "paste of " + std::to_string(step.keys.size()) : "\"" + step.keys + "\"";
  return step;
}

Step resize_step(Random& random) {
  Step step;
  step.kind = StepKind::resize;
  draw_size(random, step.rows, step.columns);
  step.name = "resize " + std::to_string(step.rows) + "x" + std::to_string(step.columns);
  return step;
}

Step signal_step(Random& random) {
  Step step;
  step.kind = StepKind::signal;
  step.signal_number = pick<SignalRow>(random, signals).signal_number;
  step.name = std::string("SIG") + sigabbrev_np(step.signal_number);
  return step;
}

constexpr StepRow steps[] = {
    {10, text_step}, {14, key_step}, {3, resize_step}, {5, signal_step},
};

// Mostly close together (a burst, or inside a handler's work), sometimes a human pause.
int draw_pause(Random& random) {
  switch (between(random, 0, 9)) {
    case 0: case 1: case 2: case 3: return 0;
    case 4: case 5: case 6: return between(random, 1, 10);
    case 7: case 8: return between(random, 10, 60);
    default: return between(random, 60, 250);
  }
}

std::vector<std::string> draw_environment(Random& random, const std::string& term) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  if (!term.empty()) environment.push_back("TERM=" + term);
  environment.push_back(between(random, 0, 3) == 0 ? "LANG=C" : "LANG=C.UTF-8");
  if (between(random, 0, 3) == 0) environment.push_back("COLORTERM=truecolor");
  if (between(random, 0, 5) == 0) environment.push_back("NO_COLOR=1");
  if (between(random, 0, 2) == 0) environment.push_back("NO87=");  // the software unit
  return environment;
}

}  // namespace

Plan draw_plan(std::uint64_t seed, int most_steps) {
  Random random(seed);
  Plan plan;
  plan.seed = seed;
  plan.term = pick<TermRow>(random, terms).term;
  plan.environment = draw_environment(random, plan.term);
  draw_size(random, plan.rows, plan.columns);
  plan.stdout_to_file = between(random, 0, 7) == 0;
  for (int n = between(random, 2, std::max(2, most_steps)); n > 0; --n) {
    const int pause = draw_pause(random);
    Step step = pick<StepRow>(random, steps).draw(random);
    step.pause_milliseconds = pause;
    plan.steps.push_back(std::move(step));
  }
  plan.closing = between(random, 0, 9) < 6 ? Closing::enter : Closing::ending_signal;
  plan.closing_answer = between(random, 0, 3) == 0 ? "3.4E38" : "";
  plan.closing_signal = ending_signals[between(random, 0, std::size(ending_signals) - 1)];
  plan.closing_pause_milliseconds = draw_pause(random);
  return plan;
}

std::string describe(const Plan& plan) {
  std::string text = "seed " + std::to_string(plan.seed) + ": TERM=" + (plan.term.empty() ? "(none)" : plan.term);
  for (const std::string& entry : plan.environment)
    if (entry.rfind("TERM=", 0) != 0 && entry.rfind("PATH=", 0) != 0) text += " " + entry;
  text += " " + std::to_string(plan.rows) + "x" + std::to_string(plan.columns);
  text += plan.stdout_to_file ? ", standard output to a file:" : ":";
  for (const Step& step : plan.steps) text += " +" + std::to_string(step.pause_milliseconds) + "ms " + step.name + ";";
  text += " +" + std::to_string(plan.closing_pause_milliseconds) + "ms ";
  text += plan.closing == Closing::enter ? "close by answering \"" + plan.closing_answer + "\""
                                         : std::string("close by SIG") + sigabbrev_np(plan.closing_signal);
  return text;
}

}  // namespace degcalc::terminal_test::chaos
