#pragma once
// A whole file that names or holds settings (a CSV plan, a settings
// document), read as bytes, with a bound: these files are a few kilobytes,
// so anything far larger is a wrong file and is refused before it fills the
// memory.
#include <cstddef>
#include <string>

#include "link/core/result.h"

namespace veltra::fleet {

inline constexpr std::size_t kLargestTextFile = 16u << 20;

// The file's bytes, or "cannot read PATH" (PATH in UTF-8, as given).
Result<std::string> read_text_file(const std::string& path, std::size_t bound = kLargestTextFile);

}  // namespace veltra::fleet
