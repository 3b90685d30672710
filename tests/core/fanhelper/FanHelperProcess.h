/*
 * Starts the helper by fork and exec and talks to it over a Unix stream socket, as a real client
 * would. HelperProcess owns the child and kills it on destruction unless its exit was already
 * collected. HelperClient owns one connection, sends request lines and decodes the reply lines.
 * Waits for a start, a reply or an exit have time limits, so a silent helper fails a test instead
 * of hanging it.
 */
#pragma once
// The fan helper as a real child process, and a client on its real socket.
#include "TestPaths.h"
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/FanBoostHelperProtocol.h"

using namespace std::chrono_literals;

// Polls `condition` every 10 ms until it holds or `timeout` passes.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 3s) {
  // The condition runs before the clock is looked at, so it is tried at least once even with a
  // zero timeout, and once more after the last sleep. It may run many times.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

class HelperProcess {
 public:
  // `user`: the child drops to that uid and gid before it runs the helper,
  // from a copy in a folder that user can reach: the build folder may lie in
  // a home that others cannot enter. `standardError`, `standardOutput`:
  // files the helper's streams go to.
  HelperProcess(const std::vector<std::string>& arguments, std::optional<uid_t> user = std::nullopt,
                const std::filesystem::path& standardError = {}, const std::filesystem::path& standardOutput = {}) {
    std::vector<char*> argv;
    std::string program = ORVANTA_FAN_HELPER_PATH;
    if (user) {
      // When the copy fails, `pid_` stays -1: waitForExit then returns nothing and the destructor
      // has no process to kill.
      program = reachableCopy();
      if (program.empty()) return;
    }
    argv.push_back(program.data());
    // execv wants writable strings, and `argv` points into these copies. The vector must not grow
    // or go away before the exec, or the pointers would dangle.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    // The child leaves only through exec or _exit, so the test program's exit handlers and
    // destructors do not run twice. Statuses 97, 98 and 99 tell a failed set-up from the helper's
    // own 0 and 1.
    if (pid_ == 0) {
      for (const auto& [file, stream] : {std::pair{&standardError, STDERR_FILENO}, {&standardOutput, STDOUT_FILENO}}) {
        if (file->empty()) continue;
        // Opened before the change of user, so with the parent's rights. O_CLOEXEC drops this
        // descriptor at the exec, while the one made by dup2 stays open for the helper.
        const int written = ::open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (written < 0 || ::dup2(written, stream) < 0) ::_exit(97);
      }
      // The order matters: changing groups needs root, which setuid gives up for good.
      if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(99);
      ::execv(program.c_str(), argv.data());
      ::_exit(98);
    }
    EXPECT_GT(pid_, 0);
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  ~HelperProcess() {
    // A stored status means the process was already reaped. Its id may belong to another process
    // by now, so it must not be signalled.
    if (!exitStatus_ && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    // The overload with an error code keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    if (!copyFolder_.empty()) std::filesystem::remove_all(copyFolder_, ignored);
  }

  void signal(int number) const { ::kill(pid_, number); }

  // The exit status; -N when killed by signal N; none while still running.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s) {
    if (pid_ <= 0) return std::nullopt;
    eventually(
        [&] {
          int status = 0;
          // With WNOHANG, waitpid returns 0 while the child still runs, so the polling goes on.
          if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
          // An exit with 1 gives 1, a death by SIGKILL gives -9.
          exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
          return true;
        },
        timeout);
    return exitStatus_;
  }

 private:
  std::string reachableCopy() {
    std::string folder = "/tmp/orvanta-fan-helper-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
      ADD_FAILURE() << "no temporary folder for the helper's copy";
      return {};
    }
    // Stored before copying, so the destructor removes the folder even when the copy fails.
    copyFolder_ = folder;
    const auto copy = copyFolder_ / "KestrelwoodFanHelper";
    std::error_code error;
    std::filesystem::copy_file(ORVANTA_FAN_HELPER_PATH, copy, error);
    // mkdtemp makes the folder with mode 0700, which would keep the other user out.
    if (error || ::chmod(folder.c_str(), 0755) != 0 || ::chmod(copy.c_str(), 0755) != 0) {
      ADD_FAILURE() << "cannot copy the helper to " << folder;
      return {};
    }
    return copy.string();
  }

  std::filesystem::path copyFolder_;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
};

// Can be moved but not copied, since it owns the descriptor. Destroying a client closes its
// connection, which the helper acts on, so the end of a client's scope is part of a test.
class HelperClient {
 public:
  // Retries while the helper is still starting.
  static std::optional<HelperClient> connect(const std::filesystem::path& socketPath,
                                             std::chrono::milliseconds timeout = 5s) {
    std::optional<HelperClient> client;
    eventually(
        [&] {
          // Each try takes a new socket, because one whose connect failed is not reliably
          // reusable. The failed one is closed by the candidate's destructor.
          HelperClient candidate(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          // The zeroed struct and the `- 1` keep the path terminated. On Linux 107 characters fit.
          std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
          if (::connect(candidate.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
          client.emplace(std::move(candidate));
          return true;
        },
        timeout);
    return client;
  }

  // The source is left with -1, so its destructor does not close the descriptor that has moved on.
  HelperClient(HelperClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HelperClient(const HelperClient&) = delete;
  ~HelperClient() { close(); }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  bool send(std::string_view bytes) const {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A partial send counts as a failure.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // One reply line; none when the helper closes the connection or is silent.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // One recv can bring more than a line, so the buffer is searched first. With "a\nb" waiting,
      // "a" is returned and "b" stays for the next call.
      if (const auto newline = pending_.find('\n'); newline != std::string::npos) {
        std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        return line;
      }
      // Recomputed on every pass, so bytes that trickle in cannot stretch the timeout.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buffer[4096];
      const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
      if (count <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(count));
    }
  }

  // True when the helper closed the connection without a reply.
  bool isClosedByHelper(std::chrono::milliseconds timeout = 3s) {
    pollfd readable{fd_, POLLIN, 0};
    // Silence is not a close, so a timeout gives false. A byte that does arrive counts as a reply
    // and is used up here.
    if (::poll(&readable, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char byte;
    const ssize_t count = ::recv(fd_, &byte, 1, 0);
    // Closed with our request unread, the connection is reset instead.
    return count == 0 || (count < 0 && errno == ECONNRESET);
  }

  std::optional<KestrelwoodCore::FanBoostStatus> call(std::string_view requestLine) {
    // Requests and replies are matched by order alone, so only one request may be open at a time.
    if (!send(requestLine)) return std::nullopt;
    const auto line = readLine();
    if (!line) return std::nullopt;
    return KestrelwoodCore::decodeStatusReply(*line);
  }
  std::optional<KestrelwoodCore::FanBoostStatus> begin(const KestrelwoodCore::FanBoostConfiguration& configuration) {
    return call(formatRequestLine(KestrelwoodCore::FanBoostHelperCall::begin,
                                  KestrelwoodCore::encodeBeginPayload(configuration)));
  }
  std::optional<KestrelwoodCore::FanBoostStatus> heartbeat() {
    return call(formatRequestLine(KestrelwoodCore::FanBoostHelperCall::heartbeat));
  }
  std::optional<KestrelwoodCore::FanBoostStatus> stop() {
    return call(formatRequestLine(KestrelwoodCore::FanBoostHelperCall::stop));
  }

 private:
  explicit HelperClient(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::string pending_;
};
