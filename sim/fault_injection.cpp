/*
 * Decides, per request, which of the protocol's replies go out and how. Whole-request silences are
 * checked first, then each reply in turn may be dropped, get a flipped block number or a delay,
 * each noted as a log text in the plan. Drops and incoming losses draw from one seeded generator,
 * so a given seed and call order repeats the same pattern.
 */
#include "sim/fault_injection.h"

namespace veltra::sim {

void FaultInjector::set_faults(const Faults& faults) {
  faults_ = faults;
  // Reseeding restarts the draws of both apply and lose_incoming from the seed.
  rng_.seed(faults.seed);
}

FaultPlan FaultInjector::apply(std::span<const std::uint8_t> request, const DatagramNote& note,
                               std::vector<link::Bytes> replies) {
  FaultPlan plan;
  if (replies.empty()) return plan;
  // A request shorter than two bytes counts as code 0.
  const std::uint8_t code = request.size() > 1 ? request[1] : 0;
  if (faults_.silent) {
    plan.applied.push_back("fault: silent, reply not sent");
    return plan;
  }
  if (faults_.ignore_codes.contains(code)) {
    plan.applied.push_back("fault: code " + std::to_string(code) + " ignored, reply not sent");
    return plan;
  }
  if (faults_.silent_after_announce && note.kind == DatagramKind::BlockPacket) {
    plan.applied.push_back("fault: silent after the announcement, block not acknowledged");
    return plan;
  }

  const int index = note.block_packet_index;
  const bool wrong_ack =
      note.kind == DatagramKind::BlockPacket && index > 0 &&
      ((faults_.wrong_ack_every > 0 && index % faults_.wrong_ack_every == 0) || faults_.wrong_ack_at.contains(index));
  // The per-code delay adds to the base one: 100 ms with 500 for code 103 holds a reply to 103 for
  // 600 ms.
  int delay = faults_.delay_ms;
  if (auto it = faults_.delay_for_code.find(code); it != faults_.delay_for_code.end()) delay += it->second;

  for (auto& reply : replies) {
    // The generator advances once per reply and only while drop_rate is above zero; a dropped
    // reply gets neither a wrong ack nor a delay.
    if (faults_.drop_rate > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < faults_.drop_rate) {
      plan.applied.push_back("fault: reply dropped");
      continue;
    }
    if (wrong_ack && reply.size() >= 5) {
      // Flipping the top bit can never give back the number it replaces.
      reply[3] ^= 0x80;
      plan.applied.push_back("fault: block packet " + std::to_string(index) + " acknowledged as block " +
                             std::to_string(reply[3] * 256 + reply[4]));
    }
    if (delay > 0) plan.applied.push_back("fault: reply delayed by " + std::to_string(delay) + " ms");
    plan.replies.push_back({std::move(reply), delay});
  }
  return plan;
}

bool FaultInjector::lose_incoming() {
  return faults_.lose_rate > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < faults_.lose_rate;
}

}  // namespace veltra::sim
