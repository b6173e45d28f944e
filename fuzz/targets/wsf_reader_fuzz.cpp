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
  const ReadResult read = read_container(file);
  if (!read.ok()) {
    FUZZ_CHECK(!read.reason.empty());
    FUZZ_CHECK(read.members.empty());
    return 0;
  }
  FUZZ_CHECK(!read.members.empty());
  std::uint64_t total = 0;
  std::vector<MemberSize> sizes;
  for (const Member& m : read.members) {
    FUZZ_CHECK(!m.name.empty() && m.name.size() <= kMaxNameBytes);
    total += m.data.size();
    sizes.push_back({m.name, m.data.size()});
  }
  FUZZ_CHECK(header_size(sizes) + total == size);

  const ContainerResult written = write_container(read.members);
  // The writer refuses what the builder's buffer cannot hold; the reader has
  // no such limit, so only an accepted set must come back byte for byte.
  if (written.ok()) {
    FUZZ_CHECK(written.bytes.size() == size);
    FUZZ_CHECK(std::equal(written.bytes.begin(), written.bytes.end(), file.begin()));
  } else {
    FUZZ_CHECK(written.refusal == Refusal::MemberTooLarge || written.refusal == Refusal::HeaderTooLarge ||
               written.refusal == Refusal::OffsetTooLarge);
  }
  return 0;
}
