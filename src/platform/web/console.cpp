// The web page behind the console interface: the text screen's cells handed to the page's
// canvas at each flush, keys from the page's keydown events through the key mapping into the
// key queue, "next key" and pauses waiting through Asyncify (the page's event loop runs while
// the program waits), the environment and the display's size from the page's URL query.
//
// Decisions:
// - Standard input and output are the console: the page has no other streams. Bytes written to
//   standard output before the screen starts (the NO87 text, the system error message) go to
//   the page's own output line, since the screen has not been drawn yet.
// - The query's `columns` and `rows` are the display's size (default 80 x 25); the text screen
//   takes 40 columns and 43 or 50 rows from it as it takes them from a terminal. Every other
//   query entry is an environment entry (`?NO87=soft`); its value comes as code page 437
//   bytes, '?' for a character that code page 437 lacks.
// - Console restore hides the cursor: the run is over, the final screen stays as it is, and
//   the page offers to run again.
// - A key that arrives when the queue is full is dropped (the keys already queued were typed
//   first), as in the other consoles.
#include "platform/web/console.hpp"

#include <emscripten.h>

#include <string>

#include "platform/cp437.hpp"
#include "platform/key_queue.hpp"
#include "platform/palette.hpp"
#include "platform/stream_buffers.hpp"
#include "platform/web/key_events.hpp"
#include "platform/web/screen_text.hpp"

// The page's side (page.js, through Module.degcalcPage).
// clang-format off
EM_JS(void, page_activate, (int columns, int rows, const std::uint32_t* palette), {
  Module.degcalcPage.activate(columns, rows, HEAPU32.slice(palette >> 2, (palette >> 2) + 16));
});
EM_JS(void, page_show, (const std::uint8_t* cells, int count, int row, int column, int shape,
                        const char* text, int text_length), {
  Module.degcalcPage.show(HEAPU8.slice(cells, cells + 2 * count), row, column, shape,
                          UTF8ToString(text, text_length));
});
EM_JS(void, page_bell, (), { Module.degcalcPage.bell(); });
EM_JS(int, page_query_number, (const char* name, int otherwise), {
  const value = Module.degcalcPage.query(UTF8ToString(name));
  const n = value === null ? NaN : Number(value);
  return Number.isInteger(n) && n > 0 && n < 1000 ? n : otherwise;
});
// The code points of the query entry's value into `into` (up to `room`); -1 without one.
EM_JS(int, page_query_text, (const char* name, std::uint32_t* into, int room), {
  const value = Module.degcalcPage.query(UTF8ToString(name));
  if (value === null) return -1;
  const points = Array.from(value, (c) => c.codePointAt(0)).slice(0, room);
  HEAPU32.set(points, into >> 2);
  return points.length;
});
EM_JS(void, page_ended, (int status), { Module.degcalcPage.ended(status); });
EM_ASYNC_JS(void, page_wait_for_key, (), {
  await new Promise((resolve) => { Module.degcalcWake = resolve; });
});
EM_ASYNC_JS(void, page_sleep, (int milliseconds), {
  await new Promise((resolve) => setTimeout(resolve, milliseconds));
});
// clang-format on

namespace degcalc::platform::web {
namespace {

constexpr Size default_display{80, 25};
constexpr std::size_t longest_environment_value = 1024;

class WebConsole;
WebConsole* active_console = nullptr;  // the one whose queue the page's keys go to

class WebConsole final : public Console {
 public:
  WebConsole() { active_console = this; }
  ~WebConsole() override { active_console = nullptr; }

  bool stdin_is_console() override { return true; }
  bool stdout_is_console() override { return true; }

  void write_stdout(const std::uint8_t* bytes, std::size_t count) override { output_.write(bytes, count); }
  StdinByte read_stdin() override { return {StdinByte::end, 0}; }

  bool has_display() override { return true; }
  Size display_size() override {
    return {page_query_number("columns", default_display.columns),
            page_query_number("rows", default_display.rows)};
  }
  Position display_cursor() override { return {1, 1}; }

  void activate(ScreenCells screen) override {
    if (activated_) return;
    activated_ = true;
    screen_ = screen;
    page_activate(screen.columns, screen.rows, pc_palette.data());
  }
  void release_cells() override {
    flush();
    released_ = true;
  }
  void scrolled(int, int) override {}
  void place_cursor(int row, int column) override {
    row_ = row;
    column_ = column;
  }
  void show_cursor(CursorShape shape) override { shape_ = shape; }
  void bell() override { page_bell(); }

  void flush() override {
    output_.flush();
    if (!activated_) return;
    if (!released_) screen_text(screen_, text_);
    static_assert(sizeof(Cell) == 2);
    page_show(released_ ? nullptr : &screen_.cells.front().character,
              released_ ? 0 : screen_.columns * screen_.rows, row_, column_, int(shape_),
              text_.data(), int(text_.size()));
  }
  void restore() override {
    shape_ = CursorShape::hidden;
    flush();
  }

  bool key_waiting() override { return !keys_.empty(); }
  Key next_key() override {
    flush();
    while (keys_.empty()) page_wait_for_key();
    return keys_.take();
  }
  void discard_keys() override { keys_.clear(); }

  std::optional<std::string> environment(const char* name) override {
    std::uint32_t points[longest_environment_value];
    const int count = page_query_text(name, points, int(std::size(points)));
    if (count < 0) return std::nullopt;
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      const std::optional<std::uint8_t> byte =
          points[i] < 0x80 ? std::optional<std::uint8_t>(std::uint8_t(points[i])) : cp437_from_typed(points[i]);
      bytes += byte ? char(*byte) : '?';
    }
    return bytes;
  }
  void pause(int milliseconds) override {
    flush();
    if (milliseconds > 0) page_sleep(milliseconds);
  }

  // A key from the page; false when the program does not take it.
  bool take(const BrowserKey& event) {
    const std::optional<Key> key = pc_key(event);
    if (!key) return false;
    keys_.push_back(*key);
    return true;
  }

 private:
  bool activated_ = false;
  bool released_ = false;
  ScreenCells screen_;
  std::string text_;
  int row_ = 1;
  int column_ = 1;
  CursorShape shape_ = CursorShape::hidden;
  KeyQueue keys_;
  OutputBuffer output_{process_byte_streams().standard_output()};
};

// Where the page writes a keydown's `key` and `code` (UTF-8, NUL-terminated) before it calls
// degcalc_web_key_down: the page hands over no memory of its own.
constexpr std::size_t key_field_size = 64;
char key_fields[2 * key_field_size];

}  // namespace

std::unique_ptr<Console> make_web_console() { return std::make_unique<WebConsole>(); }

int announce_ending(int status) {
  page_ended(status);
  return status;
}

}  // namespace degcalc::platform::web

extern "C" {

EMSCRIPTEN_KEEPALIVE char* degcalc_web_key_fields() { return degcalc::platform::web::key_fields; }

// One keydown: bit 0 Shift, 1 Ctrl, 2 Alt, 3 Meta, 4 AltGraph. Returns 1 when the program takes
// the key (the page then stops the browser's own action for it), else 0.
EMSCRIPTEN_KEEPALIVE int degcalc_web_key_down(int modifiers, int location) {
  using namespace degcalc::platform::web;
  if (!active_console) return 0;
  BrowserKey event;
  event.key = key_fields;
  event.code = key_fields + key_field_size;
  event.shift = (modifiers & 1) != 0;
  event.ctrl = (modifiers & 2) != 0;
  event.alt = (modifiers & 4) != 0;
  event.meta = (modifiers & 8) != 0;
  event.alt_graph = (modifiers & 16) != 0;
  event.location = location;
  return active_console->take(event) ? 1 : 0;
}

}  // extern "C"
