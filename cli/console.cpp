#include "cli/console.h"

#include "cli/stop.h"

namespace veltra::cli {

void Console::write(std::ostream& stream, const std::string& text, const char* name) {
  if (!stream) return;  // failed before: said once
  clear_output_error();
  stream << text << std::flush;
  if (stream) return;
  // Nobody sees what the run reports any more: it stops rather than work on
  // unwatched, and the command's end says why.
  const OutputError why = last_output_error();
  if (!failure_) failure_ = Failure{name, why};
  if (why.readerGone) {
    request_stop_for_lost_output();
  } else {
    request_stop_for_output_error();
  }
}

void Console::out(const std::string& line) {
  std::lock_guard lock(mutex_);
  write(out_, line + '\n', "standard output");
}

void Console::err(const std::string& line) {
  std::lock_guard lock(mutex_);
  write(err_, "veltra: " + line + '\n', "standard error");
}

void Console::outRaw(const std::string& text) {
  std::lock_guard lock(mutex_);
  write(out_, text, "standard output");
}

void Console::errRaw(const std::string& text) {
  std::lock_guard lock(mutex_);
  write(err_, text, "standard error");
}

std::optional<Console::Failure> Console::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

int Console::columns() const { return columns_ ? columns_() : kDefaultColumns; }

}  // namespace veltra::cli
