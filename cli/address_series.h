#pragma once
// set STATIC_IP=A.B.C.D+: successive addresses for the hosts in list order,
// every unit read and every address checked before anything is written.
#include <cstdint>
#include <optional>
#include <string>

#include "cli/apply_job.h"
#include "cli/unit_command.h"

namespace veltra::cli {

// The first address of "A.B.C.D+", nothing when the value has no "+", or
// the reason it is refused.
Result<std::optional<std::uint32_t>> series_start(const std::string& assignment);

int run_address_series(const UnitCommand& cmd, const Changes& changes, std::uint32_t first, const ApplyOptions& apply,
                       Console& console);

}  // namespace veltra::cli
