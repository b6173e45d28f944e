#include "cli/commands.h"

#include <map>

#include "cli/help_text.h"
#include "cli/stop.h"
#include "cli/unit_command.h"

#ifndef VELTRA_VERSION
#define VELTRA_VERSION "0"
#endif

namespace veltra::cli {
namespace {

int run_command(const Args& args, Console& console) {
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
      {"import", run_import},     {"upload", run_upload}, {"wsf", run_wsf}, {"inventory", run_inventory},
      {"audit", run_audit},
  };
  const auto it = commands.find(command);
  if (it == commands.end()) {
    console.err("unknown command " + command);
    console.out(main_help());
    return kExitUsage;
  }
  return it->second(Args(args.begin() + 1, args.end()), console);
}

// What a command printed must have reached its reader, whatever the command
// made of it: a write that failed ends the command with 141 where the reader
// went away, and with 74 and the reason otherwise, unless Ctrl-C came first.
int output_checked(int code, Console& console) {
  const auto failure = console.failure();
  if (!failure || stopped_by_signal()) return code;
  if (failure->error.reader_gone) return kExitOutputLost;
  console.err("cannot write " + failure->stream + ": " + failure->error.reason);
  return kExitOutputFailed;
}

}  // namespace

int run_main(const Args& args, Console& console) { return output_checked(run_command(args, console), console); }

}  // namespace veltra::cli
