#pragma once
// Runs the veltra program itself as a child process, for what only a real
// process shows: signals, closed pipes and resource limits. POSIX only.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait.h"

extern char** environ;

namespace veltra::cli::harness {

struct Finished {
  bool exited = false;  // ended by exit, not by a signal
  int code = -1;        // the exit code, or the signal's number
  std::string out;
  std::string err;
};

class ToolProcess {
 public:
  // Captured: a new file of the test's; Appended: that file opened for
  // appending, as `>>` does, after what the test put there; Piped: a pipe the
  // test reads; ReaderGone: a pipe whose reader is already gone; Full: the
  // device that refuses every write for want of space.
  enum class Stream { Captured, Appended, Piped, ReaderGone, Full };
  struct Options {
    Stream out = Stream::Captured;
    Stream err = Stream::Captured;
    std::string shellPrefix;  // shell commands run before the tool, e.g. "ulimit -n 100"
    // Standard input: /dev/null, or a pipe the test holds open and writes
    // nothing to (a list that has not come yet).
    bool inputHeldOpen = false;
  };

  ToolProcess(const std::string& scratchDir, const std::vector<std::string>& args, const Options& options)
      : outPath_(scratchDir + "/out.txt"), errPath_(scratchDir + "/err.txt") {
    std::vector<std::string> argv;
    if (!options.shellPrefix.empty()) argv = {"/bin/sh", "-c", options.shellPrefix + " && exec \"$0\" \"$@\""};
    argv.push_back(VELTRA_TOOL_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::vector<int> toClose;
    auto route = [&](Stream how, int target, const std::string& path) {
      switch (how) {
        case Stream::Captured:
          posix_spawn_file_actions_addopen(&actions, target, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          return;
        case Stream::Appended:
          posix_spawn_file_actions_addopen(&actions, target, path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
          return;
        case Stream::Full: posix_spawn_file_actions_addopen(&actions, target, "/dev/full", O_WRONLY, 0); return;
        case Stream::Piped:
        case Stream::ReaderGone: {
          int fds[2];
          if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
          posix_spawn_file_actions_adddup2(&actions, fds[1], target);
          toClose.push_back(fds[1]);
          // A pipe whose reader is already gone: every write to it fails.
          if (how == Stream::ReaderGone) {
            ::close(fds[0]);
          } else {
            readers_.push_back({fds[0], path});
          }
          return;
        }
      }
    };
    route(options.out, STDOUT_FILENO, outPath_);
    route(options.err, STDERR_FILENO, errPath_);
    if (options.inputHeldOpen) {
      int fds[2];
      if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
      posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
      toClose.push_back(fds[0]);
      inputWriter_ = fds[1];
      ::fcntl(inputWriter_, F_SETFD, FD_CLOEXEC);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    const int rc = posix_spawn(&pid_, raw.front(), &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : toClose) ::close(fd);
    if (rc != 0) throw std::runtime_error("cannot start " + argv.front());
    // A piped output is drained into its file as it comes, so the child never
    // waits on a full pipe.
    for (const auto& [fd, file] : readers_) {
      drains_.emplace_back([fd = fd, file = file] {
        std::ofstream out(file, std::ios::binary);
        char buffer[4096];
        for (ssize_t n = 0; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.write(buffer, n);
        ::close(fd);
      });
    }
  }

  ~ToolProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (auto& d : drains_) d.join();
    if (inputWriter_ >= 0) ::close(inputWriter_);
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  void signal(int number) { ::kill(pid_, number); }

  // What the tool has written to a captured standard error so far.
  std::string errorSoFar() const { return slurp(errPath_); }

  // Whether the tool's main thread waits in a read of its standard input
  // (Linux: /proc/PID/syscall names the call and its first argument).
  bool readingInput() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    std::string call, fd;
    in >> call >> fd;
    return call == std::to_string(SYS_read) && fd == "0x0";
  }

  // Waits at most limitMs; a child still running then is killed.
  Finished wait(int limitMs) {
    Finished f;
    int status = 0;
    if (tests::wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                          std::chrono::milliseconds(limitMs)))
      pid_ = 0;
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = 0;
    }
    // The drains end when the pipe's last writer (the child) is gone.
    for (auto& d : drains_) d.join();
    drains_.clear();
    f.exited = WIFEXITED(status);
    f.code = f.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    f.out = slurp(outPath_);
    f.err = slurp(errPath_);
    return f;
  }

 private:
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  pid_t pid_ = 0;
  int inputWriter_ = -1;
  std::vector<std::pair<int, std::string>> readers_;
  std::vector<std::thread> drains_;
  std::string outPath_;
  std::string errPath_;
};

}  // namespace veltra::cli::harness
