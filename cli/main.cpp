// veltra: the command-line tool.
#include <QCoreApplication>
#include <iostream>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/console_text.h"
#include "cli/stop.h"
#include "cli/terminal_width.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Stop handling and UTF-8 console output are set up before any command starts.
  veltra::cli::install_stop_handler();
  veltra::cli::show_utf8_on_console();
  // terminal_columns is passed uncalled, so the width is asked for when needed rather than fixed
  // here.
  veltra::cli::Console console(std::cin, std::cout, std::cerr, veltra::cli::stdout_is_terminal(),
                               veltra::cli::terminal_columns);
  return veltra::cli::run_main(veltra::cli::command_line_arguments(argc, argv), console);
}
