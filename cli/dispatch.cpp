#include "cli/commands.h"

#include <map>

#include "cli/help_text.h"
#include "cli/unit_command.h"

#ifndef VELTRA_VERSION
#define VELTRA_VERSION "0"
#endif

namespace veltra::cli {
int run_main(const Args& args, Console& console) {
  if (args.empty()) {
    console.err("no command given");
    console.out(main_help());
    return kExitUsage;
  }
  const std::string& command = args.front();
  if (command == "--help" || command == "-h" || command == "help") {
    console.out(main_help());
    return kExitOk;
  }
  if (command == "--version") {
    console.out(std::string("veltra ") + VELTRA_VERSION);
    return kExitOk;
  }
  static const std::map<std::string, int (*)(const Args&, Console&)> commands = {
      {"discover", run_discover}, {"get", run_get},       {"set", run_set}, {"export", run_export},
      {"import", run_import},     {"upload", run_upload}, {"wsf", run_wsf},
      {"inventory", run_inventory}, {"audit", run_audit},
  };
  const auto it = commands.find(command);
  if (it == commands.end()) {
    console.err("unknown command " + command);
    console.out(main_help());
    return kExitUsage;
  }
  return it->second(Args(args.begin() + 1, args.end()), console);
}

}  // namespace veltra::cli
