/*
 * Windows build of the error-text helpers. FormatMessageW returns a system-allocated wide message,
 * which is converted to UTF-8. Trailing line breaks, spaces and periods are trimmed, and when no
 * text is left the number is used instead.
 */
#include <winsock2.h>
#include <windows.h>

#include "link/net/system_error.h"

namespace veltra::net {

// FormatMessageW knows the Winsock codes (10000 and up) as well as the
// system's; the wide text is passed on as UTF-8.
std::string system_error_text(long code) {
  wchar_t* wide = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  std::string text;
  if (length > 0 && wide) {
    // This first call, given no buffer, only measures the UTF-8 length; the second call fills the
    // resized string.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
  }
  if (wide) LocalFree(wide);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  // A code with no system message yields "error " followed by the code.
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

std::string last_socket_error_text() { return system_error_text(WSAGetLastError()); }
std::string last_system_error_text() { return system_error_text(static_cast<long>(GetLastError())); }

}  // namespace veltra::net
