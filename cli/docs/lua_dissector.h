#pragma once
// The Wireshark dissector of the unit protocol, made from the protocol's own
// tables: the settings table gives every code's name, how its value travels
// and where a text reply stops; codes.h, block_transfer.h and upload_kind.h
// the port, the other codes, the tags and the block layout. The dissecting
// itself is Lua kept in tools/dissector/veltra_unit.lua.in, which names those
// values and receives them at its @PROTOCOL_TABLES@ line.
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltra::cli::docs {

// The template with its @PROTOCOL_TABLES@ line replaced by the tables;
// refused when the template holds no such line.
Result<std::string> lua_dissector(std::string_view lua_template);

}  // namespace veltra::cli::docs
