// Uploads to many units at once, as operators run them: `veltra upload
// --hosts FILE --jobs N` against one veltra-sim process serving 1000 units on
// the same cores (127.6.0.1 to 127.6.3.232). Prints, from one run, the
// protocol floor (one 1 ms pause plus one measured round trip per block), one
// upload in the core loop and through veltra as ratios to the floor, and 64,
// 256 and 1000 uploads at once as ratios to one upload, with the CPU time of
// veltra (also per block) and of the simulated units, and the load average
// at the start of each run. The rows take turns
// round by round, so that other work on the machine weighs on all of them
// alike. Not a test: it asserts nothing.
//
// The floor's round trip is the one a block meets in an upload: the unit has
// been idle for the 1 ms pause before it, and an idle core wakes later than
// a busy one. It is measured with the answer watched for, so it holds the
// unit's time and the network's and none of the sender's. The round trip of
// back-to-back packets (the unit kept busy, which no upload does) gives the
// lower figure that earlier runs used; both ratios are printed.
//   fleet_upload_bench [--rounds N] [--at-once 64,256,1000] [--veltra PATH] [--sim PATH] [--baseline PATH]
// (--at-once picks the rows beside the yardstick, one upload, which always runs;
// --baseline runs another veltra's rows too, each right before or after the
// same row of the first, in turns, and prints them as a second table.)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_sandbox.h"
#include "bench/bench_support.h"
#include "bench/process_cpu.h"
#include "bench/round_trip.h"
#include "bench/unit_answers.h"
#include "link/core/block_transfer.h"
#include "link/core/requests.h"
#include "link/core/upload_kind.h"
#include "link/net/request_channel.h"
#include "link/net/uploader.h"

using namespace veltra;
using bench::Clock;
using bench::median;
using bench::ms;

namespace {

constexpr std::size_t kFileSize = 380000;
constexpr int kUnits = 1000;
const char* const kFirstUnit = "127.6.0.1";
const char* const kCoreClient = "127.6.8.250";

QString unitAddress(int i) {
  return QHostAddress(QHostAddress(QString::fromLatin1(kFirstUnit)).toIPv4Address() + static_cast<quint32>(i))
      .toString();
}

struct Run {
  double wallMs = 0;
  double veltraCpuMs = -1;
  double simCpuMs = -1;
  double load = -1;
  bool ok = false;
  QString said;  // veltra's last line on standard error when it failed
};

struct Row {
  int atOnce = 0;
  std::vector<Run> runs;

  std::vector<double> column(double Run::*field) const {
    std::vector<double> v;
    for (const Run& r : runs)
      if (r.ok && r.*field >= 0) v.push_back(r.*field);
    return v;
  }
  int failed() const {
    return static_cast<int>(std::count_if(runs.begin(), runs.end(), [](const Run& r) { return !r.ok; }));
  }
};

Run uploadAtOnce(const QString& veltra, const QString& hosts, const QString& file, int atOnce, qint64 simPid) {
  Run run;
  run.load = one_minute_load();
  const double childrenBefore = ended_children_cpu_seconds();
  const double simBefore = process_cpu_seconds(simPid);
  QProcess process;
  const auto start = Clock::now();
  process.start(veltra, {QStringLiteral("upload"), QStringLiteral("--hosts"), hosts, QStringLiteral("--wsf"), file,
                         QStringLiteral("--jobs"), QString::number(atOnce)});
  const bool finished = process.waitForFinished(300000);
  run.wallMs = ms(Clock::now() - start);
  const double simAfter = process_cpu_seconds(simPid);
  const double childrenAfter = ended_children_cpu_seconds();
  if (simBefore >= 0 && simAfter >= 0) run.simCpuMs = (simAfter - simBefore) * 1000.0;
  if (childrenBefore >= 0 && childrenAfter >= 0) run.veltraCpuMs = (childrenAfter - childrenBefore) * 1000.0;
  run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (!run.ok) {
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    run.said = QString::fromLocal8Bit(lines.isEmpty() ? QByteArray("(nothing)") : lines.back());
  }
  return run;
}

std::string cpuText(const std::vector<double>& cpuMs, double wallMs) {
  if (cpuMs.empty()) return "      -";
  char text[32];
  std::snprintf(text, sizeof text, "%6.0f%%", 100.0 * median(cpuMs) / wallMs);
  return text;
}

// Prints the rows' table; returns veltra's CPU per block of each row (-1
// where it could not be read).
std::vector<std::pair<int, double>> printTable(const std::vector<Row>& rows, double floorMs, std::size_t blocks) {
  std::printf("at once   wall ms   x floor   x one upload   veltra CPU   per block   sim CPU   load        failed\n");
  const double oneMs = median(rows[0].column(&Run::wallMs));
  std::vector<std::pair<int, double>> perBlock;
  for (const Row& row : rows) {
    const double wall = median(row.column(&Run::wallMs));
    const auto loads = row.column(&Run::load);
    const auto veltraCpu = row.column(&Run::veltraCpuMs);
    const double usPerBlock =
        veltraCpu.empty() ? -1.0 : median(veltraCpu) * 1000.0 / (static_cast<double>(blocks) * row.atOnce);
    perBlock.emplace_back(row.atOnce, usPerBlock);
    std::printf("%7d  %8.0f  %8.3f  %13.3f  %11s  %7.1f us  %8s   %4.1f-%-4.1f  %d/%d\n", row.atOnce, wall,
                wall / floorMs, wall / oneMs, cpuText(veltraCpu, wall).c_str(), usPerBlock,
                cpuText(row.column(&Run::simCpuMs), wall).c_str(),
                loads.empty() ? -1.0 : *std::min_element(loads.begin(), loads.end()),
                loads.empty() ? -1.0 : *std::max_element(loads.begin(), loads.end()), row.failed(),
                static_cast<int>(row.runs.size()));
    for (const Run& run : row.runs)
      if (!run.ok) std::printf("         failed run: %s\n", qPrintable(run.said));
  }
  return perBlock;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dir;
  if (!bench::sandboxRun(dir)) return 2;
  QCoreApplication app(argc, argv);
  int rounds = 3;
  QString veltra = QStringLiteral(VELTRA_CLI_PATH);
  QString simPath = QStringLiteral(VELTRA_SIM_PATH);
  QString baseline;
  std::vector<int> atOnceRows{1, 64, 256, 1000};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--at-once") {
      atOnceRows = {1};
      for (const QString& n : QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(',')))
        if (const int v = std::clamp(n.toInt(), 1, kUnits); v > 1) atOnceRows.push_back(v);
    } else if (a == "--veltra") veltra = QString::fromLocal8Bit(argv[i + 1]);
    else if (a == "--sim") simPath = QString::fromLocal8Bit(argv[i + 1]);
    else if (a == "--baseline") baseline = QString::fromLocal8Bit(argv[i + 1]);
  }

  const QString file = QDir(dir.path()).filePath(QStringLiteral("site.wsf"));
  const link::Bytes bytes = bench::fileBytes(kFileSize, 4242);
  {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  std::vector<QString> hostFiles;
  for (const int n : atOnceRows) {
    hostFiles.push_back(QDir(dir.path()).filePath(QStringLiteral("hosts-%1.txt").arg(n)));
    QFile f(hostFiles.back());
    if (!f.open(QIODevice::WriteOnly)) return 1;
    for (int i = 0; i < n; ++i) f.write((unitAddress(i) + QLatin1Char('\n')).toLatin1());
  }

  const double loadBefore = one_minute_load();
  QProcess sim;
  sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  sim.start(simPath, {QStringLiteral("--units"), QString::number(kUnits), QStringLiteral("--first"),
                      QString::fromLatin1(kFirstUnit)});
  if (!sim.waitForStarted(5000) || !bench::answers(unitAddress(0), QString::fromLatin1(kCoreClient)) ||
      !bench::answers(unitAddress(kUnits - 1), QString::fromLatin1(kCoreClient))) {
    std::fprintf(stderr, "the simulated units did not answer (%s)\n", qPrintable(simPath));
    return 1;
  }
  const qint64 simPid = sim.processId();

  // The floor and the core loop, from a client in this process, against the
  // first unit of the same process the uploads go to.
  net::UdpClient client;
  client.set_local_address(QHostAddress(QString::fromLatin1(kCoreClient)));
  client.set_receive_timeout(300);
  const std::size_t blocks = link::block_count(kFileSize);
  const double busyRttUs = bench::medianRoundTripUs(client, unitAddress(0), kFileSize, 2000);
  const double busyFloorMs = static_cast<double>(blocks) * (1.0 + busyRttUs / 1000.0);
  const double rttUs = bench::medianRoundTripUs(client, unitAddress(0), kFileSize, 1000, true, true);
  const double floorMs = static_cast<double>(blocks) * (1.0 + rttUs / 1000.0);
  std::vector<double> core;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    const net::UploadOutcome out = net::upload_bytes(client, unitAddress(0), link::kWebUpload, bytes, {});
    if (out.result == net::UploadResult::Succeeded) core.push_back(ms(Clock::now() - start));
  }

  // A simulated unit's first upload also takes the memory of its histories
  // from the system, which the rows should not count: one untimed upload to
  // every unit the rows use comes first.
  const auto largest =
      static_cast<std::size_t>(std::max_element(atOnceRows.begin(), atOnceRows.end()) - atOnceRows.begin());
  (void)uploadAtOnce(veltra, hostFiles[largest], file, atOnceRows[largest], simPid);

  std::vector<Row> rows;
  std::vector<Row> baseRows;
  for (const int n : atOnceRows) {
    rows.push_back({n, {}});
    baseRows.push_back({n, {}});
  }
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The two take turns at going first, so that neither always follows
      // the other's heaviest row.
      const bool baseFirst = !baseline.isEmpty() && r % 2 == 1;
      if (baseFirst) baseRows[i].runs.push_back(uploadAtOnce(baseline, hostFiles[i], file, rows[i].atOnce, simPid));
      rows[i].runs.push_back(uploadAtOnce(veltra, hostFiles[i], file, rows[i].atOnce, simPid));
      if (!baseline.isEmpty() && !baseFirst)
        baseRows[i].runs.push_back(uploadAtOnce(baseline, hostFiles[i], file, rows[i].atOnce, simPid));
    }
  }
  const double loadAfter = one_minute_load();
  sim.terminate();
  sim.waitForFinished(5000);

  std::printf("machine: %u cores, load average %.2f before the run, %.2f after it (its own threads count in it)\n",
              std::thread::hardware_concurrency(), loadBefore, loadAfter);
  std::printf("file: %zu bytes, %zu blocks; one veltra-sim process serves %d units on the same cores\n", kFileSize,
              blocks, kUnits);
  std::printf(
      "round trip of a 271-byte block and its acknowledgement after a 1 ms pause, the answer watched for:\n"
      "  %.1f us; back to back, the unit kept busy: %.1f us\n",
      rttUs, busyRttUs);
  std::printf("protocol floor: %zu x (1.000 ms + %.1f us) = %.1f ms (back to back: %.1f ms)\n", blocks, rttUs, floorMs,
              busyFloorMs);
  const double coreMs = median(core);
  std::printf("one upload, core loop in this process: %.1f ms, ratio to the floor %.3f (back to back %.3f)\n\n", coreMs,
              coreMs / floorMs, coreMs / busyFloorMs);

  std::printf(
      "%d rounds of `veltra upload --hosts FILE --jobs N`, medians; CPU as a share of the wall time, where\n"
      "100%% is one core, and veltra's per block; load average at the start of each run\n\n",
      rounds);
  const double oneMs = median(rows[0].column(&Run::wallMs));
  const std::vector<std::pair<int, double>> perBlock = printTable(rows, floorMs, blocks);
  if (!baseline.isEmpty()) {
    std::printf("\nthe same rows with %s, each run right before or after the one above, in turns\n\n",
                qPrintable(baseline));
    (void)printTable(baseRows, floorMs, blocks);
  }
  const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("\ngoals: one upload through veltra <= 1.05 x floor: %.3f, %s (back to back %.3f)\n", oneMs / floorMs,
              verdict(oneMs / floorMs <= 1.05), oneMs / busyFloorMs);
  for (const Row& row : rows) {
    const double limit = row.atOnce == 256 ? 1.5 : row.atOnce == 1000 ? 2.5 : 0.0;
    if (limit == 0.0) continue;
    const double ratio = median(row.column(&Run::wallMs)) / oneMs;
    std::printf("       %d at once <= %.1f x one upload: %.3f, %s\n", row.atOnce, limit, ratio,
                verdict(ratio <= limit));
  }
  for (const auto& [atOnce, us] : perBlock)
    if (atOnce > 1)
      std::printf("       veltra's CPU per block <= 5 us, %d at once: %.1f us, %s\n", atOnce, us,
                  verdict(us >= 0 && us <= 5.0));
  return 0;
}
