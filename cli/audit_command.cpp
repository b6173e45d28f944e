// audit: the write commands that went out to units, from veltra and the windows.
#include <QDir>
#include <QRegularExpression>

#include "cli/commands.h"
#include "cli/json_line.h"
#include "cli/unit_command.h"
#include "fleet/audit/audit_log.h"
#include "fleet/audit/audit_reading.h"

namespace veltra::cli {
namespace {

// --since: an ISO date or date and time (local time unless a zone is given),
// or a span back from now: 30m, 12h, 7d.
std::optional<QDateTime> since_time(const std::string& text, const QDateTime& now) {
  // Accepts three forms tried in order: a span back from now, a bare ISO date, then an ISO date
  // and time.
  const QString t = QString::fromStdString(text).trimmed();
  // A span is 1 to 6 digits followed by m, h or d, with nothing else around it.
  static const QRegularExpression span(QStringLiteral("^([0-9]{1,6})([mhd])$"));
  if (const auto m = span.match(t); m.hasMatch()) {
    const qint64 n = m.captured(1).toLongLong();
    // The letter picks the number of seconds per unit: "12h" gives 12 × 3600 = 43200 seconds
    // before now.
    const qint64 unit = m.captured(2) == QLatin1String("m") ? 60 : m.captured(2) == QLatin1String("h") ? 3600 : 86400;
    return now.addSecs(-n * unit);
  }
  // Only a bare date of exactly ten characters takes this branch, and it means midnight at the
  // start of that day in local time.
  if (const QDate date = QDate::fromString(t, Qt::ISODate); date.isValid() && t.size() == 10)
    return QDateTime(date, QTime(0, 0));
  QString stamp = t;
  // A space between date and time is also accepted by turning it into the ISO 'T'.
  stamp.replace(QLatin1Char(' '), QLatin1Char('T'));
  if (const QDateTime at = QDateTime::fromString(stamp, Qt::ISODateWithMs); at.isValid()) return at;
  return std::nullopt;
}

}  // namespace

int run_audit(const Args& args, Console& console) {
  ParsedOptions parsed;
  if (auto code = prepare_plain_command("audit", args, console, parsed)) return *code;
  fleet::AuditFilter filter;
  if (parsed.has("--since")) {
    // An unparsable --since is a usage error, not an empty filter.
    filter.since = since_time(parsed.value("--since"), QDateTime::currentDateTime());
    if (!filter.since)
      return usage_error(console,
                         "--since: expected a date (2024-05-01), a date and time (2024-05-01T14:30, local unless "
                         "it ends in Z or +hh:mm) or a span back (30m, 12h, 7d)",
                         "audit");
  }
  if (parsed.has("--host")) filter.host = QString::fromStdString(parsed.value("--host"));

  const QString path = fleet::AuditLog::default_path();
  const auto reading = fleet::read_audit(path, filter);
  if (!reading) {
    console.err(reading.error());
    return kExitBadFile;
  }
  // Records are printed one per line, as JSON with --json or as text otherwise.
  for (const QJsonObject& w : reading->records) {
    if (parsed.has("--json")) {
      console.out(json_line(w));
      continue;
    }
    console.out(fleet::audit_line_text(w));
  }
  // Lines that could not be read as audit lines are skipped and only counted, so one bad line does
  // not stop the listing.
  if (reading->unreadable > 0)
    console.err(std::to_string(reading->unreadable) + (reading->unreadable == 1
                                                           ? " line is not an audit line and was passed over"
                                                           : " lines are not audit lines and were passed over"));
  const std::size_t uploads = fleet::upload_count(reading->records);
  // Every record that is not an upload is counted as a write command.
  const std::size_t writes = reading->records.size() - uploads;
  console.err(std::to_string(writes) + (writes == 1 ? " write command" : " write commands") + " and " +
              std::to_string(uploads) + (uploads == 1 ? " upload" : " uploads") + " in " +
              QDir::toNativeSeparators(path).toStdString());
  return kExitOk;
}

}  // namespace veltra::cli
