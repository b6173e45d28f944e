// get, set, export and import: the settings of one unit or of many.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/commands.h"
#include "cli/csv.h"
#include "cli/setting_values.h"
#include "cli/command_line.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "link/core/hex.h"
#include "link/core/log_text.h"
#include "link/net/host_lookup.h"
#include "link/net/latin1.h"
#include "link/net/settings_exchange.h"

namespace veltra::cli {
namespace {

using link::Code;

QString qtext(const std::string& s) { return QString::fromStdString(s); }

QJsonArray names_json(const std::vector<Code>& codes) {
  QJsonArray out;
  for (Code c : codes) out.append(net::from_latin1(link::code_name(link::byte_of(c))));
  return out;
}

std::string names_text(const std::vector<Code>& codes) {
  std::string out;
  for (Code c : codes) out += (out.empty() ? "" : ", ") + std::string(link::code_name(link::byte_of(c)));
  return out;
}

// The value as a person reads it on one line: control bytes escaped, the
// password masked unless asked for.
std::string shown(const link::UnitSettings& s, Code c, bool showSecrets) {
  if (c == Code::MAIL_PASS && !showSecrets) return kMaskedPassword;
  return link::escape_control_bytes(value_text(s, c));
}

// Reads the settings, or says why the unit cannot go on.
std::optional<UnitResult> read_or_fail(net::UdpClient& client, const QString& address, const FleetOptions& options,
                                       net::SettingsRead& read, const char* what) {
  read = net::read_settings(client, address, options.attempts, keep_going);
  if (stop_requested() && !read.complete()) return interrupted(std::string("stopped while reading; ") + what);
  if (read.silent) return silent();
  return std::nullopt;
}

// ---- get ---------------------------------------------------------------------

const char* kGetHelp =
    "usage: veltra get HOST... [--hosts FILE] [--json] [--show-secrets]\n"
    "Reads the fourteen settings of each unit. The mail password shows as ********\n"
    "unless --show-secrets is given.\n"
    "With one host each setting stands on a line of its own (KEY=value); with\n"
    "several, each unit's settings share one line after its host.\n"
    "  --show-secrets  show the mail password\n";

UnitResult get_job(const QString& address, net::UdpClient& client, const FleetOptions& options, bool showSecrets) {
  net::SettingsRead read;
  if (auto stop = read_or_fail(client, address, options, read, "nothing shown")) return *stop;
  UnitResult r;
  r.joiner = " ";
  QJsonObject settings = settings_json(read.settings, showSecrets);
  for (const auto& info : link::settings_in_load_order()) {
    const bool missing = std::find(read.missing.begin(), read.missing.end(), info.code) != read.missing.end();
    if (missing) {
      settings.remove(net::from_latin1(info.name));
      continue;
    }
    r.lines.push_back(std::string(info.name) + "=" + shown(read.settings, info.code, showSecrets));
  }
  r.json.insert("settings", settings);
  if (!read.complete()) {
    r.status = UnitStatus::Failed;
    r.exitCode = kExitFailed;
    r.lines.push_back("no reply for " + names_text(read.missing));
    r.json.insert("missing", names_json(read.missing));
  }
  return r;
}

// ---- set / import: writing -----------------------------------------------------

// Reads the unit, puts the changes over what it holds, writes all thirteen
// settings and, if asked, reads them back.
UnitResult apply_job(const QString& address, net::UdpClient& client, const FleetOptions& options,
                     const Changes& changes, bool verify, bool showSecrets) {
  net::SettingsRead before;
  if (auto stop = read_or_fail(client, address, options, before, "nothing written")) return *stop;
  // A setting that could not be read and is not given would be written with
  // a made-up value: refuse rather than overwrite what the unit holds.
  std::vector<Code> unknown;
  for (Code c : before.missing) {
    const bool given = std::any_of(changes.begin(), changes.end(), [c](const Change& ch) { return ch.info.code == c; });
    if (!given && c != Code::DYNAMIC_IP) unknown.push_back(c);
  }
  if (!unknown.empty()) {
    UnitResult r = failed("no reply for " + names_text(unknown) + "; nothing written");
    r.json.insert("missing", names_json(unknown));
    r.json.insert("written", 0);
    return r;
  }
  link::UnitSettings wanted = before.settings;
  apply_changes(wanted, changes);
  std::vector<Code> changed;
  for (const auto& info : link::settings_in_write_order())
    if (value_text(wanted, info.code) != value_text(before.settings, info.code)) changed.push_back(info.code);

  const std::size_t total = link::settings_in_write_order().size();
  const std::size_t sent = net::send_settings(client, address, wanted, keep_going);
  if (sent < total) {
    UnitResult r = interrupted("stopped after " + std::to_string(sent) + " of " + std::to_string(total) +
                               " write commands; the unit may hold part of the new settings");
    r.json.insert("written", static_cast<int>(sent));
    return r;
  }
  UnitResult r;
  r.json.insert("written", static_cast<int>(sent));
  r.json.insert("changed", names_json(changed));
  r.lines.push_back(std::to_string(sent) + " write commands sent");
  r.lines.push_back(changed.empty() ? "no value changed" : "changed " + names_text(changed));
  if (!verify) return r;

  net::SettingsRead after;
  if (auto stop = read_or_fail(client, address, options, after, "not verified")) {
    if (stop->status == UnitStatus::Silent) return failed("13 write commands sent, but the read-back got no response");
    return *stop;
  }
  QJsonArray differences;
  std::vector<std::string> lines;
  for (const auto& info : link::settings_in_write_order()) {
    const bool missing = std::find(after.missing.begin(), after.missing.end(), info.code) != after.missing.end();
    if (!missing && value_text(after.settings, info.code) == value_text(wanted, info.code)) continue;
    QJsonObject d;
    d.insert("setting", net::from_latin1(info.name));
    const bool secret = info.code == Code::MAIL_PASS && !showSecrets;
    if (!secret) d.insert("wrote", value_json(wanted, info.code));
    if (missing) {
      lines.push_back(std::string(info.name) + ": no reply to the read-back");
    } else {
      if (!secret) d.insert("unit", value_json(after.settings, info.code));
      lines.push_back(std::string(info.name) + ": wrote " + shown(wanted, info.code, showSecrets) + ", unit has " +
                      shown(after.settings, info.code, showSecrets));
    }
    differences.append(d);
  }
  r.json.insert("verified", differences.isEmpty());
  r.json.insert("differences", differences);
  if (differences.isEmpty()) {
    r.lines.push_back("read back: all settings match");
    return r;
  }
  r.status = UnitStatus::Failed;
  r.exitCode = kExitFailed;
  r.lines.push_back("read back: " + std::to_string(differences.size()) + " settings differ");
  r.lines.insert(r.lines.end(), lines.begin(), lines.end());
  return r;
}

const char* kSetHelp =
    "usage: veltra set HOST... KEY=VALUE... [--verify] [--hosts FILE] [--json]\n"
    "Writes settings the way the settings window does: all thirteen writable\n"
    "settings, 100 ms apart, each from a socket of its own. Settings not given\n"
    "keep the values the unit holds, which are read first; a unit whose values\n"
    "cannot all be read is left alone.\n"
    "Keys: DHCP NTP NTP_STATIC (on/off), HOSTNAME (12 chars), MAC (00-1A-2B-3C-4D-5E),\n"
    "GATEWAY NETMASK STATIC_IP NTP_SERVER (dotted IPv4), MAIL_NAME (30), MAIL_PASS (15),\n"
    "MAIL_SMTP (20), MAIL_RCPT (30); in any case. DYNAMIC_IP is read-only.\n"
    "  --verify        read every setting back and report each that differs (exit 1)\n"
    "  --show-secrets  show the mail password in differences\n";

}  // namespace

int run_get(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("get", args, {{"--show-secrets", false}},
                                       std::string(kGetHelp) + kUnitOptionsHelp, console, cmd))
    return *code;
  const bool showSecrets = cmd.parsed.has("--show-secrets");
  return run_fleet(cmd.hosts, cmd.fleet,
                   [&](const QString& a, net::UdpClient& c) { return get_job(a, c, cmd.fleet, showSecrets); },
                   console);
}

int run_set(const Args& args, Console& console) {
  UnitCommand cmd;
  Changes changes;
  auto take = [&](std::vector<std::string>& positional) -> std::optional<std::string> {
    std::vector<std::string> hosts;
    for (const auto& p : positional) {
      if (p.find('=') == std::string::npos) {
        hosts.push_back(p);
        continue;
      }
      Change change;
      if (auto error = parse_assignment(p, change)) return error;
      for (const Change& c : changes)
        if (c.info.code == change.info.code) return std::string(c.info.name) + " is given twice";
      changes.push_back(change);
    }
    if (changes.empty()) return std::string("no KEY=VALUE given");
    positional = hosts;
    return std::nullopt;
  };
  if (auto code = prepare_unit_command("set", args, {{"--verify", false}, {"--show-secrets", false}},
                                       std::string(kSetHelp) + kUnitOptionsHelp, console, cmd, take))
    return *code;
  const bool verify = cmd.parsed.has("--verify");
  const bool showSecrets = cmd.parsed.has("--show-secrets");
  return run_fleet(
      cmd.hosts, cmd.fleet,
      [&](const QString& a, net::UdpClient& c) { return apply_job(a, c, cmd.fleet, changes, verify, showSecrets); },
      console);
}

// ---- export ------------------------------------------------------------------

namespace {

const char* kExportHelp =
    "usage: veltra export HOST [-o FILE] [--show-secrets]\n"
    "       veltra export HOST... -o DIR\n"
    "Writes a unit's settings as a JSON document:\n"
    "  {\"format\": \"veltra-settings\", \"version\": 1, \"host\": ..., \"settings\": {KEY: value}}\n"
    "Flags are true/false, addresses and the MAC strings, texts strings whose\n"
    "characters U+0000..U+00FF stand for the unit's bytes. MAIL_PASS is left out\n"
    "unless --show-secrets is given (an import then keeps the unit's password).\n"
    "With several hosts, -o names a directory that receives HOST.json per unit.\n"
    "  -o, --output PATH   file (one host) or directory (several); default standard output\n"
    "  --show-secrets      include the mail password\n";

QByteArray export_document(const std::string& host, const link::UnitSettings& s, bool showSecrets) {
  QJsonObject doc;
  doc.insert("format", "veltra-settings");
  doc.insert("version", 1);
  doc.insert("host", qtext(host));
  doc.insert("settings", settings_json(s, showSecrets));
  return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

std::optional<std::string> save(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
  return std::nullopt;
}

}  // namespace

int run_export(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("export", args, {{"--output", true, "-o"}, {"--show-secrets", false}},
                                       std::string(kExportHelp) + kUnitOptionsHelp, console, cmd))
    return *code;
  const bool showSecrets = cmd.parsed.has("--show-secrets");
  const std::string output = cmd.parsed.value("--output");
  const bool several = cmd.hosts.size() > 1;
  if (several && output.empty()) return usage_error(console, "several hosts need -o DIR", "export");
  if (several && !QDir().mkpath(qtext(output))) {
    console.err("cannot create the directory " + output);
    return kExitFailed;
  }
  // Workers know the unit by its address; the file is named after the host as given.
  std::map<QString, std::string> host_of;
  for (const auto& h : cmd.hosts) host_of[qtext(h)] = h;
  return run_fleet(
      cmd.hosts, cmd.fleet,
      [&](const QString& address, net::UdpClient& client) {
        net::SettingsRead read;
        if (auto stop = read_or_fail(client, address, cmd.fleet, read, "nothing exported")) return *stop;
        if (!read.complete()) {
          UnitResult r = failed("no reply for " + names_text(read.missing) + "; nothing exported");
          r.json.insert("missing", names_json(read.missing));
          return r;
        }
        const std::string host = cmd.hosts.size() == 1 ? cmd.hosts.front() : address.toStdString();
        const QByteArray doc = export_document(host, read.settings, showSecrets);
        UnitResult r;
        if (output.empty()) {
          r.lines.push_back(doc.trimmed().toStdString());
          return r;
        }
        const QString path = several ? QDir(qtext(output)).filePath(address + ".json") : qtext(output);
        if (auto error = save(path, doc)) return failed(*error);
        r.lines.push_back("exported to " + path.toStdString());
        r.json.insert("file", path);
        return r;
      },
      console);
}

// ---- import ------------------------------------------------------------------

namespace {

const char* kImportHelp =
    "usage: veltra import HOST... FILE [--verify]\n"
    "       veltra import --csv FLEET.csv [--verify]\n"
    "Applies settings from a JSON document (as written by export, or a bare\n"
    "object of KEY: value) to every host, like set: keys left out keep the unit's\n"
    "values; DYNAMIC_IP is read-only and skipped.\n"
    "A CSV file holds one unit a row: a 'host' column and a column per setting\n"
    "(named as in set); an empty cell keeps the unit's value. The whole file is\n"
    "checked before anything is sent.\n"
    "  --csv FILE      the roll-out plan\n"
    "  --verify        read every setting back and report each that differs (exit 1)\n"
    "  --show-secrets  show the mail password in differences\n";

std::optional<std::string> read_text_file(const std::string& path, std::string& out) {
  std::ifstream in(native_path(path), std::ios::binary);
  if (!in) return "cannot read " + path;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return std::nullopt;
}

std::optional<std::string> changes_from_file(const std::string& path, Changes& changes) {
  std::string text;
  if (auto error = read_text_file(path, text)) return error;
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parse);
  if (parse.error != QJsonParseError::NoError)
    return path + ": not JSON (" + parse.errorString().toStdString() + " at byte " + std::to_string(parse.offset) + ")";
  if (!doc.isObject()) return path + ": expected a JSON object";
  QJsonObject settings = doc.object();
  if (settings.contains("settings")) {
    if (!settings.value("settings").isObject()) return path + ": \"settings\" is not an object";
    settings = settings.value("settings").toObject();
  }
  if (auto error = changes_from_json(settings, changes)) return path + ": " + *error;
  return std::nullopt;
}

std::optional<std::string> plan_from_csv(const std::string& path, std::vector<std::string>& hosts,
                                         std::map<std::string, Changes>& plan) {
  std::string text;
  if (auto error = read_text_file(path, text)) return error;
  std::vector<CsvRow> rows;
  if (auto error = parse_csv(text, rows)) return path + ": " + *error;
  if (rows.empty()) return path + ": empty";
  const CsvRow& header = rows.front();
  int host_column = -1;
  std::vector<std::optional<link::SettingInfo>> columns;
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string name = header[i];
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "host") {
      host_column = static_cast<int>(i);
      columns.emplace_back();
      continue;
    }
    const auto info = setting_named(name);
    if (!info) return path + ": column " + std::to_string(i + 1) + ": unknown setting '" + name + "'";
    columns.push_back(info->writable ? info : std::nullopt);
  }
  if (host_column < 0) return path + ": no 'host' column";
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::string where = path + ": row " + std::to_string(r + 1) + ": ";
    if (row.size() > header.size()) return where + "more cells than columns";
    const std::string host = static_cast<std::size_t>(host_column) < row.size() ? row[static_cast<std::size_t>(host_column)] : "";
    if (host.empty()) return where + "no host";
    if (plan.count(host)) return where + "host " + host + " is planned twice";
    Changes changes;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!columns[c] || row[c].empty()) continue;
      if (auto error = check_change(*columns[c], row[c])) return where + *error;
      changes.push_back(Change{*columns[c], row[c]});
    }
    hosts.push_back(host);
    plan[host] = changes;
  }
  return std::nullopt;
}

}  // namespace

int run_import(const Args& args, Console& console) {
  UnitCommand cmd;
  Changes changes;
  std::string file;
  const bool csv = std::find_if(args.begin(), args.end(), [](const std::string& a) {
                     return a == "--csv" || a.rfind("--csv=", 0) == 0;
                   }) != args.end();
  auto take = [&](std::vector<std::string>& positional) -> std::optional<std::string> {
    if (csv) return std::nullopt;
    if (positional.empty()) return std::string("no settings file given");
    file = positional.back();
    positional.pop_back();
    return std::nullopt;
  };
  if (auto code = prepare_unit_command("import", args,
                                       {{"--csv", true}, {"--verify", false}, {"--show-secrets", false}},
                                       std::string(kImportHelp) + kUnitOptionsHelp, console, cmd, take, !csv))
    return *code;
  std::map<std::string, Changes> plan;  // host -> changes
  std::map<QString, const Changes*> by_address;
  if (csv) {
    std::vector<std::string> hosts;
    if (auto error = plan_from_csv(cmd.parsed.value("--csv"), hosts, plan)) {
      console.err(*error);
      return kExitBadFile;
    }
    if (!cmd.hosts.empty()) return usage_error(console, "with --csv the hosts come from the file", "import");
    cmd.hosts = hosts;
    if (cmd.hosts.empty()) {
      console.err("the plan names no unit");
      return kExitBadFile;
    }
  } else {
    if (auto error = changes_from_file(file, changes)) {
      console.err(*error);
      return kExitBadFile;
    }
  }
  // Workers are given the unit's address; the plan is by host as written.
  for (const auto& [host, c] : plan) {
    if (const auto address = net::resolve_ipv4(qtext(host))) by_address[qtext(link::format_ipv4(*address))] = &c;
  }
  const bool verify = cmd.parsed.has("--verify");
  const bool showSecrets = cmd.parsed.has("--show-secrets");
  return run_fleet(
      cmd.hosts, cmd.fleet,
      [&](const QString& address, net::UdpClient& client) {
        const Changes* unit_changes = &changes;
        if (csv) {
          const auto it = by_address.find(address);
          if (it == by_address.end()) return failed("not in the plan");
          unit_changes = it->second;
        }
        return apply_job(address, client, cmd.fleet, *unit_changes, verify, showSecrets);
      },
      console);
}

}  // namespace veltra::cli
