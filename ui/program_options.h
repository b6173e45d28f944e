#pragma once
// What a windowed program answers on its command line before Qt or any window
// starts: --help and --version, so that a shell (or the build, making the
// manual page) can ask without a display. Qt's own options pass through.
#include <optional>

namespace veltra::ui {

struct ProgramText {
  const char* name;     // "veltra-setup"
  const char* version;  // "0.1.0"
  const char* help;     // the whole --help text
};

// The exit code when the program ends here, having answered; nothing when it
// should go on and open its window.
std::optional<int> answerCommandLine(int argc, const char* const* argv, const ProgramText& text);

}  // namespace veltra::ui
