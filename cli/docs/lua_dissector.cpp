/*
 * Fills a Lua template by replacing its marker with Lua source built from the link/core tables.
 * lua_dissector finds the marker and splices in the text from protocol_tables. protocol_tables
 * writes local constants for the port, codes, tags and block layout, then three Lua tables keyed
 * by code byte: names, value kinds and text reply bounds. quoted and kind_name turn table values
 * into Lua string literals, and constant writes each local line.
 */
#include "cli/docs/lua_dissector.h"

#include "link/core/block_transfer.h"
#include "link/core/codes.h"
#include "link/core/settings_table.h"
#include "link/core/upload_kind.h"

namespace veltra::cli::docs {
namespace {

constexpr std::string_view kMarker = "@PROTOCOL_TABLES@";

// Puts a backslash before each quote and each backslash, then wraps the result in quotes, so the
// text ab"c comes out as "ab\"c". Every other character, newlines included, passes through
// unchanged.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Gives each ValueKind the word written into the kinds table; Address is written as ipv4. A value
// outside the four cases falls through to the empty string.
std::string kind_name(link::ValueKind kind) {
  switch (kind) {
    case link::ValueKind::Flag: return "flag";
    case link::ValueKind::Address: return "ipv4";
    case link::ValueKind::MacAddress: return "mac";
    case link::ValueKind::Text: return "text";
  }
  return "";
}

std::string constant(std::string_view name, const std::string& value) {
  return "local " + std::string(name) + " = " + value + "\n";
}
// The number is written in decimal, so a value of 7 gives the line local NAME = 7.
std::string constant(std::string_view name, std::size_t value) { return constant(name, std::to_string(value)); }

std::string protocol_tables() {
  using namespace link;
  std::string out = "-- Made by veltra-docs from the protocol's tables in link/core: change them there.\n";
  out += constant("UNIT_PORT", kUnitPort);
  out += constant("READ_OFFSET", kReadOffset);
  // Codes and lengths go in as numbers; the tags go in as quoted strings.
  out += constant("UNIT_QUERY", byte_of(Code::UNIT_QUERY));
  out += constant("BLOCK_ACK", byte_of(Code::BLOCK_ACK));
  out += constant("ANNOUNCE_TAG", quoted(kAnnounceTag));
  out += constant("ANNOUNCEMENT_LENGTH", kAnnouncementLength);
  out += constant("SYSTEM_BLOCK_TAG", quoted(kSystemUpload.block_tag));
  out += constant("WEB_BLOCK_TAG", quoted(kWebUpload.block_tag));
  out += constant("SYSTEM_FIRST_BLOCK", kSystemUpload.first_block);
  out += constant("WEB_FIRST_BLOCK", kWebUpload.first_block);
  out += constant("BLOCK_SIZE", kBlockSize);
  out += constant("BLOCK_HEADER_LENGTH", kBlockHeaderLength);
  out += constant("WHOLE_SUM_LENGTH", kWholeSumLength);

  // Setting codes are written first, then the two codes that are not settings, all keyed by byte.
  // If one byte appeared twice, the Lua constructor would hold both entries and the later one
  // would win.
  out += "\n-- Every code's protocol name.\nlocal code_names = {\n";
  for (const Setting& s : settings_in_load_order())
    out += "  [" + std::to_string(byte_of(s.code)) + "] = " + quoted(s.key) + ",\n";
  for (const Code c : {Code::UNIT_QUERY, Code::BLOCK_ACK})
    out += "  [" + std::to_string(byte_of(c)) + "] = " + quoted(code_name(byte_of(c))) + ",\n";
  out += "}\n-- How each setting's value travels.\nlocal kinds = {\n";
  for (const Setting& s : settings_in_load_order())
    out += "  [" + std::to_string(byte_of(s.code)) + "] = " + quoted(kind_name(s.kind)) + ",\n";
  // Only Text settings get an entry, so any other code is absent from text_bounds.
  out += "}\n-- Texts: the reply index where reading stops.\nlocal text_bounds = {\n";
  for (const Setting& s : settings_in_load_order())
    if (s.kind == ValueKind::Text)
      out += "  [" + std::to_string(byte_of(s.code)) + "] = " + std::to_string(s.reply_bound) + ",\n";
  // The closing brace has no newline; the template's text after the marker supplies whatever
  // follows.
  return out + "}";
}

}  // namespace

// Only the first marker is replaced. The text before and after it is kept as it stands, and the
// error message names the marker.
Result<std::string> lua_dissector(std::string_view lua_template) {
  const std::size_t at = lua_template.find(kMarker);
  if (at == std::string_view::npos) return fail("the template has no " + std::string(kMarker) + " line");
  return std::string(lua_template.substr(0, at)) + protocol_tables() +
         std::string(lua_template.substr(at + kMarker.size()));
}

}  // namespace veltra::cli::docs
