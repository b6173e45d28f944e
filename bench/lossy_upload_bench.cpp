// Uploads over a lossy link. For each condition, 20 seeded uploads of 380000
// bytes go through the relay to a simulated unit on loopback, without resends
// and with the recommended count, through the same upload core that
// `veltra upload --resend N` runs. It counts each outcome, and every wrong
// one: success shown while the unit does not hold the byte-identical file, or
// a failure shown while it does. Times are medians of the successful uploads,
// as ratios to the clean run of the same invocation. It also measures what a
// unit that really refuses a block costs now that a refusal is first given a
// grace. Not a test: it asserts nothing, but says which goals were met.
#include <QCoreApplication>
#include <QHostAddress>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "link/core/block_transfer.h"
#include "link/core/upload_kind.h"
#include "link/net/uploader.h"
#include "sim/sim_config.h"
#include "sim/sim_unit.h"
#include "tools/relay/udp_relay.h"

using namespace veltra;
using bench::Clock;
using bench::median;
using bench::ms;

namespace {

constexpr std::size_t kFileSize = 380000;
constexpr int kRecommendedResend = 15;
const char* const kRelayAddress = "127.0.86.10";
const char* const kUnitAddress = "127.0.86.20";
const char* const kClientAddress = "127.0.86.30";
const char* const kRefusingUnitAddress = "127.0.86.21";
const char* const kRefusalClientAddress = "127.0.86.31";

std::string fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

struct Condition {
  const char* name;
  relay::LinkFaults link;  // the same in both directions
};

std::vector<Condition> conditions() {
  relay::LinkFaults duplication, reordering, loss1, loss5, loss20;
  duplication.duplicate = 0.10;
  reordering.reorder = 0.02;
  loss1.drop = 0.01;
  loss5.drop = 0.05;
  loss20.drop = 0.20;
  return {{"clean", {}},
          {"10% duplication", duplication},
          {"2% reordering", reordering},
          {"1% loss each way", loss1},
          {"5% loss each way", loss5},
          {"20% loss each way", loss20}};
}

struct Tally {
  int success = 0, no_response = 0, checksum = 0, other = 0, wrong = 0;
  std::vector<double> success_ms;
  std::uint64_t resends = 0;
  double medianMs() const { return median(success_ms); }
};

// One row of the table: a condition with one resend count.
struct Cell {
  const Condition* condition;
  int resend;
  Tally tally;
};

sim::SimConfig unitAt(const char* address, const sim::Faults& faults = {}) {
  sim::SimConfig c;
  c.address = address;
  c.port = link::kUnitPort;
  c.faults = faults;
  return c;
}

net::UploadOutcome uploadOnce(const char* clientAddress, const char* target, const link::Bytes& file, int resends,
                              double* took) {
  net::UdpClient client;  // a fresh socket, as each run of the tool has
  client.set_local_address(QHostAddress(QString::fromLatin1(clientAddress)));
  client.set_receive_timeout(300);
  net::UploadOptions options;
  options.resends = resends;
  const auto start = Clock::now();
  net::UploadOutcome out = net::upload_bytes(client, QString::fromLatin1(target), link::kWebUpload, file, {}, options);
  *took = ms(Clock::now() - start);
  return out;
}

void fail(const char* what, const std::string& error) {
  std::fprintf(stderr, "cannot start the %s: %s\n", what, error.c_str());
  std::exit(1);
}

// One upload with the seed's fates, to a fresh unit behind a fresh relay.
void uploadThroughRelay(Cell& cell, std::uint32_t seed, const link::Bytes& file) {
  const Condition& condition = *cell.condition;
  sim::SimUnit unit(unitAt(kUnitAddress));
  if (const auto started = unit.start(); !started) fail("simulated unit", started.error());
  relay::RelayConfig rc;
  rc.listen_address = kRelayAddress;
  rc.unit_address = kUnitAddress;
  rc.faults.to_unit = rc.faults.from_unit = condition.link;
  rc.faults.seed = seed;
  relay::UdpRelay lossy(rc);
  if (const auto started = lossy.start(); !started) fail("relay", started.error());

  double took = 0;
  const net::UploadOutcome out = uploadOnce(kClientAddress, kRelayAddress, file, cell.resend, &took);
  // Datagrams the relay still holds back reach the unit before it is judged.
  std::this_thread::sleep_for(std::chrono::milliseconds(condition.link.hold_max_ms + 50));
  lossy.stop();
  const auto files = unit.files();
  const bool holds = !files.empty() && files.back().bytes == file && files.back().whole_sum_ok;
  Tally& t = cell.tally;
  if ((out.result == net::UploadResult::Succeeded) != holds) ++t.wrong;
  t.resends += out.resends;
  switch (out.result) {
    case net::UploadResult::Succeeded:
      ++t.success;
      t.success_ms.push_back(took);
      break;
    case net::UploadResult::NoResponse: ++t.no_response; break;
    case net::UploadResult::ChecksumError: ++t.checksum; break;
    default:
      ++t.other;
      std::printf("  %s: %s\n", condition.name, out.message().c_str());
      break;
  }
}

// What a unit that refuses a block costs: a 64-block file straight to the
// unit, clean and with one block refused, side by side. Before the grace a
// refusal cost the block sent again; now it costs the grace on top.
void measureRefusal(int runs) {
  const link::Bytes file = bench::fileBytes(64 * link::kBlockSize, 4711);
  sim::Faults refusing;
  refusing.wrong_ack_at = {32};
  sim::SimUnit unit(unitAt(kRefusingUnitAddress));
  if (!unit.start()) std::exit(1);
  std::vector<double> clean, refused;
  for (int i = 0; i < runs; ++i) {
    for (bool refuse : {false, true}) {
      unit.set_faults(refuse ? refusing : sim::Faults{});
      double took = 0;
      const net::UploadOutcome out = uploadOnce(kRefusalClientAddress, kRefusingUnitAddress, file, 0, &took);
      if (out.result != net::UploadResult::Succeeded || out.retry_count != (refuse ? 1 : 0))
        std::printf("  refusal run: %s, %d repeats\n", out.message().c_str(), out.retry_count);
      (refuse ? refused : clean).push_back(took);
      unit.clear_received();
    }
  }
  const double perBlock = median(clean) / 64.0;
  const double extra = median(refused) - median(clean);
  std::printf(
      "\na unit that refuses one block (64-block file straight to the unit, %d runs each, medians):\n"
      "clean %.2f ms, one block refused %.2f ms: the refusal costs %.2f ms, of which the block sent again\n"
      "%.2f ms and the wait for a late acknowledgement %.2f ms (the grace: %lld ms)\n",
      runs, median(clean), median(refused), extra, perBlock, extra - perBlock,
      static_cast<long long>(net::kStaleGrace.count()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int uploads = 20;
  int resend = kRecommendedResend;
  int refusalRuns = 20;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--uploads") uploads = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--resend") resend = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--refusal-runs") refusalRuns = std::max(1, std::atoi(argv[i + 1]));
    if (a == "--only") only = argv[i + 1];
  }
  const link::Bytes file = bench::fileBytes(kFileSize, 4711);
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) < 0) load[0] = -1;
  std::printf("machine: %u cores, load average %.2f\n", std::thread::hardware_concurrency(), load[0]);
  std::printf(
      "%d seeded uploads of %zu bytes (%zu blocks) per row, through the relay, receive timeout 300 ms;\n"
      "median of the successful uploads, as a ratio to the clean run without resends\n\n",
      uploads, kFileSize, link::block_count(kFileSize));
  std::printf("%-18s %6s %8s %12s %9s %6s %8s %10s %8s\n", "condition", "resend", "success", "no response", "checksum",
              "wrong", "resends", "median ms", "x clean");

  // Every row takes its turn with each seed, so that other work on the
  // machine, which comes and goes, weighs on all rows alike.
  const std::vector<Condition> all = conditions();
  std::vector<Cell> cells;
  for (const Condition& c : all) {
    // The clean run is the yardstick, so it always runs.
    if (!only.empty() && std::string(c.name) != "clean" && std::string(c.name).find(only) == std::string::npos)
      continue;
    for (int r : {0, resend}) cells.push_back({&c, r, {}});
  }
  for (int i = 0; i < uploads; ++i) {
    for (Cell& cell : cells) uploadThroughRelay(cell, 1000u + static_cast<std::uint32_t>(i), file);
    std::fprintf(stderr, "\rseed %d of %d done", i + 1, uploads);
  }
  std::fprintf(stderr, "\n");

  const double cleanMs = cells.front().tally.medianMs();
  int wrong = 0;
  for (const Cell& cell : cells) {
    const Tally& t = cell.tally;
    wrong += t.wrong;
    const std::string medianText = t.success ? fixed(t.medianMs(), 0) : "-";
    const std::string ratioText = t.success && cleanMs > 0 ? fixed(t.medianMs() / cleanMs, 3) : "-";
    std::printf("%-18s %6d %5d/%-2d %12d %9d %6d %8llu %10s %8s\n", cell.condition->name, cell.resend, t.success,
                uploads, t.no_response, t.checksum, t.wrong, static_cast<unsigned long long>(t.resends),
                medianText.c_str(), ratioText.c_str());
    if (t.other) std::printf("%-18s %6s %d other failures\n", "", "", t.other);
  }

  if (!only.empty()) return 0;
  const auto row = [&](const char* name, int r) -> const Tally& {
    for (const Cell& cell : cells)
      if (std::string(cell.condition->name) == name && cell.resend == r) return cell.tally;
    std::abort();
  };
  const auto verdict = [](bool met) { return met ? "met" : "NOT MET"; };
  const Tally& dup = row("10% duplication", 0);
  const Tally& loss5 = row("5% loss each way", resend);
  const Tally& loss20 = row("20% loss each way", resend);
  const Tally& cleanOn = row("clean", resend);
  std::printf("\ngoals (recommended resend count %d):\n", resend);
  std::printf("  any condition: 0 wrong outcomes: %d wrong, %s\n", wrong, verdict(wrong == 0));
  std::printf("  10%% duplication, no resend: all succeed: %d/%d, %s\n", dup.success, uploads,
              verdict(dup.success == uploads));
  std::printf("  5%% loss, resend: all succeed, median <= 1.5 x clean: %d/%d, %.3f, %s\n", loss5.success, uploads,
              loss5.medianMs() / cleanMs, verdict(loss5.success == uploads && loss5.medianMs() <= 1.5 * cleanMs));
  std::printf("  20%% loss, resend: >= 19/20 succeed, median <= 3 x clean: %d/%d, %.3f, %s\n", loss20.success, uploads,
              loss20.medianMs() / cleanMs,
              verdict(loss20.success * 20 >= 19 * uploads && loss20.medianMs() <= 3 * cleanMs));
  std::printf("  clean, resend on: median <= 1.02 x resend off: %.3f, %s\n", cleanOn.medianMs() / cleanMs,
              verdict(cleanOn.medianMs() <= 1.02 * cleanMs));

  measureRefusal(refusalRuns);
  return 0;
}
