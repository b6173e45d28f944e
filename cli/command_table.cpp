/*
 * Holds the tool's description, the command table and the options every unit command shares, each
 * built once on first use and handed out by reference. The command list comes from make_commands,
 * whose descriptions splice in numbers from the settings table and the upload kinds, so help text
 * follows those limits rather than repeating them. Lookups by name search a list in order and
 * throw std::out_of_range when nothing matches. all_options adds the shared unit options to a unit
 * command's own options, and option_specs turns that list into what the parser reads, adding
 * --help.
 */
#include "cli/command_table.h"

#include <stdexcept>

#include "link/core/settings_table.h"
#include "link/core/upload_kind.h"

namespace veltra::cli {
namespace {

using C = Completion;

// How many characters a text setting takes, as the settings table says.
std::string typing_limit(std::string_view key) { return std::to_string(link::find_setting_by_key(key)->typing_limit); }

// Option entries used by both set and import, defined once so both list the same name and help
// text. The empty alias and empty value make each one a flag that takes nothing.
const OptionEntry kShowSecretsInDifferences{"--show-secrets", "", "", "show the mail password in differences"};
const OptionEntry kVerify{"--verify", "", "", "read every setting back and report each that differs (exit 1)"};
const OptionEntry kDryRun{"--dry-run", "", "", "print each setting that would change, old and new; write nothing"};

// Where discover and inventory send the presence query.
std::vector<OptionEntry> discovery_options(const char* timeout_help) {
  // Returns a new vector on each call, so discover and inventory can each append their own extra
  // options without affecting the other. Only the --timeout help text is supplied by the caller.
  // Entries with no fifth member keep Completion::Nothing; --interface completes to adapter names
  // and --host to host names.
  return {{"--interface", "", "NAME", "only the directed broadcast of this adapter ('all': every one)", C::Interface},
          {"--broadcast", "", "ADDR", "send to this broadcast address instead"},
          {"--range", "", "CIDR", "ask every address of 10.1.0.0/22 or 10.1.0.1-10.1.3.254 (repeatable)"},
          {"--rate", "", "N", "range queries a second, at most (default 250)"},
          {"--rounds", "", "K", "ask the addresses that stayed silent again, up to K rounds in all (default 1)"},
          {"--force", "", "", "sweep a range larger than a /16"},
          {"--address", "", "IP", "ask this unit (repeatable)"},
          {"--host", "", "NAME", "ask the unit with this name (repeatable)", C::Host},
          {"--hosts", "", "FILE", "ask every host listed (one a line; - for standard input)", C::File},
          {"--timeout", "", "MS", timeout_help}};
}

// Appended to discover's description after its own lines. It has no trailing newline, so it must
// come last there. At the point of use it is wrapped in std::string, because + cannot join a
// string literal to a character array.
const char kSweepDescription[] =
    "--range sends the query to every address of a range, one datagram each, at\n"
    "most --rate a second (default 250: each address without a unit keeps a\n"
    "neighbour lookup open for about 3 s, and 750 of them stay within the 1024\n"
    "entries of a Linux host's or router's neighbour table). A range leaves out\n"
    "its network, broadcast and multicast addresses; one larger than a /16 needs\n"
    "--force. --rounds K asks the addresses that stayed silent again, after the\n"
    "wait. Ranges and named units combine, and --interface all adds the broadcast\n"
    "of every adapter to them.";

// The table is data, one entry per command, and each description is laid out
// line by line as --help prints it: neither the length limit nor the format
// should break it up.
std::vector<CommandEntry> make_commands() {  // NOLINT(readability-function-size)
  // Entries are pushed in the order in which commands() returns them. named() returns the first
  // entry whose name matches, so each command name must appear only once here.
  std::vector<CommandEntry> out;
  // clang-format off
  out.push_back({
      .name = "discover",
      .summary = "list every unit that answers the presence query",
      .usage = {"discover [--interface NAME|all] [--broadcast ADDR] [--range CIDR]... [--rate N] [--rounds K] "
                "[--force] [--address IP]... [--host NAME]... [--hosts FILE] [--timeout MS] [--json]"},
      .description = "Sends the presence query and lists every unit that answers within the wait,\n"
                     "each once: address, source port, the adapter whose network holds the unit\n"
                     "(- when none does), and the unit's answer with control bytes as \\xNN.\n"
                     "Without --address, --host, --hosts or --broadcast the query goes out as the\n"
                     "directed broadcast of every adapter that is up (--interface all), so it\n"
                     "leaves by each adapter rather than by whichever one the route of\n"
                     "255.255.255.255 picks.\n" +
                     std::string(kSweepDescription),
      .options = discovery_options("how long to gather answers after the last query (default 1000)"),
      .notes = "Exit code 0 when at least one unit answered, 3 when none did, 130 when\n"
               "stopped by Ctrl-C (the units that answered until then are listed).",
  });
  // back() is the discover entry just pushed. --json is appended here rather than in
  // discovery_options because inventory takes the same options but gives --json a different help
  // text. Appending here also puts it last in discover's list.
  out.back().options.push_back({"--json", "", "", "one JSON object per unit: address, port, interface, payload"});
  // get is a unit command, so all_options adds --hosts, --json and the other shared unit options.
  // That is why its usage can name --json even though its own list holds only --show-secrets. Its
  // --show-secrets help text is its own and differs from the shared kShowSecretsInDifferences
  // entry.
  out.push_back({
      .name = "get",
      .summary = "read the fourteen settings",
      .usage = {"get HOST... [--hosts FILE] [--json] [--show-secrets]"},
      .description = "Reads the fourteen settings of each unit. The mail password shows as ********\n"
                     "(in JSON too) unless --show-secrets is given.\n"
                     "With one host each setting stands on a line of its own (KEY=value); with\n"
                     "several, each unit's settings share one line after its host. Settings the\n"
                     "unit did not answer for are named on standard error (exit 1).",
      .options = {{"--show-secrets", "", "", "show the mail password"}},
      .unit_command = true,
      .operands = {C::Host},
  });
  // The description is built at run time: each typing_limit call reads that key's limit from the
  // settings table when commands() first builds the table, so the help text changes when the table
  // changes. The two usage strings become two synopses. The operands complete to hosts and to
  // setting keys.
  out.push_back({
      .name = "set",
      .summary = "write settings (KEY=VALUE), optionally read back with --verify",
      .usage = {"set HOST... KEY=VALUE... [--verify] [--dry-run] [--hosts FILE] [--json]",
                "set --hosts FILE STATIC_IP=A.B.C.D+ [KEY=VALUE]... [--verify] [--dry-run]"},
      .description = "Writes settings the way the settings window does: all thirteen writable\n"
                     "settings, 100 ms apart, each from a socket of its own. Settings not given\n"
                     "keep the values the unit holds, which are read first; a unit whose values\n"
                     "cannot all be read is left alone.\n"
                     "Keys: DHCP NTP NTP_STATIC (on/off), HOSTNAME (" + typing_limit("HOSTNAME") +
                     " chars), MAC (00-1A-2B-3C-4D-5E),\n"
                     "GATEWAY NETMASK STATIC_IP NTP_SERVER (dotted IPv4), MAIL_NAME (" + typing_limit("MAIL_NAME") +
                     "), MAIL_PASS (" + typing_limit("MAIL_PASS") + "),\n"
                     "MAIL_SMTP (" + typing_limit("MAIL_SMTP") + "), MAIL_RCPT (" + typing_limit("MAIL_RCPT") +
                     "); in any case. DYNAMIC_IP is read-only.\n"
                     "Texts may hold the characters U+0020..U+007E and U+00A0..U+00FF (one byte each\n"
                     "on the unit); others and control characters are refused.\n"
                     "MAC, STATIC_IP and HOSTNAME tell units apart: with several units they are\n"
                     "refused (a CSV plan for import --csv gives each unit its own).\n"
                     "STATIC_IP=A.B.C.D+ gives the hosts successive addresses in list order (A.B.C.D,\n"
                     "the next, ...). Every unit is read first; an address that the remembered\n"
                     "inventory or a read shows held by another unit, or outside the unit's subnet\n"
                     "(its GATEWAY under its NETMASK), is refused before anything is written.\n"
                     "A unit does not answer a write: without --verify the output says what was sent\n"
                     "(\"sent new NTP_SERVER; not read back\"), and \"changed\" only what a read-back\n"
                     "found. In JSON \"sent\" lists the new values sent, \"changed\" the same (kept for\n"
                     "scripts), \"confirmed\" those the read-back found.\n"
                     "Every write command is recorded in the audit log first (see veltra audit).",
      .options = {kVerify, kDryRun, kShowSecretsInDifferences},
      .unit_command = true,
      .operands = {C::Host, C::Setting},
  });
  // The second synopsis takes several hosts with -o naming a directory. The single --output entry
  // covers both forms and completes to file names. Because export is a unit command, it also gets
  // the shared --hosts and --json options.
  out.push_back({
      .name = "export",
      .summary = "a unit's settings as a JSON document",
      .usage = {"export HOST [-o FILE] [--show-secrets]", "export HOST... -o DIR"},
      .description = "Writes a unit's settings as a JSON document, a full backup of that unit:\n"
                     "  {\"format\": \"veltra-settings\", \"version\": 1, \"host\": ..., \"mac\": ...,\n"
                     "   \"settings\": {KEY: value}}\n"
                     "\"host\" and \"mac\" record the unit it came from. Flags are true/false,\n"
                     "addresses and the MAC strings, texts strings whose characters U+0000..U+00FF\n"
                     "stand for the unit's bytes. MAIL_PASS is left out unless --show-secrets is\n"
                     "given (an import then keeps the unit's password).\n"
                     "With several hosts, -o names a directory that receives HOST.json per unit,\n"
                     "named after the host as given; so does an existing directory with one host.",
      .options = {{"--output", "-o", "PATH",
                   "file (one host) or directory (several, or one that exists); default or -: standard output",
                   C::File},
                  {"--show-secrets", "", "",
                   "include the mail password; a file written is then readable by its owner only (mode 0600)"}},
      .unit_command = true,
      .operands = {C::Host},
  });
  // The operands complete to hosts and files in any order, since the JSON document may be FILE or
  // -. --csv completes to a file name; the entry's last member sets that completion.
  out.push_back({
      .name = "import",
      .summary = "apply a JSON document, or a CSV roll-out plan, to units",
      .usage = {"import HOST... FILE|- [--verify] [--dry-run] [--identity]",
                "import --csv FLEET.csv|- [--verify] [--dry-run]"},
      .description = "Applies settings from a JSON document (as written by export, or a bare\n"
                     "object of KEY: value) to every host, like set: keys left out keep the unit's\n"
                     "values; DYNAMIC_IP is read-only and skipped. A document's texts may hold what\n"
                     "a unit holds (control characters, a thirteenth HOSTNAME character), so an\n"
                     "export restores its unit byte for byte.\n"
                     "MAC, STATIC_IP and HOSTNAME tell units apart, so a document writes them only\n"
                     "to the unit it came from (the same MAC); every other unit keeps its own, and\n"
                     "the output says so. --identity writes them to the one host given.\n"
                     "A CSV file holds one unit a row: a 'host' column and a column per setting\n"
                     "(named as in set); an empty cell keeps the unit's value. Its columns are\n"
                     "written as given, MAC, STATIC_IP and HOSTNAME too; a cell that starts with\n"
                     "quotes before =, +, -, @, a tab or a carriage return loses one quote (the\n"
                     "inventory's CSV writes such cells so). A FILE or FLEET.csv of - is read from\n"
                     "standard input. A plan naming one unit twice, or giving two rows one MAC,\n"
                     "STATIC_IP or HOSTNAME, is refused (exit 6). The whole file is checked\n"
                     "before anything is sent: a key or column given twice (in any case), a\n"
                     "read-only column, a flag that is not true or false in JSON, or a \"format\"\n"
                     "or \"version\" not this tool's is refused (exit 5).",
      .options = {{"--csv", "", "FILE", "the roll-out plan", C::File},
                  {"--identity", "", "", "write MAC, STATIC_IP and HOSTNAME from the document (one host only)"},
                  kVerify,
                  kDryRun,
                  kShowSecretsInDifferences},
      .unit_command = true,
      .operands = {C::Host, C::File},
  });
  // The size limits come from the upload kinds. The system figure is max_size + 1 after "under",
  // so a max_size of 1000 prints "under 1001 bytes", which allows exactly 1000. The web server
  // figure is printed as max_size itself after "at most".
  out.push_back({
      .name = "upload",
      .summary = "send a system file (.bin) or web server file (.wsf)",
      .usage = {"upload HOST... (--system FILE.bin | --wsf FILE.wsf) [--resend N] [--canary N] [--hosts FILE]"},
      .description = "Sends the file the way the settings window does: an announcement, then\n"
                     "256-byte blocks, each acknowledged by the unit. A system file must be under\n" +
                     std::to_string(link::kSystemUpload.max_size + 1) + " bytes, a web server file at most " +
                     std::to_string(link::kWebUpload.max_size) + " bytes.\n"
                     "On a terminal one unit's upload shows a progress bar; otherwise progress is\n"
                     "printed as plain lines. The outcome is the window's own text.",
      .options = {{"--system", "", "FILE", "a system file (.bin)", C::File},
                  {"--wsf", "", "FILE", "a web server file (.wsf)", C::File},
                  {"--resend", "", "N",
                   "send a block (or the announcement) that meets silence again, up to N times in a row, "
                   "after a wait learnt from the unit's round trips (a few ms on a LAN); the unit is given up "
                   "only after a whole --timeout of silence. Default 0: the first block without a reply ends "
                   "the upload, as in the window"},
                  {"--canary", "", "N",
                   "upload to the first N units first; if any of them fails, no other unit starts"}},
      .unit_command = true,
      .operands = {C::Host},
      .notes = "Exit codes: 0 \"File successfully transmited.\", 3 \"Abort! No response from Client.\",\n"
               "4 \"Abort! Retried 3 times, but Checksum Error.\", 5 bad file (nothing sent).",
  });
  // inventory is not a unit command, so it gets none of unit_options(). It starts from
  // discovery_options and gets its own --jobs, --retries and --json through the insert below. Its
  // --timeout is the discovery wait; --read-timeout is the wait while reading settings.
  out.push_back({
      .name = "inventory",
      .summary = "find every unit, read its settings, list findings and what changed since the last run",
      .usage = {"inventory [--range CIDR]... [--rate N] [--rounds K] [--interface NAME|all] [--hosts FILE] "
                "[-o FILE.csv|FILE.json|- --format csv|json] [--metrics FILE.prom] [--no-remember] [--json]"},
      .description =
          "Finds units as discover does (the same options), reads the fourteen settings\n"
          "of every unit that answers (--jobs at once, as get) and prints one row per\n"
          "unit, keyed by MAC: address, adapter, answer and settings (the mail password\n"
          "never), then the findings:\n"
          "  two addresses answering with one MAC;\n"
          "  one STATIC_IP configured on two units, or a unit's STATIC_IP that is\n"
          "  another unit's answering address;\n"
          "  a unit answering from an address that is neither its STATIC_IP (DHCP off)\n"
          "  nor in the subnet of its GATEWAY under its NETMASK.\n"
          "The inventory is remembered in the user's data folder (inventory.json; see\n"
          "veltra audit for where that is). Each run says, against the last one, which\n"
          "units are new, which are gone (offline, with when they were last seen) and\n"
          "which changed, with each changed setting's old and new value. A unit counts\n"
          "as gone only where this run looked for it. A remembered file that cannot be\n"
          "read is kept aside under a new name and the run counts as the first.\n"
          "--metrics writes the run in the text format of the node exporter's textfile\n"
          "collector (put it in the collector's folder, named *.prom): units answering,\n"
          "read in full and offline, findings by kind, when the run ended and how long it\n"
          "took, and per unit (labels mac and address) veltra_unit_up, its last-seen\n"
          "time and its findings. The file is written beside its place and renamed into\n"
          "it, so a reader sees the last run whole, never half of one; a run stopped by\n"
          "Ctrl-C or SIGTERM leaves it as it was.",
      .options = discovery_options("how long to gather answers after the last query (default 1000)"),
      .notes = "Exit code 0 when at least one unit answered and every one was read, 1 when\n"
               "a unit's settings could not be read, 3 when no unit answered.\n"
               "In the CSV a cell a spreadsheet would run as a formula (=, +, -, @, a tab or a\n"
               "carriage return first) starts with a single quote.",
  });
  // These are appended after the discovery options, so inventory's help lists them after
  // --timeout. The list carries its own copies of --jobs, --retries and --json with help that fits
  // inventory.
  out.back().options.insert(
      out.back().options.end(),
      {{"--output", "-o", "FILE",
        "also write the inventory to FILE.csv or FILE.json (by its ending, or --format); -: standard output, "
        "which then holds the report alone",
        C::File},
       {"--format", "", "csv|json", "the format of -o whatever its name (needed for -o - and -o /dev/stdout)"},
       {"--metrics", "", "FILE", "also write the run as metrics for the node exporter's textfile collector", C::File},
       {"--no-remember", "", "", "compare with the remembered inventory but leave it unchanged"},
       {"--jobs", "-j", "N", "units read at once (default 32)"},
       {"--read-timeout", "", "MS", "wait for each reply while reading settings (default 300)"},
       {"--retries", "", "N", "ask again after a read without reply (default 1)"},
       {"--json", "", "", "one JSON object per unit, then one per finding"}});
  // audit only reads the log, so it is not a unit command and takes only these three options. Its
  // --host still completes to host names.
  out.push_back({
      .name = "audit",
      .summary = "show the audit log of settings written and files uploaded to units",
      .usage = {"audit [--since TIME] [--host HOST] [--json]"},
      .description =
          "Every write command that goes out to a unit, from veltra (set, import) and\n"
          "from the settings window (\"Set Target\"), is appended to the audit log first:\n"
          "one JSON line with the time (UTC), program, user, host, the unit's MAC as\n"
          "last read, the setting, its old and new value (the mail password only as\n"
          "\"changed\" or \"unchanged\") and whether a read-back confirmed it (set and\n"
          "import --verify). A run that cannot write the log writes no unit (exit 5).\n"
          "The log is audit.jsonl in the user's data folder: $XDG_DATA_HOME/veltra\n"
          "(~/.local/share/veltra) on Linux, %LOCALAPPDATA%\\veltra on Windows, or the\n"
          "folder VELTRA_DATA_DIR names. Every unit's upload (veltra upload, the fleet\n"
          "window) adds one line when it ends: the kind (system or wsf), the file's\n"
          "name, size and SHA-256 digest, and how it ended (ok, failed, silent,\n"
          "interrupted) with the reason; units that were never started have none.\n"
          "This command prints one line per write command: time, program, user, host,\n"
          "MAC, setting, old -> new, and confirmed, NOT confirmed or not read back;\n"
          "and one per upload: time, program, user, host, MAC, \"upload\" and the\n"
          "kind, the file (name, size, the digest's first 12 digits) and the outcome.",
      .options = {{"--since", "", "TIME",
                   "only lines from then on: 2024-05-01, 2024-05-01T14:30 (local time unless it ends in Z "
                   "or +hh:mm), or 30m, 12h, 7d ago"},
                  {"--host", "", "HOST", "only lines about this host, as it was given", C::Host},
                  {"--json", "", "", "one JSON object per write command (confirmation merged in) and per upload"}},
      .notes = "Exit code 0, also when nothing matches; 5 when the log cannot be read.",
  });
  // wsf has no usage, description or options of its own. Its three subcommands live in parts and
  // are found by part_entry. In build's description, the "\n" placed after the size number keeps
  // each printed line within the layout the table's comment describes.
  out.push_back({
      .name = "wsf",
      .summary = "build, list and extract web server files",
      .notes = "Exit code 5 when an input file is missing or malformed.",
      .parts = {{.name = "build",
                 .summary = "make a web server file of files",
                 .usage = {"wsf build -o OUT.wsf FILE..."},
                 .description = "makes a web server file of the files in this order; each member is\n"
                                "named after its file name without the folder. A file over the " +
                                std::to_string(link::kWebUpload.max_size) +
                                "\n"
                                "bytes that upload takes is made, with a warning",
                 .options = {{"--output", "-o", "OUT.wsf", "the web server file to write (-: standard output)", C::File}},
                 .operands = {C::File}},
                {.name = "list",
                 .summary = "show each member's size and name",
                 .usage = {"wsf list FILE.wsf [--json]"},
                 .description = "shows each member's size and name: its text as the builder wrote it,\n"
                                "control characters and bytes that are no text as \\xNN",
                 .options = {{"--json", "", "", "one JSON object per member: name, size"}},
                 .operands = {C::File}},
                {.name = "extract",
                 .summary = "write each member into a directory",
                 .usage = {"wsf extract FILE.wsf DIR [--force]"},
                 .description = "writes each member into DIR (created if missing) under its own name,\n"
                                "byte for byte. A container whose member names are not plain names\n"
                                "(empty, '.', '..', holding '/', '\\', ':' or control bytes) or that\n"
                                "this system cannot use as file names is refused whole; an existing\n"
                                "file, or two members of one name, is refused unless --force. --force\n"
                                "replaces a file or a symbolic link of a member's name (the link\n"
                                "itself, never what it leads to), never a directory or anything else.",
                 .options = {{"--force", "", "", "replace existing files and links (see above)"}},
                 .operands = {C::File, C::Directory}}},
  });
  // clang-format on
  return out;
}

}  // namespace

// This is a function-local static, built on the first call (C++ makes that initialization
// thread-safe), and the returned reference stays valid for the rest of the program. exit_codes
// keeps the order written here.
const ToolEntry& tool() {
  static const ToolEntry entry{
      .name = "veltra",
      .summary = "set up networked units over UDP from a shell, one or thousands at once",
      .usage = "veltra COMMAND [ARGS]   (veltra COMMAND --help for each)",
      .description = "Sets up units over UDP port 33334, one or many at once.",
      .conventions =
          "Every unit command takes several hosts and --hosts FILE (- = standard input),\n"
          "serves up to --jobs units at once, prefixes each unit's line with its host and\n"
          "ends with a summary on standard error.\n"
          "Values are UTF-8 text; a unit gets them as its 8-bit characters (U+0000..U+00FF).",
      .exit_codes = {{0, "success"},
                     {1, "failure (with several hosts: any unit failed)"},
                     {2, "usage"},
                     {3, "no response"},
                     {4, "checksum error"},
                     {5, "bad file"},
                     {6,
                      "the run was refused before anything was sent to change a unit (one identity for "
                      "several units, successive addresses refused, a plan naming a unit twice)"},
                     {74, "an output could not be written (a full disk, an I/O error)"},
                     {130, "stopped by Ctrl-C"},
                     {141, "stopped because the reader of an output went away"},
                     {143, "ended by SIGTERM (on Windows: its console was closed)"}},
      .options = {{"--version", "", "", "the tool's version"}},
  };
  return entry;
}

// make_commands runs only on the first call. Later calls, and every command_entry lookup, reuse
// the same table, so the typing limits are read once.
const std::vector<CommandEntry>& commands() {
  static const std::vector<CommandEntry> table = make_commands();
  return table;
}

// The order here is the order in which all_options appends these after a unit command's own
// options, and therefore the order in which they appear in that command's help.
const std::vector<OptionEntry>& unit_options() {
  static const std::vector<OptionEntry> options = {
      {"--hosts", "", "FILE", "more hosts, one a line ('#' starts a comment); - reads standard input", C::File},
      {"--jobs", "-j", "N", "units served at once (default 32)"},
      {"--timeout", "", "MS", "wait for each reply (default 300)"},
      {"--retries", "", "N", "ask again after a read without reply (default 1)"},
      {"--json", "", "", "one JSON object per unit"},
      {"--failed-hosts", "", "FILE",
       "list the hosts that did not succeed there, for a re-run with --hosts FILE; a run that ends before "
       "anything was sent lists all its hosts after a comment saying why",
       C::File},
      {"--max-failures", "", "K", "after K units failed or were silent, start no new unit"},
  };
  return options;
}

namespace {

// Searches the list in order and returns the first entry with that name. It serves both for
// commands and for a command's parts. A missing name throws std::out_of_range naming it instead of
// returning an empty entry.
const CommandEntry& named(const std::vector<CommandEntry>& entries, std::string_view name) {
  for (const auto& entry : entries)
    if (entry.name == name) return entry;
  throw std::out_of_range("no command named " + std::string(name) + " in the table");
}

}  // namespace

// Looks the name up in the full table, so this call builds the table if nothing has built it yet.
const CommandEntry& command_entry(std::string_view name) { return named(commands(), name); }

// Searches only the given command's parts. For a command with no parts, such as get, every name
// throws.
const CommandEntry& part_entry(const CommandEntry& command, std::string_view name) {
  return named(command.parts, name);
}

// Starts from a copy of the command's own options and, for a unit command, appends unit_options().
// For get that gives --show-secrets followed by the seven shared options, eight entries in all.
// inventory, which is not a unit command, gets only its own list.
std::vector<OptionEntry> all_options(const CommandEntry& command) {
  std::vector<OptionEntry> out = command.options;
  if (command.unit_command) out.insert(out.end(), unit_options().begin(), unit_options().end());
  return out;
}

// Each option's second member is true exactly when the entry names a value, so "--timeout" with
// "MS" takes one and "--verify" with an empty value does not. The alias is passed through
// unchanged, even when it is empty.
std::vector<OptionSpec> option_specs(const CommandEntry& command) {
  std::vector<OptionSpec> specs;
  for (const auto& option : all_options(command)) specs.push_back({option.name, !option.value.empty(), option.alias});
  // --help with alias -h is added last for every command and takes no value, so for get the parser
  // sees nine specs.
  specs.push_back({"--help", false, "-h"});
  return specs;
}

}  // namespace veltra::cli
