#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "cli/output_file.h"

namespace veltra::cli {
namespace {

bool same_file(const struct stat& a, int fd) {
  struct stat b {};
  return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string error_text(int code) { return std::generic_category().message(code); }

}  // namespace

OutputKind file_output_kind(const std::string& path) {
  struct stat target {};
  // Nothing there yet, or nothing that can be looked at: the replacing write
  // creates it or says why it cannot.
  if (::stat(path.c_str(), &target) != 0) return OutputKind::Replaced;
  if (S_ISDIR(target.st_mode)) return OutputKind::Directory;
  // /dev/stdout and its kind lead to the file the stream already writes,
  // which a replacement would take away from under it (after `>>`, with
  // what it held), and which may be a pipe that has no name to replace.
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
    if (same_file(target, STDOUT_FILENO)) return OutputKind::StandardOutput;
    if (same_file(target, STDERR_FILENO)) return OutputKind::StandardError;
  }
  return S_ISREG(target.st_mode) ? OutputKind::Replaced : OutputKind::InPlace;
}

Result<void> write_in_place(const std::string& path, std::string_view bytes) {
  // No O_CREAT, no O_TRUNC: what stands there is written to, never made anew.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(error_text(errno));
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
    ::close(fd);
    return fail("it became a regular file or a directory while it was looked at; nothing written");
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : EIO;
      ::close(fd);
      return fail(error_text(code));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return fail(error_text(errno));
  return {};
}

}  // namespace veltra::cli
