// The simulated unit on real loopback sockets, each test on addresses of its own.
#include "sim/sim_unit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "link/core/requests.h"
#include "tests/support/loopback.h"
#include "tests/support/wait.h"
#include "upload_packets.h"

namespace veltra::sim {
namespace {

using link::Bytes;

// A plain socket standing in for the tool.
class Peer {
 public:
  explicit Peer(const std::string& address) {
    EXPECT_TRUE(socket_.bind(QHostAddress(QString::fromStdString(address)), 0));
  }
  quint16 port() const { return socket_.localPort(); }

  void send(const SimUnit& unit, const std::string& unit_address, const Bytes& bytes) {
    socket_.writeDatagram(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
                          QHostAddress(QString::fromStdString(unit_address)), unit.port());
  }

  std::optional<QNetworkDatagram> receive(int timeout_ms) {
    if (!socket_.hasPendingDatagrams() && !socket_.waitForReadyRead(timeout_ms)) return std::nullopt;
    return socket_.receiveDatagram();
  }

 private:
  QUdpSocket socket_;
};

Bytes bytes_of(const QNetworkDatagram& d) {
  const QByteArray data = d.data();
  return Bytes(data.begin(), data.end());
}

using veltra::tests::fresh_block;

// A path of this process's own in the temporary folder: two runs of the
// suite at once must not clear each other's.
std::filesystem::path scratch(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) /
         (name + "-" + std::to_string(QCoreApplication::applicationPid()));
}

SimConfig config_at(const std::string& address) {
  SimConfig config;
  config.address = address;
  config.port = 0;
  return config;
}

TEST(SimUnit, AnswersToTheSourceAddressAndPortAndRecordsWhatItGot) {
  const tests::Block net = fresh_block();
  SimUnit unit(config_at(net.at(1)));
  ASSERT_TRUE(unit.start());
  ASSERT_NE(unit.port(), 0);
  Peer peer(net.at(101));
  peer.send(unit, net.at(1), link::build_read_request(link::Code::HOSTNAME));
  const auto reply = peer.receive(2000);
  ASSERT_TRUE(reply);
  EXPECT_EQ(bytes_of(*reply), link::setting_datagram(default_settings(), *link::find_setting(link::Code::HOSTNAME)));
  EXPECT_EQ(reply->senderAddress(), QHostAddress(net.text(1)));
  EXPECT_EQ(reply->senderPort(), unit.port());

  const auto received = unit.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].bytes, link::build_read_request(link::Code::HOSTNAME));
  EXPECT_EQ(received[0].sender_address, net.at(101));
  EXPECT_EQ(received[0].sender_port, peer.port());

  // Settings changed from outside show in the next reply; writes show in settings().
  auto changed = default_settings();
  changed.hostname = "renamed";
  unit.set_settings(changed);
  peer.send(unit, net.at(1), link::write_ipv4(link::Code::GATEWAY, {10, 9, 8, 7}));
  peer.send(unit, net.at(1), link::build_read_request(link::Code::HOSTNAME));
  const auto second = peer.receive(2000);
  ASSERT_TRUE(second);
  EXPECT_EQ(bytes_of(*second), link::write_text(link::Code::HOSTNAME, "renamed"));
  changed.gateway = {10, 9, 8, 7};
  EXPECT_EQ(unit.settings(), changed);
  unit.clear_received();
  EXPECT_TRUE(unit.received().empty());
}

TEST(SimUnit, SecondUnitOnTheSameAddressAndPortFailsToStart) {
  const tests::Block net = fresh_block();
  SimUnit first(config_at(net.at(2)));
  ASSERT_TRUE(first.start());
  auto config = config_at(net.at(2));
  config.port = first.port();
  SimUnit second(config);
  const auto taken = second.start();
  ASSERT_FALSE(taken);
  EXPECT_FALSE(taken.error().empty());

  SimUnit bad_address(config_at("not-an-address"));
  EXPECT_FALSE(bad_address.start());
}

// Units of a group share one serving thread: each still answers
// from its own address, a late reply of one holds back none of another, and
// a group that cannot bind every unit serves none.
TEST(UnitGroup, EachUnitAnswersFromItsOwnAddress) {
  const tests::Block net = fresh_block();
  std::vector<SimConfig> configs{config_at(net.at(1)), config_at(net.at(2)), config_at(net.at(3))};
  Faults slow;
  slow.delay_ms = 300;
  configs[0].faults = slow;
  UnitGroup group(configs);
  ASSERT_TRUE(group.start());
  Peer peer(net.at(101));
  const std::string addresses[] = {net.at(1), net.at(2), net.at(3)};
  for (std::size_t i = 0; i < 3; ++i)
    peer.send(group.unit(i), addresses[i], link::build_read_request(link::Code::HOSTNAME));
  std::vector<QHostAddress> senders;
  for (int i = 0; i < 3; ++i) {
    const auto reply = peer.receive(2000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(bytes_of(*reply), link::setting_datagram(default_settings(), *link::find_setting(link::Code::HOSTNAME)));
    senders.push_back(reply->senderAddress());
  }
  // The delayed unit answers last.
  EXPECT_EQ(senders.back(), QHostAddress(net.text(1)));
  EXPECT_EQ(std::set<QString>({senders[0].toString(), senders[1].toString()}),
            std::set<QString>({net.text(2), net.text(3)}));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(group.unit(i).received().size(), 1u);
}

TEST(UnitGroup, AUnitThatCannotBindStopsTheWholeGroup) {
  const tests::Block net = fresh_block();
  SimUnit taken(config_at(net.at(12)));
  ASSERT_TRUE(taken.start());
  std::vector<SimConfig> configs{config_at(net.at(11)), config_at(net.at(12))};
  configs[0].port = taken.port();
  configs[1].port = taken.port();
  UnitGroup group(configs);
  const auto started = group.start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().unit, 1u);
  EXPECT_FALSE(started.error().text.empty());
  // The unit that did bind was let go again.
  auto again = config_at(net.at(11));
  again.port = taken.port();
  SimUnit free_again(again);
  EXPECT_TRUE(free_again.start());
}

TEST(SimUnit, LateReplyDoesNotHoldBackLaterOnes) {
  const tests::Block net = fresh_block();
  SimUnit unit(config_at(net.at(3)));
  Faults faults;
  faults.delay_for_code = {{link::read_code(link::Code::HOSTNAME), 300}};
  unit.set_faults(faults);
  ASSERT_TRUE(unit.start());
  Peer peer(net.at(103));
  peer.send(unit, net.at(3), link::build_read_request(link::Code::HOSTNAME));
  peer.send(unit, net.at(3), link::build_read_request(link::Code::DHCP));
  const auto first = peer.receive(2000);
  const auto second = peer.receive(2000);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(bytes_of(*first)[1], link::byte_of(link::Code::DHCP));
  EXPECT_EQ(bytes_of(*second)[1], link::byte_of(link::Code::HOSTNAME));
}

TEST(SimUnit, SilentAndDroppingUnitsSendNothing) {
  const tests::Block net = fresh_block();
  Faults silent;
  silent.silent = true;
  Faults dropping;
  dropping.drop_rate = 1.0;
  for (const auto& faults : {silent, dropping}) {
    SimUnit unit(config_at(net.at(4)));
    unit.set_faults(faults);
    ASSERT_TRUE(unit.start());
    Peer peer(net.at(104));
    peer.send(unit, net.at(4), link::build_unit_query());
    EXPECT_FALSE(peer.receive(200));
    EXPECT_TRUE(tests::wait_until([&] { return unit.received().size() == 1; }));  // it did arrive
    // Lifting the faults takes effect for the next datagram.
    unit.set_faults({});
    peer.send(unit, net.at(4), link::build_unit_query());
    EXPECT_TRUE(peer.receive(2000));
  }
}

TEST(SimUnit, UploadWithAWrongAcknowledgementIsRepeatedAndSaved) {
  const tests::Block net = fresh_block();
  const auto dir = scratch("veltra_sim_upload_test");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto config = config_at(net.at(5));
  config.save_dir = dir.string();
  config.faults.wrong_ack_at = {2};
  SimUnit unit(config);
  ASSERT_TRUE(unit.start());
  Peer peer(net.at(105));

  const Bytes file = testing::patterned_file(700);
  peer.send(unit, net.at(5), testing::announcement(file.size()));
  ASSERT_TRUE(peer.receive(2000));
  // A stop-and-wait sender: repeat a block until it is acknowledged by number.
  std::vector<std::uint16_t> acks;
  for (std::size_t k = 0, rounds = 0; k < testing::block_count(file.size()) && rounds < 10; ++rounds) {
    peer.send(unit, net.at(5), testing::block_packet(true, file, k, testing::plain_sum(file)));
    const auto reply = peer.receive(2000);
    ASSERT_TRUE(reply);
    const Bytes ack = bytes_of(*reply);
    ASSERT_EQ(ack.size(), 5u);
    acks.push_back(static_cast<std::uint16_t>(ack[3] << 8 | ack[4]));
    if (acks.back() == k) ++k;
  }
  EXPECT_EQ(acks, (std::vector<std::uint16_t>{0, 0x8001, 1, 2}));
  const auto files = unit.files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].bytes, file);
  EXPECT_TRUE(files[0].whole_sum_ok);

  // The unit saves a finished upload before it acknowledges the last block.
  {
    // Closed before the folder goes: Windows removes no file that is still open.
    std::ifstream saved(dir / "system.bin", std::ios::binary);
    const Bytes on_disk((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(on_disk, file);
  }
  std::filesystem::remove_all(dir);
}

// A unit that serves for days holds its latest datagrams, not all of them.
TEST(SimUnit, KeepsOnlyTheMostRecentDatagrams) {
  const tests::Block net = fresh_block();
  auto config = config_at(net.at(1));
  config.datagrams_kept = {5, 1 << 20};
  SimUnit unit(config);
  ASSERT_TRUE(unit.start());
  Peer peer(net.at(101));
  // A read request with one trailing byte that tells the twelve apart.
  auto request = [](std::uint8_t i) { return Bytes{0x7B, link::read_code(link::Code::HOSTNAME), 0x7D, i}; };
  for (std::uint8_t i = 0; i < 12; ++i) {
    peer.send(unit, net.at(1), request(i));
    ASSERT_TRUE(peer.receive(2000)) << int{i};
  }
  const auto received = unit.received();
  ASSERT_EQ(received.size(), 5u);
  for (std::uint8_t k = 0; k < 5; ++k) EXPECT_EQ(received[k].bytes, request(static_cast<std::uint8_t>(7 + k)));
}

// Uploads one file as a stop-and-wait sender does; false if a block went
// unacknowledged.
bool upload(Peer& peer, const SimUnit& unit, const std::string& address, bool system, const Bytes& file) {
  peer.send(unit, address, testing::announcement(file.size()));
  if (!peer.receive(2000)) return false;
  for (std::size_t k = 0; k < testing::block_count(file.size()); ++k) {
    peer.send(unit, address, testing::block_packet(system, file, k, testing::plain_sum(file)));
    if (!peer.receive(2000)) return false;
  }
  return true;
}

Bytes file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// With the history down to one upload, the save folder still gets every
// upload, each under a name of its own.
TEST(SimUnit, EveryFinishedUploadIsSavedWhateverTheHistoryKeeps) {
  const tests::Block net = fresh_block();
  const auto dir = scratch("veltra_sim_saved_uploads") / "new";
  std::filesystem::remove_all(dir.parent_path());
  auto config = config_at(net.at(2));
  config.save_dir = dir.string();  // created by the unit
  config.files_kept = {1, 1 << 20};
  SimUnit unit(config);
  ASSERT_TRUE(unit.start());
  Peer peer(net.at(102));

  std::multiset<Bytes> sent;
  for (std::size_t i = 0; i < 6; ++i) {
    const bool system = i % 2 == 0;
    Bytes file = testing::patterned_file(300 + i);
    ASSERT_TRUE(upload(peer, unit, net.at(2), system, file)) << i;
    ASSERT_EQ(unit.files().size(), 1u);
    EXPECT_EQ(unit.files()[0].bytes, file);
    sent.insert(std::move(file));
  }
  std::multiset<Bytes> saved;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) saved.insert(file_bytes(entry.path()));
  EXPECT_EQ(saved, sent);
  std::filesystem::remove_all(dir.parent_path());
}

TEST(SimUnit, ASaveFolderThatCannotBeMadeStopsTheStart) {
  const tests::Block net = fresh_block();
  const auto blocker = scratch("veltra_sim_save_blocker");
  std::ofstream(blocker) << "a file, not a folder";
  auto config = config_at(net.at(3));
  config.save_dir = (blocker / "uploads").string();
  SimUnit unit(config);
  const auto started = unit.start();
  ASSERT_FALSE(started);
  EXPECT_NE(started.error().find("veltra_sim_save_blocker"), std::string::npos) << started.error();
  std::filesystem::remove(blocker);
}

}  // namespace
}  // namespace veltra::sim

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
