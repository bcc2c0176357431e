// The console's keyboard: the input mode, the wait on input and breaks, and the events read.
#include "platform/windows/keyboard.hpp"

#include <algorithm>
#include <optional>

#include "platform/keys.hpp"
#include "platform/windows/key_events.hpp"

namespace degcalc::platform::windows {

static_assert(control::right_alt == RIGHT_ALT_PRESSED && control::left_alt == LEFT_ALT_PRESSED &&
              control::right_ctrl == RIGHT_CTRL_PRESSED && control::left_ctrl == LEFT_CTRL_PRESSED &&
              control::shift == SHIFT_PRESSED && control::num_lock == NUMLOCK_ON &&
              control::enhanced_key == ENHANCED_KEY);

Keyboard::Keyboard(HANDLE standard_input, bool stdin_console, KeyboardHost& host) : host_(host) {
  if (stdin_console) {
    handle_ = standard_input;
    GetConsoleMode(handle_, &saved_mode_);
    // Key by key, no echo, Ctrl-C as a key (not processed), and window size events; the
    // user's quick-edit setting is kept.
    SetConsoleMode(handle_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (saved_mode_ & ENABLE_QUICK_EDIT_MODE));
  }
  break_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

Keyboard::~Keyboard() {
  if (break_event_) CloseHandle(break_event_);
}

void Keyboard::gather_keys(DWORD timeout) {
  const HANDLE waits[2] = {handle_, break_event_};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeout);
  // The keys typed before a break are in the input buffer already: they come first.
  if (woke == WAIT_OBJECT_0 || woke == WAIT_OBJECT_0 + 1) read_events();
  take_breaks();
}

void Keyboard::discard() {
  FlushConsoleInputBuffer(handle_);
  pending_breaks_ = 0;
  keys_.clear();
}

void Keyboard::take_break() {
  ++pending_breaks_;
  SetEvent(break_event_);
}

void Keyboard::hand_back() {
  if (handle_) SetConsoleMode(handle_, saved_mode_);
}

void Keyboard::take_breaks() {
  for (int n = pending_breaks_.exchange(0); n > 0; --n) keys_.push_back(break_key);
}

void Keyboard::read_events() {
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(handle_, &waiting) || waiting == 0) return;
  INPUT_RECORD records[128];
  DWORD got = 0;
  if (!ReadConsoleInputW(handle_, records, std::min<DWORD>(waiting, 128), &got)) return;
  for (DWORD i = 0; i < got; ++i) {
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
      host_.window_resized();
      continue;
    }
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& e = records[i].Event.KeyEvent;
    const std::optional<Key> key = pc_key({e.bKeyDown != 0, e.wVirtualKeyCode, e.wVirtualScanCode,
                                          static_cast<char16_t>(e.uChar.UnicodeChar), e.dwControlKeyState});
    if (!key) continue;
    for (WORD n = std::max<WORD>(e.wRepeatCount, 1); n > 0; --n) keys_.push_back(*key);
  }
}

}  // namespace degcalc::platform::windows
