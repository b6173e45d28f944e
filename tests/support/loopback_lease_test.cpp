// Leases taken at the same moment by separate processes, as ctest starts
// shell tests side by side: every one gets blocks of its own, and a block
// stays held while the leased program lives.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QHostAddress>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/loopback_claim.h"

extern char** environ;

namespace veltra::tests {
namespace {

// A leased shell that prints its blocks and holds them until its input ends.
struct Leased {
  pid_t pid = -1;
  int input = -1;   // closing it ends the shell
  int output = -1;  // its one line
};

Leased lease(int blocks) {
  int in[2], out[2];
  // Close-on-exec, so that no other leased shell holds this one's input open.
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string count = std::to_string(blocks);
  std::vector<std::string> args = {VELTRA_LOOPBACK_LEASE, count, "/bin/sh", "-c",
                                   "echo \"$VELTRA_TEST_NETS\"; exec cat >/dev/null"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Leased l;
  EXPECT_EQ(posix_spawn(&l.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  l.input = in[1];
  l.output = out[0];
  return l;
}

std::string line_of(int fd) {
  std::string text;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') text += c;
  return text;
}

TEST(LoopbackLease, LeasesTakenAtOnceNeverShareABlock) {
  constexpr int kLeases = 12;
  std::vector<Leased> leases;
  for (int i = 0; i < kLeases; ++i) leases.push_back(lease(4));
  std::set<std::string> seen;
  std::vector<std::string> all;
  for (auto& l : leases) {
    std::istringstream nets(line_of(l.output));
    int n = 0;
    for (std::string net; nets >> net; ++n) {
      EXPECT_TRUE(seen.insert(net).second) << net << " leased twice";
      all.push_back(net);
    }
    EXPECT_EQ(n, 4);
  }
  // Held while the leased programs live: nobody else may claim them.
  for (const auto& net : all) {
    const LoopbackClaim claim(QHostAddress(QString::fromStdString(net + ".0")).toIPv4Address());
    EXPECT_EQ(claim.outcome(), LoopbackClaim::Outcome::Taken) << net;
  }
  for (auto& l : leases) {
    ::close(l.input);
    ::close(l.output);
    int status = 0;
    ::waitpid(l.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace
}  // namespace veltra::tests
