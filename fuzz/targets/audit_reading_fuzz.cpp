// Any bytes at all, read as the audit log. Every line is taken alone: each
// that is a write or an upload comes back (in order), each that is none of
// these nor a read-back is counted as unreadable, blank ones are passed
// over, and a record as printed is one line of UTF-8 in eight tab-separated
// fields with no control character in it.
#include <QBuffer>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/audit/audit_reading.h"
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/shown_text.h"

using namespace veltra;
using namespace veltra::fleet;

namespace {

struct Expected {
  std::vector<QJsonObject> records;
  std::size_t unreadable = 0;
};

// The lines split the plainest way; the input is shorter than the longest
// line the reader takes.
Expected expected(const QByteArray& log) {
  Expected out;
  for (const QByteArray& line : log.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    const QString event = doc.object().value("event").toString();
    if (doc.isObject() && (event == QLatin1String("write") || event == QLatin1String("upload"))) {
      out.records.push_back(doc.object());
    } else if (!doc.isObject() || event != QLatin1String("read-back")) {
      ++out.unreadable;
    }
  }
  return out;
}

void check_printed(const QJsonObject& record) {
  const std::string printed = audit_line_text(record);
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; start <= printed.size();) {
    const std::size_t tab = std::min(printed.find('\t', start), printed.size());
    fields.push_back(std::string_view(printed).substr(start, tab - start));
    start = tab + 1;
  }
  FUZZ_CHECK(fields.size() == 8);
  for (std::string_view field : fields) FUZZ_CHECK(fuzz::fit_to_show(field));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray log(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer device(&log);
  FUZZ_CHECK(device.open(QIODevice::ReadOnly));
  const AuditReading read = read_audit(device, {});
  const Expected want = expected(log);
  FUZZ_CHECK(read.unreadable == want.unreadable);
  FUZZ_CHECK(read.records.size() == want.records.size());
  FUZZ_CHECK(upload_count(read.records) == upload_count(want.records));
  for (std::size_t i = 0; i < read.records.size(); ++i) {
    // As written, but for the read-back's word on a write.
    QJsonObject record = read.records[i];
    record.remove("confirmed");
    QJsonObject as_written = want.records[i];
    as_written.remove("confirmed");
    FUZZ_CHECK(record == as_written);
    check_printed(read.records[i]);
  }

  // A host or a setting picked keeps its records, in order, and no other
  // (a setting picks writes only).
  if (!want.records.empty()) {
    const QString host = want.records.front().value("host").toString();
    const QString setting = want.records.back().value("setting").toString();
    for (const AuditFilter& filter : {AuditFilter{.host = host}, AuditFilter{.setting = setting}}) {
      device.seek(0);
      const AuditReading picked = read_audit(device, filter);
      const auto kept = [&](const QJsonObject& r) {
        if (filter.host) return r.value("host").toString() == *filter.host;
        return r.value("event") == QLatin1String("write") && r.value("setting").toString() == *filter.setting;
      };
      std::vector<QJsonObject> expected_records;
      std::copy_if(want.records.begin(), want.records.end(), std::back_inserter(expected_records), kept);
      FUZZ_CHECK(picked.records.size() == expected_records.size());
      for (std::size_t i = 0; i < picked.records.size(); ++i) {
        QJsonObject record = picked.records[i];
        record.remove("confirmed");
        expected_records[i].remove("confirmed");
        FUZZ_CHECK(record == expected_records[i]);
      }
    }
  }
  return 0;
}
