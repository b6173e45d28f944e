// A stream of arbitrary datagrams handed to the simulated unit one by one:
// it never reads past a datagram, every answer is a well-formed reply, and
// what it answers to read requests afterwards is what it holds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/targets/datagram_stream.h"
#include "fuzz/targets/fuzz_check.h"
#include "link/core/codes.h"
#include "link/core/reply.h"
#include "link/core/requests.h"
#include "link/core/unit_settings.h"
#include "sim/unit_protocol.h"

using namespace veltra;

namespace {

std::uint16_t sum16(const link::Bytes& bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::UnitProtocol unit;
  for (std::span<const std::uint8_t> datagram : fuzz::split_datagrams({data, size})) {
    for (const link::Bytes& reply : unit.handle(datagram)) {
      FUZZ_CHECK(reply.size() >= 3 && reply[0] == 0x7B && reply[2] == 0x7D);
      if (reply[1] == link::byte_of(link::Code::BLOCK_ACK)) FUZZ_CHECK(reply.size() == 5);
    }
  }
  for (const sim::ReceivedFile& file : unit.files()) {
    if (file.whole_sum_ok) FUZZ_CHECK(file.whole_sum_received == sum16(file.bytes));
  }

  // Whatever was written, reading every setting back gives the unit's values.
  link::UnitSettings seen;
  for (const link::Setting& info : link::settings_in_load_order()) {
    const auto replies = unit.handle(link::build_read_request(info.code));
    FUZZ_CHECK(replies.size() == 1);
    FUZZ_CHECK(link::apply_reply(seen, link::decode_reply(replies.front())));
  }
  FUZZ_CHECK(seen == unit.settings());
  return 0;
}
