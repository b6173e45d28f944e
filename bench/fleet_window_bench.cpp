// The fleet window against 1000 simulated units, beside `veltra inventory`
// on the same units: how long a find with its read of every unit takes in
// the window and in the tool, and how late a 10 ms timer on the window's
// thread fires meanwhile (the window must not freeze while a thousand units
// answer). One veltra-sim process serves the units on 127.4.0.1 to
// 127.4.3.232, on the same cores. Each find is asked both ways, by a host
// list and by the units' /22, and the rows take turns run by run so that
// other work on the machine weighs on all of them alike. Both sides remember
// the inventory, as they do by default. Not a test: it asserts nothing.
//   fleet_window_bench [--runs N] [--veltra PATH] [--sim PATH]
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_sandbox.h"
#include "bench/bench_support.h"
#include "bench/process_cpu.h"
#include "bench/unit_answers.h"
#include "fleet_window/fleet_model.h"
#include "fleet_window/fleet_session.h"
#include "fleet_window/fleet_window.h"
#include "fleet_window/row_inbox.h"

using namespace veltra;
using bench::median;

namespace {

constexpr int kUnits = 1000;
const char* const kFirstUnit = "127.4.0.1";
const char* const kRange = "127.4.0.0/22";
constexpr int kTickMs = 10;
constexpr int kRunLimitMs = 120000;

QString unitAddress(int i) {
  return QHostAddress(QHostAddress(QString::fromLatin1(kFirstUnit)).toIPv4Address() + static_cast<quint32>(i))
      .toString();
}

struct Run {
  double ms = -1;
  int units = -1;              // units listed online
  double worstLateMs = -1;     // window rows only
  double batches = -1;         // window rows only: table updates
  double longestBatchMs = -1;  // window rows only: the longest the table took over one
};

// A 10 ms timer on the calling (interface) thread: how much later than due
// each tick came, at worst.
class LatenessProbe {
 public:
  LatenessProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const double gap = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
      clock_.restart();
      worst_ = std::max(worst_, gap - kTickMs);
    });
  }
  void start() {
    worst_ = 0;
    clock_.start();
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return worst_;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double worst_ = 0;
};

// A new window (an empty table, as an operator opens it) finds the units and
// reads them all; the time runs from the click to the run's summary.
Run windowFind(const QString& ranges, const QString& hostList) {
  fleet_window::FleetWindow window;
  window.show();
  window.findChild<QCheckBox*>(QStringLiteral("adaptersCheck"))->setChecked(false);
  window.findChild<QLineEdit*>(QStringLiteral("rangesEdit"))->setText(ranges);
  window.findChild<QLineEdit*>(QStringLiteral("hostListEdit"))->setText(hostList);
  QApplication::processEvents();

  QEventLoop loop;
  QObject::connect(&window.session(), &fleet_window::FleetSession::runEnded, &loop, &QEventLoop::quit);
  QTimer::singleShot(kRunLimitMs, &loop, &QEventLoop::quit);
  LatenessProbe probe;
  const int batchesBefore = window.inbox().batches();
  QElapsedTimer clock;
  clock.start();
  probe.start();
  window.findChild<QPushButton*>(QStringLiteral("findButton"))->click();
  loop.exec();
  Run run;
  run.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  run.worstLateMs = probe.stop();
  run.batches = window.inbox().batches() - batchesBefore;
  run.longestBatchMs = window.inbox().longestBatchMs();
  run.units = 0;
  for (const auto& row : window.model().rows())
    if (row.unit.online) ++run.units;
  return run;
}

// The yardstick for lateness: the same timer on a window that does nothing,
// as long as a find takes. What shows here is the machine (other processes,
// the scheduler), not the window.
Run windowIdle(int ms) {
  fleet_window::FleetWindow window;
  window.show();
  QApplication::processEvents();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  LatenessProbe probe;
  probe.start();
  loop.exec();
  Run run;
  run.ms = ms;
  run.worstLateMs = probe.stop();
  run.units = 0;
  run.batches = 0;
  return run;
}

// The same find in the tool, as an operator types it; the units counted from its report.
Run toolFind(const QString& veltra, const QStringList& args, const QString& report) {
  QFile::remove(report);
  QProcess process;  // its summary and report path on standard error are not wanted here
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  process.start(veltra, QStringList{QStringLiteral("inventory")} + args + QStringList{QStringLiteral("-o"), report});
  const bool finished = process.waitForFinished(kRunLimitMs);
  Run run;
  run.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  if (!finished) process.kill();
  QFile file(report);
  if (file.open(QIODevice::ReadOnly)) {
    run.units = 0;
    // One line per unit after the header.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
      if (lines[i].contains(",online,")) ++run.units;
  }
  return run;
}

std::vector<double> column(const std::vector<Run>& runs, double Run::*field) {
  std::vector<double> v;
  for (const Run& r : runs) v.push_back(r.*field);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir work;
  if (!bench::sandboxRun(work)) return 2;
  QApplication app(argc, argv);
  int runs = 5;
  QString veltra = QStringLiteral(VELTRA_CLI_PATH);
  QString simPath = QStringLiteral(VELTRA_SIM_PATH);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--veltra") veltra = QString::fromLocal8Bit(argv[i + 1]);
    else if (a == "--sim") simPath = QString::fromLocal8Bit(argv[i + 1]);
  }

  const QString hosts = work.filePath(QStringLiteral("hosts.txt"));
  {
    QFile f(hosts);
    if (!f.open(QIODevice::WriteOnly)) return 2;
    for (int i = 0; i < kUnits; ++i) f.write(unitAddress(i).toLatin1() + '\n');
  }

  const double loadBefore = one_minute_load();
  QProcess sim;
  sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  sim.setStandardOutputFile(QProcess::nullDevice());
  sim.start(simPath, {QStringLiteral("--units"), QString::number(kUnits), QStringLiteral("--first"),
                      QString::fromLatin1(kFirstUnit)});
  if (!sim.waitForStarted(5000) || !bench::answers(unitAddress(0)) || !bench::answers(unitAddress(kUnits - 1))) {
    std::fprintf(stderr, "fleet_window_bench: the simulated units at %s do not answer\n", kFirstUnit);
    return 2;
  }

  const QString report = work.filePath(QStringLiteral("report.csv"));
  const QString range = QString::fromLatin1(kRange);
  const std::vector<std::string> names = {"veltra inventory --hosts FILE", "window Find, host list",
                                          "veltra inventory --range /22", "window Find, range /22",
                                          "window idle, as long as a find"};
  std::map<std::string, std::vector<Run>> rows;
  for (int r = 0; r < runs; ++r) {
    rows[names[0]].push_back(toolFind(veltra, {QStringLiteral("--hosts"), hosts}, report));
    rows[names[1]].push_back(windowFind({}, hosts));
    rows[names[2]].push_back(toolFind(veltra, {QStringLiteral("--range"), range}, report));
    rows[names[3]].push_back(windowFind(range, {}));
    rows[names[4]].push_back(windowIdle(static_cast<int>(rows[names[3]].back().ms)));
  }
  sim.terminate();
  sim.waitForFinished(5000);

  std::printf("machine: %u cores, load average %.2f before the run, %.2f after\n",
              std::max(1u, std::thread::hardware_concurrency()), loadBefore, one_minute_load());
  std::printf("one veltra-sim serving %d units on %s .. %s; %d runs per row, taking turns; medians\n", kUnits,
              kFirstUnit, unitAddress(kUnits - 1).toLatin1().constData(), runs);
  std::printf("\n%-32s %10s %9s %15s %8s %14s %7s  %s\n", "row", "find+read", "x veltra", "worst lateness", "batches",
              "longest batch", "units", "worst lateness of each run");
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::vector<Run>& row = rows[names[i]];
    const bool tool = i == 0 || i == 2;
    const bool idle = i == 4;
    const double m = median(column(row, &Run::ms));
    const double yardstick = idle ? m : median(column(rows[names[i - i % 2]], &Run::ms));
    int fewest = kUnits;
    double worst = 0;
    QByteArray each;
    double longest = 0;
    for (const Run& run : row) {
      longest = std::max(longest, run.longestBatchMs);
      fewest = std::min(fewest, run.units);
      worst = std::max(worst, run.worstLateMs);
      each += QByteArray::number(run.worstLateMs, 'f', 0) + ' ';
    }
    std::printf("%-32s %7.0f ms %9s %15s %8s %14s %7s  %s\n", names[i].c_str(), m,
                idle ? "-" : QByteArray::number(m / yardstick, 'f', 2).constData(),
                tool ? "-" : (QByteArray::number(worst, 'f', 1) + " ms").constData(),
                tool || idle ? "-" : QByteArray::number(median(column(row, &Run::batches)), 'f', 0).constData(),
                tool || idle ? "-" : (QByteArray::number(longest, 'f', 1) + " ms").constData(),
                idle ? "-" : QByteArray::number(fewest).constData(), tool ? "-" : each.constData());
  }
  std::printf(
      "\ngoal: the window's find and read within 1.2 x veltra inventory; a %d ms timer on its thread never\n"
      "late by more than 50 ms (worst lateness: the largest of all runs)\n",
      kTickMs);
  return 0;
}
