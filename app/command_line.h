#pragma once
// What veltra-setup answers on its command line before Qt or any window
// starts: --help and --version, so that a shell (or the build, making the
// manual page) can ask without a display. Qt's own options pass through.
#include <optional>

namespace veltra::app {

// The exit code when the program ends here, having answered; nothing when it
// should go on and open its window.
std::optional<int> answerCommandLine(int argc, const char* const* argv);

}  // namespace veltra::app
