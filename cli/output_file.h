#pragma once
// Where an option that names an output file (export -o, wsf build -o) puts
// its bytes, by what stands at the path:
// - "-", or a link to the file that standard output or error already is
//   (/dev/stdout, /dev/fd/2): that stream, after what it already holds;
// - a regular file, or nothing yet: replaced whole once every byte is
//   written, so a failure leaves the old file as it was;
// - a device, a FIFO, a socket, or a link to one: written in place, never
//   replaced and never created;
// - a directory: refused (a command that takes a directory asks first).
// Platform files (output_file_posix.cpp, output_file_win.cpp) tell the kinds
// apart and write in place.
#include <QByteArrayView>
#include <string>
#include <string_view>

#include "base/result.h"
#include "cli/console.h"

namespace veltra::cli {

enum class OutputKind { StandardOutput, StandardError, Replaced, InPlace, Directory };

OutputKind output_kind(const std::string& path);

// Writes bytes to the output path by the rule above; "cannot write PATH:
// reason" on failure. owner_only makes a replaced file readable and writable
// by its owner alone (mode 0600), before any byte is in it.
Result<void> write_output(const std::string& path, QByteArrayView bytes, Console& console, bool owner_only = false);

// The platform's part: the kind of what stands at a path other than "-", and
// a write into a file that is not replaced (nothing is created).
OutputKind file_output_kind(const std::string& path);
Result<void> write_in_place(const std::string& path, std::string_view bytes);

}  // namespace veltra::cli
