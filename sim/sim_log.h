#pragma once
// The simulated unit's log: one timestamped line per event, to a file or to
// stdout. Not thread-safe on its own; the unit writes it from one thread.
#include <cstdio>
#include <string>

namespace veltra::sim {

class SimLog {
 public:
  SimLog() = default;
  ~SimLog();
  SimLog(const SimLog&) = delete;
  SimLog& operator=(const SimLog&) = delete;

  // "" = no log, "-" = stdout, else the file is appended to. False if the
  // file cannot be opened.
  bool open(const std::string& path);
  void line(const std::string& text);
  // Whether lines go anywhere, so a caller can skip building them.
  bool enabled() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
};

// Local wall-clock time with milliseconds, e.g. "14:03:27.512".
std::string time_of_day();

}  // namespace veltra::sim
