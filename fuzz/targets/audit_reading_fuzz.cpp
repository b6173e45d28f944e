// Any bytes at all, read as the audit log. Every line is taken alone: each
// that is a write comes back (in order), each that is neither a write nor a
// read-back is counted as unreadable, blank ones are passed over, and a
// write as printed is one line of eight tab-separated fields with no control
// character in it.
#include <QBuffer>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fleet/audit_reading.h"
#include "fuzz/targets/fuzz_check.h"

using namespace veltra::fleet;

namespace {

struct Expected {
  std::vector<QJsonObject> writes;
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
    if (doc.isObject() && event == QLatin1String("write")) {
      out.writes.push_back(doc.object());
    } else if (!doc.isObject() || event != QLatin1String("read-back")) {
      ++out.unreadable;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray log(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer device(&log);
  FUZZ_CHECK(device.open(QIODevice::ReadOnly));
  const AuditReading read = read_audit(device, {});
  const Expected want = expected(log);
  FUZZ_CHECK(read.unreadable == want.unreadable);
  FUZZ_CHECK(read.writes.size() == want.writes.size());
  for (std::size_t i = 0; i < read.writes.size(); ++i) {
    QJsonObject w = read.writes[i];
    FUZZ_CHECK(w.value("event") == QLatin1String("write"));
    // As written, but for the read-back's word on it.
    w.remove("confirmed");
    QJsonObject as_written = want.writes[i];
    as_written.remove("confirmed");
    FUZZ_CHECK(w == as_written);

    const std::string printed = audit_line_text(read.writes[i]);
    std::size_t tabs = 0;
    for (char c : printed) {
      const auto b = static_cast<unsigned char>(c);
      if (c == '\t') ++tabs;
      FUZZ_CHECK(c == '\t' || (b >= 0x20 && b != 0x7F));
    }
    FUZZ_CHECK(tabs == 7);
  }

  // A host picked keeps its writes, in order, and no other.
  if (!want.writes.empty()) {
    const QString host = want.writes.front().value("host").toString();
    device.seek(0);
    const AuditReading picked = read_audit(device, {std::nullopt, host});
    std::size_t n = 0;
    for (const QJsonObject& w : want.writes) n += w.value("host").toString() == host;
    FUZZ_CHECK(picked.writes.size() == n);
    for (const QJsonObject& w : picked.writes) FUZZ_CHECK(w.value("host").toString() == host);
  }
  return 0;
}
