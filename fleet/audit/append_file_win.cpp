/*
 * Windows side of AppendFile: open keeps a handle that appends and reads, the destructor closes
 * it, append hands the bytes to WriteFile until all are taken, and ends_a_line reads the last byte
 * at an offset it gives. Every failure carries the system's own words from last_reason.
 */
#include <windows.h>

#include "fleet/audit/append_file.h"
#include "link/net/system_error.h"

namespace veltra::fleet {
namespace {

std::string last_reason() { return net::last_system_error_text(); }

}  // namespace

struct AppendFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
};

AppendFile::AppendFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

AppendFile::~AppendFile() { CloseHandle(handle_->file); }

Result<std::unique_ptr<AppendFile>> AppendFile::open(const QString& path) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end,
  // whoever else appends; FILE_READ_DATA to look at the last byte. Others
  // may read, append and rename it meanwhile, as on POSIX.
  const std::wstring name = path.toStdWString();
  const HANDLE file = CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(last_reason());
  auto handle = std::make_unique<Handle>();
  handle->file = file;
  return std::unique_ptr<AppendFile>(new AppendFile(std::move(handle)));
}

Result<void> AppendFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD count, so a longer text goes out in pieces of 0x40000000 bytes: a
    // text of three times that size takes three writes.
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle_->file, bytes.data(), chunk, &written, nullptr)) return fail(last_reason());
    // A write that took nothing would leave the loop going round for ever, so it fails instead.
    if (written == 0) return fail(std::string("the system took none of it"));
    bytes.remove_prefix(written);
  }
  return {};
}

Result<bool> AppendFile::ends_a_line() {
  for (int look = 0; look < 3; ++look) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_->file, &size)) return fail(last_reason());
    if (size.QuadPart == 0) return true;
    // The size is above zero here, so at is the offset of the last byte: a 10-byte file reads byte
    // 9.
    const ULONGLONG at = static_cast<ULONGLONG>(size.QuadPart - 1);
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    char last = 0;
    DWORD got = 0;
    // The offset goes in the OVERLAPPED, split into its low and high 32 bits.
    if (!ReadFile(handle_->file, &last, 1, &got, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) continue;  // cut shorter meanwhile: look again
      return fail(last_reason());
    }
    // A read that succeeds but brings no byte looks at the size again, like one that met the
    // file's end.
    if (got == 1) return last == '\n';
  }
  // Reached only when all three looks failed to find a last byte.
  return fail(std::string("the file keeps changing its length"));
}

}  // namespace veltra::fleet
