/*
 * Reads back what a simulated unit received, filtered by tag prefix and kept in arrival order, and
 * builds a fixture that starts one unit through SimUnits and sends to it from a UdpClient on
 * another loopback address. filePattern fills uploads from a linear congruential generator.
 */
#include "tests/upload/upload_fixture.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <algorithm>

#include "link/core/block_transfer.h"
#include "link/core/codes.h"

using namespace veltra;

namespace upload_test {
namespace {

bool startsWith(const Bytes& b, std::string_view tag) {
  // The length check comes first so a datagram shorter than the tag is never read past its end.
  return b.size() >= tag.size() && std::equal(tag.begin(), tag.end(), b.begin());
}

bool isBlockPacket(const Bytes& b) { return startsWith(b, link::kSystemBlockTag) || startsWith(b, link::kWebBlockTag); }

}  // namespace

Bytes filePattern(std::size_t size, unsigned seed) {
  Bytes b(size);
  // The seed is multiplied in so that nearby seeds start far apart.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& byte : b) {
    x = x * 1664525u + 1013904223u;
    // Setting the low bit of the state's top byte makes every byte odd, so no byte is zero.
    byte = static_cast<std::uint8_t>((x >> 24) | 1);
  }
  return b;
}

std::vector<Bytes> blockPackets(const sim::SimUnit& unit) {
  std::vector<Bytes> out;
  for (const auto& d : unit.received())
    if (isBlockPacket(d.bytes)) out.push_back(d.bytes);
  return out;
}

std::vector<std::chrono::steady_clock::time_point> blockArrivals(const sim::SimUnit& unit) {
  std::vector<std::chrono::steady_clock::time_point> out;
  for (const auto& d : unit.received())
    if (isBlockPacket(d.bytes)) out.push_back(d.at);
  return out;
}

std::vector<Bytes> announcements(const sim::SimUnit& unit) {
  std::vector<Bytes> out;
  for (const auto& d : unit.received())
    if (startsWith(d.bytes, link::kAnnounceTag)) out.push_back(d.bytes);
  return out;
}

UnitOnLoopback::UnitOnLoopback(const std::string& unitAddress, const std::string& clientAddress, int receiveTimeoutMs,
                               const sim::Faults& faults)
    : address_(unitAddress) {
  sim::SimConfig config;
  config.address = unitAddress;
  config.port = link::kUnitPort;
  config.faults = faults;
  // unit_ points into units_, which owns the unit and stops it when the fixture goes.
  unit_ = &units_.start(config);
  client_.set_local_address(QHostAddress(QString::fromStdString(clientAddress)));
  client_.set_receive_timeout(receiveTimeoutMs);
}

QString UnitOnLoopback::pathOf(const QString& name) const { return QDir(dir_.path()).filePath(name); }

QString UnitOnLoopback::writeFile(const QString& name, const Bytes& bytes) {
  const QString path = pathOf(name);
  QFile f(path);
  // A file that cannot be opened fails the test without ending it; the path is still returned.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return path;
}

}  // namespace upload_test
