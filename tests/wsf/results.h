#pragma once
// A container result's fault and its reason, or no fault and an empty text
// for a success, so tables of cases can hold both.
#include <optional>
#include <string>

#include "wsf/format/container.h"

namespace veltra::wsf::testing {

template <class R>
std::string reason_of(const R& r) {
  return r ? std::string() : r.error().reason;
}
template <class R>
auto fault_of(const R& r) -> std::optional<decltype(r.error().fault)> {
  if (r) return std::nullopt;
  return r.error().fault;
}

}  // namespace veltra::wsf::testing
