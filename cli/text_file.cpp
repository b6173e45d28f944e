#include "cli/text_file.h"

#include <fstream>
#include <sstream>

#include "cli/command_line.h"

namespace veltra::cli {

std::optional<std::string> read_text_file(const std::string& path, std::string& out) {
  std::ifstream in(native_path(path), std::ios::binary);
  if (!in) return "cannot read " + path;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return std::nullopt;
}

}  // namespace veltra::cli
