#pragma once
// The bash completion of veltra, made from the command table: commands, the
// parts of wsf, each command's options, the values of options that name a
// file, host or adapter, and its operands (hosts, files, KEY=VALUE settings
// with on/off for flags). It builds on the helpers of bash-completion.
#include <string>

namespace veltra::cli::docs {

std::string bash_completion();

}  // namespace veltra::cli::docs
