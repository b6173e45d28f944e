/*
 * Measures the visible console window on standard output, or gives 80 when there is no console.
 */
#include "cli/terminal_width.h"

#include <windows.h>

namespace veltra::cli {

int terminal_columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
  return 80;
}

}  // namespace veltra::cli
