/*
 * Reports why a standard-stream write failed by reading errno, which clear_output_error resets
 * beforehand.
 */
#include <cerrno>
#include <system_error>

#include "cli/output_error.h"

namespace veltra::cli {

void clear_output_error() { errno = 0; }

OutputError last_output_error() {
  const int code = errno;
  return {code == EPIPE, code != 0 ? std::generic_category().message(code) : "the write failed"};
}

}  // namespace veltra::cli
