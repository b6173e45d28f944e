// Where one upload's time goes on the platform this runs on, against a unit
// that runs elsewhere (bench/windows_upload_bench.sh points the Linux build
// and the Windows build under wine at the same Linux veltra-sim, in turns):
// the 1 ms pause before a block, the timer it sleeps on, the engine's wait
// with a deadline, the round trip of a block and its acknowledgement watched
// for and waited for (their difference is the wake-up after an answer), what
// a send and a look at an empty socket cost, and whole uploads through the
// three drivers operators meet: the blocking upload the settings window runs
// (in the core loop and through the dialog's button) and the fleet engine
// `veltra upload` runs. Prints one "figure NAME VALUE" line each, for the
// script to pair; asserts nothing.
//   upload_time_bench --unit ADDR --client ADDR [--no-window]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
#include "fleet/upload/datagram_ports.h"
#include "fleet/upload/upload_engine.h"
#include "link/core/block_transfer.h"
#include "link/core/codes.h"
#include "link/core/requests.h"
#include "link/core/upload_kind.h"
#include "link/net/pause_clock.h"
#include "link/net/precise_pause.h"
#include "link/net/request_channel.h"
#include "link/net/uploader.h"
#include "settings/unit_settings_dialog.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

using namespace veltra;
using bench::Clock;
using bench::median;
using bench::ms;
using bench::waitFor;

namespace {

constexpr std::size_t kFileSize = 380000;

void figure(const char* name, double value) { std::printf("figure %s %.4f\n", name, value); }

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::vector<double> timed(int samples, const std::function<void()>& what) {
  std::vector<double> v;
  for (int i = 0; i < samples; ++i) {
    const auto start = Clock::now();
    what();
    v.push_back(us(Clock::now() - start));
  }
  std::sort(v.begin(), v.end());
  return v;
}

double percentile(const std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

std::uint32_t ipv4(const QString& text) { return QHostAddress(text).toIPv4Address(); }

// The engine's socket layer alone: a send, the wait for the answer and its
// read, after the 1 ms pause, as the engine serves a unit.
double portsRoundTripUs(const QString& unit, const QString& client, int samples) {
  fleet::DatagramPorts ports;
  const auto opened = ports.open(ipv4(client));
  if (!opened) return -1;
  const link::Bytes announcement = link::build_announcement(kFileSize);
  const link::Bytes data = bench::fileBytes(link::kBlockSize, 12345);
  const link::Bytes packet =
      link::build_block_packet(link::kWebUpload.block_tag, link::kWebUpload.first_block, data, {});
  std::array<fleet::Incoming, fleet::DatagramPorts::kReceiveBatch> in{};
  const auto exchange = [&](const link::Bytes& bytes) -> bool {
    const fleet::Outgoing out{{ipv4(unit), link::kUnitPort}, bytes};
    if (ports.send(*opened, std::span(&out, 1)).sent != 1) return false;
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(300)) {
      if (!ports.wait(std::chrono::milliseconds(300))) return false;
      const auto n = ports.receive(*opened, in);
      if (n && *n > 0) return true;
    }
    return false;
  };
  if (!exchange(announcement)) return -1;
  std::vector<double> v;
  for (int i = 0; i < samples; ++i) {
    net::pause_at_least(std::chrono::milliseconds(1));
    const auto start = Clock::now();
    if (exchange(packet)) v.push_back(us(Clock::now() - start));
  }
  return median(v);
}

// How late the engine's wait with nothing to read ends after a deadline.
double portsWaitLateUs(const QString& client, std::chrono::microseconds deadline, int samples) {
  fleet::DatagramPorts ports;
  if (!ports.open(ipv4(client))) return -1;
  const net::FineTimerScope fine;
  return median(timed(samples, [&] { (void)ports.wait(deadline); })) - static_cast<double>(deadline.count());
}

struct Timed {
  double wallMs = -1;
  double cpuUsPerBlock = -1;
};

Timed engineUpload(const QString& unit, const QString& client, const link::Bytes& file) {
  fleet::UploadEngineOptions options;
  options.max_at_once = 1;
  options.local_address = ipv4(client);
  fleet::UploadEngine engine(link::kWebUpload, file, options);
  bool started = false;
  bool ok = false;
  fleet::UploadRun run;
  run.admit = [&] {
    if (started) return fleet::Admission::no_more();
    started = true;
    return fleet::Admission::start(0, ipv4(unit));
  };
  run.finished = [&](std::size_t, const fleet::UnitEnd& end) {
    ok = end.outcome.result == net::UploadResult::Succeeded;
  };
  const double cpu = process_cpu_seconds();
  const auto start = Clock::now();
  engine.run(run);
  Timed t;
  if (!ok) return t;
  t.wallMs = ms(Clock::now() - start);
  t.cpuUsPerBlock = (process_cpu_seconds() - cpu) * 1e6 / static_cast<double>(link::block_count(file.size()));
  return t;
}

Timed blockingUpload(net::UdpClient& client, const QString& unit, const link::Bytes& file) {
  const double cpu = process_cpu_seconds();
  const auto start = Clock::now();
  const net::UploadOutcome out = net::upload_bytes(client, unit, link::kWebUpload, file, {});
  Timed t;
  if (out.result != net::UploadResult::Succeeded) return t;
  t.wallMs = ms(Clock::now() - start);
  t.cpuUsPerBlock = (process_cpu_seconds() - cpu) * 1e6 / static_cast<double>(link::block_count(file.size()));
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir sandbox;
  if (!bench::sandboxRun(sandbox)) return 2;
  QApplication app(argc, argv);
  QString unit;
  QString clientAddress;
  bool window = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--unit" && i + 1 < argc) unit = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--client" && i + 1 < argc) clientAddress = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--no-window") window = false;
  }
  if (unit.isEmpty() || clientAddress.isEmpty()) {
    std::fprintf(stderr, "usage: upload_time_bench --unit ADDR --client ADDR [--no-window]\n");
    return 2;
  }
  const link::Bytes file = bench::fileBytes(kFileSize, 12345);
  const std::size_t blocks = link::block_count(kFileSize);

  // The pause and the timers under it.
  {
    const std::vector<double> pause = timed(500, [] { net::pause_at_least(std::chrono::milliseconds(1)); });
    figure("pause_1ms_ms", median(pause) / 1000.0);
    figure("pause_1ms_p90_ms", percentile(pause, 0.9) / 1000.0);
    figure("pause_1ms_min_ms", pause.front() / 1000.0);
    const net::FineTimerScope fine;
    figure("sleep_for_1ms_ms",
           median(timed(200, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); })) / 1000.0);
    for (const int wantUs : {200, 700}) {
      std::vector<double> late;
      for (int i = 0; i < 200; ++i) {
        const net::pause_clock::SleepPrecision precision;
        const auto due = net::pause_clock::now_ns() + wantUs * 1000;
        net::pause_clock::sleep_until_ns(due);
        late.push_back(static_cast<double>(net::pause_clock::now_ns() - due) / 1000.0);
      }
      figure(wantUs == 200 ? "timer_late_200us_us" : "timer_late_700us_us", median(late));
    }
  }
  // After the pauses above, so that it says what they chose.
  std::printf("pause timer: %s\n", net::pause_timer().name.c_str());
  figure("port_wait_late_500us_us", portsWaitLateUs(clientAddress, std::chrono::microseconds(500), 200));

  // Calls and round trips over the blocking client.
  net::UdpClient client;
  client.set_local_address(QHostAddress(clientAddress));
  client.set_receive_timeout(300);
  client.open();
  figure("empty_receive_us", median(timed(500, [&] { (void)client.receive_one(0); })));
  const QByteArray query = net::to_qbytes(link::build_unit_query());
  figure("send_us", median(timed(200, [&] { client.send(unit, link::kUnitPort, query); })));
  while (client.receive_one(50)) {
  }
  const double watchedUs = bench::medianRoundTripUs(client, unit, kFileSize, 500, true, true);
  const double waitedUs = bench::medianRoundTripUs(client, unit, kFileSize, 500, true, false);
  figure("rtt_watched_us", watchedUs);
  figure("rtt_waited_us", waitedUs);
  figure("rtt_engine_ports_us", portsRoundTripUs(unit, clientAddress, 500));
  const double floorMs = static_cast<double>(blocks) * (1.0 + watchedUs / 1000.0);
  figure("floor_ms", floorMs);

  const Timed blocking = blockingUpload(client, unit, file);
  figure("upload_blocking_ms", blocking.wallMs);
  figure("upload_blocking_cpu_us_per_block", blocking.cpuUsPerBlock);
  const Timed engine = engineUpload(unit, clientAddress, file);
  figure("upload_engine_ms", engine.wallMs);
  figure("upload_engine_cpu_us_per_block", engine.cpuUsPerBlock);

  if (window) {
    ui::testing::recordBoxes(true);
    ui::testing::presetFileDialogs(true);
    app::Windows windows = app::createWindows();
    windows.mainWindow->client().set_local_address(QHostAddress(clientAddress));
    windows.mainWindow->client().set_receive_timeout(300);
    windows.mainWindow->selectMode = app::MainWindow::SelectMode::Broadcast;
    settings::UnitSettingsDialog& dialog = *windows.settingsDialog;
    dialog.targetAddress = unit;
    const QString path = QDir(sandbox.path()).filePath(QStringLiteral("bench.wsf"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
      f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()));
      f.close();
    }
    dialog.show();
    const bool loaded = waitFor(
        [&] {
          return !dialog.findChild<QTimer*>(QStringLiteral("loadTimer"))->isActive() && dialog.isEnabled() &&
                 !dialog.findChild<QFrame*>(QStringLiteral("loadingPanel"))->isVisible();
        },
        20000);
    figure("upload_window_ms",
           loaded ? bench::uploadThroughWindow(dialog, "openWebFileButton", "sendWebFileButton", path) : -1);
  }
  return 0;
}
