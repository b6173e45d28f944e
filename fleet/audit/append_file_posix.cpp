#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <system_error>

#include "fleet/audit/append_file.h"

namespace veltra::fleet {
namespace {

std::string reason(int code) { return std::generic_category().message(code); }

}  // namespace

struct AppendFile::Handle {
  int fd = -1;
};

AppendFile::AppendFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

AppendFile::~AppendFile() { ::close(handle_->fd); }

Result<std::unique_ptr<AppendFile>> AppendFile::open(const QString& path) {
  // Read as well as appended to: the last byte tells whether a line was cut short.
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return fail(reason(errno));
  auto handle = std::make_unique<Handle>();
  handle->fd = fd;
  return std::unique_ptr<AppendFile>(new AppendFile(std::move(handle)));
}

Result<void> AppendFile::append(std::string_view bytes) {
  // One write for the whole text, so that lines of programs appending at once
  // never mix; another only for what a short write left.
  while (!bytes.empty()) {
    const ssize_t n = ::write(handle_->fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(reason(errno));
    if (n == 0) return fail(reason(EIO));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<bool> AppendFile::ends_a_line() {
  // A file cut shorter by someone else between the two looks is looked at
  // again, a few times at most.
  for (int look = 0; look < 3; ++look) {
    struct stat info {};
    if (::fstat(handle_->fd, &info) != 0) return fail(reason(errno));
    if (info.st_size == 0) return true;
    char last = 0;
    ssize_t n = 0;
    do {
      n = ::pread(handle_->fd, &last, 1, info.st_size - 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return fail(reason(errno));
    if (n == 1) return last == '\n';
  }
  return fail(std::string("the file keeps changing its length"));
}

}  // namespace veltra::fleet
