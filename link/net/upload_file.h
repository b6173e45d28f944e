#pragma once
// Reading a file to upload: it must exist, be a regular file, open, fit the
// kind's size limit and be read whole. Each way of failing comes back as a reason the operator can
// act on, naming the file.
#include <QString>
#include <functional>
#include <string>

#include "base/result.h"
#include "link/core/bytes.h"
#include "link/core/upload_kind.h"

namespace veltra::net {

struct FileProblem {
  enum class Kind { Missing, CannotOpen, NotRegular, OutsideLimit, ShortRead };
  Kind kind;
  std::string text;  // e.g. "... has 135000 bytes; a system file must be under 135000 bytes."
};

// before_read runs after the size check and before the bytes are read (the
// web-file upload lets the window handle its messages there).
Result<link::Bytes, FileProblem> read_upload_file(const QString& path, const link::UploadKind& kind,
                                                  const std::function<void()>& before_read = {});

}  // namespace veltra::net
