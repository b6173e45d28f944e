#include "fleet/input/strict_json.h"

#include <cstdio>
#include <set>
#include <vector>

namespace veltra::fleet {
namespace {

// UTF-8 of one UTF-16 unit or pair from a \u escape; a lone surrogate is
// kept as its own three bytes, so that it still compares as itself.
void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    // Two bytes cover up to U+07FF, e.g. 0xE9 gives 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    // A code above 0xFFFF comes only from a combined surrogate pair, so it is at most 0x10FFFF and
    // fits in four bytes.
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Reads up to four hex digits without checking them, relying on Qt's earlier parse; (c | 0x20)
// folds A to F to lower case, so "00E9" gives 0xE9.
unsigned hex4(std::string_view text, std::size_t at) {
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4 && i < text.size(); ++i) {
    const char c = text[i];
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Each string is consumed whole by string(), so braces, brackets and commas inside strings never
  // reach these branches.
  std::optional<JsonFault> run() {
    for (pos_ = 0; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '"') {
        if (auto fault = string()) return fault;
      } else if (c == '{') {
        // A new object expects a key first; array entries never set key_next.
        open_.push_back({true, true, {}});
      } else if (c == '[') {
        open_.push_back({false, false, {}});
      } else if ((c == '}' || c == ']') && !open_.empty()) {
        open_.pop_back();
      } else if (c == ',' && !open_.empty() && open_.back().object) {
        open_.back().key_next = true;
      }
    }
    return std::nullopt;
  }

 private:
  struct Open {
    bool object;
    bool key_next;
    std::set<std::string> keys;
  };

  // From the opening quote to the closing one, which pos_ is left on.
  std::optional<JsonFault> string() {
    std::string value;
    for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c < 0x20) {
        char where[48];
        // The byte position is counted from 1: a 0x01 at offset 16 reads "U+0001 at byte 17".
        std::snprintf(where, sizeof where, "U+%04X at byte %zu", c, pos_ + 1);
        return JsonFault{JsonFault::Kind::RawControl, where};
      }
      if (c != '\\') {
        value.push_back(static_cast<char>(c));
        continue;
      }
      const char e = pos_ + 1 < text_.size() ? text_[++pos_] : '\0';
      switch (e) {
        case 'b': value.push_back('\b'); break;
        case 'f': value.push_back('\f'); break;
        case 'n': value.push_back('\n'); break;
        case 'r': value.push_back('\r'); break;
        case 't': value.push_back('\t'); break;
        case 'u': {
          unsigned code = hex4(text_, pos_ + 1);
          // pos_ is left on the last hex digit; the loop's ++pos_ steps past it.
          pos_ += 4;
          const bool pair = code >= 0xD800 && code < 0xDC00 && pos_ + 6 < text_.size() && text_[pos_ + 1] == '\\' &&
                            text_[pos_ + 2] == 'u';
          if (pair) {
            const unsigned low = hex4(text_, pos_ + 3);
            if (low >= 0xDC00 && low < 0xE000) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
              pos_ += 6;
            }
          }
          append_utf8(value, code);
          break;
        }
        default: value.push_back(e); break;  // \" \\ \/
      }
    }
    // A string is a key only while the innermost open container is an object that is expecting
    // one.
    if (open_.empty() || !open_.back().object || !open_.back().key_next) return std::nullopt;
    open_.back().key_next = false;
    // Every '{' pushes its own set of keys, so the same key in sibling or nested objects is not a
    // repeat.
    if (!open_.back().keys.insert(value).second) return JsonFault{JsonFault::Kind::RepeatedKey, value};
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Open> open_;
};

}  // namespace

std::optional<JsonFault> strict_json_fault(std::string_view json) { return Scanner(json).run(); }

}  // namespace veltra::fleet
