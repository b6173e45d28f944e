#pragma once
// A whole file named on the command line, read as bytes.
#include <optional>
#include <string>

namespace veltra::cli {

// The file's bytes into out, or "cannot read PATH".
std::optional<std::string> read_text_file(const std::string& path, std::string& out);

}  // namespace veltra::cli
