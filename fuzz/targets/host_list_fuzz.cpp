// Any text at all, read as a host list. Whatever is refused is refused naming
// the file, in a text fit for a terminal; whatever is accepted names each
// unit by a host a run can be given, its MAC, or both, and written as a
// re-run's list it is read back as the same units.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fleet/input/host_list.h"
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/shown_text.h"

using namespace veltra;
using namespace veltra::fleet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto targets = host_list_targets(text, "hosts.txt");
  if (!targets) {
    FUZZ_CHECK(targets.error().rfind("hosts.txt: ", 0) == 0 && fuzz::fit_to_show(targets.error()));
    return 0;
  }
  for (const UnitTarget& t : *targets) {
    FUZZ_CHECK(!t.host.empty() || t.mac);
    FUZZ_CHECK(t.host.find_first_of(" \t\n,#") == std::string::npos);
    FUZZ_CHECK(t.host.empty() || check_host(t.host));
  }
  const auto again = host_list_targets(host_list_text("again", *targets), "hosts.txt");
  FUZZ_CHECK(again && *again == *targets);
  return 0;
}
