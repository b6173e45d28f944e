/*
 * Reads and writes the remembered inventory as one indented JSON document: format
 * "veltra-inventory", version 1, the run's ISO time and an array of unit records. load_inventory
 * checks that the path is a regular file within the size bound, then passes its bytes to
 * inventory_from_json. If the read fails, it keeps the reason and, when asked, renames the file to
 * a free name beside it. save_inventory writes the document from inventory_document through
 * QSaveFile.
 */
#include "fleet/inventory/inventory_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "fleet/audit/data_folder.h"

namespace veltra::fleet {
namespace {

// Some hundred thousand units; past that the file is not one of ours.
constexpr qint64 kMostBytes = qint64{256} << 20;
const QString kFormat = QStringLiteral("veltra-inventory");

}  // namespace

Result<Inventory> inventory_from_json(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError)
    return fail("not JSON (" + error.errorString().toStdString() + " at byte " + std::to_string(error.offset) + ")");
  const QJsonObject top = doc.object();
  // A top level that is an array or scalar fails here, although top is then just empty. The
  // version must be exactly 1, so a missing or later one is refused.
  if (!doc.isObject() || top.value("format").toString() != kFormat || top.value("version").toInt() != 1)
    return fail(std::string("not an inventory of this tool (format ") + kFormat.toStdString() + ", version 1)");
  Inventory out;
  out.time = QDateTime::fromString(top.value("time").toString(), Qt::ISODate);
  // A missing or malformed time gives an invalid QDateTime and fails the whole read.
  if (!out.time.isValid()) return fail("no time of its run");
  // Read as no units, the next run would replace every unit remembered.
  if (!top.value("units").isArray()) return fail("no list of units");
  const QJsonArray units = top.value("units").toArray();
  for (qsizetype i = 0; i < units.size(); ++i) {
    auto unit = unit_from_json(units[i].toObject());
    // One bad record fails the whole file instead of being dropped; the position shown counts from
    // 1.
    if (!unit) return fail("unit " + std::to_string(i + 1) + " is not a unit's record");
    out.units.push_back(std::move(*unit));
  }
  // Keys come from the units themselves, so an edited file cannot mix them up.
  assign_keys(out.units);
  return out;
}

namespace {

QString aside_name(const QString& path) {
  const QFileInfo info(path);
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  // Two files set aside in the same second get "-1", "-2" and so on after the stamp; the first
  // name not on disk is taken.
  for (int n = 0;; ++n) {
    const QString name = info.completeBaseName() + QStringLiteral("-unreadable-") + stamp +
                         (n == 0 ? QString() : QLatin1Char('-') + QString::number(n)) + QStringLiteral(".json");
    const QString candidate = info.dir().filePath(name);
    if (!QFileInfo::exists(candidate)) return candidate;
  }
}

}  // namespace

QString default_inventory_path() { return data_file(QStringLiteral("inventory.json")); }

RememberedInventory load_inventory(const QString& path, bool move_aside) {
  RememberedInventory out;
  const QFileInfo info(path);
  // No file yet: no inventory, no problem, and may_replace stays true, so the first run simply
  // writes one.
  if (!info.exists()) return out;
  QFile file(path);
  // Each branch below overwrites this default reason.
  Result<Inventory> read = fail("cannot be read");
  if (!info.isFile()) {
    read = fail("it is not a file");
  } else if (!file.open(QIODevice::ReadOnly)) {
    read = fail(file.errorString().toStdString());
  } else if (file.size() > kMostBytes) {
    read = fail("larger than " + std::to_string(kMostBytes >> 20) + " MiB");
  } else {
    // A regular file no larger than the bound: read what it holds, never more.
    read = inventory_from_json(file.readAll());
  }
  // Closed before the rename below, since an open handle can keep the file from being renamed on
  // some systems.
  file.close();
  if (read) {
    out.inventory = std::move(*read);
    return out;
  }
  out.problem = QString::fromStdString(read.error());
  // A directory or other non-file, or an unreadable file the caller did not ask to move, stays put
  // and must not be overwritten.
  if (!move_aside || !info.isFile()) {
    out.may_replace = false;
    return out;
  }
  const QString aside = aside_name(path);
  if (QFile::rename(path, aside)) {
    out.kept_aside = aside;
  } else {
    // The rename failed, so the unreadable file is still the only copy at this path.
    out.may_replace = false;
  }
  return out;
}

QByteArray inventory_document(const Inventory& inventory) {
  QJsonObject top;
  top.insert("format", kFormat);
  top.insert("version", 1);
  top.insert("time", inventory.time.toString(Qt::ISODate));
  QJsonArray units;
  for (const auto& u : inventory.units) units.append(unit_json(u));
  top.insert("units", units);
  return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

Result<void> save_inventory(const QString& path, const Inventory& inventory) {
  const QString shown = QDir::toNativeSeparators(path);
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    return fail("cannot write the inventory " + shown.toStdString() + ": cannot make its folder");
  const QByteArray bytes = inventory_document(inventory);
  QSaveFile file(path);
  // A short write or a failed commit leaves the previous file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return fail("cannot write the inventory " + shown.toStdString() + ": " + file.errorString().toStdString());
  return {};
}

}  // namespace veltra::fleet
