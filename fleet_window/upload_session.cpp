// The fleet session's upload: the file read and checked once, before any
// unit is asked anything, then sent to every unit with the run's rules.
#include <QFileInfo>
#include <memory>

#include "fleet/audit/audit_log.h"
#include "fleet/run/fleet_run.h"
#include "fleet/upload/upload_verdict.h"
#include "fleet_window/fleet_session.h"
#include "fleet_window/row_facts.h"
#include "fleet_window/row_inbox.h"
#include "link/net/upload_file.h"
#include "link/net/uploader.h"

namespace veltra::fleet_window {

struct CheckedUpload {
  const link::UploadKind* kind;
  link::Bytes bytes;
  QString name;  // the file's name, for the run's summary
};

Result<void, QString> FleetSession::checkUpload(const UploadInput& input) {
  auto file = net::read_upload_file(input.path, *input.kind);
  if (!file) return fail(QString::fromStdString(file.error().text));
  upload_ = std::make_shared<const CheckedUpload>(
      CheckedUpload{input.kind, std::move(*file), QFileInfo(input.path).fileName()});
  return {};
}

Result<void, QString> FleetSession::upload(std::vector<UnitRow> targets, const RunSettings& settings) {
  if (busy_) return fail(QStringLiteral("A run is going on."));
  if (!upload_) return fail(QStringLiteral("Choose the file to upload."));
  if (targets.empty()) return fail(QStringLiteral("Select the units to upload to."));
  std::vector<UnitRow> offline = withoutOffline(targets);
  if (targets.empty()) return offlineOnly(offline);
  // Each unit's upload is recorded when it ends: without the log, nothing is sent.
  auto opened = fleet::AuditLog::open(fleet::AuditLog::default_path(), "veltra-fleet");
  if (!opened) return fail(QString::fromStdString(opened.error()) + QStringLiteral("; nothing was sent."));
  std::shared_ptr<fleet::AuditLog> audit = std::move(*opened);
  start([this, file = upload_, targets = std::move(targets), offline = std::move(offline), settings,
         audit]() -> QString {
    const fleet::RunTally refused = refuse(offline);
    std::vector<fleet::UnitTarget> units;
    for (const UnitRow& t : targets) units.push_back(targetOf(t));
    fleet::RunOptions options = runOptions(settings);
    options.rules.canary = settings.canary;
    net::UploadOptions upload;
    upload.resends = settings.resend;
    fleet::RunEvents events;
    events.progress = [&](const fleet::UnitProgress& p) {
      inbox_.post(RowUpdate{targets[p.index].key(), std::nullopt, rowState(p)});
    };
    // One thread (this one) serves every unit's upload through the library's engine.
    // Each unit's MAC is asked first: the file goes to the unit of the row, never to another at its address.
    fleet::FleetRun run(units, options, events, [this] { return stopping(); });
    fleet::RunTally tally = run.upload({*file->kind, file->bytes, upload, audit.get(), file->name.toStdString()},
                                       [&](std::size_t i, const fleet::UnitEnd& end) {
                                         if (end.outcome.result == net::UploadResult::OtherUnit && end.outcome.mac) {
                                           UnitRow gone = targets[i];  // its unit does not answer there any more
                                           gone.unit.online = false;
                                           inbox_.post(RowUpdate{gone.key(), std::move(gone), std::nullopt});
                                         }
                                         return fleet::upload_verdict(end, file->bytes.size());
                                       });
    tally.units += refused.units;
    tally.count[static_cast<int>(fleet::UnitStatus::Failed)] += refused.of(fleet::UnitStatus::Failed);
    return QStringLiteral("Upload of %1: %2; each unit's upload is in the audit log.")
        .arg(file->name, tallyText(tally, QStringLiteral("took it")));
  });
  return {};
}

}  // namespace veltra::fleet_window
