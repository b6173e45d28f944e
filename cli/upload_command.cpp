// upload: a system file or a web server file to one unit or many.
#include "cli/commands.h"
#include "cli/unit_command.h"

namespace veltra::cli {
namespace {

const char* kUploadHelp =
    "usage: veltra upload HOST... (--system FILE.bin | --wsf FILE.wsf) [--hosts FILE]\n"
    "Sends the file the way the settings window does: an announcement, then\n"
    "256-byte blocks, each acknowledged by the unit. A system file must be under\n"
    "135000 bytes, a web server file at most 380000 bytes.\n"
    "On a terminal one unit's upload shows a progress bar; otherwise progress is\n"
    "printed as plain lines. The outcome is the window's own text.\n"
    "Exit codes: 0 \"File successfully transmited.\", 3 \"Abort! No response from Client.\",\n"
    "4 \"Abort! Retried 3 times, but Checksum Error.\", 5 bad file (nothing sent).\n"
    "  --system FILE   a system file (.bin)\n"
    "  --wsf FILE      a web server file (.wsf)\n";

}  // namespace

int run_upload(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("upload", args, {{"--system", true}, {"--wsf", true}},
                                       std::string(kUploadHelp) + kUnitOptionsHelp, console, cmd))
    return *code;
  console.err("upload is not available in this build yet");
  return kExitFailed;
}

}  // namespace veltra::cli
