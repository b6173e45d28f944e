// upload: a system file or a web server file to one unit or many.
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/commands.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "fleet/audit/audit_log.h"
#include "fleet/upload/upload_verdict.h"
#include "link/core/codes.h"
#include "link/core/upload_kind.h"
#include "link/net/upload_file.h"
#include "link/net/uploader.h"

namespace veltra::cli {
namespace {

// With the resend wait at its floor of a few milliseconds, even the largest
// count adds well under a second to the verdict on a unit that is gone.
constexpr int kMaxResend = 100;

// "[####    ]  57% host", always the same length for one width, so that a
// carriage return redraws it in place. It leaves the last column free: a
// line that fills it makes some terminals wrap, and the next carriage return
// would then go back to the wrapped part only.
std::string progress_line(int percent, const std::string& host, int columns) {
  constexpr std::size_t kLongestBar = 40;
  constexpr std::size_t kShortestBar = 10;
  constexpr std::size_t kFrame = 7;  // "[", "] " and " 57%"
  const std::size_t room = static_cast<std::size_t>(std::max(columns - 1, 1));
  // The host gives way first, then the bar.
  std::string label = " " + host;
  const std::size_t label_room = room > kFrame + kShortestBar ? room - kFrame - kShortestBar : 0;
  if (label.size() > label_room) label.resize(label_room);
  const std::size_t width = std::clamp<std::size_t>(room - std::min(room, kFrame + label.size()), 1, kLongestBar);
  const int done = std::clamp(percent, 0, 100);
  const std::size_t filled = static_cast<std::size_t>(done) * width / 100;
  char number[8];
  std::snprintf(number, sizeof number, "%3d%%", done);
  return "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] " + number + label;
}

// What the operator is told of one unit's upload (in the fleet library's
// words, as the window shows it), and its exit code.
UnitResult upload_result(const fleet::UnitEnd& end, std::size_t size) {
  const fleet::UnitVerdict verdict = fleet::upload_verdict(end, size);
  if (end.stopped) return interrupted(verdict.reason);
  const net::UploadOutcome& outcome = end.outcome;
  UnitResult r;
  r.status = verdict.status;
  r.lines = {verdict.reason};
  r.json.insert("message", QString::fromStdString(outcome.message()));
  r.json.insert("bytes", static_cast<qint64>(size));
  r.json.insert("packets", static_cast<qint64>(outcome.packets_sent));
  r.json.insert("repeats", outcome.retry_count);
  r.json.insert("resends", static_cast<qint64>(outcome.resends));
  switch (outcome.result) {
    case net::UploadResult::Succeeded: break;
    case net::UploadResult::NoResponse: r.exit_code = kExitNoResponse; break;
    case net::UploadResult::ChecksumError: r.exit_code = kExitChecksum; break;
    case net::UploadResult::BadFile: r.exit_code = kExitBadFile; break;
    case net::UploadResult::SocketError:
    case net::UploadResult::OtherUnit: r.exit_code = kExitFailed; break;
  }
  return r;
}

}  // namespace

int run_upload(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("upload", args, console, cmd)) return *code;
  if (cmd.parsed.has("--system") == cmd.parsed.has("--wsf"))
    return refuse_run(cmd, kExitUsage, "give one of --system FILE and --wsf FILE", console);
  net::UploadOptions options;
  if (cmd.parsed.has("--resend")) {
    const auto resends = parse_int(cmd.parsed.value("--resend"), 0, kMaxResend);
    if (!resends) return refuse_run(cmd, kExitUsage, "--resend: expected 0 to " + std::to_string(kMaxResend), console);
    options.resends = *resends;
  }
  const bool system = cmd.parsed.has("--system");
  const link::UploadKind& kind = system ? link::kSystemUpload : link::kWebUpload;
  const std::string path = cmd.parsed.value(system ? "--system" : "--wsf");

  // Read once, before any unit is asked anything: a bad file sends nothing.
  auto file = net::read_upload_file(QString::fromStdString(path), kind);
  if (!file) return refuse_run(cmd, kExitBadFile, file.error().text, console);
  const link::Bytes bytes = *std::move(file);
  // Each unit's upload is recorded when it ends, so a run whose record
  // cannot be written sends nothing.
  auto audit = fleet::AuditLog::open(fleet::AuditLog::default_path(), "veltra");
  if (!audit) return refuse_run(cmd, kExitBadFile, audit.error() + "; nothing was sent", console);
  // Ctrl-C cuts the transfers under way (see run_fleet_upload), and the note says so.
  set_stop_note(kUploadStopNote);
  const std::vector<std::string> hosts = fleet::target_hosts(cmd.targets);
  const bool single = hosts.size() == 1;
  const bool bar_shown = single && console.terminal() && !cmd.fleet.json;

  std::vector<int> shown(hosts.size(), -1);
  const auto percent = [&](std::size_t i, int value) {
    if (bar_shown) {
      if (value != shown[i]) console.out_raw("\r" + progress_line(value, hosts[i], console.columns()));
    } else if (single && !cmd.fleet.json && value / 25 != shown[i] / 25 && value < 100) {
      console.out(hosts[i] + ": " + std::to_string(value) + "%");
    }
    shown[i] = value;
  };
  const auto result = [&](std::size_t, const fleet::UnitEnd& end) {
    if (bar_shown) console.out_raw("\n");
    return upload_result(end, bytes.size());
  };
  const fleet::UploadWork work{kind, bytes, options, audit->get(),
                               QFileInfo(QString::fromStdString(path)).fileName().toStdString()};
  return run_fleet_upload(cmd.targets, cmd.fleet, work, result, percent, console);
}

}  // namespace veltra::cli
