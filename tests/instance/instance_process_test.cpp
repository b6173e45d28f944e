// Starts real copies of the program on the offscreen platform. Every copy gets
// its own config directory and working directory; the copies of one test share
// a per-user runtime folder, where the running copy's lock file and socket live.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "app/instance_limiter.h"
#include "app/runtime_folder.h"
#include "tests/support/test_platform.h"

namespace {

using veltra::app::InstanceLimiter;

constexpr int kStartMs = 15000;  // generous: sanitizer builds start slowly

struct Copy {
  QTemporaryDir config;
  QTemporaryDir work;
  QTemporaryDir tmp;
  QProcess process;
  QByteArray out;

  // A whole line, ended as on Linux or as on Windows.
  bool hasLine(const QByteArray& line) const { return out.contains(line + '\n') || out.contains(line + "\r\n"); }

  // Reads what the copy printed until `line` shows up or time runs out.
  bool waitForLine(const QByteArray& line, int ms) {
    QDeadlineTimer deadline(ms);
    while (!hasLine(line)) {
      if (deadline.hasExpired()) return false;
      if (process.state() == QProcess::NotRunning) {
        out += process.readAllStandardOutput();
        return hasLine(line);
      }
      process.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 200)));
      out += process.readAllStandardOutput();
    }
    return true;
  }
};

bool isEmptyDir(const QString& path) {
  return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

class InstanceProcesses : public ::testing::Test {
 protected:
  // The copies' runtime folder is this process's too, so the test finds their
  // lock where they look for it: the test's own folder on Linux, the user's
  // one on Windows (which takes no folder from the environment). Stored
  // placements start empty: the registry is the user's, shared by every copy.
  void SetUp() override {
    ASSERT_TRUE(shared_.isValid());
    ASSERT_TRUE(QDir(shared_.path()).mkdir(QStringLiteral("runtime")));
    QFile::setPermissions(shared_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared_.filePath(QStringLiteral("runtime"))));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, shared_.filePath(QStringLiteral("config")));
    storedPlacement().clear();
  }

  void TearDown() override {
    for (auto& c : copies_) {
      if (c->process.state() != QProcess::NotRunning) {
        c->process.kill();
        c->process.waitForFinished(5000);
      }
    }
    storedPlacement().clear();
    qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    if (savedRuntime_.isNull()) qunsetenv("XDG_RUNTIME_DIR");
  }

  static QSettings storedPlacement() { return QSettings(QStringLiteral("Ostrel"), QStringLiteral("MIRELL")); }

  static QString runtimePath(const QString& name) { return QDir(veltra::app::perUserRuntimeFolder()).filePath(name); }

  // The running copy listens on a socket file on Linux; a Windows named pipe
  // leaves no file behind.
  static void expectServerFile(const QString& name, const char* why) {
    if (!veltra::tests::kWindowsBuild) {
      EXPECT_TRUE(QFile::exists(runtimePath(name))) << why;
    }
  }

  // Each copy gets a temporary folder of its own, as if started from shells
  // whose TMPDIR differs.
  // A copy may be given its config folder, to find a placement stored there.
  Copy& start(const QString& config = {}) {
    copies_.push_back(std::make_unique<Copy>());
    Copy& c = *copies_.back();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), c.tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.isEmpty() ? c.config.path() : config);
    env.insert(QStringLiteral("VELTRA_TRACE_INSTANCE"), QStringLiteral("1"));
    c.process.setProcessEnvironment(env);
    c.process.setWorkingDirectory(c.work.path());
    c.process.start(QStringLiteral(VELTRA_SETUP_EXE), {});
    return c;
  }

  // Starts the first copy and waits until its window is up.
  Copy& startRunning() {
    Copy& c = start();
    EXPECT_TRUE(c.waitForLine("running", kStartMs)) << c.out.constData();
    return c;
  }

  // A later copy must end by itself with exit code 0, having shown nothing
  // and written nothing.
  void expectHandsOver(Copy& later) {
    ASSERT_TRUE(later.process.waitForStarted(kStartMs));
    ASSERT_TRUE(later.process.waitForFinished(kStartMs)) << "the later copy kept running";
    EXPECT_EQ(later.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.process.exitCode(), 0);
    EXPECT_TRUE(later.process.readAllStandardOutput().isEmpty()) << "the later copy showed its window";
    EXPECT_TRUE(isEmptyDir(later.config.path())) << "the later copy stored a placement";
    EXPECT_TRUE(isEmptyDir(later.work.path())) << "the later copy wrote an IP history";
    // It reached the running copy at once instead of taking it for a silent
    // holder of the lock, which costs all 20 attempts (about two seconds).
    // Counted in attempts, not timed: a loaded machine (wine under other
    // builds) can take over a second just to start the copy.
    const QByteArray err = later.process.readAllStandardError();
    const QRegularExpressionMatch reached =
        QRegularExpression(QStringLiteral("reached the running copy at attempt (\\d+)")).match(QString::fromUtf8(err));
    ASSERT_TRUE(reached.hasMatch()) << err.constData();
    EXPECT_LE(reached.captured(1).toInt(), 10) << err.constData();
  }

  QTemporaryDir shared_;
  const QByteArray savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
  std::vector<std::unique_ptr<Copy>> copies_;
};

TEST_F(InstanceProcesses, LaterCopyBringsRunningOneForwardAndEnds) {
  // The first copy comes up minimized, as it was left at its last exit.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, shared_.filePath(QStringLiteral("first")));
  {
    QSettings s = storedPlacement();
    s.beginGroup(QStringLiteral("Form1"));
    for (const auto& [key, value] : {std::pair{"ShowState", 2},
                                     {"NormalLeft", 10},
                                     {"NormalTop", 20},
                                     {"NormalRight", 662},
                                     {"NormalBottom", 383},
                                     {"PixelsPerInch", 96}})
      s.setValue(QString::fromLatin1(key), value);
  }
  const auto stored = [] {
    QSettings s = storedPlacement();
    QVariantMap all;
    for (const QString& key : s.allKeys()) all[key] = s.value(key);
    return all;
  };
  const QVariantMap storedBefore = stored();
  Copy& first = start(shared_.filePath(QStringLiteral("first")));
  ASSERT_TRUE(first.waitForLine("running minimized", kStartMs)) << first.out.constData();

  Copy& second = start();
  expectHandsOver(second);

  ASSERT_TRUE(first.waitForLine("came forward", kStartMs)) << first.out.constData();
  EXPECT_FALSE(first.out.contains("still minimized"));
  EXPECT_EQ(first.process.state(), QProcess::Running);
  EXPECT_EQ(stored(), storedBefore) << "the running copy's placement was touched";
  EXPECT_FALSE(QFile::exists(first.work.filePath(QStringLiteral("iphist.dat"))));
}

TEST_F(InstanceProcesses, CrashedCopyDoesNotStopTheNextOne) {
  Copy& crashed = startRunning();
  crashed.process.kill();  // no clean-up: its lock file and socket stay behind
  ASSERT_TRUE(crashed.process.waitForFinished(kStartMs));
  const QString name = InstanceLimiter::serverNameFor(QStringLiteral(VELTRA_SETUP_EXE));
  expectServerFile(name, "expected a stale socket");
  ASSERT_TRUE(QFile::exists(runtimePath(name + QStringLiteral(".lock")))) << "expected a stale lock";

  Copy& next = start();
  ASSERT_TRUE(next.waitForLine("running", kStartMs)) << "refused to run: " << next.out.constData();

  // And it is the running copy from now on.
  Copy& later = start();
  expectHandsOver(later);
  EXPECT_TRUE(next.waitForLine("came forward", kStartMs)) << next.out.constData();
}

// A lock whose holder is alive but never answers (its process id now belongs
// to another program) must not keep the program from starting either.
TEST_F(InstanceProcesses, LockOfSilentHolderIsTakenOver) {
  const QString name = InstanceLimiter::serverNameFor(QStringLiteral(VELTRA_SETUP_EXE));
  QLockFile foreign(runtimePath(name + QStringLiteral(".lock")));
  ASSERT_TRUE(foreign.tryLock(0));

  Copy& next = start();
  ASSERT_TRUE(next.waitForLine("running", kStartMs)) << "refused to run: " << next.out.constData();
  Copy& later = start();
  expectHandsOver(later);
  EXPECT_TRUE(next.waitForLine("came forward", kStartMs)) << next.out.constData();
}

TEST_F(InstanceProcesses, CopiesWithDifferentTemporaryFoldersStillHandOver) {
  Copy& first = startRunning();
  Copy& second = start();
  expectHandsOver(second);
  EXPECT_TRUE(first.waitForLine("came forward", kStartMs)) << first.out.constData();

  const QString name = InstanceLimiter::serverNameFor(QStringLiteral(VELTRA_SETUP_EXE));
  expectServerFile(name, "expected the running copy's socket");
  EXPECT_TRUE(QFile::exists(runtimePath(name + QStringLiteral(".lock"))));
  EXPECT_TRUE(isEmptyDir(first.tmp.path())) << "the running copy keeps its socket or lock in TMPDIR";
}

// Without a session runtime folder, every shell of the user must still agree
// on one folder, whatever its TMPDIR; a session folder is used as it is.
TEST(RuntimeFolder, DoesNotFollowTmpdir) {
  if (veltra::tests::kWindowsBuild)
    GTEST_SKIP() << "Linux folders: Windows uses the user's local application data, which no variable moves";
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray savedTmp = qgetenv("TMPDIR");
  QTemporaryDir a, b;
  ASSERT_TRUE(a.isValid() && b.isValid());

  qunsetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", QFile::encodeName(a.path()));
  const QString fromA = veltra::app::perUserRuntimeFolder();
  qputenv("TMPDIR", QFile::encodeName(b.path()));
  const QString fromB = veltra::app::perUserRuntimeFolder();
  EXPECT_EQ(fromA, fromB);
  EXPECT_FALSE(fromA.startsWith(a.path())) << fromA.toStdString();
  EXPECT_TRUE(QFileInfo(fromA).isDir()) << fromA.toStdString();
  EXPECT_EQ(QFile::permissions(fromA) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                         QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions())
      << "others may enter " << fromA.toStdString();

  const QString session = a.filePath(QStringLiteral("session"));
  ASSERT_TRUE(QDir().mkdir(session));
  QFile::setPermissions(session, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session));
  EXPECT_EQ(veltra::app::perUserRuntimeFolder(), session);

  qputenv("XDG_RUNTIME_DIR", savedRuntime);
  if (savedRuntime.isNull()) qunsetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", savedTmp);
  if (savedTmp.isNull()) qunsetenv("TMPDIR");
}

TEST(InstanceName, SameExecutableIgnoringCaseIsTheSameProgram) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"/opt/Veltra/veltra-setup", "/opt/Veltra/veltra-setup", true},
      {"/opt/Veltra/veltra-setup", "/OPT/veltra/Veltra-Setup", true},
      {"/opt/Veltra/veltra-setup", "/opt/Veltra/./veltra-setup", true},
      {"/opt/Veltra/veltra-setup", "/opt/Other/veltra-setup", false},
      {"/opt/Veltra/veltra-setup", "/opt/Veltra/veltra-setup2", false},
  };
  for (const Case& c : cases) {
    const QString a = InstanceLimiter::serverNameFor(QString::fromLatin1(c.a));
    const QString b = InstanceLimiter::serverNameFor(QString::fromLatin1(c.b));
    EXPECT_EQ(a == b, c.same) << c.a << " vs " << c.b;
    EXPECT_LT(a.size(), 64) << "socket names must stay short";
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
