#pragma once
// Every file the programs read whole (a settings document, a CSV plan, a
// host list, a web server file) is read within a bound that its kind allows:
// a file that never ends, such as a device or a pipe fed forever, is refused
// once it passes the bound instead of filling memory.
#include <cstddef>
#include <filesystem>
#include <istream>
#include <string>

#include "base/result.h"

namespace veltra::fleet {

struct InputKind {
  const char* name;   // "a settings document", for the refusal
  std::size_t limit;  // bytes, inclusive
  // Text that editors and spreadsheets write: a UTF-8 byte-order mark at its
  // start is theirs, not the file's first character, and is taken off.
  bool text;
};

// An export takes about 700 bytes.
inline constexpr InputKind kSettingsDocument{"a settings document", std::size_t{1} << 20, true};
// A row per unit of at most about 300 bytes, for more than 50000 units; a
// host list holds a few dozen bytes per unit.
inline constexpr InputKind kCsvPlan{"a CSV plan", std::size_t{16} << 20, true};
inline constexpr InputKind kHostList{"a host list", std::size_t{16} << 20, true};
// A container addresses at most 16 MiB with its 24-bit numbers.
inline constexpr InputKind kWebServerFile{"a web server file", std::size_t{32} << 20, false};

// A file as the system opens it, and as the operator named it (in UTF-8, or
// the bytes given on a POSIX command line): the reasons name it so.
struct InputPath {
  std::filesystem::path file;
  std::string name;
};

// The file's bytes (a text without its byte-order mark), or why not:
// "PATH: is a directory", "cannot read PATH: No such file or directory",
// "PATH: larger than 1 MiB, more than a settings document holds".
Result<std::string> read_input_file(const InputPath& path, const InputKind& kind);
// The same for a stream that is already open (standard input), called name.
Result<std::string> read_input(std::istream& in, const std::string& name, const InputKind& kind);

}  // namespace veltra::fleet
