// Any text at all, read as a CSV plan. Host names reach made-up addresses (a
// few of them, so that rows meet), never the network. Whatever is refused is
// refused naming the file, in a text fit for a terminal; whatever is accepted
// plans each unit once, on hosts a run can be given, each expecting the unit
// of its row's MAC, with values that, shown as a person reads them and typed
// again, give the unit the same value.
#include <QHostAddress>
#include <QString>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fleet/input/csv.h"
#include "fleet/input/csv_plan.h"
#include "fleet/input/host_list.h"
#include "fuzz/targets/fuzz_check.h"
#include "fuzz/targets/shown_text.h"
#include "link/core/hex.h"

using namespace veltra;
using namespace veltra::fleet;

namespace {

std::vector<std::optional<link::Ipv4>> made_up_addresses(const std::vector<std::string>& hosts) {
  std::vector<std::optional<link::Ipv4>> out;
  for (const std::string& host : hosts) {
    const QString text = QString::fromStdString(host).trimmed();
    const QHostAddress written(text);
    if (!written.isNull()) {
      bool ok = false;
      const quint32 v = written.toIPv4Address(&ok);
      out.push_back(
          ok ? std::optional(link::Ipv4{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                        static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)})
             : std::nullopt);
      continue;
    }
    unsigned sum = 0;
    for (char c : host) sum += static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(link::Ipv4{10, 0, 0, static_cast<std::uint8_t>(sum % 4)});
  }
  return out;
}

std::string value_of(const Change& change) {
  link::UnitSettings unit;
  apply_changes(unit, {change});
  return value_text(unit, change.info.code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto plan = plan_from_text(text, "plan.csv", made_up_addresses);
  if (!plan) {
    FUZZ_CHECK(plan.error().text.rfind("plan.csv: ", 0) == 0 && fuzz::fit_to_show(plan.error().text));
    return 0;
  }
  const auto rows = parse_csv(text);
  FUZZ_CHECK(rows && !rows->empty() && plan->hosts.size() == rows->size() - 1);
  FUZZ_CHECK(plan->changes.size() == plan->hosts.size());
  std::set<link::Ipv4> units;
  for (const auto& address : made_up_addresses(plan->hosts))
    if (address) FUZZ_CHECK(units.insert(*address).second);
  FUZZ_CHECK(plan->targets.size() == plan->hosts.size());
  for (std::size_t i = 0; i < plan->hosts.size(); ++i) {
    const std::string& host = plan->hosts[i];
    FUZZ_CHECK(!host.empty() && check_host(host));
    // The unit expected at the host is the one of the row's MAC, if any.
    FUZZ_CHECK(plan->targets[i].host == host);
    std::optional<std::string> mac;
    for (const Change& change : plan->changes.at(host))
      if (change.info.code == link::Code::MAC) mac = value_of(change);
    FUZZ_CHECK(plan->targets[i].mac ? mac == link::format_mac(*plan->targets[i].mac) : !mac);
    for (const Change& change : plan->changes.at(host)) {
      FUZZ_CHECK(change.info.writable());
      link::UnitSettings unit;
      apply_changes(unit, {change});
      const auto again = typed_change(change.info, value_shown(unit, change.info.code));
      FUZZ_CHECK(again && value_of(*again) == value_of(change));
    }
  }
  return 0;
}
