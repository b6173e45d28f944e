// upload: a system file or a web server file to one unit or many.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/commands.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "fleet/upload_engine.h"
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

std::string blocks_of(std::size_t size) { return std::to_string(link::block_count(size)); }

// What the operator is told of one unit's upload, and its exit code.
UnitResult upload_result(const net::UploadOutcome& outcome, std::size_t size) {
  UnitResult r;
  r.lines.push_back(outcome.message());
  r.json.insert("message", QString::fromStdString(outcome.message()));
  r.json.insert("bytes", static_cast<qint64>(size));
  r.json.insert("packets", static_cast<qint64>(outcome.packets_sent));
  r.json.insert("repeats", outcome.retry_count);
  r.json.insert("resends", static_cast<qint64>(outcome.resends));
  switch (outcome.result) {
    case net::UploadResult::None: break;
    case net::UploadResult::NoResponse:
      r.status = UnitStatus::Silent;
      r.exitCode = kExitNoResponse;
      // A unit that answered blocks and then went quiet is there but did
      // not take the file.
      if (outcome.blocks_acknowledged > 0 || outcome.retry_count > 0) {
        r.status = UnitStatus::Failed;
        r.lines = {"no response after block " + std::to_string(outcome.blocks_acknowledged) + " of " +
                   blocks_of(size) + "; the unit has an incomplete file"};
      }
      break;
    case net::UploadResult::ChecksumError:
      r.status = UnitStatus::Failed;
      r.exitCode = kExitChecksum;
      break;
    case net::UploadResult::BadFile:
      r.status = UnitStatus::Failed;
      r.exitCode = kExitBadFile;
      break;
    case net::UploadResult::SocketError:
      r.status = UnitStatus::Failed;
      r.exitCode = kExitFailed;
      break;
  }
  return r;
}

}  // namespace

int run_upload(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("upload", args, console, cmd))
    return *code;
  if (cmd.parsed.has("--system") == cmd.parsed.has("--wsf"))
    return usage_error(console, "give one of --system FILE and --wsf FILE", "upload");
  net::UploadOptions options;
  if (cmd.parsed.has("--resend")) {
    const auto resends = parse_int(cmd.parsed.value("--resend"), 0, kMaxResend);
    if (!resends) return usage_error(console, "--resend: expected 0 to " + std::to_string(kMaxResend), "upload");
    options.resends = *resends;
  }
  const bool system = cmd.parsed.has("--system");
  const link::UploadKind& kind = system ? link::SYSTEM_UPLOAD : link::WEB_UPLOAD;
  const std::string path = cmd.parsed.value(system ? "--system" : "--wsf");

  // Read once, before any unit is asked anything: a bad file sends nothing.
  auto file = net::read_upload_file(QString::fromStdString(path), kind);
  if (!file) {
    console.err(file.error().text);
    return kExitBadFile;
  }
  const link::Bytes bytes = *std::move(file);
  const std::vector<std::string>& hosts = cmd.hosts;
  const bool single = hosts.size() == 1;
  const bool bar_shown = single && console.terminal() && !cmd.fleet.json;

  // Every upload of the run is served from this thread by one engine, so
  // names are looked up before the first starts: a lookup would hold up
  // every upload in flight.
  const std::vector<std::optional<std::uint32_t>> addresses = look_up_hosts(hosts, cmd.fleet.jobs);
  fleet::UploadEngineOptions engine_options;
  engine_options.max_at_once = static_cast<std::size_t>(std::max(1, cmd.fleet.jobs));
  engine_options.receive_timeout = std::chrono::milliseconds(cmd.fleet.timeoutMs);
  engine_options.upload = options;
  fleet::UploadEngine engine(kind, bytes, engine_options);

  FleetReport report(console, cmd.fleet, hosts.size());
  std::size_t next = 0;
  std::vector<int> shown(hosts.size(), -1);
  fleet::UploadRun run;
  run.admit = [&]() -> fleet::Admission {
    while (next < hosts.size()) {
      const std::size_t i = next++;
      if (stop_requested()) {
        report.report(hosts[i], interrupted("stopped before it started"));
      } else if (!addresses[i]) {
        report.report(hosts[i], failed("cannot resolve the host name"));
      } else {
        return fleet::Admission::start(i, *addresses[i]);
      }
    }
    return fleet::Admission::no_more();
  };
  run.progress = [&](std::size_t i, int percent) {
    if (bar_shown) {
      if (percent != shown[i]) console.outRaw("\r" + progress_line(percent, hosts[i], console.columns()));
    } else if (single && !cmd.fleet.json && percent / 25 != shown[i] / 25 && percent < 100) {
      console.out(hosts[i] + ": " + std::to_string(percent) + "%");
    }
    shown[i] = percent;
  };
  run.finished = [&](std::size_t i, const fleet::UnitEnd& end) {
    if (bar_shown) console.outRaw("\n");
    if (end.stopped) {
      const std::size_t packets = end.outcome.packets_sent;
      report.report(hosts[i], interrupted("stopped after " + std::to_string(packets) +
                                          (packets == 1 ? " block packet" : " block packets") +
                                          "; the unit has an incomplete file"));
      return;
    }
    report.report(hosts[i], upload_result(end.outcome, bytes.size()));
  };
  run.stop_requested = [] { return stop_requested(); };
  engine.run(run);
  return report.finish();
}

}  // namespace veltra::cli
