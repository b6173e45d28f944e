/*
 * Reads a whole file in binary mode, untranslated, into one string; a file that will not open
 * fails.
 */
#include "cli/text_file.h"

#include <fstream>
#include <sstream>

#include "cli/command_line.h"

namespace veltra::cli {

Result<std::string> read_text_file(const std::string& path) {
  std::ifstream in(native_path(path), std::ios::binary);
  if (!in) return fail("cannot read " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace veltra::cli
