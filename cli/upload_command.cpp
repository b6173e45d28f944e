// upload: a system file or a web server file to one unit or many.
#include <atomic>

#include "cli/commands.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "link/core/codes.h"
#include "link/core/upload_kind.h"
#include "link/net/upload_file.h"
#include "link/net/uploader.h"

namespace veltra::cli {
namespace {

const char* kUploadHelp =
    "usage: veltra upload HOST... (--system FILE.bin | --wsf FILE.wsf) [--resend N] [--hosts FILE]\n"
    "Sends the file the way the settings window does: an announcement, then\n"
    "256-byte blocks, each acknowledged by the unit. A system file must be under\n"
    "135000 bytes, a web server file at most 380000 bytes.\n"
    "On a terminal one unit's upload shows a progress bar; otherwise progress is\n"
    "printed as plain lines. The outcome is the window's own text.\n"
    "Exit codes: 0 \"File successfully transmited.\", 3 \"Abort! No response from Client.\",\n"
    "4 \"Abort! Retried 3 times, but Checksum Error.\", 5 bad file (nothing sent).\n"
    "  --system FILE   a system file (.bin)\n"
    "  --wsf FILE      a web server file (.wsf)\n"
    "  --resend N      send a block (or the announcement) that meets silence again,\n"
    "                  up to N times in a row, after a wait learnt from the unit's\n"
    "                  round trips (a few ms on a LAN); the unit is given up only\n"
    "                  after a whole --timeout of silence. Default 0: the first\n"
    "                  block without a reply ends the upload, as in the window.\n";

// With the resend wait at its floor of a few milliseconds, even the largest
// count adds well under a second to the verdict on a unit that is gone.
constexpr int kMaxResend = 100;

// Thrown from the packet hook to end an upload between two blocks.
struct UploadStopped {};

std::string bar(int percent) {
  constexpr int kWidth = 40;
  const int filled = percent * kWidth / 100;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(kWidth - filled), ' ') +
         "] " + std::to_string(percent) + "%";
}

}  // namespace

int run_upload(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("upload", args, {{"--system", true}, {"--wsf", true}, {"--resend", true}},
                                       std::string(kUploadHelp) + kUnitOptionsHelp, console, cmd))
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
  if (const auto* problem = std::get_if<net::FileProblem>(&file)) {
    console.err(problem->text);
    return kExitBadFile;
  }
  const link::Bytes bytes = std::get<link::Bytes>(std::move(file));
  const bool single = cmd.hosts.size() == 1;
  const bool bar_shown = single && console.terminal() && !cmd.fleet.json;

  return run_fleet(
      cmd.hosts, cmd.fleet,
      [&](const QString& address, net::UdpClient& client) {
        const std::string host = single ? cmd.hosts.front() : address.toStdString();
        int shown = -1;
        std::size_t packets = 0;
        net::UploadHooks hooks;
        hooks.progress = [&](int percent) {
          if (bar_shown) {
            console.outRaw("\r" + bar(percent) + " " + host);
          } else if (single && !cmd.fleet.json && percent / 25 != shown / 25 && percent < 100) {
            console.out(host + ": " + std::to_string(percent) + "%");
          }
          shown = percent;
        };
        hooks.send_packet = [&](const QByteArray& packet) {
          if (stop_requested()) throw UploadStopped{};
          client.send(address, link::UNIT_PORT, packet);
          ++packets;
        };
        net::UploadOutcome outcome;
        try {
          outcome = net::upload_bytes(client, address, kind, bytes, hooks, options);
        } catch (const UploadStopped&) {
          if (bar_shown) console.outRaw("\n");
          return interrupted("stopped after " + std::to_string(packets) + " block packets; the unit has an incomplete file");
        }
        if (bar_shown) console.outRaw("\n");
        UnitResult r;
        r.lines.push_back(outcome.message());
        r.json.insert("message", QString::fromStdString(outcome.message()));
        r.json.insert("bytes", static_cast<qint64>(bytes.size()));
        r.json.insert("packets", static_cast<qint64>(outcome.packets_sent));
        r.json.insert("repeats", outcome.retry_count);
        r.json.insert("resends", static_cast<qint64>(outcome.resends));
        switch (outcome.result) {
          case net::UploadResult::None: break;
          case net::UploadResult::NoResponse:
            r.status = UnitStatus::Silent;
            r.exitCode = kExitNoResponse;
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
      },
      console);
}

}  // namespace veltra::cli
