// Starts real copies of the program on the offscreen platform. Every copy gets
// its own config directory and working directory; the copies of one test share
// a per-user runtime folder, where the running copy's lock file and socket live.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "app/instance_limiter.h"
#include "app/runtime_folder.h"

namespace {

using veltra::app::InstanceLimiter;

constexpr int kStartMs = 15000;  // generous: sanitizer builds start slowly

struct Copy {
  QTemporaryDir config;
  QTemporaryDir work;
  QTemporaryDir tmp;
  QProcess process;
  QByteArray out;

  // Reads what the copy printed until `line` shows up or time runs out.
  bool waitForLine(const QByteArray& line, int ms) {
    QDeadlineTimer deadline(ms);
    while (!out.contains(line + '\n')) {
      if (deadline.hasExpired()) return false;
      if (process.state() == QProcess::NotRunning) {
        out += process.readAllStandardOutput();
        return out.contains(line + '\n');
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
  void SetUp() override {
    ASSERT_TRUE(shared_.isValid());
    ASSERT_TRUE(QDir(shared_.path()).mkdir(QStringLiteral("runtime")));
    QFile::setPermissions(shared_.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void TearDown() override {
    for (auto& c : copies_) {
      if (c->process.state() != QProcess::NotRunning) {
        c->process.kill();
        c->process.waitForFinished(5000);
      }
    }
  }

  QString runtimePath(const QString& name) const {
    return QDir(shared_.filePath(QStringLiteral("runtime"))).filePath(name);
  }

  // Each copy gets a temporary folder of its own, as if started from shells
  // whose TMPDIR differs.
  Copy& start() {
    copies_.push_back(std::make_unique<Copy>());
    Copy& c = *copies_.back();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), c.tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), c.config.path());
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
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(later.process.waitForFinished(kStartMs)) << "the later copy kept running";
    EXPECT_EQ(later.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.process.exitCode(), 0);
    EXPECT_TRUE(later.process.readAllStandardOutput().isEmpty()) << "the later copy showed its window";
    EXPECT_TRUE(isEmptyDir(later.config.path())) << "the later copy stored a placement";
    EXPECT_TRUE(isEmptyDir(later.work.path())) << "the later copy wrote an IP history";
    // Within a second: it reached the running copy at once instead of taking
    // it for a silent holder of the lock (which costs a second of retries).
    // Start-up itself takes well under 0.2 s, sanitizers included.
    EXPECT_LT(sinceStart.elapsed(), 1000);
  }

  QTemporaryDir shared_;
  std::vector<std::unique_ptr<Copy>> copies_;
};

TEST_F(InstanceProcesses, LaterCopyBringsRunningOneForwardAndEnds) {
  Copy& first = start();
  // The first copy comes up minimized, as it was left at its last exit.
  {
    QDir(first.config.path()).mkpath(QStringLiteral("Ostrel"));
    QFile ini(first.config.filePath(QStringLiteral("Ostrel/MIRELL.conf")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Form1]\nShowState=2\nNormalLeft=10\nNormalTop=20\nNormalRight=662\nNormalBottom=383\n"
              "PixelsPerInch=96\n");
  }
  ASSERT_TRUE(first.waitForLine("running minimized", kStartMs)) << first.out.constData();
  QFile ini(first.config.filePath(QStringLiteral("Ostrel/MIRELL.conf")));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QByteArray storedBefore = ini.readAll();
  ini.close();

  Copy& second = start();
  expectHandsOver(second);

  ASSERT_TRUE(first.waitForLine("came forward", kStartMs)) << first.out.constData();
  EXPECT_FALSE(first.out.contains("still minimized"));
  EXPECT_EQ(first.process.state(), QProcess::Running);
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_EQ(ini.readAll(), storedBefore) << "the running copy's placement was touched";
  EXPECT_FALSE(QFile::exists(first.work.filePath(QStringLiteral("iphist.dat"))));
}

TEST_F(InstanceProcesses, CrashedCopyDoesNotStopTheNextOne) {
  Copy& crashed = startRunning();
  crashed.process.kill();  // no clean-up: its lock file and socket stay behind
  ASSERT_TRUE(crashed.process.waitForFinished(kStartMs));
  const QString name = InstanceLimiter::serverNameFor(QStringLiteral(VELTRA_SETUP_EXE));
  ASSERT_TRUE(QFile::exists(runtimePath(name))) << "expected a stale socket";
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
  EXPECT_TRUE(QFile::exists(runtimePath(name)));
  EXPECT_TRUE(QFile::exists(runtimePath(name + QStringLiteral(".lock"))));
  EXPECT_TRUE(isEmptyDir(first.tmp.path())) << "the running copy keeps its socket or lock in TMPDIR";
}

// Without a session runtime folder, every shell of the user must still agree
// on one folder, whatever its TMPDIR; a session folder is used as it is.
TEST(RuntimeFolder, DoesNotFollowTmpdir) {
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
            QFile::Permissions()) << "others may enter " << fromA.toStdString();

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
