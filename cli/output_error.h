#pragma once
// Why a write to standard output or error failed, read right after it
// failed: whether the reader went away (a pipe closed at its other end, as
// `veltra ... | head -1` leaves it), and the system's words for it. One file
// per platform (output_error_posix.cpp, output_error_win.cpp).
#include <string>

namespace veltra::cli {

struct OutputError {
  bool readerGone = false;
  std::string reason;  // "No space left on device"
};

// Forgets the last error, so that a write that fails without saying why is
// not given an older reason.
void clear_output_error();
OutputError last_output_error();

}  // namespace veltra::cli
