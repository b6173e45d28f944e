// Member files on Linux: a name is the member's bytes as they are, and every
// step works relative to one open folder with calls that never follow a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "cli/member_file.h"
#include "link/net/system_error.h"

namespace veltra::cli {
namespace {

std::string errno_text() { return net::last_system_error_text(); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, so a late write error shows; false on failure.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A fresh name for the file made aside; should it be taken, the exclusive
// create fails and another is tried.
std::string aside_name() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".veltra-%016llx.part", static_cast<unsigned long long>(random()));
  return name;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Result<std::string> member_file_key(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return fail("is not a file name");
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return fail("holds '/' or a 0x00 byte");
  return std::string(name);
}

EntryKind entry_kind(const std::string& dir, std::string_view name) {
  struct stat st {};
  const std::string path = dir + "/" + std::string(name);
  // ENOTDIR: the folder itself is missing under a file's name, which making
  // the folder reports more plainly.
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other;
  if (S_ISLNK(st.st_mode)) return EntryKind::SymbolicLink;
  return S_ISREG(st.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

Result<void> write_member_file(const std::string& dir, std::string_view name, std::span<const std::uint8_t> bytes,
                               bool replace) {
  const Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return fail("cannot open the folder: " + errno_text());

  // O_EXCL with O_CREAT never follows a link: whatever is planted under the
  // aside name makes the open fail instead of being written into.
  std::string aside;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    aside = aside_name();
    fd = ::openat(folder.get(), aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail("cannot create a file in the folder: " + errno_text());
  Fd file(fd);
  auto discard = [&](const std::string& why) -> Result<void> {
    ::unlinkat(folder.get(), aside.c_str(), 0);
    return fail(why);
  };
  if (!write_all(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.close()) return discard(errno_text());

  // A rename replaces the entry itself: a link of that name is swapped for
  // the new file, and what it led to is left alone.
  if (::renameat2(folder.get(), aside.c_str(), folder.get(), std::string(name).c_str(),
                  replace ? 0 : RENAME_NOREPLACE) != 0)
    return discard(errno == EEXIST ? std::string("it exists") : errno_text());
  return {};
}

}  // namespace veltra::cli
