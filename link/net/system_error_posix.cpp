#include <cerrno>
#include <cstring>

#include "link/net/system_error.h"

namespace veltra::net {
namespace {

// strerror's text may live in one buffer that every thread shares, and the
// fleet's worker threads ask at once: strerror_r writes into the caller's.
// It comes in two kinds: the POSIX one fills the buffer and says whether it
// could, the GNU one returns the text, which may be a constant of its own.
[[maybe_unused]] const char* text_of(int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }
[[maybe_unused]] const char* text_of(const char* result, const char* /*buffer*/) { return result; }

}  // namespace

std::string system_error_text(long code) {
  char buffer[256] = {};
  return text_of(strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer);
}
std::string last_socket_error_text() { return system_error_text(errno); }
std::string last_system_error_text() { return system_error_text(errno); }

}  // namespace veltra::net
