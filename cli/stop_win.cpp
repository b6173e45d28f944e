#include <windows.h>

#include <cstring>

#include "cli/stop.h"

namespace veltra::cli {
namespace {

void write_stderr(const char* text, std::size_t length) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

[[noreturn]] void quit_now(bool after_ctrl_c) {
  char note[96];
  write_stderr(note, quit_note(note, sizeof note, after_ctrl_c));
  ExitProcess(static_cast<UINT>(stop_exit_code()));
}

// Runs on a thread of its own that the console starts. Returning TRUE keeps
// the process alive so the running exchanges can stop between two commands
// and report how far they got.
BOOL WINAPI on_console_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (request_stop_again()) quit_now(true);
      write_stderr(stop_note(), std::strlen(stop_note()));
      return TRUE;
    default:
      // Closing the console window, logging off, shutting down: Windows ends
      // the process a few seconds after this handler returns, so it is the
      // platform's SIGTERM. The exchanges finish their step and report while
      // this thread waits; the program ends from its main thread meanwhile.
      if (request_termination()) quit_now(false);
      Sleep(kTerminationGraceSeconds * 1000);
      quit_now(false);
  }
}

}  // namespace

void install_stop_handler() { SetConsoleCtrlHandler(on_console_control, TRUE); }

}  // namespace veltra::cli
