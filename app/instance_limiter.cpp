#include "app/instance_limiter.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <cstdio>

#include "app/runtime_folder.h"
#include "app/user_key.h"

namespace veltra::app {

namespace {

// Tests start real copies and need to see what they do without a screen:
// with this variable set, the running copy says on stdout when it is up and
// when a later copy asked it to come forward, and a later copy says on stderr
// how many attempts it took to reach the running one.
bool tracing() { return qEnvironmentVariableIsSet("VELTRA_TRACE_INSTANCE"); }

void trace(const char* line) {
  if (!tracing()) return;
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// How long a later copy keeps trying to reach the holder of the lock: covers
// the moment between the first copy taking the lock and listening.
constexpr int kReachAttempts = 20;
constexpr int kReachAttemptMs = 50;

}  // namespace

QString InstanceLimiter::serverNameFor(const QString& executablePath) {
  QFileInfo info(executablePath);
  QString path = info.canonicalFilePath();
  if (path.isEmpty()) path = info.absoluteFilePath();
  // Hashed: a Unix socket path has a small length limit, and the raw path
  // holds characters a socket or pipe name may not.
  // Per user as well: the lock and the socket or pipe live where other users'
  // copies may see them.
  const QString key = path.toLower() + QLatin1Char('\n') + currentUserKey();
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  return QStringLiteral("veltra-setup-") + QString::fromLatin1(digest);
}

InstanceLimiter::InstanceLimiter(const QString& executablePath, QObject* parent)
    : QObject(parent), name_(QDir(perUserRuntimeFolder()).filePath(serverNameFor(executablePath))) {}

InstanceLimiter::~InstanceLimiter() {
  if (server_) server_->close();
  if (lock_) lock_->unlock();
}

bool InstanceLimiter::claim() {
  lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
  // A lock left by a copy that crashed is recognised by its dead process id;
  // a live copy's lock never ages out, however long it has been running.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    if (askRunningCopy()) return false;
    // The holder does not answer, so it is not a running copy of ours (its
    // process id was taken by another process of the same name): take over.
    lock_->removeStaleLockFile();
    if (!lock_->tryLock(0)) {
      std::fprintf(stderr, "veltra-setup: cannot take the single-instance lock; running anyway.\n");
    }
  }
  // A socket name left behind by a crashed copy would make listen() fail.
  QLocalServer::removeServer(name_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    std::fprintf(stderr, "veltra-setup: cannot listen for later copies: %s\n", qPrintable(server_->errorString()));
    return true;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      // The connection itself is the request; nothing is read from it.
      peer->disconnectFromServer();
      peer->deleteLater();
      comeForward();
    }
  });
  return true;
}

bool InstanceLimiter::askRunningCopy() {
  for (int attempt = 0; attempt < kReachAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (socket.waitForConnected(kReachAttemptMs)) {
      socket.disconnectFromServer();
      // On standard error: this copy shows nothing on standard output.
      if (tracing()) std::fprintf(stderr, "reached the running copy at attempt %d\n", attempt + 1);
      return true;
    }
    QThread::msleep(kReachAttemptMs);
  }
  return false;
}

void InstanceLimiter::attach(QWidget* window) {
  window_ = window;
  trace(window && window->isMinimized() ? "running minimized" : "running");
}

void InstanceLimiter::comeForward() {
  if (!window_) return;
  bringToFront(*window_);
  trace(window_->isMinimized() ? "came forward, still minimized" : "came forward");
}

void bringToFront(QWidget& window) {
  window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace veltra::app
