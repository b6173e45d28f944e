#pragma once
// The zsh completion of veltra, made from the command table: the same
// commands, options, values and operands as the bash one, with the one-line
// descriptions zsh shows beside them.
#include <string>

namespace veltra::cli::docs {

std::string zsh_completion();

}  // namespace veltra::cli::docs
