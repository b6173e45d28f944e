// Member files on Windows: a name's bytes are text in the ANSI code page, as
// the window writes them. A name that does not come back as the same bytes,
// or that Windows would take for something else, is refused rather than
// written under another name.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

#include "cli/command_line.h"
#include "cli/member_file.h"

namespace veltra::cli {
namespace {

std::string error_text(DWORD error) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                 sizeof text, nullptr);
  std::string out(text, n);
  while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == '.')) out.pop_back();
  return out.empty() ? "error " + std::to_string(error) : out;
}

// The ANSI code page's text for these bytes; with `exact`, nothing unless it
// turns back into the very same bytes.
std::optional<std::wstring> to_wide(std::string_view bytes, bool exact) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const DWORD strict = exact ? MB_ERR_INVALID_CHARS : 0;
  const int n = MultiByteToWideChar(CP_ACP, strict, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, strict, bytes.data(), size, wide.data(), n);
  if (!exact) return wide;
  // A UTF-8 code page takes neither flag nor default-character report; the
  // byte comparison alone then tells.
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL used_default = FALSE;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int m = WideCharToMultiByte(CP_ACP, flags, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string back(static_cast<std::size_t>(m > 0 ? m : 0), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), n, back.data(), m, nullptr, utf8 ? nullptr : &used_default);
  if (used_default || back != bytes) return std::nullopt;
  return wide;
}

bool is_device_name(std::wstring base) {
  if (const auto dot = base.find(L'.'); dot != std::wstring::npos) base.resize(dot);
  CharUpperBuffW(base.data(), static_cast<DWORD>(base.size()));
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) && base[3] >= L'1' &&
         base[3] <= L'9';
}

// The folder comes from the command line, as UTF-8 like every argument; only
// member names are code page text.
std::wstring folder_path(const std::string& dir) { return native_path(dir).wstring(); }

std::wstring aside_name() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  wchar_t name[40];
  std::swprintf(name, 40, L".veltra-%016llx.part", static_cast<unsigned long long>(random()));
  return name;
}

}  // namespace

Result<std::string> member_file_key(std::string_view name) {
  const auto wide = to_wide(name, true);
  if (!wide || wide->empty()) return fail("cannot be written in this system's code page " + std::to_string(GetACP()));
  if (wide->find_first_of(L"<>:\"/\\|?*") != std::wstring::npos ||
      std::any_of(wide->begin(), wide->end(), [](wchar_t c) { return c < 0x20; }))
    return fail("holds a character Windows does not allow in a file name");
  if (wide->back() == L' ' || wide->back() == L'.') return fail("ends in a space or a dot, which Windows drops");
  if (is_device_name(*wide)) return fail("is a device name on Windows");
  // Windows compares file names without regard to case.
  std::wstring upper = *wide;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return std::string(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(wchar_t));
}

EntryKind entry_kind(const std::string& dir, std::string_view name) {
  const auto leaf = to_wide(name, true);
  if (!leaf) return EntryKind::Other;
  const std::wstring path = folder_path(dir) + L"\\" + *leaf;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::Missing : EntryKind::Other;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::SymbolicLink;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return EntryKind::Other;
  return EntryKind::RegularFile;
}

Result<void> write_member_file(const std::string& dir, std::string_view name, std::span<const std::uint8_t> bytes,
                               bool replace) {
  const auto leaf = to_wide(name, true);
  if (!leaf) return fail("the name cannot be written in this system's code page");
  const std::wstring folder = folder_path(dir);
  const std::wstring target = folder + L"\\" + *leaf;

  // CREATE_NEW fails on any entry of that name, a link included, so nothing
  // is ever written through one.
  std::wstring aside;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    aside = folder + L"\\" + aside_name();
    file = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return fail("cannot create a file in the folder: " + error_text(GetLastError()));

  bool written = true;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD n = 0;
    written = WriteFile(file, bytes.data() + done, chunk, &n, nullptr) && n > 0;
    done += n;
  }
  written = written && FlushFileBuffers(file);
  DWORD error = written ? 0 : GetLastError();
  if (!CloseHandle(file) && written) {
    written = false;
    error = GetLastError();
  }
  if (!written) {
    DeleteFileW(aside.c_str());
    return fail(error_text(error));
  }
  // A rename replaces the entry itself: a link of that name is swapped for
  // the new file, and what it led to is left alone.
  if (!MoveFileExW(aside.c_str(), target.c_str(), (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileW(aside.c_str());
    return fail(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? std::string("it exists")
                                                                            : error_text(error));
  }
  return {};
}

}  // namespace veltra::cli
