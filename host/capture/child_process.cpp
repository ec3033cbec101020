#include "host/capture/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string_view>

#include "host/process/interrupt.h"

extern char** environ;

namespace host {

std::string FindOnPath(const std::string& name, const char* path_variable) {
  if (!path_variable) return "";
  std::string_view rest = path_variable;
  while (true) {
    size_t colon = rest.find(':');
    // An empty entry is the current folder.
    std::string_view folder = rest.substr(0, colon);
    std::string candidate(folder.empty() ? std::string_view(".") : folder);
    candidate += '/';
    candidate += name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return "";
    rest.remove_prefix(colon + 1);
  }
}

namespace {

// How long a program has to end after SIGTERM before it is killed.
constexpr int kStopSeconds = 5;

enum class Waited { kEnded, kSignal, kTimeout, kLost };

// Waits for `pid` to end (its status in *status). With `on_signal`, a signal the host
// catches ends the wait too: checked with the signals blocked and let in only while
// sleeping, so that one arriving just before the sleep still wakes it. A `timeout_ms` of
// -1 waits as long as it takes.
Waited WaitChild(pid_t pid, int* status, bool on_signal, int timeout_ms) {
  sigset_t block, old;
  sigemptyset(&block);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&block, signal);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  // The program's end makes its pidfd readable; without one, the sleep is short.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  const auto start = std::chrono::steady_clock::now();
  Waited result;
  for (;;) {
    const pid_t got = waitpid(pid, status, WNOHANG);
    if (got == pid) {
      result = Waited::kEnded;
      break;
    }
    if (got < 0 && errno != EINTR) {
      result = Waited::kLost;
      break;
    }
    if (on_signal && CaughtSignal()) {
      result = Waited::kSignal;
      break;
    }
    long long sleep_ms = pidfd >= 0 ? -1 : 50;
    if (timeout_ms >= 0) {
      const long long left = timeout_ms - std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count();
      if (left <= 0) {
        result = Waited::kTimeout;
        break;
      }
      sleep_ms = sleep_ms < 0 ? left : std::min(sleep_ms, left);
    }
    timespec ts{static_cast<time_t>(sleep_ms / 1000), static_cast<long>(sleep_ms % 1000) * 1000000};
    pollfd p{pidfd, POLLIN, 0};
    ppoll(pidfd >= 0 ? &p : nullptr, pidfd >= 0 ? 1 : 0, sleep_ms < 0 ? nullptr : &ts, &old);
  }
  if (pidfd >= 0) close(pidfd);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return result;
}

std::string Leaf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ChildProcess::~ChildProcess() {
  std::string ignored;
  Finish(&ignored);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, bool feed, std::string* error) {
  name_ = argv.empty() ? "" : argv[0];
  int fds[2] = {-1, -1};
  if (feed && pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feed) {
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The signals this process ignores (a closed pipe, a file-size limit) act as usual there.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  int status = posix_spawn(&pid_, name_.c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (feed) close(fds[0]);
  if (status != 0) {
    pid_ = -1;
    if (feed) close(fds[1]);
    *error = "cannot start " + name_ + ": " + std::strerror(status);
    return false;
  }
  pipe_ = feed ? fds[1] : -1;
  return true;
}

bool ChildProcess::Write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0 && pipe_ >= 0) {
    // A signal the host caught (which may have cut a write short) ends the wait for a
    // program that stopped reading.
    if (CaughtSignal()) return false;
    ssize_t n = write(pipe_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // EPIPE: the program is gone (SIGPIPE is ignored)
    p += n;
    size -= static_cast<size_t>(n);
  }
  return size == 0;
}

bool ChildProcess::Finish(std::string* error) {
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  if (pid_ <= 0) return false;
  int status = 0;
  const Waited waited = WaitChild(pid_, &status, true, -1);
  if (waited == Waited::kSignal) {
    // The run is over: the program's work would be thrown away.
    Stop();
    *error = "interrupted";
    return false;
  }
  pid_ = -1;
  if (waited != Waited::kEnded) {
    *error = "lost track of " + name_;
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *error =
      name_ + (WIFEXITED(status) ? " failed with status " + std::to_string(WEXITSTATUS(status))
                                 : " was killed by signal " + std::to_string(WTERMSIG(status)));
  return false;
}

void ChildProcess::Stop() {
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // A stopped program (or one that ignores SIGTERM) would keep the run waiting for ever.
  if (WaitChild(pid_, &status, false, kStopSeconds * 1000) == Waited::kTimeout) {
    kill(pid_, SIGKILL);
    WaitChild(pid_, &status, false, -1);
    stop_note_ = Leaf(name_) + " did not end within " + std::to_string(kStopSeconds) +
                 " s of SIGTERM: killed";
  }
  pid_ = -1;
}

bool RunToEnd(const std::vector<std::string>& argv, std::string* error) {
  ChildProcess child;
  return child.Start(argv, false, error) && child.Finish(error);
}

}  // namespace host
