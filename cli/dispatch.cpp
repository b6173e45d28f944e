#include "cli/commands.h"

#include <map>

#include "cli/unit_command.h"

#ifndef VELTRA_VERSION
#define VELTRA_VERSION "0"
#endif

namespace veltra::cli {
namespace {

const char* kMainHelp =
    "usage: veltra COMMAND [ARGS]   (veltra COMMAND --help for each)\n"
    "Sets up units over UDP port 33334, one or many at once.\n"
    "  discover   list every unit that answers the presence query\n"
    "  get        read the fourteen settings\n"
    "  set        write settings (KEY=VALUE), optionally read back with --verify\n"
    "  export     a unit's settings as a JSON document\n"
    "  import     apply a JSON document, or a CSV roll-out plan, to units\n"
    "  upload     send a system file (.bin) or web server file (.wsf)\n"
    "  wsf        build, list and extract web server files\n"
    "Every unit command takes several hosts and --hosts FILE (- = standard input),\n"
    "serves up to --jobs units at once, prefixes each unit's line with its host and\n"
    "ends with a summary on standard error.\n"
    "Exit codes: 0 success, 1 failure (with several hosts: any unit failed),\n"
    "2 usage, 3 no response, 4 checksum error, 5 bad file, 130 stopped by Ctrl-C,\n"
    "141 stopped because the output could no longer be written.\n"
    "Values are UTF-8 text; a unit gets them as its 8-bit characters (U+0000..U+00FF).\n"
    "  --version  the tool's version\n";

}  // namespace

int run_main(const Args& args, Console& console) {
  if (args.empty()) {
    console.err("no command given");
    console.outRaw(kMainHelp);
    return kExitUsage;
  }
  const std::string& command = args.front();
  if (command == "--help" || command == "-h" || command == "help") {
    console.outRaw(kMainHelp);
    return kExitOk;
  }
  if (command == "--version") {
    console.out(std::string("veltra ") + VELTRA_VERSION);
    return kExitOk;
  }
  static const std::map<std::string, int (*)(const Args&, Console&)> commands = {
      {"discover", run_discover}, {"get", run_get},       {"set", run_set}, {"export", run_export},
      {"import", run_import},     {"upload", run_upload}, {"wsf", run_wsf},
  };
  const auto it = commands.find(command);
  if (it == commands.end()) {
    console.err("unknown command " + command);
    console.outRaw(kMainHelp);
    return kExitUsage;
  }
  return it->second(Args(args.begin() + 1, args.end()), console);
}

}  // namespace veltra::cli
