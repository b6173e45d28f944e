// Whether the simulated unit's memory stays flat over many uploads. Starts two
// veltra-sim processes side by side on loopback, one that drops finished
// uploads and one that hands them to --save-dir, uploads to each the same
// number of times from worker threads with the shared upload core, and prints
// both resident set sizes after every step beside the bytes uploaded so far.
// Not a test: it asserts nothing.
//   sim_memory_bench [--uploads N] [--size BYTES] [--sim PATH]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/unit_answers.h"
#include "link/core/codes.h"
#include "link/core/requests.h"
#include "link/core/upload_kind.h"
#include "link/net/request_channel.h"
#include "link/net/uploader.h"

using namespace veltra;

namespace {

// Units per process, and so uploads in flight to each process at once.
constexpr int kUnitsPerSim = 4;
constexpr int kSteps = 10;

struct Sim {
  const char* label = "";
  QString first_address;  // of its kUnitsPerSim consecutive units
  QString client_prefix;  // the clients' loopback addresses: prefix + unit index
  bool save = false;
  QProcess process;
};

QString unit_address(const Sim& sim, int unit) {
  return QHostAddress(QHostAddress(sim.first_address).toIPv4Address() + static_cast<quint32>(unit)).toString();
}

// Resident set size in KiB, from the kernel's account of the process.
long rss_kib(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return std::atol(line.mid(6).trimmed().constData());
  return -1;
}

// Bytes that differ from block to block; their values do not matter here.
link::Bytes file_bytes(std::size_t size) {
  link::Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int uploads = 1000;
  std::size_t size = 32768;
  QString sim_path = QStringLiteral(VELTRA_SIM_PATH);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--uploads") uploads = std::max(kSteps * kUnitsPerSim, std::atoi(argv[i + 1]));
    if (flag == "--size") size = std::clamp<std::size_t>(std::strtoul(argv[i + 1], nullptr, 10), 1, 380000);
    if (flag == "--sim") sim_path = QString::fromLocal8Bit(argv[i + 1]);
  }
  QTemporaryDir saved;
  Sim sims[2];
  sims[0].label = "dropped";
  sims[0].first_address = QStringLiteral("127.0.84.200");
  sims[0].client_prefix = QStringLiteral("127.0.84.10");
  sims[1].label = "--save-dir";
  sims[1].first_address = QStringLiteral("127.0.84.210");
  sims[1].client_prefix = QStringLiteral("127.0.84.11");
  sims[1].save = true;
  for (Sim& sim : sims) {
    QStringList args{QStringLiteral("--units"), QString::number(kUnitsPerSim), QStringLiteral("--first"),
                     sim.first_address};
    if (sim.save) args << QStringLiteral("--save-dir") << saved.path();
    sim.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.process.start(sim_path, args);
    if (!sim.process.waitForStarted(5000) || !bench::answers(sim.first_address, sim.client_prefix + "0")) {
      std::fprintf(stderr, "cannot start %s at %s\n", qPrintable(sim_path), qPrintable(sim.first_address));
      return 1;
    }
  }

  const link::Bytes file = file_bytes(size);
  std::printf("%d uploads of %zu bytes (%zu blocks) to each simulated unit process, %d at a time\n", uploads, size,
              link::block_count(size), kUnitsPerSim);
  std::printf("%8s %14s %18s %18s\n", "uploads", "uploaded", "RSS, dropped", "RSS, --save-dir");
  auto row = [&](int done) {
    const double mib = static_cast<double>(size) * done / (1024.0 * 1024.0);
    std::printf("%8d %10.1f MiB %14ld KiB %14ld KiB\n", done, mib, rss_kib(sims[0].process.processId()),
                rss_kib(sims[1].process.processId()));
    std::fflush(stdout);
  };
  row(0);

  // Each step: every unit of both processes takes its share from a thread of
  // its own, then both processes are measured while idle.
  std::atomic<int> failed{0};
  // The histories fill during the first uploads; the second half shows
  // whether anything still grows.
  std::vector<long> half_rss(2, 0);
  int done = 0;
  for (int step = 1; step <= kSteps; ++step) {
    const int per_unit = (uploads * step / kSteps - done) / kUnitsPerSim;
    std::vector<std::thread> workers;
    for (Sim& sim : sims) {
      for (int unit = 0; unit < kUnitsPerSim; ++unit) {
        workers.emplace_back([&, target = unit_address(sim, unit), local = sim.client_prefix + QString::number(unit)] {
          net::UdpClient client;
          client.set_local_address(QHostAddress(local));
          client.set_receive_timeout(1000);
          for (int k = 0; k < per_unit; ++k)
            if (net::upload_bytes(client, target, link::kWebUpload, file, {}).result != net::UploadResult::Succeeded)
              ++failed;
        });
      }
    }
    for (auto& w : workers) w.join();
    done += per_unit * kUnitsPerSim;
    row(done);
    if (step == kSteps / 2)
      for (int i = 0; i < 2; ++i) half_rss[i] = rss_kib(sims[i].process.processId());
  }

  std::printf("failed uploads: %d\n", failed.load());
  const int secondHalf = done - done / 2;  // uploads, whole
  std::printf("second half (uploads %d to %d), beside the %.1f MiB uploaded in it:\n", done / 2, done,
              static_cast<double>(size) * secondHalf / (1024.0 * 1024.0));
  for (int i = 0; i < 2; ++i) {
    const long last = rss_kib(sims[i].process.processId());
    std::printf("  RSS, %-11s %ld KiB -> %ld KiB: %+ld KiB, ratio %.3f\n", sims[i].label, half_rss[i], last,
                last - half_rss[i],
                half_rss[i] > 0 ? static_cast<double>(last) / static_cast<double>(half_rss[i]) : 0.0);
  }
  std::printf("files in the save folder: %lld\n",
              static_cast<long long>(QDir(saved.path()).entryList(QDir::Files).size()));
  for (Sim& sim : sims) {
    sim.process.terminate();
    sim.process.waitForFinished(5000);
  }
  return failed.load() == 0 ? 0 : 1;
}
