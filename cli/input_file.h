#pragma once
// Files named on the command line, read whole within their kind's bound (the
// rule and the bounds live with the fleet code, which the windows share).
#include <istream>
#include <string>

#include "fleet/input/input_file.h"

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

// The name of standard input where the command line gives "-".
inline constexpr const char* kStandardInput = "standard input";

// The bytes of the file named, or of standard input for "-", within the
// kind's bound; or why not. The console's input is read for "-".
Result<std::string> read_named_input(const std::string& path, const InputKind& kind, std::istream& in);
// How the reasons name the input: "standard input" for "-", else the path.
std::string input_name(const std::string& path);

}  // namespace veltra::cli
