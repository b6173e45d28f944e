// upload: a system file or a web server file to one unit or many.
#include "cli/commands.h"
#include "cli/unit_command.h"

namespace veltra::cli {

int run_upload(const Args&, Console& console) {
  console.err("upload is not built yet");
  return kExitFailed;
}

}  // namespace veltra::cli
