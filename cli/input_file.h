#pragma once
// Files named on the command line, read whole within their kind's bound (the
// rule and the bounds live with the fleet code, which the windows share).
#include <string>

#include "fleet/input_file.h"

namespace veltra::cli {

using fleet::InputKind;
using fleet::InputPath;
using fleet::kCsvPlan;
using fleet::kHostList;
using fleet::kSettingsDocument;
using fleet::kWebServerFile;
using fleet::read_input;

// A file name as the command line gave it, as the system opens it and as the
// reasons name it.
InputPath input_path(const std::string& path);

// The file's bytes, or why not, naming the file as given.
Result<std::string> read_input_file(const std::string& path, const InputKind& kind);

}  // namespace veltra::cli
