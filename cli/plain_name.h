#pragma once
// Whether a name can stand for one file inside a folder chosen by the
// operator: a name taken from elsewhere (a host as given, a member of a web
// server file) that could leave the folder or hide in a line is refused.
#include <string_view>

#include "base/result.h"

namespace veltra::cli {

enum class NameFault {
  Empty,
  DotName,        // "." or "..": the folder itself or the one above it
  PathSeparator,  // one of the separators given: a path, not a name
  ControlByte,    // below 0x20, or DEL
};

// separators: the characters that make a path where the name is used ("/\\"
// everywhere; ':' too where a name may reach a Windows drive).
Result<void, NameFault> check_plain_name(std::string_view name, std::string_view separators);

}  // namespace veltra::cli
