#pragma once
// A second host that answers in a unit's place: it watches what the real
// (simulated) unit receives and, for every request, at once sends forged
// replies from its own address to the sender. Between requests it keeps
// sending unsolicited forgeries of every code to the last sender it saw.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "link/core/codes.h"
#include "link/core/requests.h"
#include "link/core/unit_settings.h"
#include "sim/sim_unit.h"
#include "tests/support/plain_udp.h"

namespace hostile_test {

// Values that differ from every value a test unit holds or a test writes.
inline veltra::link::UnitSettings forgedSettings() {
  veltra::link::UnitSettings s;
  s.dhcp = s.ntp = s.ntp_static = true;
  s.hostname = "SPOOFED";
  s.gateway = s.netmask = s.static_ip = s.ntp_server = s.dynamic_ip = {6, 6, 6, 6};
  s.mac = {0x66, 0x66, 0x66, 0x66, 0x66, 0x66};
  s.mail_name = s.mail_pass = s.mail_smtp = s.mail_rcpt = "spoofed";
  return s;
}

inline constexpr char kForgedQueryText[] = "SPOOFED unit";

class Spoofer {
 public:
  Spoofer(const std::string& address, veltra::sim::SimUnit& unit) : unit_(unit), socket_(address, 0) {
    thread_ = std::thread([this] { run(); });
  }
  ~Spoofer() {
    running_ = false;
    thread_.join();
  }
  bool bound() const { return socket_.bound(); }
  int sent() const { return sent_.load(); }

 private:
  void send(const veltra::link::Bytes& bytes, const std::string& address, std::uint16_t port) {
    if (socket_.sendTo(bytes, {address, port})) ++sent_;
  }

  // Every reply a unit could send, with forged values.
  void forgeAll(const std::string& address, std::uint16_t port, std::uint16_t block) {
    using namespace veltra::link;
    const UnitSettings forged = forgedSettings();
    for (const Setting& info : settings_in_load_order()) send(setting_datagram(forged, info), address, port);
    const std::string text = kForgedQueryText;
    send(build_request(byte_of(Code::UNIT_QUERY),
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
         address, port);
    for (std::uint16_t b : {block, static_cast<std::uint16_t>(block + 1), std::uint16_t{0x6666}})
      send({0x7B, 0xFF, 0x7D, static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b)}, address, port);
  }

  void run() {
    std::size_t seen = 0;
    std::string address;
    std::uint16_t port = 0, block = 0;
    auto lastBurst = std::chrono::steady_clock::now();
    while (running_) {
      const auto received = unit_.received();
      for (; seen < received.size(); ++seen) {
        const auto& d = received[seen];
        address = d.sender_address;
        port = d.sender_port;
        // A block packet's number: bytes 11 and 12 after the ten-byte tag and 0x00.
        if (d.bytes.size() > 12 && d.bytes[0] == '{' && d.bytes[1] != 0xC8)
          block = static_cast<std::uint16_t>(d.bytes[11] << 8 | d.bytes[12]);
        forgeAll(address, port, block);
        lastBurst = std::chrono::steady_clock::now();
      }
      if (port != 0 && std::chrono::steady_clock::now() - lastBurst > std::chrono::milliseconds(20)) {
        forgeAll(address, port, block);
        lastBurst = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the spoofer's own pace between polls
    }
  }

  veltra::sim::SimUnit& unit_;
  test_support::PlainUdp socket_;
  std::atomic<bool> running_{true};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

}  // namespace hostile_test
