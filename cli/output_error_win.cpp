#include <windows.h>

#include <cerrno>
#include <system_error>

#include "cli/output_error.h"
#include "link/net/system_error.h"

namespace veltra::cli {

void clear_output_error() {
  errno = 0;
  SetLastError(ERROR_SUCCESS);
}

// The C runtime does not map every system error to an errno value: a pipe
// whose reader has gone fails with ERROR_NO_DATA, which it may leave as
// EINVAL. The system's own code says it; a console write says it only there.
OutputError last_output_error() {
  const int code = errno;
  const DWORD system = GetLastError();
  const bool gone = code == EPIPE || system == ERROR_NO_DATA || system == ERROR_BROKEN_PIPE;
  if (system != ERROR_SUCCESS) return {gone, net::system_error_text(static_cast<long>(system))};
  return {gone, code != 0 ? std::generic_category().message(code) : "the write failed"};
}

}  // namespace veltra::cli
