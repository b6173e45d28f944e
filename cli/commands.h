#pragma once
// The subcommands of the command-line tool. Each takes its arguments (without
// the program and subcommand names) and a console, and returns the exit code.
#include <string>
#include <vector>

#include "cli/console.h"

namespace veltra::cli {

using Args = std::vector<std::string>;

int run_discover(const Args& args, Console& console);
int run_get(const Args& args, Console& console);
int run_set(const Args& args, Console& console);
int run_export(const Args& args, Console& console);
int run_import(const Args& args, Console& console);
int run_upload(const Args& args, Console& console);
int run_wsf(const Args& args, Console& console);
int run_inventory(const Args& args, Console& console);
int run_audit(const Args& args, Console& console);

// The whole command line after the program name: subcommand, --help, --version.
int run_main(const Args& args, Console& console);

}  // namespace veltra::cli
