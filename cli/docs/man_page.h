#pragma once
// The manual page of veltra, section 1, made from the command table: every
// command with its synopses, description and options, then the options of
// every unit command, the exit codes and the neighbouring pages.
#include <string>

namespace veltra::cli::docs {

std::string veltra_man_page(const std::string& version);

}  // namespace veltra::cli::docs
