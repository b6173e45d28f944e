#pragma once
// Plain text made safe for a manual page: roff reads a backslash as an escape,
// a dot or quote at the start of a line as a request, and "-" as a hyphen it
// may print as a dash.
#include <string>
#include <string_view>

namespace veltra::cli::docs {

// Text on a line of its own or inside a line.
std::string roff(std::string_view text);
// A synopsis word whose inner spaces must not break the line.
std::string roff_unbroken(std::string_view text);

}  // namespace veltra::cli::docs
