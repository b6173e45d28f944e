#include "cli/console.h"

namespace veltra::cli {

void Console::out(const std::string& line) {
  std::lock_guard lock(mutex_);
  out_ << line << '\n' << std::flush;
}

void Console::err(const std::string& line) {
  std::lock_guard lock(mutex_);
  err_ << "veltra: " << line << '\n' << std::flush;
}

void Console::outRaw(const std::string& text) {
  std::lock_guard lock(mutex_);
  out_ << text << std::flush;
}

}  // namespace veltra::cli
