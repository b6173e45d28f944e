/*
 * Builds JSON audit lines and appends them through one AppendFile. open makes the folder and opens
 * the file; each record_ call builds an object from line_for and the setting's values; append
 * writes it under a mutex, first looking whether the file ends a line, so that a line cut short is
 * finished in the same write. The user's name is looked up once, when the log is made, and goes
 * into every line. Every failure names the log's path with the system's separators.
 */
#include "fleet/audit/audit_log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "fleet/audit/data_folder.h"
#include "fleet/audit/login_name.h"
#include "fleet/unit/unit_values.h"
#include "link/core/hex.h"
#include "link/net/latin1.h"

namespace veltra::fleet {
namespace {

// The account first; what the session says only when the system does not.
std::string user_name() {
  // The login account first, then the USER and USERNAME variables in that order, then "unknown".
  if (std::string name = login_name(); !name.empty()) return name;
  for (const char* variable : {"USER", "USERNAME"}) {
    const QString name = qEnvironmentVariable(variable);
    if (!name.isEmpty()) return name.toStdString();
  }
  return "unknown";
}

// The fields every line has: the time in UTC with milliseconds, the event, program, user, host,
// and the MAC as text, or null when it was not read.
QJsonObject line_for(const std::string& program, const std::string& user, const AuditedUnit& unit, const char* event) {
  QJsonObject o;
  o.insert("time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
  o.insert("event", event);
  o.insert("program", QString::fromStdString(program));
  o.insert("user", QString::fromStdString(user));
  o.insert("host", QString::fromStdString(unit.host));
  o.insert("mac", unit.mac ? QJsonValue(QString::fromStdString(link::format_mac(*unit.mac))) : QJsonValue());
  return o;
}

// A write or read-back line also names the setting by its key.
QJsonObject line_for(const std::string& program, const std::string& user, const AuditedUnit& unit,
                     const link::Setting& setting, const char* event) {
  QJsonObject o = line_for(program, user, unit, event);
  o.insert("setting", net::from_latin1(setting.key));
  return o;
}

}  // namespace

UploadedFile uploaded_file(const link::UploadKind& kind, const std::string& name, std::span<const std::uint8_t> bytes) {
  const QByteArray view =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  // The bytes are hashed where they lie, without a copy; the result keeps a pointer to kind, not a
  // copy of it.
  return {&kind, name, bytes.size(), QCryptographicHash::hash(view, QCryptographicHash::Sha256).toHex().toStdString()};
}

QString AuditLog::default_path() { return data_file(QStringLiteral("audit.jsonl")); }

AuditLog::AuditLog(QString path, std::string program, std::unique_ptr<AppendFile> file)
    : path_(std::move(path)), program_(std::move(program)), user_(user_name()), file_(std::move(file)) {}

Result<std::unique_ptr<AuditLog>> AuditLog::open(const QString& path, std::string program) {
  const std::string shown = QDir::toNativeSeparators(path).toStdString();
  const QFileInfo info(path);
  // mkpath also succeeds when the folder is already there.
  if (!QDir().mkpath(info.absolutePath()))
    return fail("cannot write the audit log " + shown + ": cannot make its folder");
  // A folder or other non-file of that name is refused before anything is opened.
  if (info.exists() && !info.isFile()) return fail("cannot write the audit log " + shown + ": it is not a file");
  auto file = AppendFile::open(path);
  if (!file) return fail("cannot write the audit log " + shown + ": " + file.error());
  return std::unique_ptr<AuditLog>(new AuditLog(path, std::move(program), std::move(*file)));
}

Failure<std::string> AuditLog::refusal(const std::string& reason) const {
  return fail("cannot write the audit log " + QDir::toNativeSeparators(path_).toStdString() + ": " + reason);
}

Result<void> AuditLog::append(const QByteArray& line) {
  // The lock keeps the look at the last byte and the write together: two threads could otherwise
  // both see a cut line and each add a line end.
  std::lock_guard lock(mutex_);
  // Looked at before every line, not once: another program (or this one,
  // before the disk filled) may have left a line cut short since. The line
  // end that finishes it goes out in the same write as the new line.
  const auto whole = file_->ends_a_line();
  if (!whole) return refusal(whole.error());
  // A file ending in a cut-short line gets a line end, the new line and its own line end in one
  // text, so the new line starts on a fresh line.
  const QByteArray text = (*whole ? QByteArray() : QByteArray("\n")) + line + '\n';
  if (auto written = file_->append(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))); !written)
    return refusal(written.error());
  return {};
}

Result<void> AuditLog::record_write(const AuditedUnit& unit, const link::Setting& setting,
                                    const link::UnitSettings* before, const link::UnitSettings& written) {
  QJsonObject o = line_for(program_, user_, unit, setting, "write");
  if (setting.secret) {
    // The secret's value never reaches the log. With no before, same is false and the line says
    // "changed".
    const bool same = before && value_text(*before, setting.code) == value_text(written, setting.code);
    o.insert("old", QJsonValue());
    o.insert("new", same ? "unchanged" : "changed");
  } else {
    o.insert("old", before ? value_json(*before, setting.code) : QJsonValue());
    o.insert("new", value_json(written, setting.code));
  }
  // Left null here; reading the log fills it from the read-back that follows.
  o.insert("confirmed", QJsonValue());
  return append(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Result<void> AuditLog::record_read_back(const AuditedUnit& unit, const link::Setting& setting,
                                        const link::UnitSettings& written, bool confirmed) {
  QJsonObject o = line_for(program_, user_, unit, setting, "read-back");
  // A secret setting's read-back carries no value, only whether it was confirmed.
  o.insert("new", setting.secret ? QJsonValue() : value_json(written, setting.code));
  o.insert("confirmed", confirmed);
  return append(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Result<void> AuditLog::record_upload(const AuditedUnit& unit, const UploadedFile& file, const UnitVerdict& verdict) {
  QJsonObject o = line_for(program_, user_, unit, "upload");
  o.insert("kind", QString::fromUtf8(file.kind->key.data(), static_cast<qsizetype>(file.kind->key.size())));
  o.insert("file", QString::fromStdString(file.name));
  o.insert("size", static_cast<qint64>(file.size));
  o.insert("sha256", QString::fromStdString(file.sha256));
  o.insert("outcome", status_name(verdict.status));
  // An empty reason becomes null rather than an empty string.
  o.insert("reason", verdict.reason.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(verdict.reason)));
  return append(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace veltra::fleet
