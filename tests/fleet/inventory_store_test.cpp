// The remembered inventory read on its own: what a file and each unit's
// record must hold, what is read of them, and a file past the bound.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <string>

#include "fleet/inventory/inventory_store.h"

namespace veltra::fleet {
namespace {

// Wraps a units array in a valid header. Passing another time literal, such as null or an
// impossible date, tests the time check alone.
QByteArray inventory_with(const QByteArray& units, const QByteArray& time = "\"2024-05-06T09:00:00Z\"") {
  return R"({"format": "veltra-inventory", "version": 1, "time": )" + time + R"(, "units": )" + units + "}";
}

// A full record, holding every field the reader takes.
const QByteArray kUnit =
    R"({"mac": "02-00-00-00-00-01", "address": "10.0.1.1", "interface": "eth0", "answer": "VELTRA unit",
        "settings": {"HOSTNAME": "hall"}, "missing": ["NTP"], "online": false, "lastSeen": "2024-05-06T09:00:00Z"})";

TEST(InventoryFile, WhatAFileMustHoldToBeRead) {
  const struct {
    const char* what;
    QByteArray json;
    const char* said;  // "" when it is read
    // The unit count is checked only for cases that are read.
    std::size_t units;
  } cases[] = {
      {"an inventory", inventory_with("[" + kUnit + "]"), "", 1},
      {"no units yet", inventory_with("[]"), "", 0},
      {"a byte-order mark before it", "\xEF\xBB\xBF" + inventory_with("[]"), "", 0},
      {"two records of one MAC",
       inventory_with("[" + kUnit + "," + QByteArray(kUnit).replace("10.0.1.1", "10.0.1.2") + "]"), "", 2},
      {"nothing", "", "not JSON (illegal value at byte 0)", 0},
      {"cut short", inventory_with("[" + kUnit + "]").chopped(3), "not JSON (", 0},
      {"an array", "[]", "not an inventory of this tool (format veltra-inventory, version 1)", 0},
      {"another format", QByteArray(inventory_with("[]")).replace("veltra-inventory", "other"),
       "not an inventory of this tool", 0},
      {"another version", QByteArray(inventory_with("[]")).replace("\"version\": 1", "\"version\": 2"),
       "not an inventory of this tool", 0},
      {"no time", inventory_with("[]", "null"), "no time of its run", 0},
      {"a time that is none", inventory_with("[]", "\"2024-13-06T09:00:00Z\""), "no time of its run", 0},
      // Read as no units, the next run would replace every unit remembered.
      {"units that are no list", inventory_with("{}"), "no list of units", 0},
      {"no units at all", R"({"format": "veltra-inventory", "version": 1, "time": "2024-05-06T09:00:00Z"})",
       "no list of units", 0},
      {"a unit that is no record", inventory_with("[" + kUnit + ", 7]"), "unit 2 is not a unit's record", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = inventory_from_json(c.json);
    // An empty expectation means the file must be read. Duplicate MACs are among those read (2
    // units): the reader does not refuse them.
    if (*c.said == '\0') {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(read->units.size(), c.units);
    } else {
      ASSERT_FALSE(read);
      // rfind(said, 0) == 0 tests that the error starts with said. "cut short" fixes only the
      // prefix "not JSON (", leaving the parser's detail free.
      EXPECT_EQ(read.error().rfind(c.said, 0), 0u) << read.error();
    }
  }
}

TEST(InventoryFile, WhatIsReadOfAUnitsRecord) {
  // Parses the bytes and hands the top-level object to unit_from_json.
  const auto record = [](const QByteArray& json) { return unit_from_json(QJsonDocument::fromJson(json).object()); };
  const auto full = record(kUnit);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->mac, "02-00-00-00-00-01");
  EXPECT_EQ(full->address, "10.0.1.1");
  EXPECT_EQ(full->interface_name, "eth0");
  EXPECT_EQ(full->answer, "VELTRA unit");
  // read is true here, where settings is an object. The cases below show a missing or null
  // settings leaves read false.
  EXPECT_TRUE(full->read);
  EXPECT_EQ(full->setting("HOSTNAME"), "hall");
  EXPECT_EQ(full->missing, QStringList{"NTP"});
  // online is taken from the record. The cases below, which have no "online" field, come back
  // online.
  EXPECT_FALSE(full->online);
  EXPECT_EQ(full->last_seen, QDateTime::fromString(QStringLiteral("2024-05-06T09:00:00Z"), Qt::ISODate));

  const struct {
    const char* what;
    QByteArray json;
    bool is_record;
    bool read;
    bool online;
  } cases[] = {
      {"an address and when it was seen are enough", R"({"address": "10.0.1.1", "lastSeen": "2024-05-06T09:00:00Z"})",
       true, false, true},
      {"settings not read", R"({"address": "10.0.1.1", "settings": null, "lastSeen": "2024-05-06T09:00:00Z"})", true,
       false, true},
      {"no address", R"({"lastSeen": "2024-05-06T09:00:00Z"})", false, false, false},
      {"an address that is no text", R"({"address": 7, "lastSeen": "2024-05-06T09:00:00Z"})", false, false, false},
      {"never seen", R"({"address": "10.0.1.1"})", false, false, false},
      {"seen at no time", R"({"address": "10.0.1.1", "lastSeen": "yesterday"})", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto unit = record(c.json);
    // Only a text address and a parseable lastSeen decide whether a record is accepted. Every
    // other field is optional.
    ASSERT_EQ(unit.has_value(), c.is_record);
    // A refused record has no fields to check.
    if (!unit) continue;
    EXPECT_EQ(unit->read, c.read);
    EXPECT_EQ(unit->online, c.online);
  }

  // A password in a record, put there by hand, is not kept.
  const auto with_password = record(R"({"address": "10.0.1.1", "settings": {"MAIL_PASS": "secret", "NTP": true},
                                        "lastSeen": "2024-05-06T09:00:00Z"})");
  ASSERT_TRUE(with_password);
  // MAIL_PASS is dropped on reading while other settings stay, so a password added by hand never
  // reaches the inventory in memory.
  EXPECT_FALSE(with_password->settings.contains("MAIL_PASS"));
  EXPECT_TRUE(with_password->settings.contains("NTP"));
}

// Past the bound the file is not read at all (a sparse file: nothing is
// written to the disk), and it is kept aside like any other unreadable one.
TEST(InventoryFile, AFileLargerThanTheBoundIsNotReadAndKeptAside) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("inventory.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 256 << 20 is 256 MiB (268435456 bytes); one byte more puts the file just past the bound.
  ASSERT_TRUE(file.resize((qint64{256} << 20) + 1));
  file.close();
  // true lets the load move an unreadable file aside.
  const auto loaded = load_inventory(path, true);
  EXPECT_FALSE(loaded.inventory);
  // The problem text is matched exactly.
  EXPECT_EQ(loaded.problem, "larger than 256 MiB");
  EXPECT_FALSE(loaded.kept_aside.isEmpty());
  // The file was moved aside, so a new inventory may be written at the path.
  EXPECT_TRUE(loaded.may_replace);
}

}  // namespace
}  // namespace veltra::fleet
