// The audit log: what a line holds, the password never, read-backs merged
// into their writes, lines picked by time and host, and logs that cannot be
// written or were cut short.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <thread>

#include "fleet/audit/audit_log.h"
#include "fleet/audit/audit_reading.h"
#include "sim/sim_config.h"
#include "tests/support/wait.h"

namespace veltra::fleet {
namespace {

const link::Setting& setting(link::Code c) { return *link::find_setting(c); }

QList<QByteArray> lines_of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> lines = f.readAll().split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

TEST(AuditLog, OneLinePerWriteWithOldAndNewAndThePasswordOnlyAsChanged) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sub/audit.jsonl"));  // its folder is made
  auto log = AuditLog::open(path, "veltra");
  ASSERT_TRUE(log) << log.error();
  const link::UnitSettings before = sim::default_settings();
  link::UnitSettings after = before;
  after.hostname = "hall-1";
  after.mail_pass = "n3w-pass";
  const AuditedUnit unit{"127.0.162.1", before.mac};
  ASSERT_TRUE((*log)->record_write(unit, setting(link::Code::HOSTNAME), &before, after));
  ASSERT_TRUE((*log)->record_write(unit, setting(link::Code::MAIL_PASS), &before, after));
  ASSERT_TRUE((*log)->record_write(unit, setting(link::Code::NTP), nullptr, after));  // not read: old unknown
  ASSERT_TRUE((*log)->record_read_back(unit, setting(link::Code::HOSTNAME), after, true));

  // On disk already, before the log is closed.
  const auto lines = lines_of(path);
  ASSERT_EQ(lines.size(), 4);
  for (const QByteArray& line : lines) {
    EXPECT_FALSE(line.contains("n3w-pass"));
    EXPECT_FALSE(line.contains("secret"));
  }
  const QJsonObject hostname = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(hostname.value("event"), "write");
  EXPECT_EQ(hostname.value("program"), "veltra");
  EXPECT_EQ(hostname.value("host"), "127.0.162.1");
  EXPECT_EQ(hostname.value("mac"), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(hostname.value("setting"), "HOSTNAME");
  EXPECT_EQ(hostname.value("old"), "VELTRA-SIM");
  EXPECT_EQ(hostname.value("new"), "hall-1");
  EXPECT_TRUE(hostname.value("confirmed").isNull());
  EXPECT_TRUE(QDateTime::fromString(hostname.value("time").toString(), Qt::ISODateWithMs).isValid());
  EXPECT_FALSE(hostname.value("user").toString().isEmpty());
  const QJsonObject password = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_TRUE(password.value("old").isNull());
  EXPECT_EQ(password.value("new"), "changed");
  EXPECT_TRUE(QJsonDocument::fromJson(lines[2]).object().value("old").isNull());

  const auto read = read_audit(path, {});
  ASSERT_TRUE(read);
  ASSERT_EQ(read->records.size(), 3u);
  EXPECT_EQ(read->records[0].value("confirmed"), QJsonValue(true));  // merged from the read-back
  EXPECT_TRUE(read->records[1].value("confirmed").isNull());
}

TEST(AuditLog, ReadBackConfirmsTheLatestWriteOnlyAndFiltersPickLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
  auto log = AuditLog::open(path, "veltra");
  ASSERT_TRUE(log);
  link::UnitSettings s = sim::default_settings();
  const auto& ntp = setting(link::Code::NTP);
  ASSERT_TRUE((*log)->record_write({"hall-1", s.mac}, ntp, &s, s));
  // A moment after the first line's time and before the next lines', to the
  // millisecond the log keeps: the clock has moved on each time.
  const auto moved_on = [](const QDateTime& from) {
    return tests::wait_until([&] { return QDateTime::currentDateTimeUtc() > from; });
  };
  ASSERT_TRUE(moved_on(QDateTime::currentDateTimeUtc()));
  const QDateTime between = QDateTime::currentDateTimeUtc();
  ASSERT_TRUE(moved_on(between));
  ASSERT_TRUE((*log)->record_write({"hall-1", s.mac}, ntp, &s, s));
  ASSERT_TRUE((*log)->record_write({"hall-2", s.mac}, ntp, &s, s));
  ASSERT_TRUE((*log)->record_read_back({"hall-1", s.mac}, ntp, s, false));
  const struct {
    const char* name;
    AuditFilter filter;
    std::vector<std::pair<QString, QJsonValue>> expected;  // host, confirmed
  } cases[] = {
      {"all", {}, {{"hall-1", QJsonValue()}, {"hall-1", false}, {"hall-2", QJsonValue()}}},
      {"since", {between, {}}, {{"hall-1", false}, {"hall-2", QJsonValue()}}},
      {"host", {{}, QStringLiteral("hall-2")}, {{"hall-2", QJsonValue()}}},
      {"both", {between, QStringLiteral("hall-1")}, {{"hall-1", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_audit(path, c.filter);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->records.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(read->records[i].value("host").toString(), c.expected[i].first);
      EXPECT_EQ(read->records[i].value("confirmed"), c.expected[i].second);
    }
  }
}

TEST(AuditLog, ALogThatCannotBeWrittenIsRefusedAtOpen) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("audit.jsonl")));
  const QString cases[] = {
      dir.filePath(QStringLiteral("audit.jsonl")),       // a folder stands at its name
      dir.filePath(QStringLiteral("file/audit.jsonl")),  // its folder would be a file
  };
  for (const QString& path : cases) {
    SCOPED_TRACE(path.toStdString());
    const auto log = AuditLog::open(path, "veltra");
    ASSERT_FALSE(log);
    EXPECT_NE(log.error().find("cannot write the audit log"), std::string::npos) << log.error();
  }
}

// A program killed in the middle of a line leaves it cut short: that line is
// passed over, counted, and every whole line is read.
TEST(AuditLog, ALineCutShortIsCountedAndTheRestIsRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
  {
    auto log = AuditLog::open(path, "veltra-setup");
    ASSERT_TRUE(log);
    const link::UnitSettings s = sim::default_settings();
    ASSERT_TRUE((*log)->record_write({"127.0.162.9", s.mac}, setting(link::Code::DHCP), &s, s));
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("{\"event\":\"write\",\"host\":\"127.0.162.9\",\"sett");
  f.close();
  const auto read = read_audit(path, {});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->records.size(), 1u);
  EXPECT_EQ(read->unreadable, 1u);
  EXPECT_EQ(read->records[0].value("program"), "veltra-setup");
}

// A line cut short (a full disk, a killed writer) is ended before the next
// one, whether it was there when the log was opened or came meanwhile from
// another program: no later line is glued to it and lost.
TEST(AuditLog, ALineCutShortIsEndedBeforeTheNextLine) {
  const link::UnitSettings s = sim::default_settings();
  const QByteArray fragment = "{\"event\":\"write\",\"host\":\"127.0.162.9\",\"sett";
  for (const bool while_open : {false, true}) {
    SCOPED_TRACE(while_open ? "cut short while the log is open" : "cut short before it was opened");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
    auto cut_short = [&] {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::Append));
      f.write(fragment);
    };
    if (!while_open) cut_short();
    auto log = AuditLog::open(path, "veltra");
    ASSERT_TRUE(log) << log.error();
    if (while_open) {
      ASSERT_TRUE((*log)->record_write({"127.0.162.9", s.mac}, setting(link::Code::NTP), &s, s));
      cut_short();
    }
    ASSERT_TRUE((*log)->record_write({"127.0.162.9", s.mac}, setting(link::Code::DHCP), &s, s));
    ASSERT_TRUE((*log)->record_write({"127.0.162.9", s.mac}, setting(link::Code::HOSTNAME), &s, s));
    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), while_open ? 4 : 3);
    EXPECT_EQ(lines[while_open ? 1 : 0], fragment);
    const auto read = read_audit(path, {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->unreadable, 1u);
    ASSERT_EQ(read->records.size(), while_open ? 3u : 2u);
    EXPECT_EQ(read->records[read->records.size() - 2].value("setting"), "DHCP");
  }
}

}  // namespace
}  // namespace veltra::fleet
