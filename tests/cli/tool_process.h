#pragma once
// Runs the veltra program itself as a child process, for what only a real
// process shows: signals, closed pipes and resource limits. POSIX only.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
  enum class Stream { Captured, ReaderGone };
  struct Options {
    Stream out = Stream::Captured;
    Stream err = Stream::Captured;
    std::string shellPrefix;  // shell commands run before the tool, e.g. "ulimit -n 100"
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
      if (how == Stream::Captured) {
        posix_spawn_file_actions_addopen(&actions, target, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        return;
      }
      // A pipe whose reader is already gone: every write to it fails.
      int fds[2];
      if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
      ::close(fds[0]);
      posix_spawn_file_actions_adddup2(&actions, fds[1], target);
      toClose.push_back(fds[1]);
    };
    route(options.out, STDOUT_FILENO, outPath_);
    route(options.err, STDERR_FILENO, errPath_);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int rc = posix_spawn(&pid_, raw.front(), &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : toClose) ::close(fd);
    if (rc != 0) throw std::runtime_error("cannot start " + argv.front());
  }

  ~ToolProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  void signal(int number) { ::kill(pid_, number); }

  // Waits at most limitMs; a child still running then is killed.
  Finished wait(int limitMs) {
    Finished f;
    int status = 0;
    for (int waited = 0; waited <= limitMs; waited += 10) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = 0;
    }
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
  std::string outPath_;
  std::string errPath_;
};

}  // namespace veltra::cli::harness
