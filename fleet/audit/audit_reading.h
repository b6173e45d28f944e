#pragma once
// Reading the audit log back: each write command with whether a later
// read-back confirmed it, and each unit's upload with how it ended, picked by
// time and host.
#include <QDateTime>
#include <QIODevice>
#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace veltra::fleet {

struct AuditFilter {
  std::optional<QDateTime> since = {};  // only lines from then on
  std::optional<QString> host = {};     // only lines about this host, as it was given
  std::optional<QString> setting = {};  // only the writes of this setting (no uploads)
};

struct AuditReading {
  // One object per write command and per unit's upload, in the log's order,
  // as written ("event" tells them apart); a write's "confirmed" is filled in
  // from the read-back that followed it (null: not read back).
  std::vector<QJsonObject> records;
  std::size_t unreadable = 0;  // lines that are not audit lines (cut short by a crash, edited)
};

// Far beyond any audit line, its line end not counted: a longer one is not
// ours, and is counted as unreadable.
inline constexpr std::size_t kLongestAuditLine = 64 * 1024;

// Reads the log line by line (each at most kLongestAuditLine long). A log
// that does not exist yet reads as empty.
Result<AuditReading> read_audit(const QString& path, const AuditFilter& filter);
// The lines of a log already open for reading, up to its end or the first
// read that fails.
AuditReading read_audit(QIODevice& file, const AuditFilter& filter);

// One record as `veltra audit` prints it, tab-separated: time, program, user,
// host, MAC, then for a write the setting, old → new and whether the
// read-back confirmed it; for an upload "upload" and the kind, the file
// (name, size, the digest's first 12 digits) and how it ended.
std::string audit_line_text(const QJsonObject& record);

// How many of the records are uploads.
std::size_t upload_count(const std::vector<QJsonObject>& records);

}  // namespace veltra::fleet
