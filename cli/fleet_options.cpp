/*
 * fleet_options turns each fleet flag that was given into a field, checked against its range by
 * parse_int. It returns at the first bad value with that flag's message; flags not given keep the
 * struct's defaults.
 */
#include "cli/fleet_options.h"

namespace veltra::cli {

Result<FleetOptions> fleet_options(const ParsedOptions& parsed) {
  FleetOptions out;
  if (parsed.has("--jobs")) {
    const auto jobs = parse_int(parsed.value("--jobs"), 1, 4096);
    if (!jobs) return fail("--jobs: expected 1 to 4096");
    out.jobs = *jobs;
  }
  if (parsed.has("--timeout")) {
    const auto ms = parse_int(parsed.value("--timeout"), 1, 60000);
    if (!ms) return fail("--timeout: expected 1 to 60000 milliseconds");
    out.timeout_ms = *ms;
  }
  if (parsed.has("--retries")) {
    const auto retries = parse_int(parsed.value("--retries"), 0, 10);
    if (!retries) return fail("--retries: expected 0 to 10");
    // --retries counts extra tries, so attempts is one more: --retries 0 gives one attempt, 10
    // gives 11.
    out.attempts = *retries + 1;
  }
  if (parsed.has("--max-failures")) {
    const auto limit = parse_int(parsed.value("--max-failures"), 1, 1000000);
    if (!limit) return fail("--max-failures: expected 1 or more");
    out.rules.max_failures = static_cast<std::size_t>(*limit);
  }
  if (parsed.has("--canary")) {
    const auto canary = parse_int(parsed.value("--canary"), 1, 1000000);
    if (!canary) return fail("--canary: expected 1 or more");
    out.rules.canary = static_cast<std::size_t>(*canary);
  }
  if (parsed.has("--failed-hosts")) {
    out.failed_hosts = parsed.value("--failed-hosts");
    // An empty value is refused rather than taken as no file.
    if (out.failed_hosts.empty()) return fail("--failed-hosts: expected a file name");
  }
  out.json = parsed.has("--json");
  return out;
}

}  // namespace veltra::cli
