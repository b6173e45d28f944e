#include "cli/console.h"

#include "cli/stop.h"

namespace veltra::cli {
namespace {

void write(std::ostream& stream, const std::string& text) {
  stream << text << std::flush;
  // The reader went away or the output was closed: what the run reports can
  // no longer be seen, so it stops rather than work on unwatched.
  if (!stream) request_stop_for_lost_output();
}

}  // namespace

void Console::out(const std::string& line) {
  std::lock_guard lock(mutex_);
  write(out_, line + '\n');
}

void Console::err(const std::string& line) {
  std::lock_guard lock(mutex_);
  write(err_, "veltra: " + line + '\n');
}

void Console::outRaw(const std::string& text) {
  std::lock_guard lock(mutex_);
  write(out_, text);
}

int Console::columns() const { return columns_ ? columns_() : kDefaultColumns; }

}  // namespace veltra::cli
