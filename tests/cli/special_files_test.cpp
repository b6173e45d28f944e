// Files that are not regular files, on either side of the tool: a file to
// upload that is a pipe or a device. Units on 127.0.121.1 to .9. POSIX only
// (/dev/fd).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "cli_harness.h"

namespace veltra::cli {
namespace {

using namespace harness;

TEST(UploadSource, APipeOrADeviceIsRefusedAndNothingIsSent) {
  auto unit = start_unit("127.0.121.1");
  // A pipe holding a whole file, as `<(cat k.bin)` gives one.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string bytes(600, 'k');
  ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fds[1]);
  const std::string pipe_path = "/dev/fd/" + std::to_string(fds[0]);
  const struct {
    const char* flag;
    std::string path;
  } cases[] = {{"--system", pipe_path}, {"--system", "/dev/zero"}, {"--wsf", "/dev/null"}};
  for (const auto& c : cases) {
    const ToolRun r = veltra({"upload", "127.0.121.1", c.flag, c.path, "--json", "--timeout", "200"});
    EXPECT_EQ(r.code, kExitBadFile) << c.path << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.path + "\": it is not a regular file"), std::string::npos) << r.err;
  }
  ::close(fds[0]);
  EXPECT_TRUE(unit->received().empty());
}

}  // namespace
}  // namespace veltra::cli
