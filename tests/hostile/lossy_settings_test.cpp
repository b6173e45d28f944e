// A full settings load and write through a relay that loses, duplicates and
// reorders datagrams. Nothing is retried, so a lost reply may leave a field
// at its reset value; what must never happen is a field showing a value the
// unit does not hold, or a write that changes anything but what was written.
#include <algorithm>
#include <functional>

#include "tests/settings/dialog_fixture.h"
#include "tests/support/wait.h"
#include "tools/relay/udp_relay.h"
#include "ui/message_box.h"

using namespace veltra;

namespace settings_test {
namespace {

// One setting as a pair of operations on UnitSettings.
struct Field {
  const char* name;
  std::function<bool(const UnitSettings&, const UnitSettings&)> same;
  std::function<void(UnitSettings&, const UnitSettings&)> copy;
};

template <class T>
Field field(const char* name, T UnitSettings::*member) {
  return {name, [member](const UnitSettings& a, const UnitSettings& b) { return a.*member == b.*member; },
          [member](UnitSettings& to, const UnitSettings& from) { to.*member = from.*member; }};
}

const std::vector<Field>& fields() {
  static const std::vector<Field> all{
      field("DHCP", &UnitSettings::dhcp),
      field("NTP", &UnitSettings::ntp),
      field("NTP_STATIC", &UnitSettings::ntp_static),
      field("HOSTNAME", &UnitSettings::hostname),
      field("GATEWAY", &UnitSettings::gateway),
      field("NETMASK", &UnitSettings::netmask),
      field("STATIC_IP", &UnitSettings::static_ip),
      field("MAC", &UnitSettings::mac),
      field("NTP_SERVER", &UnitSettings::ntp_server),
      field("DYNAMIC_IP", &UnitSettings::dynamic_ip),
      field("MAIL_NAME", &UnitSettings::mail_name),
      field("MAIL_PASS", &UnitSettings::mail_pass),
      field("MAIL_SMTP", &UnitSettings::mail_smtp),
      field("MAIL_RCPT", &UnitSettings::mail_rcpt),
  };
  return all;
}

// What the load leaves in a field whose reply never came.
UnitSettings resetValues(const UnitSettings& shownBefore) {
  UnitSettings r;
  r.gateway = r.netmask = r.ntp_server = {255, 255, 255, 255};
  r.ntp_static = shownBefore.ntp_static;
  r.static_ip = shownBefore.static_ip;
  r.dynamic_ip = shownBefore.dynamic_ip;
  return r;  // MAC: a blank mask reads as all zero
}

// Settings that differ from the unit's in every writable field, round by round.
UnitSettings roundSettings(int round) {
  UnitSettings s = editedSettings();
  s.hostname = "ROUND-" + std::to_string(round);
  s.dhcp = round % 2 == 0;
  s.ntp = round % 2 == 1;
  s.ntp_static = round % 2 == 0;
  s.gateway = {10, 0, static_cast<std::uint8_t>(round), 1};
  s.mac = {0x02, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(round + 1)};
  s.mail_rcpt = "r" + std::to_string(round) + "@example.org";
  return s;
}

struct Condition {
  const char* name;
  relay::LinkFaults link;  // both directions
  bool lossless;           // every datagram arrives at least once
};

relay::LinkFaults loss(double rate) {
  relay::LinkFaults f;
  f.drop = rate;
  return f;
}
relay::LinkFaults duplication() {
  relay::LinkFaults f;
  f.duplicate = 0.3;
  return f;
}
relay::LinkFaults reordering() {
  relay::LinkFaults f;
  f.reorder = 0.3;
  f.hold_max_ms = 60;  // shorter than the reply wait, so a held reply is late, not lost
  f.delay = 0.3;
  f.delay_min_ms = 1;
  f.delay_max_ms = 40;
  return f;
}

class LossyLink : public DialogTest, public ::testing::WithParamInterface<std::pair<int, Condition>> {};

TEST_P(LossyLink, LoadShowsOnlyWhatTheUnitHoldsAndWritesChangeOnlyWhatWasWritten) {
  const auto& [index, condition] = GetParam();
  const std::string relayAddress = net.at(1);  // where the operator believes the unit is
  sim::SimUnit& unit = units.start(net.at(2));
  relay::RelayConfig config;
  config.listen_address = relayAddress;
  config.unit_address = net.at(2);
  config.faults.to_unit = config.faults.from_unit = condition.link;
  config.faults.seed = 1000u + static_cast<unsigned>(index);
  relay::UdpRelay lossy(config);
  const auto started = lossy.start();
  ASSERT_TRUE(started) << started.error();
  useClient(net.at(3), 250);

  // Nothing of the rounds so far is still on its way: the relay has taken
  // every datagram the dialog sent (each load's read requests, each "Set
  // Target"'s write commands) and sent on all it took (copies included,
  // losses not); the unit has every one sent to it, and its answers to the
  // read requests have reached the relay and gone on as well.
  const std::uint64_t perRound = link::settings_in_load_order().size() + link::settings_in_write_order().size();
  const auto settled = [&](int rounds) {
    const relay::RelayStats s = lossy.stats();
    const auto passed = [](const relay::DirectionStats& d) { return d.sent == d.received - d.dropped + d.duplicated; };
    const auto got = unit.received();
    const auto reads = static_cast<std::uint64_t>(
        std::count_if(got.begin(), got.end(), [](const auto& d) { return d.bytes.size() == 3 && d.bytes[1] >= 100; }));
    return s.to_unit.received == perRound * static_cast<std::uint64_t>(rounds) && passed(s.to_unit) &&
           got.size() == s.to_unit.sent && s.from_unit.received == reads && passed(s.from_unit);
  };

  int fieldsShown = 0, fieldsLost = 0, writesLost = 0;
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    const UnitSettings shownBefore = shownSettings(*dialog);
    const UnitSettings held = unit.settings();
    showAndLoad(QString::fromStdString(relayAddress));
    const UnitSettings shown = shownSettings(*dialog);
    const UnitSettings reset = resetValues(shownBefore);
    for (const Field& f : fields()) {
      const bool right = f.same(shown, held);
      EXPECT_TRUE(right || f.same(shown, reset))
          << condition.name << " round " << round << ": " << f.name << " shows a value the unit does not hold";
      right ? ++fieldsShown : ++fieldsLost;
      if (condition.lossless) {
        EXPECT_TRUE(right) << condition.name << " round " << round << ": " << f.name;
      }
    }

    const UnitSettings wanted = roundSettings(round);
    enterSettings(*dialog, wanted);
    clickSetTarget();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(tests::wait_until([&] { return settled(round + 1); }))
        << condition.name << " round " << round << ": datagrams still on their way";
    const UnitSettings now = unit.settings();
    for (const Field& f : fields()) {
      if (std::string(f.name) == "DYNAMIC_IP") {
        EXPECT_TRUE(f.same(now, held)) << "the read-only setting changed";
        continue;
      }
      const bool written = f.same(now, wanted);
      EXPECT_TRUE(written || f.same(now, held))
          << condition.name << " round " << round << ": " << f.name << " holds neither the old nor the written value";
      if (!written) ++writesLost;
      if (condition.lossless) {
        EXPECT_TRUE(written) << condition.name << " round " << round << ": " << f.name;
      }
    }
  }
  EXPECT_TRUE(ui::testing::takeShownBoxes().empty());
  const auto stats = lossy.stats();
  RecordProperty("fields_shown", fieldsShown);
  RecordProperty("fields_lost", fieldsLost);
  RecordProperty("writes_lost", writesLost);
  std::printf(
      "[ %s ] relay to unit: %llu received, %llu dropped, %llu duplicated, %llu held; from unit: %llu "
      "received, %llu dropped, %llu duplicated, %llu held; fields shown %d, left at reset %d, writes lost %d\n",
      condition.name, static_cast<unsigned long long>(stats.to_unit.received),
      static_cast<unsigned long long>(stats.to_unit.dropped), static_cast<unsigned long long>(stats.to_unit.duplicated),
      static_cast<unsigned long long>(stats.to_unit.held), static_cast<unsigned long long>(stats.from_unit.received),
      static_cast<unsigned long long>(stats.from_unit.dropped),
      static_cast<unsigned long long>(stats.from_unit.duplicated),
      static_cast<unsigned long long>(stats.from_unit.held), fieldsShown, fieldsLost, writesLost);
}

INSTANTIATE_TEST_SUITE_P(Conditions, LossyLink,
                         ::testing::Values(std::pair{0, Condition{"loss 1%", loss(0.01), false}},
                                           std::pair{1, Condition{"loss 5%", loss(0.05), false}},
                                           std::pair{2, Condition{"loss 20%", loss(0.20), false}},
                                           std::pair{3, Condition{"duplication 30%", duplication(), false}},
                                           std::pair{4, Condition{"reordering and delay", reordering(), true}}),
                         [](const auto& param) { return "c" + std::to_string(param.param.first); });

}  // namespace
}  // namespace settings_test
