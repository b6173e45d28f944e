// Any bytes at all, read as the remembered inventory. Whatever is accepted
// holds no password and, written back as the next run writes it, is read
// again and written again byte for byte the same.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "fleet/inventory/inventory_store.h"
#include "fuzz/targets/fuzz_check.h"
#include "link/core/settings_table.h"
#include "link/net/latin1.h"

using namespace veltra;
using namespace veltra::fleet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto read = inventory_from_json(bytes);
  if (!read) {
    FUZZ_CHECK(!read.error().empty());
    return 0;
  }
  FUZZ_CHECK(read->time.isValid());
  for (const InventoryUnit& unit : read->units) {
    FUZZ_CHECK(unit.last_seen.isValid() && !unit.key.isEmpty());
    for (const auto& info : link::kSettingsTable)
      if (info.secret) FUZZ_CHECK(!unit.settings.contains(net::from_latin1(info.key)));
  }

  const QByteArray written = inventory_document(*read);
  const auto again = inventory_from_json(written);
  FUZZ_CHECK(again);
  FUZZ_CHECK(again->units.size() == read->units.size());
  FUZZ_CHECK(inventory_document(*again) == written);
  return 0;
}
