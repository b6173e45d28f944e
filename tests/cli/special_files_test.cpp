// Files that are not regular files, on either side of the tool: a file to
// upload that is a pipe or a device, and an output named after a FIFO.
// POSIX only (FIFOs, /dev/fd).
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

// Reads what is written into a FIFO, on a thread of its own, for at most a
// few seconds: nothing comes when the tool replaced the FIFO instead.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path) : thread_([this, path] { run(path); }) {}
  ~FifoReader() {
    if (thread_.joinable()) thread_.join();
  }
  std::string received() {
    thread_.join();
    return data_;
  }

 private:
  void run(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    bool writer_seen = false;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 20);
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        data_.append(buffer, static_cast<std::size_t>(n));
        writer_seen = true;
      } else if (n == 0 && writer_seen) {
        break;  // the writer closed its end
      } else if (n == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no writer yet
      }
    }
    ::close(fd);
  }
  std::string data_;
  std::thread thread_;
};

bool is_fifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

TEST(UploadSource, APipeOrADeviceIsRefusedAndNothingIsSent) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  auto& unit = units.start(net.at(1));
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
    const ToolRun r = veltra({"upload", net.at(1), c.flag, c.path, "--json", "--timeout", "200"});
    EXPECT_EQ(r.code, kExitBadFile) << c.path << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.path + "\": it is not a regular file"), std::string::npos) << r.err;
  }
  ::close(fds[0]);
  EXPECT_TRUE(unit.received().empty());
}

TEST(OutputFile, AFifoIsWrittenInPlaceNeverReplaced) {
  const tests::Block net = tests::fresh_block();
  tests::SimUnits units;
  units.start(net.at(2));
  QTemporaryDir dir;
  const std::string fifo = dir.filePath("out").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string page = dir.filePath("index.htm").toStdString();
  {
    std::FILE* f = std::fopen(page.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("<p>", f);
    std::fclose(f);
  }
  const struct {
    std::vector<std::string> args;
    std::string expected;  // what the reader gets, at its start
  } cases[] = {
      {{"export", net.at(2), "-o", fifo}, "{\n    \"format\": \"veltra-settings\""},
      {{"wsf", "build", "-o", fifo, page}, std::string("\x5A\x09index.htm", 11)},
  };
  for (const auto& c : cases) {
    FifoReader reader(fifo);
    const ToolRun r = veltra(c.args);
    EXPECT_EQ(r.code, 0) << c.args[0] << "\n" << r.err;
    EXPECT_EQ(reader.received().rfind(c.expected, 0), 0u) << c.args[0];
    EXPECT_TRUE(is_fifo(fifo)) << c.args[0] << ": the FIFO was replaced";
  }
}

}  // namespace
}  // namespace veltra::cli
