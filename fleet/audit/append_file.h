#pragma once
// A file that lines are appended to and nothing else: each append is handed
// to the system at once (no buffer of ours, so a killed program keeps what
// it wrote), goes to the file's end even when other programs append to it
// too, and fails with the system's own reason ("No space left on device").
// Qt's unbuffered writes lose that reason, hence a file pair of our own:
// append_file_posix.cpp and append_file_win.cpp.
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace veltra::fleet {

class AppendFile {
 public:
  // Opens the file, making it when it is not there yet; the system's reason
  // when it cannot.
  static Result<std::unique_ptr<AppendFile>> open(const QString& path);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Writes every byte at the end of the file, or says why the system took
  // no more (what it took before stays there).
  Result<void> append(std::string_view bytes);
  // Whether the file ends a line: it is empty or its last byte is a line end.
  // A line that a full disk or a killed writer cut short does not.
  Result<bool> ends_a_line();

 private:
  struct Handle;
  explicit AppendFile(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace veltra::fleet
