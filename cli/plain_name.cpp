#include "cli/plain_name.h"

namespace veltra::cli {

Result<void, NameFault> check_plain_name(std::string_view name, std::string_view separators) {
  if (name.empty()) return fail(NameFault::Empty);
  if (name == "." || name == "..") return fail(NameFault::DotName);
  // The first offending byte decides, so a name says what is wrong with it first.
  for (const char c : name) {
    if (separators.find(c) != std::string_view::npos) return fail(NameFault::PathSeparator);
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return fail(NameFault::ControlByte);
  }
  return {};
}

}  // namespace veltra::cli
