/*
 * Reads the audit log line by line, keeping the write lines the filter wants and folding each
 * later read-back into the write it answers. A write and a read-back match when program, user,
 * host and setting are all the same. Blank lines are skipped; overlong lines, lines that are not
 * JSON objects, and events other than write and read-back count as unreadable.
 */
#include "fleet/audit_reading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <map>
#include <tuple>

namespace veltra::fleet {
namespace {

// Far beyond any audit line: a longer one is not ours.
constexpr qint64 kLongestLine = 64 * 1024;

using WriteKey = std::tuple<QString, QString, QString, QString>;  // program, user, host, setting

WriteKey key_of(const QJsonObject& o) {
  return {o.value("program").toString(), o.value("user").toString(), o.value("host").toString(),
          o.value("setting").toString()};
}

// An unparseable time never passes a since filter.
bool wanted(const QJsonObject& o, const AuditFilter& filter) {
  if (filter.host && o.value("host").toString() != *filter.host) return false;
  if (filter.since) {
    const QDateTime at = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
    if (!at.isValid() || at < *filter.since) return false;
  }
  return true;
}

}  // namespace

Result<AuditReading> read_audit(const QString& path, const AuditFilter& filter) {
  AuditReading out;
  const QFileInfo info(path);
  if (!info.exists()) return out;
  const std::string shown = QDir::toNativeSeparators(path).toStdString();
  if (!info.isFile()) return fail("cannot read the audit log " + shown + ": it is not a file");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return fail("cannot read the audit log " + shown + ": " + file.errorString().toStdString());
  // The latest write of each setting on each unit that has no read-back yet.
  std::map<WriteKey, std::size_t> pending;
  while (!file.atEnd()) {
    QByteArray line = file.readLine(kLongestLine + 1);
    // A last line without a line end is still taken whole.
    const bool whole = line.endsWith('\n') || file.atEnd();
    if (!whole) {
      // Skip the rest of an overlong line.
      while (!file.atEnd() && !line.endsWith('\n')) line = file.readLine(kLongestLine + 1);
      ++out.unreadable;
      continue;
    }
    if (line.trimmed().isEmpty()) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    const QJsonObject o = doc.object();
    const QString event = o.value("event").toString();
    if (!doc.isObject() || (event != QLatin1String("write") && event != QLatin1String("read-back"))) {
      ++out.unreadable;
      continue;
    }
    const WriteKey key = key_of(o);
    if (event == QLatin1String("write")) {
      // Erased before filtering: a newer write that the filter drops still stops a later read-back
      // from confirming the older one.
      pending.erase(key);
      if (!wanted(o, filter)) continue;
      pending[key] = out.writes.size();
      out.writes.push_back(o);
      continue;
    }
    // A read-back with no pending write of its key is dropped.
    if (const auto it = pending.find(key); it != pending.end()) {
      out.writes[it->second].insert("confirmed", o.value("confirmed"));
      pending.erase(it);
    }
  }
  // A read error ends the loop early and is reported instead of the lines read so far.
  if (file.error() != QFileDevice::NoError)
    return fail("cannot read the audit log " + shown + ": " + file.errorString().toStdString());
  return out;
}

}  // namespace veltra::fleet
