#include "ui/program_options.h"

#include <cstdio>
#include <string_view>

namespace veltra::ui {

// Scans every argument after the program name; the first help or version flag wins, so "-x
// --version --help" prints the version. Every other argument is ignored.
std::optional<int> answerCommandLine(int argc, const char* const* argv, const ProgramText& text) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(text.help, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", text.name, text.version);
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace veltra::ui
