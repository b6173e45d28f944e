// How close the upload comes to what the protocol allows. Uploads a 380000-byte
// web server file to a simulated unit on loopback and prints, from one run:
// the protocol floor (one 1 ms pause plus one measured round trip per block),
// the core loop's time and ratio, the same through the settings dialog, and a
// TFTP put of the same bytes for scale. Not a test: it asserts nothing.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHostAddress>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "bench/bench_sandbox.h"
#include "bench/bench_support.h"
#include "bench/process_cpu.h"
#include "bench/round_trip.h"
#include "bench/window_upload.h"
#include "link/core/block_transfer.h"
#include "link/core/upload_kind.h"
#include "link/net/precise_pause.h"
#include "link/net/request_channel.h"
#include "link/net/uploader.h"
#include "settings/unit_settings_dialog.h"
#include "sim/sim_config.h"
#include "sim/sim_unit.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

using namespace veltra;
using app::createWindows;
using app::MainWindow;
using app::Windows;
using bench::Clock;
using bench::median;
using bench::medianRoundTripUs;
using bench::ms;
using bench::uploadThroughWindow;
using bench::waitFor;
using settings::UnitSettingsDialog;

namespace {

// Size of the web file uploaded in every run; the system file is cut from its first bytes.
constexpr std::size_t kFileSize = 380000;
// The unit and the two clients each get their own loopback address, so the core loop's client and
// the window's client bind apart.
const char* const kUnitAddress = "127.0.40.200";
const char* const kCoreClientAddress = "127.0.40.201";
const char* const kWindowClientAddress = "127.0.40.202";

// Process-wide user plus system time, so work done by the in-process simulated unit counts
// alongside the uploader's.
double cpuSeconds() { return process_cpu_seconds(); }

// Times each call of pause on Clock in milliseconds and returns the median, so a few late wake-ups
// do not move the figure.
double medianPauseMs(const std::function<void()>& pause, int samples) {
  std::vector<double> v;
  for (int i = 0; i < samples; ++i) {
    const auto start = Clock::now();
    pause();
    v.push_back(ms(Clock::now() - start));
  }
  return median(v);
}

// Starts tftp once per run with host and optional port split at the colon, e.g. "host:6969" gives
// host 6969 and remote names bench0.wsf, bench1.wsf; the time includes starting the process. A run
// that outlasts 30 s, exits nonzero or prints Error/error gives -1 for the whole measurement.
double tftpPutMs(const QString& server, const QString& path, int runs) {
  const QStringList hostPort = server.split(QLatin1Char(':'));
  std::vector<double> v;
  for (int i = 0; i < runs; ++i) {
    QProcess tftp;
    QStringList args{QStringLiteral("-m"), QStringLiteral("binary"), hostPort.value(0)};
    if (hostPort.size() > 1) args << hostPort[1];
    args << QStringLiteral("-c") << QStringLiteral("put") << path << QStringLiteral("bench%1.wsf").arg(i);
    const auto start = Clock::now();
    tftp.start(QStringLiteral("tftp"), args);
    if (!tftp.waitForFinished(30000) || tftp.exitCode() != 0) {
      std::printf("  tftp put failed: %s\n", tftp.readAll().constData());
      return -1;
    }
    const QByteArray said = tftp.readAll();
    if (said.contains("Error") || said.contains("error")) {
      std::printf("  tftp put failed: %s\n", said.constData());
      return -1;
    }
    v.push_back(ms(Clock::now() - start));
  }
  return median(v);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir sandbox;
  // When the sandbox cannot be set up, the benchmark exits with 2 before any application object
  // exists.
  if (!bench::sandboxRun(sandbox)) return 2;
  QApplication app(argc, argv);
  QString tftpServer;
  int runs = 3;
  // --tftp and --runs consume the next argument; runs is kept at least 1, and unknown arguments
  // are ignored.
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QStringLiteral("--tftp") && i + 1 < argc) tftpServer = QString::fromLocal8Bit(argv[++i]);
    if (a == QStringLiteral("--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
  }

  sim::SimConfig config;
  config.address = kUnitAddress;
  config.port = link::kUnitPort;
  sim::SimUnit unit(config);
  // The simulated unit lives in this process at kUnitAddress on the unit port; if it cannot start,
  // its error text is printed and nothing is measured.
  if (const auto started = unit.start(); !started) {
    std::fprintf(stderr, "cannot start the simulated unit: %s\n", started.error().c_str());
    return 1;
  }
  const QString target = QString::fromLatin1(kUnitAddress);
  // Same seed as the round-trip packet's data; the bytes are also written to bench.wsf for the
  // dialog and the tftp put.
  const link::Bytes file = bench::fileBytes(kFileSize, 12345);
  const QString path = QDir(sandbox.path()).filePath(QStringLiteral("bench.wsf"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
  }

  net::UdpClient client;
  client.set_local_address(QHostAddress(QString::fromLatin1(kCoreClientAddress)));
  // A round-trip sample with no answer within 300 ms is dropped from the median rather than
  // counted.
  client.set_receive_timeout(300);

  const std::size_t blocks = link::block_count(kFileSize);
  // 2000 back-to-back samples without a pause; this is the figure both floors use.
  const double rttUs = medianRoundTripUs(client, target, kFileSize, 2000);
  // One 1 ms pause plus one round trip per block: with a 50 us round trip each block costs 1.05
  // ms, so the floor is 1.05 ms times the block count.
  const double floorMs = static_cast<double>(blocks) * (1.0 + rttUs / 1000.0);
  std::printf("machine: %u cores, load average %.2f (other work on the machine inflates every figure below)\n",
              std::thread::hardware_concurrency(), one_minute_load());
  std::printf("file: %zu bytes, %zu blocks; %d runs each, medians shown\n", kFileSize, blocks, runs);
  std::printf("loopback round trip, 271-byte block and its acknowledgement: %.1f us\n", rttUs);
  std::printf("protocol floor: %zu x (1.000 ms + %.1f us) = %.1f ms\n", blocks, rttUs, floorMs);
  // Printed only for comparison; it enters neither floor.
  std::printf("round trip after a 1 ms pause (the unit idle meanwhile): %.1f us\n",
              medianRoundTripUs(client, target, kFileSize, 500, true));
  std::printf("pause before a block: pause_at_least(1 ms) %.4f ms, plain sleep_for(1 ms) %.4f ms\n",
              medianPauseMs([] { net::pause_at_least(std::chrono::milliseconds(1)); }, 500),
              medianPauseMs([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, 500));

  // The core loop, as a command-line tool would call it.
  std::vector<double> core;
  // CPU milliseconds summed over all runs, while the wall figure is a median.
  double cpu = 0;
  for (int i = 0; i < runs; ++i) {
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    const net::UploadOutcome out = net::upload_bytes(client, target, link::kWebUpload, file, {});
    const double took = ms(Clock::now() - start);
    cpu += (cpuSeconds() - cpuBefore) * 1000.0;
    const auto files = unit.files();
    // A run counts only if the outcome is Succeeded and the unit's most recent file equals the
    // bytes sent; anything else stops the benchmark with 1.
    if (out.result != net::UploadResult::Succeeded || files.empty() || files.back().bytes != file) {
      std::printf("core upload failed: %s\n", out.message().c_str());
      return 1;
    }
    core.push_back(took);
  }
  const double coreMs = median(core);
  // The CPU share divides total CPU time by the median wall time times runs; e.g. 300 ms of CPU
  // over three runs of 400 ms gives 25%.
  std::printf("core upload: %.1f ms, ratio %.3f (goal <= 1.05); process CPU %.0f%% of wall time\n", coreMs,
              coreMs / floorMs, 100.0 * cpu / (coreMs * runs));

  // Through the settings dialog: the web-file button (no pumping in its loop)
  // with the same file, and the system-file button (pumping before every
  // block) with the largest system file, against that file's own floor.
  ui::testing::recordBoxes(true);
  // Both testing switches are set before any window is created.
  ui::testing::presetFileDialogs(true);
  Windows windows = createWindows();
  // The window's client gets its own address and the same 300 ms timeout as the core client, so
  // both paths wait alike for a lost answer.
  windows.mainWindow->client().set_local_address(QHostAddress(QString::fromLatin1(kWindowClientAddress)));
  windows.mainWindow->client().set_receive_timeout(300);
  windows.mainWindow->selectMode = MainWindow::SelectMode::Broadcast;
  UnitSettingsDialog& dialog = *windows.settingsDialog;
  dialog.targetAddress = target;
  // The dialog counts as loaded once its loadTimer has stopped, it is enabled and its loadingPanel
  // is hidden; these object names must match the dialog's.
  const auto loaded = [&] {
    return !dialog.findChild<QTimer*>(QStringLiteral("loadTimer"))->isActive() && dialog.isEnabled() &&
           !dialog.findChild<QFrame*>(QStringLiteral("loadingPanel"))->isVisible();
  };
  std::vector<double> web;
  std::vector<double> sys;
  // The first max_size bytes of the web file, which needs max_size no larger than kFileSize.
  const link::Bytes systemFile(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(link::kSystemUpload.max_size));
  const QString systemPath = QDir(sandbox.path()).filePath(QStringLiteral("bench.bin"));
  {
    QFile f(systemPath);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(reinterpret_cast<const char*>(systemFile.data()), static_cast<qint64>(systemFile.size()));
  }
  for (int i = 0; i < runs; ++i) {
    dialog.show();
    // Shown again each run because the dialog closes after the system upload; waiting for the load
    // keeps it out of the timed uploads.
    if (!waitFor(loaded, 20000)) return 1;
    const double w = uploadThroughWindow(dialog, "openWebFileButton", "sendWebFileButton", path);
    // A negative time, or a mismatch between the unit's last file and the bytes sent, ends the
    // benchmark with 1.
    if (w < 0 || unit.files().back().bytes != file) return 1;
    web.push_back(w);
    const double s = uploadThroughWindow(dialog, "openSystemFileButton", "sendSystemFileButton", systemPath);
    if (s < 0 || unit.files().back().bytes != systemFile) return 1;
    sys.push_back(s);
    waitFor([&] { return !dialog.isVisible(); }, 2000);  // closed 50 ms after the system upload
  }
  const double webMs = median(web);
  const double sysMs = median(sys);
  const std::size_t sysBlocks = link::block_count(systemFile.size());
  // Reuses the round trip measured with web-upload block packets.
  const double sysFloor = static_cast<double>(sysBlocks) * (1.0 + rttUs / 1000.0);
  std::printf("through the window, \"Send WSF File\": %.1f ms, ratio %.3f (goal <= 1.15)\n", webMs, webMs / floorMs);
  std::printf("through the window, \"Send System File\" (%zu bytes, %zu blocks, floor %.1f ms): %.1f ms, ratio %.3f\n",
              systemFile.size(), sysBlocks, sysFloor, sysMs, sysMs / sysFloor);

  // The TFTP comparison runs only with --tftp; a failed put is reported inside tftpPutMs and still
  // leaves the exit code 0.
  if (tftpServer.isEmpty()) {
    std::printf("TFTP put: skipped (no --tftp host:port given)\n");
  } else {
    const double t = tftpPutMs(tftpServer, path, runs);
    if (t >= 0) std::printf("TFTP put of the same bytes (tftp-hpa, %s): %.1f ms\n", qPrintable(tftpServer), t);
  }
  return 0;
}
