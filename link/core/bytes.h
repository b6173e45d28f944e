#pragma once
// Byte strings as they travel on the wire: 8-bit, may hold 0x00 anywhere.
#include <array>
#include <cstdint>
#include <vector>

namespace veltra::link {

using Bytes = std::vector<std::uint8_t>;
using Ipv4 = std::array<std::uint8_t, 4>;  // first octet of the dotted form first
using Mac = std::array<std::uint8_t, 6>;   // first group of the written form first

}  // namespace veltra::link
