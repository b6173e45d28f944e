// wsf build / list / extract: the web server file container on disk.
#include <QByteArray>
#include <QJsonObject>
#include <filesystem>
#include <set>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/input_file.h"
#include "cli/json_line.h"
#include "cli/member_file.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/plain_name.h"
#include "cli/unit_command.h"
#include "link/core/upload_kind.h"
#include "link/net/latin1.h"
#include "wsf/build/wsf_builder.h"
#include "wsf/format/container.h"

namespace veltra::cli {
namespace {

std::vector<OptionSpec> part_options(std::string_view part) {
  return option_specs(part_entry(command_entry("wsf"), part));
}

Result<std::vector<wsf::Member>> read_container_file(const std::string& path) {
  const auto bytes = read_input_file(path, kWebServerFile);
  if (!bytes) return fail(bytes.error());
  auto members = wsf::read_container(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!members) return fail(path + ": not a web server file: " + members.error().reason);
  return std::move(*members);
}

// A member's name as a person reads it: the text it was written as, control
// characters and bytes that are no text as \xNN.
std::string shown_name(const std::string& name) { return net::shown_text(wsf::member_name_text(name)).toStdString(); }

// Why a member name may not become a file name inside the target directory.
Result<void> check_member_name(const std::string& name) {
  const auto plain = check_plain_name(name, "/\\:");
  if (plain) return {};
  switch (plain.error()) {
    case NameFault::Empty: return fail("an empty name");
    case NameFault::DotName: return fail("the name '" + name + "'");
    case NameFault::PathSeparator: return fail("a path, not a plain name: " + shown_name(name));
    case NameFault::ControlByte: break;
  }
  return fail("control bytes in the name " + shown_name(name));
}

// A regular file (or a new name) is replaced once the container is whole, as
// the window's builder does; any other output gets the bytes built in memory.
Result<void> write_container(const std::string& out, const wsf::BuildPlan& plan, QByteArray& buffer, Console& console) {
  if (output_kind(out) == OutputKind::Replaced) {
    const auto written = wsf::write_wsf(QString::fromStdString(out), plan, buffer);
    if (!written) return fail(written.error().toStdString());
    return {};
  }
  const auto bytes = wsf::build_wsf(plan, buffer);
  if (!bytes) return fail(bytes.error().toStdString());
  return write_output(out, *bytes, console);
}

int build(const Args& args, Console& console) {
  auto options = parse_options(args, part_options("build"));
  if (!options) return usage_error(console, options.error(), "wsf");
  const ParsedOptions& parsed = *options;
  if (!parsed.has("--output")) return usage_error(console, "wsf build needs -o OUT", "wsf");
  if (parsed.positional.empty()) return usage_error(console, "wsf build needs at least one file", "wsf");
  QStringList paths;
  for (const auto& p : parsed.positional) paths << QString::fromStdString(p);
  const auto plan = wsf::plan_wsf(paths);
  if (!plan) {
    console.err(plan.error().toStdString());
    return kExitBadFile;
  }
  QByteArray buffer(static_cast<qsizetype>(wsf::kBufferBytes), '\0');
  const std::string out = parsed.value("--output");
  if (const auto written = write_container(out, *plan, buffer, console); !written) {
    console.err(written.error());
    return kExitFailed;
  }
  qint64 total = static_cast<qint64>(plan->header.size());
  for (const auto& f : plan->files) total += f.size;
  const std::size_t members = plan->files.size();
  const std::string said = "wrote " + out + ": " + std::to_string(members) +
                           (members == 1 ? " member, " : " members, ") + std::to_string(total) + " bytes";
  // Beside a container on standard output, the line goes where it does not
  // mix with its bytes.
  if (output_kind(out) == OutputKind::StandardOutput) {
    console.err(said);
  } else {
    console.out(said);
  }
  // Built on purpose perhaps, but the upload would refuse it only later.
  if (static_cast<std::uint64_t>(total) > link::kWebUpload.max_size)
    console.err(out + " has " + std::to_string(total) + " bytes: upload refuses a web server file of more than " +
                std::to_string(link::kWebUpload.max_size) + " bytes");
  return kExitOk;
}

int list(const Args& args, Console& console) {
  auto options = parse_options(args, part_options("list"));
  if (!options) return usage_error(console, options.error(), "wsf");
  const ParsedOptions& parsed = *options;
  if (parsed.positional.size() != 1) return usage_error(console, "wsf list takes one file", "wsf");
  const auto members = read_container_file(parsed.positional.front());
  if (!members) {
    console.err(members.error());
    return kExitBadFile;
  }
  for (const auto& m : *members) {
    if (parsed.has("--json")) {
      QJsonObject o;
      o.insert("name", wsf::member_name_text(m.name));
      o.insert("size", static_cast<qint64>(m.data.size()));
      console.out(json_line(o));
    } else {
      console.out(std::to_string(m.data.size()) + "\t" + shown_name(m.name));
    }
  }
  return kExitOk;
}

// DIR/name as the user reads it.
std::string shown_path(const std::string& dir, const std::string& name) {
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  const bool ends_in_separator = !dir.empty() && (dir.back() == '/' || dir.back() == separator);
  return dir + (ends_in_separator ? "" : std::string(1, separator)) + shown_name(name);
}

// Whether a member may be written where it would land; an exit code when
// not. A link that --force replaces is noted in links.
std::optional<int> check_landing(const std::string& dir, const std::string& name, bool force,
                                 std::set<std::string>& links, Console& console) {
  const std::string shown = shown_path(dir, name);
  switch (entry_kind(dir, name)) {
    case EntryKind::Missing: break;
    case EntryKind::RegularFile:
      if (force) break;
      console.err(shown + " exists; --force overwrites it");
      return kExitFailed;
    case EntryKind::SymbolicLink:
      if (force) {
        links.insert(name);
        break;
      }
      console.err(shown + " is a symbolic link; --force replaces the link itself, never what it leads to");
      return kExitFailed;
    case EntryKind::Other: console.err(shown + " exists and is not a file; nothing was written"); return kExitFailed;
  }
  return std::nullopt;
}

// Every name is checked before the first file is written: a container that
// tries to leave DIR, or to land on what it may not replace, writes nothing.
std::optional<int> check_members(const std::vector<wsf::Member>& members, const std::string& source,
                                 const std::string& dir, bool force, std::set<std::string>& links, Console& console) {
  std::set<std::string> names;  // as this system tells files apart
  for (const auto& m : members) {
    if (auto checked = check_member_name(m.name); !checked) {
      console.err(source + ": refused: a member has " + checked.error());
      return kExitBadFile;
    }
    const Result<std::string> key = member_file_key(m.name);
    if (!key) {
      console.err(source + ": refused: the member name " + shown_name(m.name) + " " + key.error());
      return kExitBadFile;
    }
    if (!names.insert(*key).second && !force) {
      console.err(source + ": two members are named " + shown_name(m.name) + "; --force keeps the last");
      return kExitFailed;
    }
    if (auto code = check_landing(dir, m.name, force, links, console)) return code;
  }
  return std::nullopt;
}

int extract(const Args& args, Console& console) {
  auto options = parse_options(args, part_options("extract"));
  if (!options) return usage_error(console, options.error(), "wsf");
  const ParsedOptions& parsed = *options;
  if (parsed.positional.size() != 2) return usage_error(console, "wsf extract takes a file and a directory", "wsf");
  const std::string& source = parsed.positional[0];
  const std::string& dir = parsed.positional[1];
  const bool force = parsed.has("--force");
  const auto members = read_container_file(source);
  if (!members) {
    console.err(members.error());
    return kExitBadFile;
  }
  std::set<std::string> links;  // members that take the place of a link
  if (auto code = check_members(*members, source, dir, force, links, console)) return *code;
  std::error_code ec;
  std::filesystem::create_directories(native_path(dir), ec);
  if (ec) {
    console.err("cannot create the directory " + dir + ": " + ec.message());
    return kExitFailed;
  }
  for (const auto& m : *members) {
    const std::string shown = shown_path(dir, m.name);
    // Written aside and renamed into place, so the check above cannot be
    // outrun: a link put there since is replaced or refused, never followed.
    if (auto written = write_member_file(dir, m.name, m.data, force); !written) {
      console.err("cannot write " + shown + ": " + written.error());
      return kExitFailed;
    }
    if (links.erase(m.name))
      console.err(shown + " was a symbolic link: the link is replaced, what it led to is untouched");
    console.out(std::to_string(m.data.size()) + "\t" + shown);
  }
  return kExitOk;
}

}  // namespace

int run_wsf(const Args& args, Console& console) {
  if (args.empty() || args.front() == "--help" || args.front() == "-h") {
    console.out(command_help(command_entry("wsf")));
    return args.empty() ? kExitUsage : kExitOk;
  }
  const Args rest(args.begin() + 1, args.end());
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    console.out(command_help(command_entry("wsf")));
    return kExitOk;
  }
  if (args.front() == "build") return build(rest, console);
  if (args.front() == "list") return list(rest, console);
  if (args.front() == "extract") return extract(rest, console);
  return usage_error(console, "unknown wsf command " + args.front(), "wsf");
}

}  // namespace veltra::cli
