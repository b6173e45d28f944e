#pragma once
// Hosts for runs whose jobs touch no network: dotted addresses resolve at once.
#include <string>
#include <vector>

namespace veltra::fleet::testing {

inline std::vector<std::string> hosts(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("127.0.162." + std::to_string(i));
  return out;
}

}  // namespace veltra::fleet::testing
