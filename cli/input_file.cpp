#include "cli/input_file.h"

#include "cli/command_line.h"

namespace veltra::cli {

InputPath input_path(const std::string& path) { return {native_path(path), path}; }

Result<std::string> read_input_file(const std::string& path, const InputKind& kind) {
  return fleet::read_input_file(input_path(path), kind);
}

}  // namespace veltra::cli
