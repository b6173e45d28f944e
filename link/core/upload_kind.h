#pragma once
// What tells the system-file upload and the web-file upload apart. Both run
// the same algorithm; only these values differ.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link/core/block_transfer.h"

namespace veltra::link {

struct UploadKind {
  std::string_view name;       // for messages: "system file", "web server file"
  std::string_view block_tag;  // kSystemBlockTag or kWebBlockTag
  std::uint16_t first_block;
  std::size_t max_size;         // largest size accepted, inclusive
  std::string_view limit_text;  // the limit as the operator is told it
  // When the window gets to handle its pending messages: before every block
  // packet, or once just before the file is read.
  bool pump_before_each_block;
  bool pump_before_read;
  bool close_after_success;  // the dialog closes shortly after a success
  std::string_view key;      // "system", "wsf": as veltra's options and the audit log name it
};

inline constexpr UploadKind kSystemUpload{"system file", kSystemBlockTag, 0,    134999,  "under 135000 bytes",
                                          true,          false,           true, "system"};
inline constexpr UploadKind kWebUpload{
    "web server file", kWebBlockTag, 513, 380000, "at most 380000 bytes", false, true, false, "wsf"};

}  // namespace veltra::link
