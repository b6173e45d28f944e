// What Qt's JSON reader lets pass and a document read two ways would hide:
// a key given twice (however it is spelt), and a raw control character in a
// string; and what is neither.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/input/strict_json.h"

namespace veltra::fleet {
namespace {

using Kind = JsonFault::Kind;

TEST(StrictJson, FindsTheFirstKeyGivenTwiceOrRawControlCharacter) {
  const struct {
    const char* what;
    std::string json;
    std::optional<Kind> kind;
    const char* text;
  } cases[] = {
      {"distinct keys", R"({"a": 1, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})", {}, ""},
      {"a value that spells a key", R"({"a": "a", "b": ["a", "a"]})", {}, ""},
      {"escapes that make two keys", R"({"a\"b": 1, "a\\b": 2, "a\/b": 3, "a/b\u0000": 4})", {}, ""},
      {"a key twice", R"({"a": 1, "a": 2})", Kind::RepeatedKey, "a"},
      {"twice in a nested object", R"({"x": {"k": [1, {"k": 1}], "k": 2}})", Kind::RepeatedKey, "k"},
      {"twice after an object value", R"({"a": {"b": 1}, "a": 2})", Kind::RepeatedKey, "a"},
      {"once escaped", R"({"\u0061\/": 1, "a/": 2})", Kind::RepeatedKey, "a/"},
      {"a pair escaped, then as UTF-8", "{\"\\ud83d\\ude00\": 1, \"\xF0\x9F\x98\x80\": 2}", Kind::RepeatedKey,
       "\xF0\x9F\x98\x80"},
      {"a character escaped, then as UTF-8", "{\"\\u00e9\": 1, \"\xC3\xA9\": 2}", Kind::RepeatedKey, "\xC3\xA9"},
      {"two lone surrogates are two keys", R"({"\ud800": 1, "\udbff": 2, "\ud800\u0041": 3})", {}, ""},
      {"a lone surrogate twice", R"({"\uD800": 1, "\ud800": 2})", Kind::RepeatedKey, "\xED\xA0\x80"},
      {"a raw control character", "{\"a\": \"x\x01y\"}", Kind::RawControl, "U+0001 at byte 9"},
      {"a raw tab in a key", "{\"a\tb\": 1}", Kind::RawControl, "U+0009 at byte 4"},
      {"the first fault counts", "{\"a\": 1, \"a\": \"\x1f\"}", Kind::RepeatedKey, "a"},
      {"white space between tokens is no fault", "{\r\n\t\"a\": 1\r\n}", {}, ""},
      {"a byte-order mark before the text", "\xEF\xBB\xBF{\"a\": 1}", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fault = strict_json_fault(c.json);
    ASSERT_EQ(fault.has_value(), c.kind.has_value()) << (fault ? fault->text : "");
    if (!fault) continue;
    EXPECT_EQ(fault->kind, *c.kind);
    EXPECT_EQ(fault->text, c.text);
  }
}

// Only called on what Qt accepted, but any text is scanned without reading
// past its end: each is held in a buffer of its own size, so that the
// sanitizer sees a byte read beyond it.
TEST(StrictJson, TextCutShortIsScannedToItsEnd) {
  const struct {
    std::string json;
    std::optional<Kind> kind;
  } cases[] = {
      {"{\"a", {}},
      {"{\"a\\", {}},
      {"{\"a\\u00", {}},
      {"{\"\\ud800\\u", {}},
      {"{\"a\": \"\x01", Kind::RawControl},
      {"{\"a\": 1, \"a", Kind::RepeatedKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const std::vector<char> exact(c.json.begin(), c.json.end());
    const auto fault = strict_json_fault(std::string_view(exact.data(), exact.size()));
    ASSERT_EQ(fault.has_value(), c.kind.has_value());
    if (fault) {
      EXPECT_EQ(fault->kind, *c.kind);
    }
  }
}

}  // namespace
}  // namespace veltra::fleet
