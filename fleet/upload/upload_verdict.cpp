/*
 * Turns one unit's UnitEnd into the UnitStatus and text a fleet run shows for it. A stop outranks
 * the upload's result, and a silence is split by whether the unit had answered anything.
 */
#include "fleet/upload/upload_verdict.h"

#include <QHostAddress>
#include <string>

#include "fleet/unit/unit_target.h"

#include "link/core/block_transfer.h"

namespace veltra::fleet {

UnitVerdict upload_verdict(const UnitEnd& end, std::size_t fileSize) {
  const net::UploadOutcome& outcome = end.outcome;
  // A stopped end reports the block packets sent so far: 3 gives "stopped after 3 block packets",
  // and 1 gives the singular.
  if (end.stopped) {
    const std::size_t packets = outcome.packets_sent;
    return {UnitStatus::Interrupted, "stopped after " + std::to_string(packets) +
                                         (packets == 1 ? " block packet" : " block packets") +
                                         "; the unit has an incomplete file"};
  }
  switch (outcome.result) {
    case net::UploadResult::Succeeded: return {UnitStatus::Ok, outcome.message()};
    case net::UploadResult::NoResponse:
      // A unit that answered blocks and then went quiet is there, but did not take the file.
      if (outcome.blocks_acknowledged > 0 || outcome.retry_count > 0)
        return {UnitStatus::Failed, "no response after block " + std::to_string(outcome.blocks_acknowledged) + " of " +
                                        std::to_string(link::block_count(fileSize)) +
                                        "; the unit has an incomplete file"};
      // With no block acknowledged and no resend, the unit never answered, so it counts as Silent
      // rather than Failed.
      return {UnitStatus::Silent, outcome.message()};
    case net::UploadResult::OtherUnit:
      // The text naming the address and both MACs needs both MACs; otherwise the outcome's own
      // message stands.
      if (outcome.mac && outcome.expected_mac)
        return {UnitStatus::Failed, other_unit_text(QHostAddress(end.address).toString().toStdString(), *outcome.mac,
                                                    *outcome.expected_mac) +
                                        "; nothing uploaded"};
      return {UnitStatus::Failed, outcome.message()};
    case net::UploadResult::ChecksumError:
    case net::UploadResult::BadFile:
    case net::UploadResult::SocketError: return {UnitStatus::Failed, outcome.message()};
  }
  // Reached only for a result value outside the cases above; it counts as Failed.
  return {UnitStatus::Failed, outcome.message()};
}

}  // namespace veltra::fleet
