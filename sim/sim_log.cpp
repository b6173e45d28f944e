/*
 * Writes timestamped lines to a file opened for appending, to stdout, or nowhere; only a file it
 * opened itself is closed.
 */
#include "sim/sim_log.h"

#include <chrono>
#include <ctime>

#include "sim/local_time.h"

namespace veltra::sim {

SimLog::~SimLog() {
  if (owned_) std::fclose(file_);
}

bool SimLog::open(const std::string& path) {
  if (owned_) std::fclose(file_);
  file_ = nullptr;
  owned_ = false;
  if (path.empty()) return true;
  if (path == "-") {
    file_ = stdout;
    return true;
  }
  file_ = std::fopen(path.c_str(), "a");
  // Stdout is never marked owned, so it is not closed; a failed fopen leaves no log and returns
  // false.
  owned_ = file_ != nullptr;
  return owned_;
}

void SimLog::line(const std::string& text) {
  if (!file_) return;
  std::fprintf(file_, "%s %s\n", time_of_day().c_str(), text.c_str());
  // Flushing after each line puts it in the file at once rather than when the buffer fills.
  std::fflush(file_);
}

std::string time_of_day() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the current second, giving stamps such as 12:03:04.057.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm local = local_time(seconds);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return buffer;
}

}  // namespace veltra::sim
