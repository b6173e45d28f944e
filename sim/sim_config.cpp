/*
 * Builds a unit's configuration from the command line and an optional settings file. parse_args
 * handles --help and --silent alone and hands each other flag with its value to set_option, which
 * checks it and may read and apply a settings file. Settings text is parsed into a copy and
 * written back only when every line fits. unit_config derives each further unit of a group from
 * the first by offsetting its address, MAC and fault seed.
 */
#include "sim/sim_config.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "link/core/codes.h"
#include "link/core/hex.h"

namespace veltra::sim {
namespace {

std::string_view trim(std::string_view s) {
  // Only spaces, tabs, CR and LF count as blanks; an all-blank string trims to empty.
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Trailing characters, empty text and values outside T are refused, so "70000" fails for a
  // uint16_t port and "1x" fails anywhere; from_chars also accepts no leading plus or space.
  if (ec != std::errc{} || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// MAC in its written form, six groups of two hex digits split by "-" or ":".
std::optional<link::Mac> parse_mac_text(std::string_view text) {
  // 17 characters are six two-digit groups plus five separators.
  if (text.size() != 17) return std::nullopt;
  link::Mac mac{};
  for (std::size_t i = 0; i < 6; ++i) {
    // The separator before group i sits at index 3i-1, and separators may mix, so
    // "00-1A:2B-3C:4D-5E" is accepted.
    if (i > 0 && text[i * 3 - 1] != '-' && text[i * 3 - 1] != ':') return std::nullopt;
    const auto group = text.substr(i * 3, 2);
    unsigned value = 0;
    const auto [ptr, ec] = std::from_chars(group.data(), group.data() + 2, value, 16);
    if (ec != std::errc{} || ptr != group.data() + 2) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(value);
  }
  return mac;
}

// Sets one setting from its text; an error text when the value does not fit.
Result<void> set_value(link::UnitSettings& s, const link::Setting& info, std::string_view value) {
  // Each kind writes through its own member pointer in info, so one function sets any setting of
  // that kind.
  switch (info.kind) {
    case link::ValueKind::Flag: {
      if (value != "0" && value != "1") return fail("expected 0 or 1");
      s.*info.flag = value == "1";
      return {};
    }
    case link::ValueKind::Address: {
      const auto address = link::parse_ipv4(value);
      if (!address) return fail("expected a dotted IPv4 address");
      s.*info.address = *address;
      return {};
    }
    case link::ValueKind::MacAddress: {
      const auto mac = parse_mac_text(value);
      if (!mac) return fail("expected a MAC address like 00-1A-2B-3C-4D-5E");
      s.*info.mac = *mac;
      return {};
    }
    case link::ValueKind::Text: {
      const std::size_t capacity = info.text_capacity();
      // The limit is checked against the value's bytes as given, before the 0x00 test.
      if (value.size() > capacity) return fail("longer than " + std::to_string(capacity) + " characters");
      if (value.find('\0') != std::string_view::npos) return fail("holds a 0x00 byte");
      s.*info.text = std::string(value);
      return {};
    }
  }
  return fail("unknown kind");
}

Result<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode keeps the bytes as they are, so the CR of CRLF lines reaches the parser, whose
  // trim removes it.
  if (!in) return fail("cannot open settings file " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace

link::UnitSettings default_settings() {
  link::UnitSettings s;
  s.dhcp = false;
  s.ntp = true;
  s.ntp_static = false;
  s.hostname = "VELTRA-SIM";
  s.gateway = {192, 168, 1, 1};
  s.netmask = {255, 255, 255, 0};
  s.static_ip = {192, 168, 1, 50};
  s.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  s.ntp_server = {192, 168, 1, 2};
  s.dynamic_ip = {192, 168, 1, 77};
  s.mail_name = "unit@example.com";
  s.mail_pass = "secret";
  s.mail_smtp = "mail.example.com";
  s.mail_rcpt = "operator@example.com";
  return s;
}

Result<void> apply_settings_text(std::string_view text, link::UnitSettings& settings) {
  // Working on a copy makes the call all or nothing: an error on any line leaves the caller's
  // settings untouched.
  link::UnitSettings s = settings;
  int line_number = 0;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view raw = text.substr(0, eol);
    // A last line without a newline is still read; text ending in a newline stops the loop without
    // counting an extra empty line.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    ++line_number;
    const std::string_view line = trim(raw);
    // Blank and comment lines still advance line_number, so errors name the line as it stands in
    // the file.
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return fail(where + "expected KEY=value");
    // Key and value are both trimmed, so "HOSTNAME = x" sets HOSTNAME to x, and a text value can
    // neither start nor end with a blank.
    const std::string_view key = trim(line.substr(0, eq));
    const link::Setting* info = link::find_setting_by_key(key);
    if (!info) return fail(where + "unknown setting '" + std::string(key) + "'");
    if (auto set = set_value(s, *info, trim(line.substr(eq + 1))); !set)
      return fail(where + std::string(key) + ": " + set.error());
  }
  settings = s;
  return {};
}

std::string usage_text() {
  return "Usage: veltra-sim [OPTION]...\n"
         "Answers the unit protocol on UDP as a unit would, so that the setup window\n"
         "and veltra can be tried without hardware: many units in one process, faults\n"
         "injected on demand.\n"
         "\n"
         "  --address ADDR        address to listen on (default 127.0.0.1; 0.0.0.0 for all)\n"
         "  --port N              UDP port (default 33334; 0 = any free port)\n"
         "  --units N             serve N units, one per consecutive address (default 1);\n"
         "                        each after the first has the MAC and --seed of the one\n"
         "                        before plus one (the MAC's last three bytes)\n"
         "  --first ADDR          the first unit's address (the same as --address)\n"
         "  --settings FILE       KEY=value lines, keys DHCP, NTP, NTP_STATIC, HOSTNAME, GATEWAY,\n"
         "                        NETMASK, STATIC_IP, MAC, NTP_SERVER, DYNAMIC_IP, MAIL_NAME,\n"
         "                        MAIL_PASS, MAIL_SMTP, MAIL_RCPT\n"
         "  --query-payload TEXT  answer to UNIT_QUERY (default names the unit)\n"
         "  --silent              answer nothing\n"
         "  --delay MS            delay every reply\n"
         "  --late CODE:MS        extra delay for replies to one request code (repeatable)\n"
         "  --drop RATE           share of replies dropped, 0 to 1\n"
         "  --lose RATE           share of received datagrams lost on the way in, 0 to 1\n"
         "  --seed N              seed for --drop and --lose\n"
         "  --wrong-ack-every N   acknowledge every Nth block packet with a wrong number\n"
         "  --save-dir DIR        write every finished upload there (made if missing); in\n"
         "                        memory the unit keeps only its latest ones\n"
         "  --log FILE|-          log every datagram to FILE, or to stdout with -\n"
         "  --help                this text\n";
}

namespace {

// One option that takes a value; an error text when it is unknown or the
// value does not fit.
Result<void> set_option(SimConfig& c, const std::string& flag, const std::string& value) {
  if (flag == "--address" || flag == "--first") {
    c.address = value;
  } else if (flag == "--units") {
    const auto n = number<int>(value);
    if (!n || *n < 1 || *n > 65536) return fail("--units: expected 1 to 65536");
    c.units = *n;
  } else if (flag == "--port") {
    const auto port = number<std::uint16_t>(value);
    // Anything above 65535 fails the uint16_t parse; 0 is accepted and, per the usage text, asks
    // for any free port.
    if (!port) return fail("--port: expected 0 to 65535");
    c.port = *port;
  } else if (flag == "--settings") {
    const auto text = read_file(value);
    if (!text) return fail(text.error());
    if (auto applied = apply_settings_text(*text, c.settings); !applied) return fail(value + ": " + applied.error());
  } else if (flag == "--query-payload") {
    c.query_payload = value;
  } else if (flag == "--delay") {
    const auto ms = number<int>(value);
    if (!ms || *ms < 0) return fail("--delay: expected milliseconds");
    c.faults.delay_ms = *ms;
  } else if (flag == "--late") {
    const auto colon = value.find(':');
    // Without a colon the whole value is taken as the code and ms stays empty, so "103" alone is
    // refused; codes above 255 fail the uint8_t parse.
    const auto code = number<std::uint8_t>(std::string_view(value).substr(0, colon));
    const auto ms = colon == std::string::npos ? std::nullopt : number<int>(std::string_view(value).substr(colon + 1));
    if (!code || !ms || *ms < 0) return fail("--late: expected CODE:MS, e.g. 103:500");
    c.faults.delay_for_code[*code] = *ms;
  } else if (flag == "--drop" || flag == "--lose") {
    double rate = -1;
    std::istringstream in(value);
    in >> rate;
    // The stream must reach its end, so trailing text such as "0.5x" is refused.
    if (!in || !in.eof() || rate < 0.0 || rate > 1.0) return fail(flag + ": expected a rate from 0 to 1");
    (flag == "--drop" ? c.faults.drop_rate : c.faults.lose_rate) = rate;
  } else if (flag == "--seed") {
    const auto seed = number<std::uint32_t>(value);
    if (!seed) return fail("--seed: expected a number");
    c.faults.seed = *seed;
  } else if (flag == "--wrong-ack-every") {
    const auto n = number<int>(value);
    if (!n || *n < 0) return fail("--wrong-ack-every: expected a count");
    c.faults.wrong_ack_every = *n;
  } else if (flag == "--save-dir") {
    c.save_dir = value;
  } else if (flag == "--log") {
    c.log_path = value;
  } else {
    return fail("unknown option " + flag);
  }
  return {};
}

}  // namespace

Result<ParsedArgs> parse_args(const std::vector<std::string>& args) {
  ParsedArgs out;
  SimConfig& c = out.config;
  // Every error goes through refuse, which returns the help request instead when --help came
  // earlier; a --help after the error is never seen, as parsing stops there.
  auto refuse = [&](const std::string& text) -> Result<ParsedArgs> {
    if (out.help) return out;
    return fail(text);
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      out.help = true;
      continue;
    }
    if (flag == "--silent") {
      c.faults.silent = true;
      continue;
    }
    // A value flag given last has no value to take: "--port" alone reports that it needs a value,
    // a stray last word is an unknown argument.
    if (i + 1 >= args.size())
      return refuse(flag.rfind("--", 0) == 0 ? flag + " needs a value" : "unknown argument " + flag);
    // The value is consumed by ++i, so a value that starts with -- is taken as a value, not as the
    // next flag.
    if (auto set = set_option(c, flag, args[++i]); !set) return refuse(set.error());
  }
  const auto first = link::parse_ipv4(c.address);
  // Only a group needs a parsable address, whose first byte may be neither 0 nor 224 or above; a
  // single unit keeps any address text.
  if (c.units > 1 && (!first || (*first)[0] == 0 || (*first)[0] >= 224))
    return refuse("--units: the first address must be a unicast IPv4 address");
  return out;
}

SimConfig unit_config(const SimConfig& first, int index) {
  SimConfig config = first;
  if (index == 0) return config;
  const auto offset = static_cast<std::uint32_t>(index);
  if (const auto a = link::parse_ipv4(first.address)) {
    const std::uint32_t base =
        (std::uint32_t{(*a)[0]} << 24) | (std::uint32_t{(*a)[1]} << 16) | (std::uint32_t{(*a)[2]} << 8) | (*a)[3];
    const std::uint32_t mine = base + offset;
    config.address = link::format_ipv4({static_cast<std::uint8_t>(mine >> 24), static_cast<std::uint8_t>(mine >> 16),
                                        static_cast<std::uint8_t>(mine >> 8), static_cast<std::uint8_t>(mine)});
  }
  link::Mac& mac = config.settings.mac;
  // The MAC's last three bytes form one counter with carry: 3C-4D-FF plus 1 gives 3C-4E-00; a
  // carry past FF-FF-FF is lost, as only those three bytes are written back.
  const std::uint32_t low = ((std::uint32_t{mac[3]} << 16) | (std::uint32_t{mac[4]} << 8) | mac[5]) + offset;
  mac[3] = static_cast<std::uint8_t>(low >> 16);
  mac[4] = static_cast<std::uint8_t>(low >> 8);
  mac[5] = static_cast<std::uint8_t>(low);
  config.faults.seed = first.faults.seed + offset;
  return config;
}

}  // namespace veltra::sim
