/*
 * Maps command-line file names to reads: "-" reads the given stream under the name "standard
 * input", and any other path is read in native form through the fleet reader, named as given.
 */
#include "cli/input_file.h"

#include "cli/command_line.h"

namespace veltra::cli {

InputPath input_path(const std::string& path) { return {native_path(path), path}; }

Result<std::string> read_input_file(const std::string& path, const InputKind& kind) {
  return fleet::read_input_file(input_path(path), kind);
}

std::string input_name(const std::string& path) { return path == "-" ? kStandardInput : path; }

Result<std::string> read_named_input(const std::string& path, const InputKind& kind, std::istream& in) {
  if (path == "-") return read_input(in, kStandardInput, kind);
  return read_input_file(path, kind);
}

}  // namespace veltra::cli
