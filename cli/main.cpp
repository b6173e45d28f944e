// veltra: the command-line tool.
#include <QCoreApplication>
#include <iostream>
#include <unistd.h>

#include "cli/commands.h"
#include "cli/stop.h"
#include "cli/terminal_width.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  veltra::cli::install_stop_handler();
  veltra::cli::Console console(std::cin, std::cout, std::cerr, ::isatty(STDOUT_FILENO) != 0,
                               veltra::cli::terminal_columns);
  return veltra::cli::run_main(veltra::cli::Args(argv + 1, argv + argc), console);
}
