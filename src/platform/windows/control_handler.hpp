// The console's control handler and crash filter: Ctrl-Break (and a Ctrl-C signal), the
// closing of the window, logging off and shutting down, and a crash, for the one console of
// the process (what each does is among console.cpp's decisions).
#pragma once

namespace degcalc::platform::windows {

// What the handler asks of the console, from the handler's own thread.
class ControlTarget {
 public:
  // A break: true when the keyboard takes it as the break key.
  virtual bool take_break() = 0;
  // Everything found at start, put back (once, whoever asks first).
  virtual void hand_back() = 0;

 protected:
  ~ControlTarget() = default;
};

void install_control_handler(ControlTarget& target);
// The console has been handed back: the system's own handling from here on.
void remove_control_handler();

}  // namespace degcalc::platform::windows
