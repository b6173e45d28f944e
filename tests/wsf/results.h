#pragma once
// A container result's fault or refusal and its reason, or None and an empty
// text for a success, so tables of cases can hold both.
#include <string>

#include "wsf/format/container.h"

namespace veltra::wsf::testing {

template <class R>
std::string reason_of(const R& r) {
  return r ? std::string() : r.error().reason;
}
inline Fault fault_of(const ReadResult& r) { return r ? Fault::None : r.error().fault; }
inline Refusal refusal_of(const Result<Bytes, Refused>& r) { return r ? Refusal::None : r.error().refusal; }

}  // namespace veltra::wsf::testing
