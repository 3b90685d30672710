#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/ProcessExitWatcher.h"

using namespace KestrelwoodCore;
using namespace std::chrono_literals;

namespace {

// Runs the wait on its own thread so that a wait that never returns fails
// the test instead of hanging it.
bool waitReturnsWithin(std::int32_t pid, std::chrono::seconds limit) {
  auto done = std::make_shared<std::promise<void>>();
  auto returned = done->get_future();
  std::thread([pid, done] {
    ProcessExitWatcher::waitForExit(pid);
    done->set_value();
  }).detach();
  return returned.wait_for(limit) == std::future_status::ready;
}

// A child that exits once its end of the pipe reaches end of file.
pid_t childExitingOnRelease(int& releaseFd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[1]);
    char byte;
    while (read(fds[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(fds[0]);
  releaseFd = fds[1];
  return pid;
}

}  // namespace

TEST(ProcessExitWatcher, IdsBelowTwoAndMissingProcessesReturnAtOnce) {
  EXPECT_TRUE(waitReturnsWithin(1, 10s));
  EXPECT_TRUE(waitReturnsWithin(0, 10s));
  EXPECT_TRUE(waitReturnsWithin(-5, 10s));

  // A reaped child's id names no process.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  EXPECT_TRUE(waitReturnsWithin(gone, 10s));
}

TEST(ProcessExitWatcher, WaitsForALiveChildToExit) {
  int releaseFd = -1;
  const pid_t child = childExitingOnRelease(releaseFd);
  ASSERT_GT(child, 0);

  std::atomic<bool> returned = false;
  std::thread watcher([&] {
    ProcessExitWatcher::waitForExit(child);
    returned = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(returned) << "returned while the child was still running";

  close(releaseFd);
  watcher.join();
  EXPECT_TRUE(returned);
  // The wait returned because the child had exited: it is waiting to be reaped.
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), child);
  EXPECT_TRUE(WIFEXITED(status));
}
