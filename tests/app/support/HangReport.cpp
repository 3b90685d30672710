// A test process that is still running after ORVANTA_TEST_HANG_SECONDS
// writes every thread's stack (gdb, attached to it) to a file in
// ORVANTA_TEST_HANG_DIR and ends, before CTest's timeout kills it with no
// word of where it stood. scripts/test sets both and prints what was found.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

// The test this process runs, from its own command line.
std::string testName() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string flag = "--gtest_filter=";
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t end = line.find('\0', start);
    const std::string argument = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (argument.starts_with(flag)) return argument.substr(flag.size());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "tests";
}

void reportAndEnd(const std::string& folder, long seconds) {
  std::string name = testName();
  for (char& character : name) {
    if (character == '/' || character == '*' || character == ':') character = '_';
  }
  const std::string path = folder + "/" + name + "-" + std::to_string(::getpid()) + ".txt";
  std::fprintf(stderr, "the test still ran after %ld s; its threads' stacks: %s\n", seconds, path.c_str());
  std::fflush(stderr);
  // Under Yama's ptrace scope a child may not attach to its parent unless
  // the parent allows it.
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::string pid = std::to_string(::getpid());
  // Opened before the fork: between fork and exec the child of a process
  // with other threads may only make async-signal-safe calls (stdio may be
  // locked by a thread that no longer exists there).
  const int output = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t child = output < 0 ? -1 : ::fork();
  if (child == 0) {
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::execlp("gdb", "gdb", "-q", "-nx", "-batch", "-p", pid.c_str(), "-ex", "set pagination off", "-ex",
             "thread apply all bt 40", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (child > 0) {
    // A gdb that cannot attach or stands still must not outlast CTest's
    // own timeout.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  if (output >= 0) ::close(output);
  std::_Exit(1);
}

// Started as the suite loads; the process's normal end takes it along.
const bool started = [] {
  const char* seconds = std::getenv("ORVANTA_TEST_HANG_SECONDS");
  const char* folder = std::getenv("ORVANTA_TEST_HANG_DIR");
  if (seconds == nullptr || folder == nullptr || *folder == '\0') return false;
  const long budget = std::strtol(seconds, nullptr, 10);
  if (budget <= 0) return false;
  std::thread([budget, where = std::string(folder)] {
    std::this_thread::sleep_for(std::chrono::seconds(budget));
    reportAndEnd(where, budget);
  }).detach();
  return true;
}();

}  // namespace
