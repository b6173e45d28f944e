// The IP watch: its history rules, its checks with an injected address
// source, and the history file it leaves behind.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QOperatingSystemVersion>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "app/ip_watch.h"
#include "app/main_window.h"
#include "link/core/hex.h"
#include "link/net/host_lookup.h"

namespace {

using veltra::app::IpHistory;
using veltra::app::IpWatch;
using veltra::app::MainWindow;

// Returns "<missing>" when the file cannot be opened, so a missing file never compares equal to an
// expected empty one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// "iphist.dat" as the platform's text files are: CRLF line ends on Windows.
QByteArray historyText(std::initializer_list<const char*> lines) {
  // The line end follows the platform the test runs on, so one expected list matches a history
  // written with "\n" on Linux and "\r\n" on Windows.
  const QByteArray eol = QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows ? "\r\n" : "\n";
  QByteArray out;
  for (const char* line : lines) out += QByteArray(line) + eol;
  return out;
}

TEST(IpHistoryRules, RunOfChecksGivesHistory) {
  struct Case {
    const char* what;
    QStringList checks;    // one address per check; "" is no address
    QStringList expected;  // after exit
  };
  // Traced from the cases, an address enters the history when the watch goes off-line after seeing
  // it, or at closeOut if it is still on-line. Loopback and "" both count as off-line, and a
  // different address seen while on-line replaces the pending one. An address equal to the last
  // entry is not added again, so 5, off, 9, off, 5 gives three entries but 5, off, 5 gives one.
  const Case cases[] = {
      {"steady address", {"10.0.0.5", "10.0.0.5", "10.0.0.5"}, {"10.0.0.5"}},
      {"never on-line", {"", "", ""}, {}},
      {"only loopback", {"127.0.0.1", "127.0.0.1"}, {}},
      {"no checks at all", {}, {}},
      {"dropped off-line at the end", {"10.0.0.5", ""}, {"10.0.0.5"}},
      {"loopback counts as off-line", {"10.0.0.5", "127.0.0.1"}, {"10.0.0.5"}},
      {"off-line between two addresses", {"10.0.0.5", "", "10.0.0.9"}, {"10.0.0.5", "10.0.0.9"}},
      {"same address after a gap is not repeated", {"10.0.0.5", "", "10.0.0.5"}, {"10.0.0.5"}},
      {"repeats only when not in a row",
       {"10.0.0.5", "", "10.0.0.9", "", "10.0.0.5"},
       {"10.0.0.5", "10.0.0.9", "10.0.0.5"}},
      // Only going off-line records an address; a change while on-line does not.
      {"changed while on-line", {"10.0.0.5", "10.0.0.9"}, {"10.0.0.9"}},
      {"off-line at start", {"", "192.168.1.20"}, {"192.168.1.20"}},
  };
  for (const Case& c : cases) {
    IpHistory h;
    for (const QString& a : c.checks) h.observe(a);
    // closeOut records the address still pending at exit; without it, runs ending on-line, such as
    // "steady address", would leave nothing.
    h.closeOut();
    EXPECT_EQ(h.entries(), c.expected) << c.what;
  }
}

TEST(IpHistoryRules, KeepsTheNewestTwentyFive) {
  IpHistory h;
  for (int i = 1; i <= 30; ++i) {
    h.observe(QStringLiteral("10.0.1.%1").arg(i));
    h.observe(QString());
  }
  h.closeOut();
  ASSERT_EQ(h.entries().size(), IpHistory::kMaxEntries);
  EXPECT_EQ(h.entries().front(), QStringLiteral("10.0.1.6"));
  EXPECT_EQ(h.entries().back(), QStringLiteral("10.0.1.30"));
}

class IpWatchFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString path() const { return dir_.filePath(QStringLiteral("iphist.dat")); }
  QTemporaryDir dir_;
};

TEST_F(IpWatchFile, TimedChecksFeedTheHistoryWrittenAtExit) {
  // Expected file: 5 is recorded when the first "" arrives, and 9 is still pending at finish, so
  // it is written last.
  std::deque<QString> script = {"10.0.0.5", "10.0.0.5", "", "", "10.0.0.9", "10.0.0.9"};
  int checks = 0;
  auto source = [&](QObject*, const std::function<void(const QString&)>& deliver) {
    ++checks;
    if (script.empty()) return deliver(QStringLiteral("10.0.0.9"));
    const QString next = script.front();
    script.pop_front();
    deliver(next);
  };
  IpWatch watch(source, 1);
  QDeadlineTimer deadline(5000);
  while (!script.empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  ASSERT_TRUE(script.empty()) << "the timer did not keep checking";
  // At least six, not exactly six: the timer may fire again before the loop notices that the
  // script is empty.
  EXPECT_GE(checks, 6);

  // finish writes the file and stops the checks; the event processing after it shows that no
  // further call reaches the source.
  ASSERT_TRUE(watch.finish(path()));
  EXPECT_EQ(readFile(path()), historyText({"10.0.0.5", "10.0.0.9"}));
  const int after = checks;
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(checks, after) << "checks went on after exit";
}

TEST_F(IpWatchFile, AnAnswerStillOnItsWayIsNotWaitedFor) {
  std::function<void(const QString&)> pending;
  int asked = 0;
  IpWatch watch(
      [&](QObject*, std::function<void(const QString&)> deliver) {
        ++asked;
        pending = std::move(deliver);
      },
      1);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
  EXPECT_EQ(asked, 1) << "a new check started while one was unanswered";
  ASSERT_TRUE(watch.finish(path()));
  // Delivered after finish, the address reaches neither the history nor the file, which finish has
  // already written empty rather than leaving missing.
  pending(QStringLiteral("10.0.0.5"));  // too late to count
  EXPECT_TRUE(watch.history().entries().isEmpty());
  EXPECT_EQ(readFile(path()), QByteArray());
}

TEST_F(IpWatchFile, WritingReplacesTheFileOrFailsQuietly) {
  {
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // This text is longer than what follows, so any leftover bytes would show if the file were
    // overwritten in place instead of replaced.
    old.write("an older and much longer history\nwith two lines\n");
  }
  ASSERT_TRUE(veltra::app::writeHistoryFile(path(), {"10.0.0.5"}));
  EXPECT_EQ(readFile(path()), historyText({"10.0.0.5"}));
  ASSERT_TRUE(veltra::app::writeHistoryFile(path(), {}));
  EXPECT_EQ(readFile(path()), QByteArray());

  // Something in the way that is not a file (this also fails for root, to
  // whom a read-only directory is no obstacle).
  const QString blocked = dir_.filePath(QStringLiteral("blocked"));
  // mkpath makes a directory named like the history file, so opening that path for writing fails.
  ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/iphist.dat")));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(veltra::app::writeHistoryFile(blocked + QStringLiteral("/iphist.dat"), {"10.0.0.5"}));
  // The failure is quiet only towards the caller: writeHistoryFile returns false and writes a
  // message naming the file to stderr.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("iphist.dat"), std::string::npos);
}

// The main window leaves the PC's history in its current directory when it
// goes, and goes quietly when it cannot.
TEST_F(IpWatchFile, MainWindowWritesHistoryIntoCurrentDirectory) {
  const QString oldCwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  { MainWindow w; }
  const QByteArray text = readFile(path());
  const QList<QByteArray> lines = text.split('\n');
  EXPECT_TRUE(text.isEmpty() || text.endsWith('\n')) << text.constData();
  // Splitting on '\n' leaves an empty last element after the final line end, which mid drops.
  for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
    EXPECT_TRUE(veltra::app::IpHistory::isOnlineAddress(QString::fromLatin1(line))) << line.constData();
    EXPECT_FALSE(QHostAddress(QString::fromLatin1(line)).isNull()) << line.constData();
  }

  ASSERT_TRUE(QFile::remove(path()));
  // A directory now stands where the file goes, so the second window's write fails and the test
  // expects only a message on stderr.
  ASSERT_TRUE(QDir().mkdir(path()));
  ::testing::internal::CaptureStderr();
  { MainWindow w; }
  EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
  QDir::setCurrent(oldCwd);
}

// The own-address lookup's answer, waited for with a deadline.
std::optional<QString> lookUpOwnAddress() {
  QObject context;
  std::optional<QString> answer;
  veltra::app::ownAddressLookup()(&context, [&](const QString& a) { answer = a; });
  QDeadlineTimer deadline(10000);
  while (!answer && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  return answer;
}

TEST(OwnAddress, IsTheFirstIpv4OfTheHostName) {
  const std::optional<QString> answer = lookUpOwnAddress();
  ASSERT_TRUE(answer) << "no answer from the lookup";
  const auto expected = veltra::net::resolve_ipv4(QHostInfo::localHostName());
  // A host name with no IPv4 address is expected to give an empty answer.
  EXPECT_EQ(*answer, expected ? QString::fromStdString(veltra::link::format_ipv4(*expected)) : QString());
}

// A window closed before its lookup answers must leave nothing behind (the
// leak checker sees it at exit) and must not be called back.
TEST(OwnAddress, AnAnswerForAContextThatIsGoneIsDropped) {
  bool lateCall = false;
  {
    QObject gone;
    veltra::app::ownAddressLookup()(&gone, [&](const QString&) { lateCall = true; });
  }
  // Waiting for a second lookup runs the event loop, which gives the answer meant for the
  // destroyed context a chance to arrive; lateCall must still be false afterwards.
  const std::optional<QString> answer = lookUpOwnAddress();
  ASSERT_TRUE(answer) << "no answer from the lookup";
  EXPECT_FALSE(lateCall);
}

}  // namespace
