/*
 * roff escapes text one character at a time, noting line starts for the dot and quote guard;
 * roff_unbroken escapes first, then makes each space unbreakable.
 */
#include "cli/docs/roff.h"

namespace veltra::cli::docs {

std::string roff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

std::string roff_unbroken(std::string_view text) {
  std::string out;
  for (char c : roff(text)) out += c == ' ' ? std::string("\\ ") : std::string(1, c);
  return out;
}

}  // namespace veltra::cli::docs
