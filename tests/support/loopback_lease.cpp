// Runs a shell test on loopback addresses of its own:
//   loopback_lease BLOCKS PROGRAM [ARGS...]
// claims BLOCKS consecutive /24s of the tests' pool (1, 2, 4, ... 256, as
// loopback.h hands them out), names them in VELTRA_TEST_NETS ("127.A.B
// 127.A.C ..."; a script writes ${nets[0]}.1) and becomes PROGRAM with the
// claims still open: they stay held while PROGRAM or any program it started
// lives, and go with the last of them. POSIX only, as the shell tests are.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "tests/support/loopback.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: loopback_lease BLOCKS PROGRAM [ARGS...]\n");
    return 2;
  }
  char* end = nullptr;
  const long blocks = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || blocks < 1 || blocks > 256) {
    std::fprintf(stderr, "loopback_lease: BLOCKS is 1, 2, 4, ... or 256, not %s\n", argv[1]);
    return 2;
  }
  std::string nets;
  try {
    for (const auto& block : veltra::tests::pass_on_blocks(static_cast<int>(blocks))) {
      const std::string prefix = block.prefix();
      nets += (nets.empty() ? "" : " ") + prefix.substr(0, prefix.size() - 1);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "loopback_lease: %s\n", e.what());
    return 2;
  }
  // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread, just before exec
  ::setenv("VELTRA_TEST_NETS", nets.c_str(), 1);
  ::execvp(argv[2], argv + 2);
  std::perror(argv[2]);
  return 2;
}
