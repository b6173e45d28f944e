#pragma once
// Whether a file can be written where an output is to go, asked before a run
// starts, so that a run never ends unable to keep what it found (a report, a
// re-run list).
#include <string>

#include "base/result.h"

namespace veltra::fleet {

// Whether a new file can replace what stands at path: its folder takes new
// files, and no folder stands at the path. Nothing is left there. what names
// the file in the reason ("the host list", "the report").
Result<void> check_writable(const std::string& path, const std::string& what);

}  // namespace veltra::fleet
