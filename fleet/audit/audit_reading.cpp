#include "fleet/audit/audit_reading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "fleet/unit/unit_values.h"
#include "link/net/latin1.h"

namespace veltra::fleet {
namespace {

using WriteKey = std::tuple<QString, QString, QString, QString>;  // program, user, host, setting

WriteKey key_of(const QJsonObject& o) {
  return {o.value("program").toString(), o.value("user").toString(), o.value("host").toString(),
          o.value("setting").toString()};
}

bool wanted(const QJsonObject& o, const AuditFilter& filter) {
  if (filter.host && o.value("host").toString() != *filter.host) return false;
  // A setting picks writes only, whatever else a line (an edited one) holds.
  if (filter.setting &&
      (o.value("event") != QLatin1String("write") || o.value("setting").toString() != *filter.setting))
    return false;
  if (filter.since) {
    const QDateTime at = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
    if (!at.isValid() || at < *filter.since) return false;
  }
  return true;
}

}  // namespace

Result<AuditReading> read_audit(const QString& path, const AuditFilter& filter) {
  const QFileInfo info(path);
  if (!info.exists()) return AuditReading{};
  const std::string shown = QDir::toNativeSeparators(path).toStdString();
  if (!info.isFile()) return fail("cannot read the audit log " + shown + ": it is not a file");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return fail("cannot read the audit log " + shown + ": " + file.errorString().toStdString());
  AuditReading read = read_audit(file, filter);
  // A read that failed ends the lines early; the file says why.
  if (file.error() != QFileDevice::NoError)
    return fail("cannot read the audit log " + shown + ": " + file.errorString().toStdString());
  return read;
}

AuditReading read_audit(QIODevice& file, const AuditFilter& filter) {
  AuditReading out;
  // The latest write of each setting on each unit that has no read-back yet.
  std::map<WriteKey, std::size_t> pending;
  // One buffer for every line: a line longer than it is not one of ours.
  std::vector<char> buffer(kLongestAuditLine + 2);  // the line, its end, and the NUL readLine adds
  while (!file.atEnd()) {
    const qint64 got = file.readLine(buffer.data(), static_cast<qint64>(buffer.size()));
    if (got < 0) break;
    const QByteArray line(buffer.data(), static_cast<qsizetype>(got));
    if (!line.endsWith('\n') && !file.atEnd()) {
      // Skip the rest of an overlong line.
      for (qint64 more = got; more > 0 && buffer[static_cast<std::size_t>(more) - 1] != '\n';)
        more = file.readLine(buffer.data(), static_cast<qint64>(buffer.size()));
      ++out.unreadable;
      continue;
    }
    if (line.trimmed().isEmpty()) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    const QJsonObject o = doc.object();
    const QString event = o.value("event").toString();
    if (!doc.isObject() ||
        (event != QLatin1String("write") && event != QLatin1String("read-back") && event != QLatin1String("upload"))) {
      ++out.unreadable;
      continue;
    }
    if (event == QLatin1String("upload")) {
      if (wanted(o, filter)) out.records.push_back(o);
      continue;
    }
    const WriteKey key = key_of(o);
    if (event == QLatin1String("write")) {
      pending.erase(key);
      if (!wanted(o, filter)) continue;
      pending[key] = out.records.size();
      out.records.push_back(o);
      continue;
    }
    if (const auto it = pending.find(key); it != pending.end()) {
      out.records[it->second].insert("confirmed", o.value("confirmed"));
      pending.erase(it);
    }
  }
  return out;
}

namespace {

std::string confirmation(const QJsonValue& v) {
  if (!v.isBool()) return "not read back";
  return v.toBool() ? "confirmed" : "NOT confirmed";
}

std::string text_of(const QJsonValue& v) {
  return v.isString() ? net::shown_unit_text(net::to_latin1(v.toString())).toStdString() : "-";
}

bool is_upload(const QJsonObject& record) { return record.value("event").toString() == QLatin1String("upload"); }

std::string upload_text(const QJsonObject& u) {
  const std::string outcome = text_of(u.value("outcome"));
  const std::string reason = u.value("reason").isString() ? ": " + text_of(u.value("reason")) : "";
  // The digest's first 12 characters, cut before they are shown: cut after,
  // an edited line could leave half a character or half of a \xNN.
  const QJsonValue digest = u.value("sha256");
  return "upload " + text_of(u.value("kind")) + "\t" + text_of(u.value("file")) + " (" +
         std::to_string(u.value("size").toInteger()) + " bytes, sha256 " +
         text_of(digest.isString() ? QJsonValue(digest.toString().left(12)) : digest) + ")\t" + outcome + reason;
}

}  // namespace

std::string audit_line_text(const QJsonObject& r) {
  const std::string who = text_of(r.value("time")) + "\t" + text_of(r.value("program")) + "\t" +
                          text_of(r.value("user")) + "\t" + text_of(r.value("host")) + "\t" + text_of(r.value("mac")) +
                          "\t";
  if (is_upload(r)) return who + upload_text(r);
  return who + text_of(r.value("setting")) + "\t" + shown_value(r.value("old")) + " \u2192 " +
         shown_value(r.value("new")) + "\t" + confirmation(r.value("confirmed"));
}

std::size_t upload_count(const std::vector<QJsonObject>& records) {
  return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), is_upload));
}

}  // namespace veltra::fleet
