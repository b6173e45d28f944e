// Reading the audit log line by line: which lines are records (writes and
// uploads), which are counted as unreadable (cut short, edited, too long to
// be ours), which read-back confirms which write, and logs that are not
// files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "fleet/audit/audit_reading.h"

namespace veltra::fleet {
namespace {

// A complete write record with a fixed time, program, user and MAC. Old false and new true print
// as off and on, and a null confirmed means the write was not read back.
std::string write_line(const std::string& host, const std::string& setting = "NTP") {
  return R"({"event":"write","time":"2024-05-01T10:00:00.000Z","program":"veltra","user":"ops","host":")" + host +
         R"(","mac":"00-1A-2B-3C-4D-5E","setting":")" + setting + R"(","old":false,"new":true,"confirmed":null})";
}

// An upload record: it has no setting, old, new or confirmed field, and its mac is null.
std::string upload_line(const std::string& host) {
  return R"({"event":"upload","time":"2024-05-01T10:00:02.000Z","program":"veltra","user":"ops","host":")" + host +
         R"(","mac":null,"kind":"web","file":"site.wsf","size":300,"sha256":"ab12","outcome":"ok","reason":null})";
}

// A read-back one second after the write. It carries only confirmed and is matched to a write by
// host and setting.
std::string read_back_line(const std::string& host, bool confirmed, const std::string& setting = "NTP") {
  return R"({"event":"read-back","time":"2024-05-01T10:00:01.000Z","program":"veltra","user":"ops","host":")" + host +
         R"(","mac":"00-1A-2B-3C-4D-5E","setting":")" + setting + R"(","confirmed":)" + (confirmed ? "true" : "false") +
         "}";
}

// A line padded with blanks to a length.
std::string padded(const std::string& line, std::size_t length) {
  // Blanks are JSON whitespace, so the padded line still parses, and only its length can make it
  // unreadable; length must be at least the line's size.
  return line + std::string(length - line.size(), ' ');
}

// Runs the reader on an in-memory device with no filter; bytes lives as long as the buffer that
// reads it.
AuditReading read_text(const std::string& text) {
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QBuffer log(&bytes);
  EXPECT_TRUE(log.open(QIODevice::ReadOnly));
  return read_audit(log, {});
}

TEST(AuditReading, EachLineIsAWriteAReadBackOrUnreadable) {
  const std::string w1 = write_line("hall-1");
  const std::string w2 = write_line("hall-2");
  // Unreadable counts the lines passed over, and blank lines are not among them. Worked: the first
  // 40 bytes of w1 glued to w2 make one line that is no JSON, so hall-2's write is lost with it
  // and only the later w1 is read. A line of exactly kLongestAuditLine bytes is taken; one byte
  // more is counted unreadable, yet the read-back after it still confirms w1.
  const struct {
    const char* what;
    std::string log;
    std::vector<std::pair<const char*, QJsonValue>> records;  // host, and a write's confirmed
    std::size_t unreadable;
  } cases[] = {
      {"nothing", "", {}, 0},
      {"blank lines", "\n  \n\r\n", {}, 0},
      {"a write and its read-back", w1 + "\n" + read_back_line("hall-1", true) + "\n", {{"hall-1", true}}, 0},
      {"lines ended CRLF, the last without its end",
       w1 + "\r\n" + read_back_line("hall-1", false),
       {{"hall-1", false}},
       0},
      {"a read-back confirms the latest write only",
       w1 + "\n" + w1 + "\n" + read_back_line("hall-1", true) + "\n",
       {{"hall-1", QJsonValue()}, {"hall-1", true}},
       0},
      {"a read-back of another host or setting confirms nothing",
       w1 + "\n" + read_back_line("hall-2", true) + "\n" + read_back_line("hall-1", true, "DHCP") + "\n",
       {{"hall-1", QJsonValue()}},
       0},
      {"an upload between a write and its read-back",
       w1 + "\n" + upload_line("hall-1") + "\n" + read_back_line("hall-1", true) + "\n",
       {{"hall-1", true}, {"hall-1", QJsonValue::Undefined}},
       0},
      {"a read-back without its write is passed over",
       read_back_line("hall-1", true) + "\n" + w2 + "\n",
       {{"hall-2", QJsonValue()}},
       0},
      {"lines that are not ours",
       "not json\n[1]\n\"write\"\n{\"event\":\"other\"}\n{}\n" + w1 + "\n",
       {{"hall-1", QJsonValue()}},
       5},
      {"a last line cut short", w1 + "\n" + w2.substr(0, 40), {{"hall-1", QJsonValue()}}, 1},
      {"a line cut short and the next written after it",
       w1.substr(0, 40) + w2 + "\n" + w1 + "\n",
       {{"hall-1", QJsonValue()}},
       1},
      {"a 0x00 byte in a line", w1 + std::string(1, '\0') + "\n" + w2 + "\n", {{"hall-2", QJsonValue()}}, 1},
      {"bytes that are no UTF-8", write_line("hall-\xE9") + "\n" + w2 + "\n", {{"hall-2", QJsonValue()}}, 1},
      {"a line as long as the reader takes", padded(w1, kLongestAuditLine) + "\n", {{"hall-1", QJsonValue()}}, 0},
      {"a byte longer, between two",
       w1 + "\n" + padded(w2, kLongestAuditLine + 1) + "\n" + read_back_line("hall-1", true) + "\n",
       {{"hall-1", true}},
       1},
      {"a last line longer, without its end",
       w1 + "\n" + padded(w2, 3 * kLongestAuditLine),
       {{"hall-1", QJsonValue()}},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AuditReading read = read_text(c.log);
    EXPECT_EQ(read.unreadable, c.unreadable);
    ASSERT_EQ(read.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(read.records[i].value("host").toString(), QString::fromLatin1(c.records[i].first));
      // QJsonValue() is null, meaning a write that was not confirmed; Undefined means a record
      // with no confirmed field at all, such as an upload.
      EXPECT_EQ(read.records[i].value("confirmed"), c.records[i].second);
    }
  }
}

// What a filter picks: a host's records, or the writes of one setting and
// never an upload, even one that names a setting.
TEST(AuditReading, AFilterPicksAHostsRecordsOrOneSettingsWrites) {
  // The last line is an upload that names STATIC_IP, to show that a setting filter picks writes
  // only.
  const std::string log = write_line("hall-1", "STATIC_IP") + "\n" + write_line("hall-2", "NTP") + "\n" +
                          upload_line("hall-1") + "\n" +
                          R"({"event":"upload","host":"hall-2","setting":"STATIC_IP","new":"10.0.0.9"})" + "\n";
  // A setting filter given as an empty string matches no record, even though each write names a
  // setting.
  const struct {
    const char* what;
    AuditFilter filter;
    std::vector<std::pair<const char*, const char*>> records;  // host, event
  } cases[] = {
      {"a host", {.host = QStringLiteral("hall-1")}, {{"hall-1", "write"}, {"hall-1", "upload"}}},
      {"a setting", {.setting = QStringLiteral("STATIC_IP")}, {{"hall-1", "write"}}},
      {"no setting at all", {.setting = QString()}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh buffer for each case, so each reading starts at the first line.
    QByteArray bytes = QByteArray::fromStdString(log);
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    // The same reader as read_text, but with the case's filter applied while reading.
    const AuditReading read = read_audit(device, c.filter);
    ASSERT_EQ(read.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(read.records[i].value("host").toString(), QString::fromLatin1(c.records[i].first));
      EXPECT_EQ(read.records[i].value("event").toString(), QString::fromLatin1(c.records[i].second));
    }
  }
}

// A record as veltra audit prints it: eight fields whatever the line held,
// a unit's or an editor's control characters escaped, and the digest cut to
// whole characters.
TEST(AuditReading, ARecordIsPrintedAsOneLineOfEightFields) {
  // Parses a line into the object that audit_line_text takes; a line that is no JSON would give an
  // empty object.
  const auto record = [](const std::string& line) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
  };
  // The fields are tab-separated: time, program, user, host, MAC, then the setting or "upload"
  // with its kind, then old → new or file, size and digest, then the read-back state or outcome. A
  // missing field prints as -. Worked: a digest of abcdefghijk followed by bytes 01 and 02 is cut
  // to twelve characters, with the twelfth escaped as \x01.
  const struct {
    const char* what;
    std::string line;
    std::string printed;
  } cases[] = {
      {"a write", write_line("hall-1"),
       "2024-05-01T10:00:00.000Z\tveltra\tops\thall-1\t00-1A-2B-3C-4D-5E\tNTP\toff \u2192 on\tnot read back"},
      {"a write with nothing but its event", R"({"event":"write"})", "-\t-\t-\t-\t-\t-\t- \u2192 -\tnot read back"},
      {"control characters in a host and a value", R"({"event":"write","host":"a\tb\n","new":"x\u001b[2J"})",
       "-\t-\t-\ta\\x09b\\x0A\t-\t-\t- \u2192 x\\x1B[2J\tnot read back"},
      {"an upload", upload_line("hall-1"),
       "2024-05-01T10:00:02.000Z\tveltra\tops\thall-1\t-\tupload web\tsite.wsf (300 bytes, sha256 ab12)\tok"},
      {"a digest of letters that are two bytes each",
       R"({"event":"upload","sha256":"a\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"})",
       "-\t-\t-\t-\t-\tupload -\t- (0 bytes, sha256 "
       "a\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9)\t-"},
      {"a digest of control characters", R"({"event":"upload","sha256":"abcdefghijk\u0001\u0002"})",
       "-\t-\t-\t-\t-\tupload -\t- (0 bytes, sha256 abcdefghijk\\x01)\t-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(audit_line_text(record(c.line)), c.printed);
  }
}

// A missing log reads as empty, with nothing unreadable. A folder at the path is refused, and its
// path is printed with native separators.
TEST(AuditReading, ALogThatIsNoFileIsRefusedAndOneNotYetWrittenIsEmpty) {
  QTemporaryDir dir;
  const auto none = read_audit(dir.filePath(QStringLiteral("audit.jsonl")), {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->records.empty());
  EXPECT_EQ(none->unreadable, 0u);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.jsonl")));
  const QString folder = dir.filePath(QStringLiteral("folder.jsonl"));
  const auto refused = read_audit(folder, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "cannot read the audit log " + QDir::toNativeSeparators(folder).toStdString() + ": it is not a file");
}

}  // namespace
}  // namespace veltra::fleet
