#include "sim/sim_unit.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "sim/fault_injection.h"
#include "sim/sim_log.h"

namespace veltra::sim {
namespace {

using Clock = std::chrono::steady_clock;

// How long one blocking wait may last, so stop() is noticed promptly.
constexpr int kTickMs = 20;

struct TimedReply {
  Clock::time_point due;
  QByteArray bytes;
  QHostAddress to;
  quint16 port;
};

std::string sender_text(const QHostAddress& address) {
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString().toStdString() : address.toString().toStdString();
}

// A finished upload goes to its plain name, or to a timestamped one if that
// is taken (with a count after it if that is taken too), so nothing saved
// earlier is overwritten. Units of one process may share the folder, so the
// choice of a free name and the write happen under one lock.
std::string save_file(const std::string& dir, const ReceivedFile& file) {
  namespace fs = std::filesystem;
  static std::mutex naming;
  const std::lock_guard lock(naming);
  const std::string stem = file.system ? "system" : "webfiles";
  const std::string ext = file.system ? ".bin" : ".wsf";
  std::string stamp = time_of_day();
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string suffix =
        attempt == 0 ? "" : "-" + stamp + (attempt == 1 ? "" : "-" + std::to_string(attempt));
    const fs::path path = fs::path(dir) / (stem + suffix + ext);
    std::error_code ec;
    // symlink_status: a link counts as taken, whether or not it leads anywhere.
    if (fs::exists(fs::symlink_status(path, ec))) continue;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    return out ? path.string() : std::string();
  }
  return {};
}

}  // namespace

struct SimUnit::State {
  explicit State(SimConfig c)
      : config(std::move(c)),
        protocol(config.settings, config.query_payload, config.files_kept),
        injector(config.faults),
        received(config.datagrams_kept) {}

  void serve(std::promise<std::string> bound);
  void process(QUdpSocket& socket, const QNetworkDatagram& datagram);
  void send_due(QUdpSocket& socket, Clock::time_point now);

  const SimConfig config;
  mutable std::mutex mutex;  // guards everything below but the worker-only parts
  UnitProtocol protocol;
  FaultInjector injector;
  RecentHistory<ReceivedDatagram> received;
  std::uint16_t bound_port = 0;

  std::thread worker;
  std::atomic<bool> stopping{false};

  // Worker thread only.
  SimLog log;
  std::vector<TimedReply> pending;
};

void SimUnit::State::serve(std::promise<std::string> bound) {
  if (!config.save_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config.save_dir, ec);
    if (ec) {
      bound.set_value("cannot make the save folder " + config.save_dir + ": " + ec.message());
      return;
    }
  }
  QUdpSocket socket;
  // Served directly: no system proxy lookup for this socket, which would run
  // on every unit's thread at once.
  socket.setProxy(QNetworkProxy::NoProxy);
  const QHostAddress address(QString::fromStdString(config.address));
  if (address.isNull()) {
    bound.set_value("not an IP address: " + config.address);
    return;
  }
  // Without address sharing a second unit on the same port fails to start
  // instead of silently splitting the traffic.
  if (!socket.bind(address, config.port, QAbstractSocket::DontShareAddress)) {
    bound.set_value(socket.errorString().toStdString());
    return;
  }
  {
    std::lock_guard lock(mutex);
    bound_port = socket.localPort();
  }
  if (!log.open(config.log_path)) {
    bound.set_value("cannot open log file " + config.log_path);
    return;
  }
  log.line("listening on " + config.address + ":" + std::to_string(socket.localPort()));
  bound.set_value({});

  while (!stopping.load()) {
    int wait = kTickMs;
    const auto now = Clock::now();
    for (const auto& r : pending) {
      const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(r.due - now).count();
      wait = std::clamp(static_cast<int>(until), 0, wait);
    }
    if (socket.hasPendingDatagrams() || socket.waitForReadyRead(wait)) {
      // Bounded so a flood cannot starve the timed replies or stop().
      for (int i = 0; i < 64 && socket.hasPendingDatagrams(); ++i) process(socket, socket.receiveDatagram());
    }
    send_due(socket, Clock::now());
  }
  log.line("stopped");
}

void SimUnit::State::process(QUdpSocket& socket, const QNetworkDatagram& datagram) {
  const QByteArray raw = datagram.data();
  const link::Bytes bytes(raw.begin(), raw.end());
  const std::string from = sender_text(datagram.senderAddress());
  const auto port = static_cast<std::uint16_t>(datagram.senderPort());

  FaultPlan plan;
  std::string note;
  std::optional<ReceivedFile> finished;
  {
    std::lock_guard lock(mutex);
    received.push_back({bytes, from, port, Clock::now()});
    const std::uint64_t files_before = protocol.files().added();
    auto replies = protocol.handle(bytes);
    note = protocol.lastNote().text;
    plan = injector.apply(bytes, protocol.lastNote(), std::move(replies));
    if (protocol.files().added() > files_before && !config.save_dir.empty()) finished = protocol.files().back();
  }

  log.line(from + ":" + std::to_string(port) + " length " + std::to_string(bytes.size()) + " " + note);
  for (const auto& text : plan.applied) log.line(text);
  if (finished) {
    const std::string path = save_file(config.save_dir, *finished);
    log.line(path.empty() ? "could not save the upload in " + config.save_dir : "upload saved as " + path);
  }

  const auto now = Clock::now();
  for (auto& r : plan.replies) {
    pending.push_back({now + std::chrono::milliseconds(r.delay_ms),
                       QByteArray(reinterpret_cast<const char*>(r.bytes.data()), static_cast<qsizetype>(r.bytes.size())),
                       datagram.senderAddress(), port});
  }
  send_due(socket, now);
}

void SimUnit::State::send_due(QUdpSocket& socket, Clock::time_point now) {
  // Replies leave in the order they fell due; equal times keep arrival order.
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
  auto it = pending.begin();
  for (; it != pending.end() && it->due <= now; ++it) {
    if (socket.writeDatagram(it->bytes, it->to, it->port) < 0)
      log.line("reply to " + sender_text(it->to) + ":" + std::to_string(it->port) +
               " not sent: " + socket.errorString().toStdString());
  }
  pending.erase(pending.begin(), it);
}

SimUnit::SimUnit(SimConfig config) : state_(std::make_unique<State>(std::move(config))) {}

SimUnit::~SimUnit() { stop(); }

bool SimUnit::start(std::string* error) {
  if (state_->worker.joinable()) return true;
  state_->stopping = false;
  std::promise<std::string> bound;
  auto result = bound.get_future();
  state_->worker = std::thread([this, p = std::move(bound)]() mutable { state_->serve(std::move(p)); });
  const std::string failure = result.get();
  if (failure.empty()) return true;
  state_->worker.join();
  if (error) *error = failure;
  return false;
}

void SimUnit::stop() {
  if (!state_->worker.joinable()) return;
  state_->stopping = true;
  state_->worker.join();
}

std::uint16_t SimUnit::port() const {
  std::lock_guard lock(state_->mutex);
  return state_->bound_port;
}

link::UnitSettings SimUnit::settings() const {
  std::lock_guard lock(state_->mutex);
  return state_->protocol.settings();
}

void SimUnit::setSettings(const link::UnitSettings& settings) {
  std::lock_guard lock(state_->mutex);
  state_->protocol.setSettings(settings);
}

void SimUnit::setFaults(const Faults& faults) {
  std::lock_guard lock(state_->mutex);
  state_->injector.setFaults(faults);
}

std::vector<ReceivedDatagram> SimUnit::received() const {
  std::lock_guard lock(state_->mutex);
  return {state_->received.begin(), state_->received.end()};
}

void SimUnit::clearReceived() {
  std::lock_guard lock(state_->mutex);
  state_->received.clear();
}

std::vector<ReceivedFile> SimUnit::files() const {
  std::lock_guard lock(state_->mutex);
  const auto& kept = state_->protocol.files();
  return {kept.begin(), kept.end()};
}

}  // namespace veltra::sim
