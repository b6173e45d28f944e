/*
 * Answers --help and --version before Qt starts, so no display is needed. Every other argument is
 * left for Qt.
 */
#include "app/command_line.h"

#include <cstdio>
#include <string_view>

#ifndef VELTRA_VERSION
// Used when the build does not define a version.
#define VELTRA_VERSION "0"
#endif

namespace veltra::app {
namespace {

constexpr const char* kHelp =
    "Usage: veltra-setup [OPTION]...\n"
    "Opens the VELTRA UDP Remote Setup window: find units on the local network by\n"
    "broadcast, by address or by host name, read and write their network and mail\n"
    "settings, upload system (.bin) and web server (.wsf) files, and build web\n"
    "server files.\n"
    "One copy runs at a time: starting a second one brings the first one's window\n"
    "to the front.\n"
    "The window needs a display (X11 or Wayland); Qt's own options, such as\n"
    "-platform NAME, are accepted. The command-line tool veltra does the same\n"
    "from a shell.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n";

}  // namespace

// argv[0] is skipped, and the first help or version option in argument order decides the output.
// Any other argument gives nothing, and the window opens.
std::optional<int> answerCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs("veltra-setup " VELTRA_VERSION "\n", stdout);
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace veltra::app
