#include <windows.h>

#include <atomic>

#include "sim/stop_wait.h"

namespace veltra::sim {
namespace {

HANDLE g_stop_event = nullptr;
std::atomic<DWORD> g_event{0};

// The console calls this on a thread of its own; the main thread does the
// stopping. Returning TRUE for Ctrl-C keeps the process alive until then.
BOOL WINAPI on_console_control(DWORD event) {
  g_event.store(event);
  SetEvent(g_stop_event);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The console is closing: give the main thread a moment to stop the units.
  Sleep(500);
  return FALSE;
}

const char* event_name(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    case CTRL_CLOSE_EVENT: return "closing the console";
    default: return "the system";
  }
}

}  // namespace

void prepare_stop_wait() {
  g_stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_control, TRUE);
}

std::string wait_for_stop() {
  WaitForSingleObject(g_stop_event, INFINITE);
  return event_name(g_event.load());
}

}  // namespace veltra::sim
