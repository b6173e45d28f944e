#pragma once
// Writing one member of a web server file into a folder under the member's
// own name bytes, never through a link that stands in the folder. One
// implementation per platform (member_file_linux.cpp, member_file_win.cpp).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltra::cli {

// How this platform names a file of these name bytes: a key that is equal
// for two names that would be one file in one folder; refused with why the
// platform cannot name a file so.
Result<std::string> member_file_key(std::string_view name);

enum class EntryKind { Missing, RegularFile, SymbolicLink, Other };

// What stands under `name` in `dir`; a link is reported, not followed.
EntryKind entry_kind(const std::string& dir, std::string_view name);

// Writes `bytes` as the file `name` in the existing folder `dir`: into a new
// file made aside, then renamed into place. With `replace` it takes the place
// of a file or link of that name (the link itself, never what it leads to);
// without, any entry of that name makes it fail. The reason on failure.
Result<void> write_member_file(const std::string& dir, std::string_view name, std::span<const std::uint8_t> bytes,
                               bool replace);

}  // namespace veltra::cli
