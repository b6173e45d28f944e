#pragma once
// Keeps a second copy of the program from running. Copies started from the
// same executable (full path, letter case ignored) by the same user are the
// same program: the first one holds a lock file and listens on a local socket,
// both named after that path and user and kept in the user's runtime folder; a
// later one connects, which asks the first to come to the front, and then ends
// without doing anything else.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QWidget;

namespace veltra::app {

class InstanceLimiter : public QObject {
  Q_OBJECT
 public:
  explicit InstanceLimiter(const QString& executablePath, QObject* parent = nullptr);
  ~InstanceLimiter() override;

  // True when this is the only copy: from now on it answers later copies.
  // False when another copy runs; that copy has been asked to come forward.
  bool claim();

  // The window that comes to the front when a later copy starts.
  void attach(QWidget* window);

  // Name of the local socket for an executable; the lock file lives beside it.
  static QString serverNameFor(const QString& executablePath);

 private:
  bool askRunningCopy();
  void comeForward();

  QString name_;  // the socket's full path; the lock file adds ".lock"
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  QWidget* window_ = nullptr;
};

// Restores the window if it is minimized and brings it to the foreground.
void bringToFront(QWidget& window);

}  // namespace veltra::app
