#include <windows.h>

#include <cstring>

#include "cli/console.h"
#include "cli/stop.h"

namespace veltra::cli {
namespace {

// Runs on a thread of its own that the console starts. Returning TRUE keeps
// the process alive so the running exchanges can stop between two commands
// and report how far they got.
BOOL WINAPI on_console_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
      DWORD written = 0;
      if (request_stop_again()) {
        char note[96];
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), note, static_cast<DWORD>(quit_note(note, sizeof note)), &written,
                  nullptr);
        ExitProcess(kExitInterrupted);
      }
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), kStopNote, static_cast<DWORD>(std::strlen(kStopNote)), &written,
                nullptr);
      return TRUE;
    }
    default:
      // Closing the console window, logging off, shutting down: Windows ends
      // the process shortly whatever the handler does.
      request_stop();
      return FALSE;
  }
}

}  // namespace

void install_stop_handler() { SetConsoleCtrlHandler(on_console_control, TRUE); }

}  // namespace veltra::cli
