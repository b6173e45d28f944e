#pragma once
// A whole file named on the command line, read as bytes.
#include <string>

#include "link/core/result.h"

namespace veltra::cli {

// The file's bytes, or "cannot read PATH".
Result<std::string> read_text_file(const std::string& path);

}  // namespace veltra::cli
