// export: a unit's settings as a JSON document, on the console or in files.
#include <QDir>
#include <QJsonDocument>

#include "cli/commands.h"
#include "cli/output_file.h"
#include "cli/plain_name.h"
#include "cli/setting_values.h"
#include "cli/settings_reading.h"
#include "cli/unit_command.h"
#include "link/core/hex.h"

namespace veltra::cli {
namespace {

QString qtext(const std::string& s) { return QString::fromStdString(s); }

QByteArray export_document(const std::string& host, const link::UnitSettings& s, bool show_secrets) {
  QJsonObject doc;
  doc.insert("format", "veltra-settings");
  doc.insert("version", 1);
  doc.insert("host", qtext(host));
  doc.insert("mac", qtext(link::format_mac(s.mac)));
  doc.insert("settings", settings_json(s, show_secrets));
  return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

}  // namespace

int run_export(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("export", args, console, cmd)) return *code;
  const bool show_secrets = cmd.parsed.has("--show-secrets");
  const std::string output = cmd.parsed.value("--output");
  // An existing folder receives HOST.json whatever the number of hosts, so
  // that a host list of one line works as one of many.
  const bool several = cmd.targets.size() > 1 || (!output.empty() && output_kind(output) == OutputKind::Directory);
  if (several && (output.empty() || output_kind(output) == OutputKind::StandardOutput))
    return refuse_run(cmd, kExitUsage, "several hosts need -o DIR", console);
  if (several) {
    for (const auto& h : fleet::target_hosts(cmd.targets))
      // A host names its file inside the directory. ':' stays: an IPv6
      // address names a file, joined by hand below.
      if (!check_plain_name(h, "/\\"))
        return refuse_run(cmd, kExitUsage, h + ": cannot name a file after this host", console);
    if (!QDir().mkpath(qtext(output)))
      return refuse_run(cmd, kExitFailed, "cannot create the directory " + output, console);
  }
  return run_fleet(
      cmd.targets, cmd.fleet,
      [&](fleet::UnitContext& unit) {
        const std::string& host = unit.host();
        net::SettingsRead read;
        if (auto stop = read_or_fail(unit, cmd.fleet, read, "nothing exported")) return *stop;
        if (!read.complete()) {
          UnitResult r = failed("no reply for " + names_text(read.missing) + "; nothing exported");
          r.json.insert("missing", names_json(read.missing));
          return r;
        }
        const QByteArray doc = export_document(host, read.settings, show_secrets);
        UnitResult r;
        if (output.empty()) {
          r.lines.push_back(doc.trimmed().toStdString());
          return r;
        }
        // Joined by hand: QDir::filePath would take a name starting with ':'
        // (as "::ffff:10.0.0.1" does) for a resource path outside the directory.
        const std::string path = several ? output + "/" + host + ".json" : output;
        // The password is for its owner's eyes only, in the file as on screen.
        if (auto written = write_output(path, doc, console, show_secrets); !written) return failed(written.error());
        // Written to standard output, the document is all there is to say.
        if (output_kind(path) == OutputKind::StandardOutput) return r;
        r.lines.push_back("exported to " + path);
        r.json.insert("file", qtext(path));
        return r;
      },
      console);
}

}  // namespace veltra::cli
