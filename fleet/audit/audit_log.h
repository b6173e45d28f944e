#pragma once
// The audit log: one JSON line for every write command that goes out to a
// unit, from veltra and from the windows alike, appended to one file in the
// user's data folder. A line is on disk (handed to the system, so a killed
// program keeps it) before its command goes out; a read-back adds a line per
// setting saying whether the unit confirmed it. The mail password is never
// written: its lines say only whether it changed. Each fleet upload adds one
// line per unit when that unit's upload ends: which file (name, size,
// digest) and how it ended. A line that a full disk or a killed writer cut
// short is ended before the next one, so no later line is lost to it.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "fleet/audit/append_file.h"
#include "fleet/unit/unit_verdict.h"
#include "link/core/codes.h"
#include "link/core/unit_settings.h"
#include "link/core/upload_kind.h"

namespace veltra::fleet {

// The unit a line is about.
struct AuditedUnit {
  std::string host;              // as the operator gave it
  std::optional<link::Mac> mac;  // as last read; unknown when it was not
};

// The file an upload sends, as its lines name it.
struct UploadedFile {
  const link::UploadKind* kind = nullptr;
  std::string name;  // the file's name without its folder
  std::size_t size = 0;
  std::string sha256;  // the digest of its bytes, lower-case hex
};

// The name, size and digest of a file about to be uploaded.
UploadedFile uploaded_file(const link::UploadKind& kind, const std::string& name, std::span<const std::uint8_t> bytes);

class AuditLog {
 public:
  // The log in the user's data folder.
  static QString default_path();

  // Opens the log for appending (making its folder), or says why it cannot
  // be written. program names the writer in every line ("veltra").
  static Result<std::unique_ptr<AuditLog>> open(const QString& path, std::string program);

  // Each record_ call appends one line, safe from many threads, or is
  // refused when the line does not reach the file, with a reason that names
  // the file and gives the system's words.

  // The line for one write command about to go out: the setting's value
  // before (null when unknown) and the one written.
  Result<void> record_write(const AuditedUnit& unit, const link::Setting& setting, const link::UnitSettings* before,
                            const link::UnitSettings& written);
  // The line for one setting read back after writing: whether the unit holds
  // what was written.
  Result<void> record_read_back(const AuditedUnit& unit, const link::Setting& setting,
                                const link::UnitSettings& written, bool confirmed);
  // The line for one unit's upload that has ended, with how it ended.
  Result<void> record_upload(const AuditedUnit& unit, const UploadedFile& file, const UnitVerdict& verdict);

  const QString& path() const { return path_; }

 private:
  AuditLog(QString path, std::string program, std::unique_ptr<AppendFile> file);
  Result<void> append(const QByteArray& line);
  Failure<std::string> refusal(const std::string& reason) const;

  QString path_;
  std::string program_;
  std::string user_;
  std::mutex mutex_;
  std::unique_ptr<AppendFile> file_;
};

}  // namespace veltra::fleet
