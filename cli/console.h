#pragma once
// Where a command writes: standard input, output and error, shared by the
// worker threads of a fleet run, so whole lines never interleave.
#include <functional>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "cli/output_error.h"

namespace veltra::cli {

// Exit codes, the same for every subcommand.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,         // a unit failed, a verification found differences, an error
  kExitUsage = 2,          // the command line was not understood
  kExitNoResponse = 3,     // the unit answered nothing
  kExitChecksum = 4,       // an upload gave up after repeated checksum errors
  kExitBadFile = 5,        // an input file is missing, unreadable or malformed
  kExitRefused = 6,        // the run was refused before anything was sent (a plan or a unit's name)
  kExitOutputFailed = 74,  // an output could not be written (a full disk, an I/O error)
  kExitInterrupted = 130,  // stopped by Ctrl-C
  kExitTerminated = 143,   // ended by SIGTERM (on Windows: its console closed)
  kExitOutputLost = 141,   // stopped because the reader of an output went away
};

class Console {
 public:
  // columns tells the terminal's width when it is asked (it may change during a run).
  Console(std::istream& in, std::ostream& out, std::ostream& err, bool terminal = false,
          std::function<int()> columns = {})
      : in_(in), out_(out), err_(err), terminal_(terminal), columns_(std::move(columns)) {}

  std::istream& in() { return in_; }
  // Standard output is a terminal (progress bars instead of plain lines).
  bool terminal() const { return terminal_; }

  // A write that fails (the reader went away, the output was closed, the
  // disk is full) requests a stop and is kept as the console's failure.
  void out(const std::string& line);
  void err(const std::string& line);  // prefixed "veltra: "
  // Raw text without a line end, for a progress bar redrawn in place, or
  // an output file's bytes when that file is a standard stream.
  void out_raw(const std::string& text);
  void err_raw(const std::string& text);
  // The terminal's width in columns now.
  int columns() const;

  // The first write to standard output or error that failed.
  struct Failure {
    std::string stream;  // "standard output"
    OutputError error;
  };
  std::optional<Failure> failure() const;

 private:
  void write(std::ostream& stream, const std::string& text, const char* name);

  mutable std::mutex mutex_;
  std::optional<Failure> failure_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool terminal_;
  std::function<int()> columns_;
  static constexpr int kDefaultColumns = 80;
};

}  // namespace veltra::cli
