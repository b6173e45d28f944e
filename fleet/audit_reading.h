#pragma once
// Reading the audit log back: each write command with whether a later
// read-back confirmed it, picked by time and host.
#include <QDateTime>
#include <QIODevice>
#include <QJsonObject>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "link/core/result.h"

namespace veltra::fleet {

struct AuditFilter {
  std::optional<QDateTime> since;   // only lines from then on
  std::optional<QString> host;      // only lines about this host, as it was given
};

struct AuditReading {
  // One object per write command, as written, its "confirmed" filled in
  // from the read-back that followed it (null: not read back).
  std::vector<QJsonObject> writes;
  std::size_t unreadable = 0;  // lines that are not audit lines (cut short by a crash, edited)
};

// Far beyond any audit line, its line end not counted: a longer one is not
// ours, and is counted as unreadable.
inline constexpr std::size_t kLongestAuditLine = 64 * 1024;

// Reads the log line by line (each at most kLongestAuditLine long). A log that does
// not exist yet reads as empty.
Result<AuditReading> read_audit(const QString& path, const AuditFilter& filter);
// The lines of a log already open for reading, up to its end or the first
// read that fails.
AuditReading read_audit(QIODevice& log, const AuditFilter& filter);

// One write as `veltra audit` prints it: time, program, user, host, MAC,
// setting, old → new, and whether the read-back confirmed it; tab-separated.
std::string audit_line_text(const QJsonObject& write);

}  // namespace veltra::fleet
