#pragma once
// The fleet window's runs: each one (find, read, preview, write, upload) goes
// to a worker thread of its own and calls the fleet library there, so the
// window never waits for a unit. Rows change through the row inbox; when a
// run ends, runEnded brings its summary to the window's thread. One run at a
// time; stop() asks the library to start no new unit and to end a write
// between two commands, as Ctrl-C does in veltra.
//
// Everything a run needs from the table comes in as a copy, taken on the
// window's thread when the run starts.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/result.h"
#include "fleet/inventory/inventory_findings.h"
#include "fleet/run/fleet_run.h"
#include "fleet_window/apply_dialog.h"
#include "fleet_window/audit_dialog.h"
#include "fleet_window/preview.h"
#include "fleet_window/unit_row.h"
#include "fleet_window/upload_dialog.h"

namespace veltra::fleet_window {

class RowInbox;
struct CheckedApply;
struct CheckedUpload;
struct PlannedWrite;

struct RunSettings {
  int timeoutMs = 300;          // each reply, as in veltra
  int resend = 15;              // uploads: copies after silence
  std::size_t canary = 0;       // uploads: units that go first
  std::size_t maxFailures = 0;  // no new unit after this many failed or silent ones; 0: no limit
};

// The library's options for a run with these settings; the canary is left to uploads.
fleet::RunOptions runOptions(const RunSettings& settings);
// As veltra: a read without a reply is asked twice in all.
inline constexpr int kReadAttempts = 2;

// The remembered inventory as the table shows it at start: its units (none
// when there is no file yet) and when it was taken.
struct RememberedTable {
  std::vector<UnitRow> rows;
  QDateTime time;
};

struct FindInput {
  QString ranges;    // CIDR or from-to, split by commas or blanks
  QString hostList;  // a file, one host a line; empty: none
  bool everyAdapter = true;
};

class FleetSession : public QObject {
  Q_OBJECT
 public:
  explicit FleetSession(RowInbox& inbox, QObject* parent = nullptr);
  ~FleetSession() override;  // stops a run and waits for it

  bool busy() const { return busy_; }
  void stop();

  // Each checks what it was given first and is refused with the text the
  // window shows, nothing sent; otherwise the run has started.
  Result<void, QString> find(const FindInput& input, std::vector<UnitRow> table, const RunSettings& settings);
  Result<void, QString> read(std::vector<UnitRow> targets, std::vector<UnitRow> table, const RunSettings& settings);
  // The apply form's check: the values, document or plan as veltra would
  // take them, with the same messages. Kept for the preview.
  Result<void, QString> checkApply(const ApplyInput& input, int selectedUnits);
  // Reads the units and works out what the checked apply would change;
  // previewReady brings it. Nothing is written.
  Result<void, QString> preview(std::vector<UnitRow> targets, std::vector<UnitRow> table, const RunSettings& settings);
  // Writes what the last preview showed, to the units it could write, and
  // verifies each by reading it back; the findings then look at the whole
  // table with what was read back.
  Result<void, QString> write(const RunSettings& settings, std::vector<UnitRow> table);
  // The upload form's check: the file read whole within its kind's limit,
  // or the reason naming the file. Kept for the upload.
  Result<void, QString> checkUpload(const UploadInput& input);
  // Sends the checked file to the units, the canary group first; each row
  // shows how far its unit has come.
  Result<void, QString> upload(std::vector<UnitRow> targets, const RunSettings& settings);

  // The table's rows (selected, or all) as veltra inventory writes them, or
  // why the file cannot be written.
  Result<void, QString> exportRows(const QString& path, const std::vector<UnitRow>& rows) const;
  // The audit log's records (writes and uploads) as veltra audit prints them,
  // tab-separated; only those about these units when some are given (by
  // MAC, or by address where a record names no MAC). Refused when the log
  // cannot be read.
  Result<AuditListing, QString> auditRecords(const std::optional<std::vector<UnitRow>>& about) const;
  static QString auditPath();
  // The remembered inventory, read without moving anything aside, or why
  // it could not be read.
  Result<RememberedTable, QString> rememberedTable() const;

 signals:
  void runEnded(const QString& summary);
  void previewReady(const veltra::fleet_window::Preview& preview);

 private:
  // A row that did not answer the last find is not asked anything: the
  // offline rows leave targets, and refuse marks them so (from the worker,
  // after the window has set the run's states) and counts them as failed.
  static std::vector<UnitRow> withoutOffline(std::vector<UnitRow>& targets);
  static Failure<QString> offlineOnly(const std::vector<UnitRow>& offline);
  fleet::RunTally refuse(const std::vector<UnitRow>& offline);

  // Runs work on the worker thread; its text is the run's summary. ended
  // runs on the window's thread before runEnded, to take over its results.
  void start(std::function<QString()> work, std::function<void()> ended = {});
  bool stopping() const { return stop_.load(); }

  RowInbox& inbox_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  bool busy_ = false;
  std::shared_ptr<const CheckedApply> checked_;               // what the apply form gave
  std::shared_ptr<const std::vector<PlannedWrite>> planned_;  // what the operator saw in the preview
  std::shared_ptr<const CheckedUpload> upload_;               // what the upload form gave, read
  std::vector<fleet::Finding> findings_;                      // of the last find, for a JSON export
};

}  // namespace veltra::fleet_window
