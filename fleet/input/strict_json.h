#pragma once
// What Qt's JSON reader lets pass without a word: a control character standing
// raw inside a string (JSON wants it escaped), and a key given twice in one
// object (the reader keeps the last one). A document read two ways is refused
// rather than guessed at.
#include <optional>
#include <string>
#include <string_view>

namespace veltra::fleet {

struct JsonFault {
  enum class Kind { RawControl, RepeatedKey } kind;
  std::string text;  // the key as UTF-8, or "U+0001 at byte 17"
};

// The first such fault of a text that Qt's reader accepts, or nothing.
std::optional<JsonFault> strict_json_fault(std::string_view json);

}  // namespace veltra::fleet
