// The console's keyboard: key events read with ReadConsoleInputW and mapped to PC keys
// (key_events.hpp), the break key from the control handler, and the key queue between them.
#pragma once
#include <atomic>

#include "platform/console.hpp"
#include "platform/key_queue.hpp"
#include "platform/windows/system.hpp"

namespace degcalc::platform::windows {

// What the keyboard needs of the console around it while it reads.
class KeyboardHost {
 public:
  // The window has a new size: bring the display up to date at once.
  virtual void window_resized() = 0;

 protected:
  ~KeyboardHost() = default;
};

class Keyboard {
 public:
  // The console's input when standard input is the console (else none), switched to key by
  // key input without echo.
  Keyboard(HANDLE standard_input, bool stdin_console, KeyboardHost& host);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  bool present() const { return handle_ != nullptr; }
  bool has_keys() const { return !keys_.empty(); }
  Key take_key() { return keys_.take(); }
  // Waits up to `timeout` ms for input and turns every waiting event, and every break, into
  // keys.
  void gather_keys(DWORD timeout);
  // Drops the keys typed so far, the console's unread events included.
  void discard();
  // From the control handler's thread: a break while the keyboard is read, the break key.
  void take_break();
  // The input mode as found at start. Once only, also from the control handler's thread.
  void hand_back();

 private:
  void take_breaks();
  void read_events();

  HANDLE handle_ = nullptr;  // the console's input, or none
  DWORD saved_mode_ = 0;
  HANDLE break_event_ = nullptr;
  std::atomic<int> pending_breaks_{0};
  KeyboardHost& host_;
  KeyQueue keys_;
};

}  // namespace degcalc::platform::windows
