// get, set, export and import: the settings of one unit or of many.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "cli/commands.h"
#include "cli/csv.h"
#include "cli/setting_values.h"
#include "cli/command_line.h"
#include "cli/stop.h"
#include "cli/unit_command.h"
#include "link/core/hex.h"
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

// Joins the same code names as names_json with ", ", e.g. "HOSTNAME, NETMASK".
std::string names_text(const std::vector<Code>& codes) {
  std::string out;
  for (Code c : codes) out += (out.empty() ? "" : ", ") + std::string(link::code_name(link::byte_of(c)));
  return out;
}

// The value as a person reads it on one line: control characters escaped,
// the password masked unless asked for.
std::string shown(const link::UnitSettings& s, Code c, bool showSecrets) {
  // A secret setting shows the fixed mask whatever its value, an empty one included.
  if (link::find_setting(c)->secret && !showSecrets) return kMaskedPassword;
  return value_shown(s, c);
}

bool holds(const std::vector<Code>& codes, Code c) { return std::find(codes.begin(), codes.end(), c) != codes.end(); }

// Reads the settings, or says why the unit cannot go on.
std::optional<UnitResult> read_or_fail(net::UdpClient& client, const QString& address, const FleetOptions& options,
                                       net::SettingsRead& read, const char* what) {
  // keep_going lets the read give up when a stop is asked. A partial read under a stop ends as
  // interrupted and a unit that never answered as silent; anything else, even an incomplete read,
  // is left to the caller.
  read = net::read_settings(client, address, options.attempts, keep_going);
  if (stop_requested() && !read.complete()) return interrupted(std::string("stopped while reading; ") + what);
  if (read.silent) return silent();
  return std::nullopt;
}

// ---- get ---------------------------------------------------------------------

UnitResult get_job(const QString& address, net::UdpClient& client, const FleetOptions& options, bool showSecrets) {
  net::SettingsRead read;
  if (auto stop = read_or_fail(client, address, options, read, "nothing shown")) return *stop;
  UnitResult r;
  r.joiner = " ";
  // Built with the password included; the loop below then overwrites each secret key with the mask
  // unless --show-secrets, so the JSON keeps the key.
  QJsonObject settings = settings_json(read.settings, true);
  for (const auto& info : link::settings_in_load_order())
    if (info.secret && !showSecrets) settings.insert(net::from_latin1(info.key), QString::fromLatin1(kMaskedPassword));
  for (const auto& info : link::settings_in_load_order()) {
    // A setting with no reply is dropped from both the lines and the JSON rather than shown with a
    // default value.
    if (holds(read.missing, info.code)) {
      settings.remove(net::from_latin1(info.key));
      continue;
    }
    r.lines.push_back(std::string(info.key) + "=" + shown(read.settings, info.code, showSecrets));
  }
  r.json.insert("settings", settings);
  if (!read.complete()) {
    // What came is shown as usual; what did not is the failure.
    r.status = UnitStatus::Failed;
    r.exitCode = kExitFailed;
    r.error = "no reply for " + names_text(read.missing);
    r.json.insert("missing", names_json(read.missing));
  }
  return r;
}

// ---- set / import: writing -----------------------------------------------------


// When the identity settings among the changes are written.
struct IdentityRule {
  bool always = true;               // set, a CSV plan, import --identity
  std::optional<link::Mac> source;  // otherwise only to the unit with this MAC
};

// The changes less the identity settings, unless the rule lets this unit
// have them; kept names those left out.
Changes for_this_unit(const Changes& changes, const IdentityRule& rule, const net::SettingsRead& unit,
                      std::vector<Code>& kept) {
  // The MAC must have been read for the unit to count as the source; a unit that gave no MAC is
  // treated as a different one.
  const bool same_unit = rule.source && !holds(unit.missing, Code::MAC) && unit.settings.mac == *rule.source;
  if (rule.always || same_unit) return changes;
  Changes out;
  for (const Change& c : changes)
    if (c.info.identity_rank == 0) out.push_back(c);
  // kept lists only the identity settings the changes actually asked for, in IDENTITY_SETTINGS
  // order.
  for (const link::Setting& identity : link::IDENTITY_SETTINGS)
    if (std::any_of(changes.begin(), changes.end(), [&](const Change& ch) { return ch.info.code == identity.code; }))
      kept.push_back(identity.code);
  return out;
}

// Reads the unit, puts the changes over what it holds, writes all thirteen
// settings and, if asked, reads them back. Identity settings the rule keeps
// from this unit are named in kept.
UnitResult apply_job(const QString& address, net::UdpClient& client, const FleetOptions& options,
                     const Changes& asked, bool verify, bool showSecrets, const IdentityRule& identity = {},
                     std::vector<Code>* keptOut = nullptr) {
  net::SettingsRead before;
  if (auto stop = read_or_fail(client, address, options, before, "nothing written")) return *stop;
  std::vector<Code> kept;
  const Changes changes = for_this_unit(asked, identity, before, kept);
  // kept is handed out even if the job stops later; the import job reports it only when something
  // was written.
  if (keptOut) *keptOut = kept;
  // A setting that could not be read and is not given would be written with
  // a made-up value: refuse rather than overwrite what the unit holds.
  std::vector<Code> unknown;
  for (Code c : before.missing) {
    const bool given = std::any_of(changes.begin(), changes.end(), [c](const Change& ch) { return ch.info.code == c; });
    // DYNAMIC_IP is exempt: a missing reply for it does not block the write.
    if (!given && c != Code::DYNAMIC_IP) unknown.push_back(c);
  }
  // Example: a unit that gave no reply for NETMASK, with only HOSTNAME given, fails with "no reply
  // for NETMASK; nothing written" and written 0.
  if (!unknown.empty()) {
    UnitResult r = failed("no reply for " + names_text(unknown) + "; nothing written");
    r.json.insert("missing", names_json(unknown));
    r.json.insert("written", 0);
    return r;
  }
  // Starting from what the unit holds means every setting not given is written back unchanged;
  // changed compares the texts so that only real differences are named.
  link::UnitSettings wanted = before.settings;
  apply_changes(wanted, changes);
  std::vector<Code> changed;
  for (const auto& info : link::settings_in_write_order())
    if (value_text(wanted, info.code) != value_text(before.settings, info.code)) changed.push_back(info.code);

  const std::size_t total = link::settings_in_write_order().size();
  // send_settings returns how many write commands went out and calls count_write_command for each;
  // fewer than the full write order means a stop cut it short.
  const std::size_t sent = net::send_settings(client, address, wanted, keep_going, count_write_command);
  if (sent < total) {
    // Example: a stop after 5 of the N commands gives an interrupted unit with written 5, warning
    // that it may hold part of the change.
    UnitResult r = interrupted("stopped after " + std::to_string(sent) + " of " + std::to_string(total) +
                               " write commands; the unit may hold part of the new settings");
    r.json.insert("written", static_cast<int>(sent));
    return r;
  }
  UnitResult r;
  r.json.insert("written", static_cast<int>(sent));
  r.json.insert("changed", names_json(changed));
  if (!kept.empty()) r.json.insert("kept", names_json(kept));
  r.lines.push_back(std::to_string(sent) + " write commands sent");
  r.lines.push_back(changed.empty() ? "no value changed" : "changed " + names_text(changed));
  if (!verify) return r;

  net::SettingsRead after;
  // A silent read-back is reported as a failure, not as silent, since the writes already went out;
  // an interrupted read-back passes through as it is.
  if (auto stop = read_or_fail(client, address, options, after, "not verified")) {
    if (stop->status == UnitStatus::Silent) return failed("13 write commands sent, but the read-back got no response");
    return *stop;
  }
  QJsonArray differences;
  std::vector<std::string> lines;
  for (const auto& info : link::settings_in_write_order()) {
    const bool missing = holds(after.missing, info.code);
    // Only settings that are missing or read back with different text are listed; secret values
    // are left out of the JSON and masked in the lines unless --show-secrets.
    if (!missing && value_text(after.settings, info.code) == value_text(wanted, info.code)) continue;
    QJsonObject d;
    d.insert("setting", net::from_latin1(info.key));
    const bool secret = info.secret && !showSecrets;
    if (!secret) d.insert("wrote", value_json(wanted, info.code));
    if (missing) {
      lines.push_back(std::string(info.key) + ": no reply to the read-back");
    } else {
      if (!secret) d.insert("unit", value_json(after.settings, info.code));
      lines.push_back(std::string(info.key) + ": wrote " + shown(wanted, info.code, showSecrets) + ", unit has " +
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
  // Any difference fails the unit; a secret that differs is named by its key only.
  r.status = UnitStatus::Failed;
  r.exitCode = kExitFailed;
  r.lines.push_back("read back: " + std::to_string(differences.size()) +
                    (differences.size() == 1 ? " setting differs" : " settings differ"));
  r.lines.insert(r.lines.end(), lines.begin(), lines.end());
  return r;
}

}  // namespace

int run_get(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("get", args, console, cmd))
    return *code;
  const bool showSecrets = cmd.parsed.has("--show-secrets");
  return run_fleet(cmd.hosts, cmd.fleet,
                   [&](const QString& a, net::UdpClient& c) { return get_job(a, c, cmd.fleet, showSecrets); },
                   console);
}

int run_set(const Args& args, Console& console) {
  UnitCommand cmd;
  Changes changes;
  // Each positional argument with '=' is a KEY=VALUE change and each other one is a host, in any
  // order; only the hosts go back to prepare_unit_command.
  auto take = [&](std::vector<std::string>& positional) -> std::optional<std::string> {
    std::vector<std::string> hosts;
    for (const auto& p : positional) {
      if (p.find('=') == std::string::npos) {
        hosts.push_back(p);
        continue;
      }
      Change change;
      if (auto refusal = parse_assignment(p, change)) return refusal->text;
      // The same setting given twice is refused even with the same value, e.g. "HOSTNAME=a
      // HOSTNAME=b".
      for (const Change& c : changes)
        if (c.info.code == change.info.code) return std::string(c.info.key) + " is given twice";
      changes.push_back(change);
    }
    if (changes.empty()) return std::string("no KEY=VALUE given");
    positional = hosts;
    return std::nullopt;
  };
  if (auto code = prepare_unit_command("set", args, console, cmd, take))
    return *code;
  const bool verify = cmd.parsed.has("--verify");
  const bool showSecrets = cmd.parsed.has("--show-secrets");
  // set uses the default IdentityRule, so identity settings given on the command line are written
  // to every host.
  return run_fleet(
      cmd.hosts, cmd.fleet,
      [&](const QString& a, net::UdpClient& c) { return apply_job(a, c, cmd.fleet, changes, verify, showSecrets); },
      console);
}

// ---- export ------------------------------------------------------------------

namespace {

// The settings carry the password only with --show-secrets; the top-level "mac" lets an import
// tell which unit the document came from.
QByteArray export_document(const std::string& host, const link::UnitSettings& s, bool showSecrets) {
  QJsonObject doc;
  doc.insert("format", "veltra-settings");
  doc.insert("version", 1);
  doc.insert("host", qtext(host));
  doc.insert("mac", qtext(link::format_mac(s.mac)));
  doc.insert("settings", settings_json(s, showSecrets));
  return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// QSaveFile keeps the previous file unless every byte was written and committed.
std::optional<std::string> save(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
  return std::nullopt;
}

// A host names its file inside the directory, so it must be a plain name.
bool plain_file_name(const std::string& host) {
  // Refuses an empty name, ".", "..", any name with / or \, and bytes below 0x20, so host +
  // ".json" stays one file inside the directory.
  return !host.empty() && host != "." && host != ".." && host.find_first_of("/\\") == std::string::npos &&
         std::none_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace

int run_export(const Args& args, Console& console) {
  UnitCommand cmd;
  if (auto code = prepare_unit_command("export", args, console, cmd))
    return *code;
  const bool showSecrets = cmd.parsed.has("--show-secrets");
  const std::string output = cmd.parsed.value("--output");
  const bool several = cmd.hosts.size() > 1;
  // With one host, -o names the file itself; with several it names a directory that gets one
  // HOST.json per host.
  if (several && output.empty()) return usage_error(console, "several hosts need -o DIR", "export");
  if (several) {
    for (const auto& h : cmd.hosts)
      if (!plain_file_name(h)) return usage_error(console, h + ": cannot name a file after this host", "export");
    // The directory and any parents are made before any unit is read, so a directory that cannot
    // be made fails the whole command at once.
    if (!QDir().mkpath(qtext(output))) {
      console.err("cannot create the directory " + output);
      return kExitFailed;
    }
  }
  return run_fleet(
      cmd.hosts, cmd.fleet,
      [&](const std::string& host, const QString& address, net::UdpClient& client) {
        net::SettingsRead read;
        if (auto stop = read_or_fail(client, address, cmd.fleet, read, "nothing exported")) return *stop;
        // Unlike get, export refuses a partial read, so a document never lacks a setting.
        if (!read.complete()) {
          UnitResult r = failed("no reply for " + names_text(read.missing) + "; nothing exported");
          r.json.insert("missing", names_json(read.missing));
          return r;
        }
        const QByteArray doc = export_document(host, read.settings, showSecrets);
        UnitResult r;
        if (output.empty()) {
          // Without -o, the indented JSON becomes the unit's output lines, trimmed of its trailing
          // newline.
          r.lines.push_back(doc.trimmed().toStdString());
          return r;
        }
        // Joined by hand: QDir::filePath would take a name starting with ':'
        // (as "::ffff:10.0.0.1" does) for a resource path outside the directory.
        const QString path = several ? qtext(output + "/" + host + ".json") : qtext(output);
        if (auto error = save(path, doc)) return failed(*error);
        r.lines.push_back("exported to " + path.toStdString());
        r.json.insert("file", path);
        return r;
      },
      console);
}

// ---- import ------------------------------------------------------------------

namespace {

std::optional<std::string> read_text_file(const std::string& path, std::string& out) {
  // Read in binary so the bytes reach the JSON or CSV parser unchanged; an unreadable file gives
  // "cannot read PATH".
  std::ifstream in(native_path(path), std::ios::binary);
  if (!in) return "cannot read " + path;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return std::nullopt;
}

// Prefixes the path but keeps the refusal's unfitCharacter flag, which decides the exit code in
// refused.
Refusal about(const std::string& path, Refusal refusal) {
  refusal.text = path + ": " + refusal.text;
  return refusal;
}

// A settings document and the unit it came from.
struct SettingsDocument {
  Changes changes;
  std::optional<link::Mac> sourceMac;  // its "mac", or else the MAC among its settings
};

std::optional<Refusal> document_from_file(const std::string& path, SettingsDocument& out) {
  std::string text;
  if (auto error = read_text_file(path, text)) return Refusal{*error};
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parse);
  if (parse.error != QJsonParseError::NoError)
    return Refusal{path + ": not JSON (" + parse.errorString().toStdString() + " at byte " +
                   std::to_string(parse.offset) + ")"};
  if (!doc.isObject()) return Refusal{path + ": expected a JSON object"};
  const QJsonObject top = doc.object();
  // A document may be the export format, with a "settings" object, or a bare object of settings,
  // which is then read whole.
  QJsonObject settings = top;
  if (top.contains("settings")) {
    if (!top.value("settings").isObject()) return Refusal{path + ": \"settings\" is not an object"};
    settings = top.value("settings").toObject();
  }
  if (auto refusal = changes_from_json(settings, out.changes)) return about(path, *refusal);

  Changes macs;
  // A top-level "mac" goes through the same MAC checks as a typed value; without one, the MAC
  // among the settings, if any, names the source unit.
  if (top.contains("mac") && top.value("mac").isString()) {
    Change source;
    if (auto refusal = typed_change(*setting_named("MAC"), top.value("mac").toString(), source))
      return about(path, Refusal{"\"mac\": " + refusal->text});
    macs.push_back(source);
  } else if (top.contains("mac")) {
    return Refusal{path + ": \"mac\" is not a string"};
  } else {
    std::copy_if(out.changes.begin(), out.changes.end(), std::back_inserter(macs),
                 [](const Change& c) { return c.info.code == Code::MAC; });
  }
  if (!macs.empty()) {
    // The MAC text becomes a Mac by applying the change to a scratch settings struct, so it parses
    // exactly as a write would.
    link::UnitSettings scratch;
    apply_changes(scratch, macs);
    out.sourceMac = scratch.mac;
  }
  return std::nullopt;
}

std::optional<Refusal> plan_from_csv(const std::string& path, std::vector<std::string>& hosts,
                                     std::map<std::string, Changes>& plan) {
  std::string text;
  if (auto error = read_text_file(path, text)) return Refusal{*error};
  std::vector<CsvRow> rows;
  if (auto error = parse_csv(text, rows)) return Refusal{path + ": " + *error};
  if (rows.empty()) return Refusal{path + ": empty"};
  const CsvRow& header = rows.front();
  int host_column = -1;
  std::vector<const link::Setting*> columns;
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string name = header[i];
    // Header names are trimmed of spaces; "host" matches in any case, and setting names go through
    // setting_named.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "host") {
      host_column = static_cast<int>(i);
      // columns keeps one entry per header cell, null for the host column and for read-only
      // settings, so cells in those columns are never written.
      columns.push_back(nullptr);
      continue;
    }
    const auto info = setting_named(name);
    if (!info) return Refusal{path + ": column " + std::to_string(i + 1) + ": unknown setting '" + name + "'"};
    columns.push_back(info->writable() ? info : nullptr);
  }
  if (host_column < 0) return Refusal{path + ": no 'host' column"};
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // Rows are numbered from 1, with the header as row 1, so the first data row is reported as row
    // 2.
    const std::string where = path + ": row " + std::to_string(r + 1) + ": ";
    if (row.size() > header.size()) return Refusal{where + "more cells than columns"};
    // A row may be shorter than the header; missing trailing cells, like empty ones, leave that
    // setting as the unit holds it.
    const std::string host = static_cast<std::size_t>(host_column) < row.size() ? row[static_cast<std::size_t>(host_column)] : "";
    if (host.empty()) return Refusal{where + "no host"};
    if (auto error = check_host(host)) return Refusal{where + *error};
    // Hosts are compared as written, so the same unit reached by two different spellings is not
    // caught here.
    if (plan.count(host)) return Refusal{where + "host " + host + " is planned twice"};
    Changes changes;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!columns[c] || row[c].empty()) continue;
      Change change;
      if (auto refusal = typed_change(*columns[c], row[c], change)) {
        refusal->text = where + refusal->text;
        return refusal;
      }
      changes.push_back(change);
    }
    hosts.push_back(host);
    plan[host] = changes;
  }
  return std::nullopt;
}

// A refused character is a mistake in what was typed, as on the command line;
// anything else wrong with the file makes it a bad file.
int refused(Console& console, const Refusal& refusal) {
  console.err(refusal.text);
  return refusal.unfitCharacter ? kExitUsage : kExitBadFile;
}

std::string kept_note(const std::vector<Code>& kept) { return "kept the unit's own " + names_text(kept); }

}  // namespace

int run_import(const Args& args, Console& console) {
  UnitCommand cmd;
  std::string file;
  // --csv is looked for in the raw args, because the take step and prepare_unit_command must know
  // it before the options are parsed.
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
  if (auto code = prepare_unit_command("import", args, console, cmd, take, !csv))
    return *code;
  const bool writeIdentity = cmd.parsed.has("--identity");
  if (writeIdentity && csv)
    return usage_error(console, "--identity is for a JSON document; a CSV plan writes its columns as given", "import");
  if (writeIdentity && cmd.hosts.size() > 1)
    return usage_error(console, "--identity writes one unit's MAC, STATIC_IP and HOSTNAME: give a single host",
                       "import");
  SettingsDocument document;
  std::map<std::string, Changes> plan;  // host as written -> changes
  if (csv) {
    std::vector<std::string> hosts;
    if (auto refusal = plan_from_csv(cmd.parsed.value("--csv"), hosts, plan)) return refused(console, *refusal);
    // Hosts on the command line are refused with --csv; the plan's hosts take their place, in the
    // file's row order.
    if (!cmd.hosts.empty()) return usage_error(console, "with --csv the hosts come from the file", "import");
    cmd.hosts = hosts;
    if (cmd.hosts.empty()) {
      console.err("the plan names no unit");
      return kExitBadFile;
    }
  } else if (auto refusal = document_from_file(file, document)) {
    return refused(console, *refusal);
  }
  // A plan is made per unit; a document belongs to the unit it came from.
  IdentityRule identity;
  // Without --identity, a JSON document's identity settings reach only the unit whose MAC matches
  // the document; with no source MAC, no unit gets them.
  if (!csv && !writeIdentity) identity = IdentityRule{false, document.sourceMac};
  const bool verify = cmd.parsed.has("--verify");
  const bool showSecrets = cmd.parsed.has("--show-secrets");
  const bool single = cmd.hosts.size() == 1;
  std::once_flag kept_said;
  return run_fleet(
      cmd.hosts, cmd.fleet,
      [&](const std::string& host, const QString& address, net::UdpClient& client) {
        // plan.at cannot miss: the hosts run are exactly the plan's keys.
        const Changes& changes = csv ? plan.at(host) : document.changes;
        std::vector<Code> kept;
        UnitResult r = apply_job(address, client, cmd.fleet, changes, verify, showSecrets, identity, &kept);
        // Nothing is said about kept settings when none were withheld or when the job wrote
        // nothing.
        if (kept.empty() || r.json.value("written").toInt() == 0) return r;
        if (single) {
          r.lines.insert(r.lines.begin(), kept_note(kept));
        } else {
          // With many units the note is printed once on stderr for the whole run, by whichever
          // unit reaches it first; a single unit gets it as its first line.
          std::call_once(kept_said, [&] {
            console.err(kept_note(kept) + " on every unit the document does not come from");
          });
        }
        return r;
      },
      console);
}

}  // namespace veltra::cli
