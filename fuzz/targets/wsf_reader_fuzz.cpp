// Any file at all, read as a .wsf container: the reader never reads past the
// file, and whatever it accepts is exactly what the writer makes of the
// members it found.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/targets/fuzz_check.h"
#include "wsf/format/container.h"

using namespace veltra::wsf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const auto read = read_container(file);
  if (!read) {
    FUZZ_CHECK(!read.error().reason.empty());
    return 0;
  }
  FUZZ_CHECK(!read->empty());
  std::uint64_t total = 0;
  std::vector<MemberSize> sizes;
  for (const Member& m : *read) {
    FUZZ_CHECK(!m.name.empty() && m.name.size() <= kMaxNameBytes);
    total += m.data.size();
    sizes.push_back({m.name, m.data.size()});
  }
  FUZZ_CHECK(header_size(sizes) + total == size);

  const auto written = write_container(*read);
  // The writer refuses what the builder's buffer cannot hold; the reader has
  // no such limit, so only an accepted set must come back byte for byte.
  if (written) {
    FUZZ_CHECK(written->size() == size);
    FUZZ_CHECK(std::equal(written->begin(), written->end(), file.begin()));
  } else {
    const WriteFault fault = written.error().fault;
    FUZZ_CHECK(fault == WriteFault::MemberTooLarge || fault == WriteFault::HeaderTooLarge ||
               fault == WriteFault::OffsetTooLarge);
  }
  return 0;
}
