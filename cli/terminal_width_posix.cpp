/*
 * Asks the terminal on standard output for its columns by ioctl, falling back to 80.
 */
#include "cli/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace veltra::cli {

int terminal_columns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace veltra::cli
