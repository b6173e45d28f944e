// Captures a session with the simulated unit on loopback with tshark and
// checks what the Lua dissector, as made from the protocol's tables, makes of
// every datagram. Skipped, with the
// reason, where tshark is missing or may not capture.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "link/core/requests.h"
#include "link/core/unit_settings.h"
#include "sim/sim_unit.h"
#include "tests/sim/upload_packets.h"
#include "tests/support/loopback.h"
#include "tests/support/sim_units.h"
#include "tests/support/wait.h"

// Passed to posix_spawnp, so tshark runs with the test's own environment, PATH included.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using veltra::link::Bytes;
using namespace veltra::sim::testing;

// Looks for an executable named `program` in each PATH entry, skipping empty entries; an unset
// PATH finds nothing and gives false, which skips the test.
bool onPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// Starts a child process with its stdout and stderr sent to the two files, each created or
// truncated. Returns -1 if posix_spawnp fails, for example when the program is not on PATH.
pid_t spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Polls with WNOHANG until the child exits or `limitMs` passes. Returns the exit code only for a
// normal exit and -1 otherwise; on a timeout the child is killed and reaped.
int waitFor(pid_t pid, int limitMs) {
  int status = 0;
  if (veltra::tests::wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                std::chrono::milliseconds(limitMs)))
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// A file that is missing or cannot be opened reads as an empty string, so callers polling a file
// tshark has not yet created just see nothing yet.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a file that hold `text`.
std::size_t linesWith(const fs::path& p, const std::string& text) {
  // Counts lines, not occurrences: a line that holds `text` twice counts once, matching the
  // one-line-per-packet summaries it is used on.
  std::stringstream lines(slurp(p));
  std::size_t n = 0;
  for (std::string line; std::getline(lines, line);) n += line.find(text) != std::string::npos;
  return n;
}

// The client side of the session: one datagram, then its answer if any.
class Client {
 public:
  // Binding to the client's own block address puts both directions of the session inside the
  // capture filter "host <unit>". The 300 ms receive timeout keeps an unanswered exchange from
  // blocking the test.
  Client(const std::string& own, const std::string& unit) : unit_(unit) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, own.c_str(), &sa.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
      ADD_FAILURE() << "cannot bind the client to " << own;
    timeval wait{0, 300000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~Client() { ::close(fd_); }
  // Counts the sent datagram, then the answer only if one arrives within the receive timeout.
  // Writes pass `answered` false so the test does not wait 300 ms for nothing.
  void exchange(const Bytes& bytes, bool answered = true) {
    send(bytes, 33334);
    ++datagrams_;
    if (!answered) return;
    // A datagram larger than this buffer would be truncated, but it would still be counted.
    std::uint8_t buffer[9000];
    if (::recv(fd_, buffer, sizeof buffer, 0) >= 0) ++datagrams_;
  }
  // What went between the client and the unit, both ways.
  std::size_t datagrams() const { return datagrams_; }
  // A datagram to a port of the unit's address where nothing listens: the
  // capture filter takes it, the dissector does not.
  void probe() { send({'p'}, 9); }

 private:
  // Every session datagram goes to port 33334 and the probe goes to 9; send errors are ignored.
  void send(const Bytes& bytes, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, unit_.c_str(), &to.sin_addr);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  // The unit's address as text, parsed again on each send.
  std::string unit_;
  int fd_ = -1;
  // Session datagrams both ways; probes are not counted, so this can be compared with the " 33334
  // " lines of the capture summary.
  std::size_t datagrams_ = 0;
};

// Splits tshark's tab-separated field output into rows of cells. getline drops an empty field
// after a trailing tab, so each row is padded to at least the ten common columns.
std::vector<std::vector<std::string>> rows(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::stringstream cols(line);
    for (std::string cell; std::getline(cols, cell, '\t');) cells.push_back(cell);
    while (cells.size() < 10) cells.emplace_back();
    out.push_back(cells);
  }
  return out;
}

TEST(Dissector, DecodesACapturedSessionWithTheSimulatedUnit) {
  if (!onPath("tshark")) GTEST_SKIP() << "tshark is not installed (Debian package tshark)";
  // The process id in the name keeps parallel runs of the suite out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("veltra-dissector-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path capture = dir / "session.pcapng";

  // Within a fresh loopback block, .1 is the simulated unit and .2 is the client.
  const veltra::tests::Block net = veltra::tests::fresh_block();
  veltra::tests::SimUnits units;
  veltra::sim::SimConfig config;
  config.address = net.at(1);
  // This text must come back in the query reply's "veltra.query" column.
  config.query_payload = "unit on the bench";
  units.start(config);

  // Each packet captured is also summed up on a line of capture.out (-P),
  // at once (-l), its ports as numbers (-n): that is how the test knows what
  // the capture holds.
  const pid_t tshark =
      spawn({"tshark", "-i", "lo", "-n", "-f", "udp and host " + net.at(1), "-w", capture.string(), "-P", "-l"},
            dir / "capture.out", dir / "capture.err");
  ASSERT_GT(tshark, 0);
  // tshark writes "Capturing on" to stderr once it has opened the interface. If that does not
  // appear within 5 s, the test skips and quotes tshark's own reason.
  const bool capturing = veltra::tests::wait_until(
      [&] { return slurp(dir / "capture.err").find("Capturing on") != std::string::npos; }, std::chrono::seconds(5));
  if (!capturing) {
    ::kill(tshark, SIGKILL);
    ::waitpid(tshark, nullptr, 0);
    GTEST_SKIP() << "tshark may not capture on the loopback interface here: " << slurp(dir / "capture.err");
  }
  // The filter is in place once a probe shows in the capture (one every 50 ms).
  Client client(net.at(2), net.at(1));
  // Starting at the clock's epoch makes the first probe go out at once.
  auto lastProbe = std::chrono::steady_clock::time_point{};
  ASSERT_TRUE(veltra::tests::wait_until([&] {
    if (std::chrono::steady_clock::now() - lastProbe > std::chrono::milliseconds(50)) {
      client.probe();
      lastProbe = std::chrono::steady_clock::now();
    }
    // With -n the probe's destination port prints as the number 9; the surrounding spaces keep it
    // from matching addresses or other numbers that contain a 9.
    return linesWith(dir / "capture.out", " 9 ") > 0;
  })) << slurp(dir / "capture.err");

  // The order of exchanges here must match the order of rows in `expected` further down: the
  // query, then each setting read in load order, the two writes, the announcement and the blocks.
  client.exchange(veltra::link::build_unit_query());
  for (const auto& info : veltra::link::settings_in_load_order())
    client.exchange(veltra::link::build_read_request(info.code));
  client.exchange(veltra::link::write_text(veltra::link::Code::HOSTNAME, "BENCH-2"), false);
  client.exchange(veltra::link::write_ipv4(veltra::link::Code::GATEWAY, {10, 9, 8, 7}), false);
  // 300 bytes make two blocks, 256 and 44 bytes, which are the data lengths expected below.
  const Bytes file = patterned_file(300);
  client.exchange(announcement(file.size()));
  Bytes corrupted = block_packet(false, file, 0, plain_sum(file));
  // Flipping one byte inside the block makes its checksum fail, so the unit refuses it and the
  // same block is sent again unchanged.
  corrupted[20] ^= 0xFF;
  client.exchange(corrupted);
  client.exchange(block_packet(false, file, 0, plain_sum(file)));
  client.exchange(block_packet(false, file, 1, plain_sum(file)));

  // Every datagram of the session is in the capture before it is stopped.
  EXPECT_TRUE(veltra::tests::wait_until([&] {
    // Each session datagram, in either direction, shows " 33334 " on its summary line. Waiting
    // until there are at least as many lines as the client counted keeps the stop from cutting off
    // the tail of the session.
    return linesWith(dir / "capture.out", " 33334 ") >= client.datagrams();
  })) << slurp(dir / "capture.out");
  ::kill(tshark, SIGINT);
  ASSERT_EQ(waitFor(tshark, 10000), 0) << slurp(dir / "capture.err");

  const fs::path script = VELTRA_DISSECTOR;
  // The second pass reads the saved capture with the dissector loaded. "-Y veltra" keeps only
  // datagrams the dissector claims, so probes drop out. Output is one tab-separated row per
  // datagram, taking the first occurrence of each field.
  std::vector<std::string> read{"tshark", "-n",          "-r", capture.string(), "-X", "lua_script:" + script.string(),
                                "-Y",     "veltra",      "-T", "fields",         "-E", "separator=/t",
                                "-E",     "occurrence=f"};
  // Columns 1 to 10, shared by every kind of datagram.
  for (const char* field : {"veltra.kind", "veltra.code", "veltra.setting", "veltra.flag", "veltra.ipv4", "veltra.mac",
                            "veltra.text", "veltra.query", "veltra.ack", "veltra.size"})
    read.insert(read.end(), {"-e", field});
  // Columns 11 to 15, filled only on block rows.
  for (const char* field : {"veltra.block.number", "veltra.block.sum_ok", "veltra.block.data_len", "veltra.block.last",
                            "veltra.block.whole_sum"})
    read.insert(read.end(), {"-e", field});
  const pid_t reader = spawn(read, dir / "fields.txt", dir / "fields.err");
  ASSERT_GT(reader, 0);
  ASSERT_EQ(waitFor(reader, 30000), 0) << slurp(dir / "fields.err");
  const auto got = rows(slurp(dir / "fields.txt"));

  // kind, code, setting, flag, ipv4, mac, text, query, ack, size, number, sum ok, data bytes, last, whole sum
  using Row = std::vector<std::string>;
  // The first rows are the unit query and its reply, both under code 200.
  std::vector<Row> expected{
      {"request", "200", "", "", "", "", "", "", "", ""},
      {"reply", "200", "", "", "", "", "", "unit on the bench", "", ""},
  };
  // The values the simulated unit answers reads with, so each reply row can be predicted.
  const auto s = veltra::sim::default_settings();
  const auto ip = [](const veltra::link::Ipv4& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
  };
  // Each setting adds a read request under its read code and a reply under its own code. The
  // reply's value goes in the column for its type: flag 3, IPv4 4, MAC 5, text 6.
  for (const auto& info : veltra::link::settings_in_load_order()) {
    const std::string code = std::to_string(veltra::link::byte_of(info.code));
    const std::string name(info.key);
    expected.push_back(
        {"read request", std::to_string(veltra::link::read_code(info.code)), name, "", "", "", "", "", "", ""});
    Row r{"reply", code, name, "", "", "", "", "", "", ""};
    switch (info.code) {
      case veltra::link::Code::DHCP: r[3] = s.dhcp ? "1" : "0"; break;
      case veltra::link::Code::NTP: r[3] = s.ntp ? "1" : "0"; break;
      case veltra::link::Code::NTP_STATIC: r[3] = s.ntp_static ? "1" : "0"; break;
      case veltra::link::Code::GATEWAY: r[4] = ip(s.gateway); break;
      case veltra::link::Code::NETMASK: r[4] = ip(s.netmask); break;
      case veltra::link::Code::STATIC_IP: r[4] = ip(s.static_ip); break;
      case veltra::link::Code::DYNAMIC_IP: r[4] = ip(s.dynamic_ip); break;
      case veltra::link::Code::NTP_SERVER: r[4] = ip(s.ntp_server); break;
      case veltra::link::Code::MAC: r[5] = "00:1a:2b:3c:4d:5e"; break;
      case veltra::link::Code::HOSTNAME: r[6] = s.hostname; break;
      case veltra::link::Code::MAIL_NAME: r[6] = s.mail_name; break;
      case veltra::link::Code::MAIL_PASS: r[6] = s.mail_pass; break;
      case veltra::link::Code::MAIL_SMTP: r[6] = s.mail_smtp; break;
      case veltra::link::Code::MAIL_RCPT: r[6] = s.mail_rcpt; break;
      default: break;
    }
    expected.push_back(r);
  }
  // Neither write is followed by a reply row.
  expected.push_back({"write command", "3", "HOSTNAME", "", "", "", "BENCH-2", "", "", ""});
  expected.push_back({"write command", "10", "GATEWAY", "", "10.9.8.7", "", "", "", "", ""});
  expected.push_back({"announcement", "", "", "", "", "", "", "", "", "300"});
  // The announcement's reply acknowledges 65535, meaning no block has been accepted yet.
  expected.push_back({"reply", "255", "", "", "", "", "", "", "65535", ""});
  // The sum of the whole file as four lower-case hex digits after "0x", shown only on the last
  // block.
  const std::string whole = "0x" + [&] {
    char b[8];
    std::snprintf(b, sizeof b, "%04x", plain_sum(file));
    return std::string(b);
  }();
  // Block rows leave columns 1 to 10 empty apart from the kind, and fill number, sum ok, data
  // length, last and whole sum.
  auto block = [&](const char* number, const char* ok, const char* n, const char* last, std::string sum) {
    Row r{"block", "", "", "", "", "", "", "", "", "", number, ok, n, last, std::move(sum)};
    return r;
  };
  // The corrupted block is refused with the last accepted number (none yet).
  expected.push_back(block("513", "0", "256", "0", ""));
  expected.push_back({"reply", "255", "", "", "", "", "", "", "65535", ""});
  // The same block is sent again, now with a good checksum, and its reply acknowledges 513.
  expected.push_back(block("513", "1", "256", "0", ""));
  expected.push_back({"reply", "255", "", "", "", "", "", "", "513", ""});
  // The final block holds the remaining 300 − 256 = 44 bytes and is marked last.
  expected.push_back(block("514", "1", "44", "1", whole));
  expected.push_back({"reply", "255", "", "", "", "", "", "", "514", ""});

  // One row per datagram the dissector claimed; an extra or missing row would shift every
  // comparison after it.
  ASSERT_EQ(got.size(), expected.size()) << slurp(dir / "fields.txt");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Row want = expected[i];
    // Both rows are padded to 15 cells, so a short non-block row compares equal to its expected
    // empty block columns.
    want.resize(15);
    Row have = got[i];
    have.resize(15);
    // tshark prints booleans as 0/1 or False/True depending on its version.
    for (auto& cell : have) cell = cell == "True" ? "1" : cell == "False" ? "0" : cell;
    EXPECT_EQ(have, want) << "datagram " << i + 1;
  }
  // Reached only when no ASSERT failed earlier, so a failed run leaves its capture and outputs in
  // the folder for inspection.
  fs::remove_all(dir);
}

}  // namespace
