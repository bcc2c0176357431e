// The control handler and the crash filter, and the console they act on.
#include "platform/windows/control_handler.hpp"

#include <atomic>

#include "platform/windows/system.hpp"

namespace degcalc::platform::windows {
namespace {

// Passes console control events and unhandled exceptions to one registered target through a shared
// atomic pointer, so that the console is handed back before the process ends; while the pointer is
// null, both callbacks leave everything to the system.
constexpr UINT hang_up_status = 129;

std::atomic<ControlTarget*> active_target{nullptr};

BOOL WINAPI on_control(DWORD event) {
  ControlTarget* target = active_target.load();
  if (!target) return FALSE;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (target->take_break()) return TRUE;
      target->hand_back();
      return FALSE;  // the system's own handling ends the process
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      target->hand_back();
      // ExitProcess does not return, so control cannot fall through into the default case.
      ExitProcess(hang_up_status);
    default:
      return FALSE;
  }
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
  if (ControlTarget* target = active_target.load()) target->hand_back();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_control_handler(ControlTarget& target) {
  // Stored before the handler is registered, so that an event arriving at once already finds its
  // target.
  active_target = &target;
  SetConsoleCtrlHandler(on_control, TRUE);
  SetUnhandledExceptionFilter(on_crash);
}

void remove_control_handler() {
  SetConsoleCtrlHandler(on_control, FALSE);
  // The crash filter stays registered; with a null target it only passes the exception on.
  active_target = nullptr;
}

}  // namespace degcalc::platform::windows
