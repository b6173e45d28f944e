#pragma once
// A simulated unit on a loopback address of the test's own and a client on
// another, with helpers to write upload files and to read back what the unit
// received.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "link/core/bytes.h"
#include "link/net/udp_client.h"
#include "sim/sim_config.h"
#include "sim/sim_unit.h"
#include "tests/support/sim_units.h"

namespace upload_test {

using veltra::link::Bytes;

// Bytes that differ from block to block and never sum to zero.
Bytes filePattern(std::size_t size, unsigned seed = 1);

// The block packets the unit received, in order (the announcement left out).
std::vector<Bytes> blockPackets(const veltra::sim::SimUnit& unit);
// When each of them reached the unit.
std::vector<std::chrono::steady_clock::time_point> blockArrivals(const veltra::sim::SimUnit& unit);
std::vector<Bytes> announcements(const veltra::sim::SimUnit& unit);

class UnitOnLoopback {
 public:
  // unitAddress:33334 for the unit; the client sends from clientAddress.
  UnitOnLoopback(const std::string& unitAddress, const std::string& clientAddress, int receiveTimeoutMs,
                 const veltra::sim::Faults& faults = {});

  veltra::sim::SimUnit& unit() { return *unit_; }
  veltra::net::UdpClient& client() { return client_; }
  QString target() const { return QString::fromStdString(address_); }

  // Writes bytes to a file in a folder of the test's own and returns its path.
  QString writeFile(const QString& name, const Bytes& bytes);
  QString pathOf(const QString& name) const;

 private:
  std::string address_;
  veltra::tests::SimUnits units_;
  veltra::sim::SimUnit* unit_ = nullptr;
  veltra::net::UdpClient client_;
  QTemporaryDir dir_;
};

}  // namespace upload_test
