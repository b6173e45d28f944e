// The table's own consistency, checked once at compile time: every reader
// trusts it.
#include "link/core/settings_table.h"

namespace veltra::link {
namespace {

constexpr bool value_member_matches_kind(const Setting& s) {
  // Counts the set member pointers, so a row with none or with two fails before its kind is even
  // looked at.
  const int set = (s.flag != nullptr) + (s.address != nullptr) + (s.mac != nullptr) + (s.text != nullptr);
  if (set != 1) return false;
  switch (s.kind) {
    case ValueKind::Flag: return s.flag != nullptr;
    case ValueKind::Address: return s.address != nullptr;
    case ValueKind::MacAddress: return s.mac != nullptr;
    // A text also needs a reply bound above 3, so its text_capacity is at least one byte, and a
    // nonzero typing limit.
    case ValueKind::Text: return s.text != nullptr && s.reply_bound > 3 && s.typing_limit > 0;
  }
  return false;
}

constexpr bool table_is_consistent() {
  for (std::size_t i = 0; i < kSettingsTable.size(); ++i) {
    const Setting& s = kSettingsTable[i];
    if (!value_member_matches_kind(s) || s.key.empty() || s.load_step.empty()) return false;
    if (s.load_position != i + 1) return false;  // rows are in load order
    // Codes below kReadOffset keep each read request code, the code plus 100, within one byte.
    if (byte_of(s.code) >= kReadOffset) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const Setting& o = kSettingsTable[j];
      if (o.code == s.code || o.key == s.key) return false;
      // Read-only rows all share write position 0, so only writable rows are compared for
      // duplicates.
      if (s.writable() && o.write_position == s.write_position) return false;
      if (s.identity_rank != 0 && o.identity_rank == s.identity_rank) return false;
    }
  }
  for (std::size_t i = 0; i < kWriteOrder.size(); ++i)
    if (kWriteOrder[i].write_position != i + 1) return false;  // no place left empty
  for (const Setting& s : kIdentitySettings)
    if (s.identity_rank == 0) return false;
  return true;
}

static_assert(table_is_consistent());

}  // namespace
}  // namespace veltra::link
