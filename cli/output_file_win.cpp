#include <windows.h>

#include <algorithm>

#include "cli/command_line.h"
#include "cli/output_file.h"
#include "link/net/system_error.h"

namespace veltra::cli {

// Windows has no links like /dev/stdout to the standard streams; "-" names
// standard output. Devices (NUL, COM1) and named pipes are written in place.
OutputKind file_output_kind(const std::string& path) {
  const std::wstring wide = native_path(path).wstring();
  // No access asked: only what stands there is looked at. A folder opens only
  // with backup semantics.
  const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return OutputKind::Replaced;
  const DWORD type = GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool folder = type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(handle);
  if (folder) return OutputKind::Directory;
  return type == FILE_TYPE_DISK ? OutputKind::Replaced : OutputKind::InPlace;
}

Result<void> write_in_place(const std::string& path, std::string_view bytes) {
  const std::wstring wide = native_path(path).wstring();
  const HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(net::last_system_error_text());
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    CloseHandle(handle);
    return fail("it became a file on disk while it was looked at; nothing written");
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      const std::string reason = net::last_system_error_text();
      CloseHandle(handle);
      return fail(reason);
    }
    done += written;
  }
  CloseHandle(handle);
  return {};
}

}  // namespace veltra::cli
