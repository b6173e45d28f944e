#include "app/runtime_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltra::app {
namespace {

// Only a directory of our own that nobody else may enter can hold the
// socket: anyone else could otherwise answer in the running copy's place.
bool isPrivateFolder(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Asked once, on the main thread at start-up; nothing else in the program
// calls getpwuid, so its one shared entry cannot change under us.
QByteArray userName() {
  const passwd* entry = ::getpwuid(::geteuid());  // NOLINT(concurrency-mt-unsafe)
  return entry && entry->pw_name ? QByteArray(entry->pw_name) : QByteArray::number(::geteuid());
}

}  // namespace

QString perUserRuntimeFolder() {
  const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
  if (!session.isEmpty() && isPrivateFolder(session)) return QFile::decodeName(session);
  // A shell that lost the variable (su, sudo, cron) still has the session's folder.
  const QByteArray login = "/run/user/" + QByteArray::number(::geteuid());
  if (isPrivateFolder(login)) return QFile::decodeName(login);
  // No session at all (a container, a service): the folder Qt programs use
  // when TMPDIR is unset, under the fixed /tmp rather than TMPDIR.
  const QByteArray fixed = "/tmp/runtime-" + userName();
  ::mkdir(fixed.constData(), 0700);
  if (isPrivateFolder(fixed)) return QFile::decodeName(fixed);
  return QDir::tempPath();  // someone else holds that name: better than no single instance
}

}  // namespace veltra::app
