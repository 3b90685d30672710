/*
 * Tests the watchdog at two levels: runWatchdog called in process against a fake world, and the
 * built program run as a real child. In the fake world the waits, pauses, controller creation and
 * lid changes append to one event list, so a test can check their order and number without real
 * time passing. The program tests start real processes and judge the watchdog by its exit status
 * and by whether it sleeps. At both levels a refused argument ends with status 0, the same as a
 * finished restore, so the status alone does not tell the two apart.
 */
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Watchdog.h"

using namespace KestrelwoodCore;
using namespace std::chrono_literals;

namespace {

// The process table, clock and controller as the watchdog sees them.
struct FakeWorld {
  // The id the watchdog sees as its parent. A test that passes another number on the command line
  // names a process that is not the parent.
  std::int32_t parent = 4242;
  // Counted down once per wait; the parent dies in the wait that reaches 0. With 3, two waits
  // return while the parent still lives. The value must start at 1 or more, since 0 would step to
  // -1 and miss the check.
  int waitsBeforeParentDies = 1;
  int restoreFailures = 0;
  std::vector<std::string> events;

  // The functions capture `this`, so the world must stay in place for as long as the dependencies
  // are in use.
  WatchdogDependencies dependencies() {
    return {
        .parentProcessID = [this] { return parent; },
        .waitForExit =
            [this](std::int32_t pid) {
              events.push_back("wait " + std::to_string(pid));
              if (--waitsBeforeParentDies == 0) parent = 1;  // handed to init
            },
        .sleep = [this](TimeInterval duration) { events.push_back("sleep " + std::to_string(duration.count())); },
        .makePowerController =
            [this]() -> std::unique_ptr<PowerControlling> {
              // Logged once per controller made, which lets the retry test prove that a failed
              // restore does not build a new one.
              events.push_back("controller");
              // A real PowerController runs on a fake backend, so its own path from restore to
              // setter is tested as well.
              return std::make_unique<PowerController>(PowerControllerBackend{
                  .clamshellSetter =
                      [this](bool disabled) -> std::expected<void, PowerControlError> {
                        // Logged before the failure is decided, so failed attempts appear in the
                        // list too.
                        events.push_back(disabled ? "disable lid sleep" : "restore lid sleep");
                        if (restoreFailures > 0) {
                          --restoreFailures;
                          return std::unexpected(PowerControlError::rootDomainUnavailable());
                        }
                        return {};
                      },
                  .assertionCreator = [](PowerAssertionType, std::string_view) { return 1u; },
                  .assertionReleaser = [](std::uint32_t) { return 0; },
              });
            },
    };
  }

  // Puts a program name in slot 0, so the given arguments start at index 1. There is no closing
  // null pointer; the count alone marks the end.
  int run(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "KestrelwoodWatchdog");
    return runWatchdog(static_cast<int>(arguments.size()), arguments.data(), dependencies());
  }
};

using Events = std::vector<std::string>;
// Built with to_string on a double, as the fake sleep does, so both read "sleep 2.000000".
const std::string retryPause = "sleep " + std::to_string(2.0);

}  // namespace

TEST(RunWatchdog, BadArgumentsEndTheRunAtOnce) {
  // Covers a wrong count, text, blanks on either side, a number too big for 32 bits, ids below 2
  // and a fraction. "4242.0" starts with the fake parent's id, so a parser that stopped at the dot
  // would log a wait. The empty event list shows that no controller is made either.
  const std::vector<std::vector<const char*>> cases = {
      {}, {"4242", "4242"}, {"abc"}, {""}, {"12 "}, {" 12"}, {"99999999999"}, {"1"}, {"0"}, {"-5"}, {"4242.0"}};
  for (const auto& arguments : cases) {
    FakeWorld world;
    EXPECT_EQ(world.run(arguments), 0);
    EXPECT_TRUE(world.events.empty()) << (arguments.empty() ? "(none)" : arguments[0]);
  }
}

TEST(RunWatchdog, WaitsForTheParentThenRestores) {
  FakeWorld world;
  EXPECT_EQ(world.run({"4242"}), 0);
  EXPECT_EQ(world.events, (Events{"wait 4242", "controller", "restore lid sleep"}));

  FakeWorld signedID;
  signedID.parent = 123;
  // A leading plus is accepted, and the wait uses the parsed number: "+123" waits for 123.
  EXPECT_EQ(signedID.run({"+123"}), 0);
  EXPECT_EQ(signedID.events, (Events{"wait 123", "controller", "restore lid sleep"}));
}

TEST(RunWatchdog, AWaitThatReturnsEarlyIsRetriedAfterAPause) {
  FakeWorld world;
  world.waitsBeforeParentDies = 3;
  EXPECT_EQ(world.run({"4242"}), 0);
  // The parent is looked at again after each wait and before any pause, so three waits have two
  // pauses between them and none after the last.
  EXPECT_EQ(world.events,
            (Events{"wait 4242", retryPause, "wait 4242", retryPause, "wait 4242", "controller", "restore lid sleep"}));
}

TEST(RunWatchdog, AProcessThatIsNotTheParentIsNotWaitedFor) {
  FakeWorld world;
  EXPECT_EQ(world.run({"777"}), 0);
  // The parent here is 4242, not 777, so the run goes straight to the restore. A parent that died
  // before the first look takes the same path.
  EXPECT_EQ(world.events, (Events{"controller", "restore lid sleep"}));
}

TEST(RunWatchdog, AFailingRestoreIsRetriedEveryTwoSecondsOnTheSameController) {
  FakeWorld world;
  world.parent = 1;
  world.restoreFailures = 3;
  EXPECT_EQ(world.run({"4242"}), 0);
  // Three failures make four attempts with three pauses, all after a single "controller".
  EXPECT_EQ(world.events, (Events{"controller", "restore lid sleep", retryPause, "restore lid sleep", retryPause,
                                  "restore lid sleep", retryPause, "restore lid sleep"}));
}

namespace {

// The watchdog as a real program. Nothing it does needs a bus (no lock of its
// own to undo), so both bus addresses point nowhere.
class WatchdogProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char pattern[] = "/tmp/orvanta-watchdog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const std::string nowhere = "unix:path=" + (folder_ / "no-bus").string();
    environment_ = {"DBUS_SYSTEM_BUS_ADDRESS=" + nowhere, "DBUS_SESSION_BUS_ADDRESS=" + nowhere};
    for (char** entry = environ; *entry; ++entry) {
      if (std::string_view(*entry).starts_with("ASAN_OPTIONS=") || std::string_view(*entry).starts_with("PATH=")) {
        environment_.emplace_back(*entry);
      }
    }
    // The pointers refer into environment_, so they are taken after its last insertion; growing
    // the vector could move the strings and leave them dangling.
    for (auto& entry : environment_) envp_.push_back(entry.data());
    envp_.push_back(nullptr);
  }

  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path output() const { return folder_ / "output"; }

  // The list points into arguments_, so it stays valid until the next call, which replaces those
  // strings.
  std::vector<char*> argv(const std::vector<std::string>& arguments) {
    arguments_ = arguments;
    arguments_.insert(arguments_.begin(), ORVANTA_WATCHDOG_PATH);
    std::vector<char*> list;
    for (auto& argument : arguments_) list.push_back(argument.data());
    list.push_back(nullptr);
    return list;
  }

  pid_t spawnWatchdog(const std::vector<std::string>& arguments) {
    auto list = argv(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Append mode lets several runs in one test share the file, so one look at printed() covers
    // them all. Standard error is then pointed at the same file.
    posix_spawn_file_actions_addopen(&actions, 1, output().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno. The -1 makes the caller's
    // ASSERT_GT fail.
    if (posix_spawn(&pid, list[0], &actions, nullptr, list.data(), envp_.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  std::string printed() const {
    std::ifstream in(output());
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::vector<char*> envp_;

 private:
  std::filesystem::path folder_;
  std::vector<std::string> environment_;
  std::vector<std::string> arguments_;
};

// The exit status, or none when the process is still running at the limit
// (it is then killed). Waits through ECHILD while an orphan is being handed over.
std::optional<int> exitStatus(pid_t pid, std::chrono::seconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // 0 means still running and -1 means not our child yet; both fall through to the short sleep
    // and another try.
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    // Death by signal number n is reported as 128 + n, so a crash cannot pass for status 0.
    if (reaped == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The process name stands in parentheses and may itself contain blanks or a ')', so the last one
  // is searched for. In "12 (a b) S 1" it is at index 7 and the state at index 9.
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Whether `pid` comes to sleep (S) within `limit`: a process that has just
// started may still be running its start-up on a busy machine, while one that
// ended stays a zombie (Z) until it is reaped.
bool fallsAsleep(pid_t pid, std::chrono::seconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (processState(pid) != 'S') {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Async-signal-safe decimal text, for use between fork and exec.
void formatDecimal(pid_t value, char* out) {
  // Digits come out lowest first and are copied back reversed: 407 is held as 7, 0, 4. The value
  // must not be negative, and 16 characters are enough for a 32-bit id with its closing null.
  char digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
}

}  // namespace

TEST_F(WatchdogProgram, BadArgumentsExitZeroAtOnceAndPrintNothing) {
  const std::vector<std::vector<std::string>> cases = {{},     {"4242", "4242"}, {"abc"}, {""}, {"12 "},
                                                       {"99999999999"}, {"1"}, {"0"}, {"-5"}};
  for (const auto& arguments : cases) {
    const pid_t pid = spawnWatchdog(arguments);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(exitStatus(pid), 0) << (arguments.empty() ? "(none)" : "\"" + arguments[0] + "\"");
  }
  EXPECT_EQ(printed(), "");
}

TEST_F(WatchdogProgram, AnUnrelatedProcessIsNotWaitedFor) {
  // A child of the test and so a sibling of the watchdog: its id is live, but it is not the
  // watchdog's parent.
  const pid_t unrelated = fork();
  if (unrelated == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(unrelated, 0);
  const pid_t pid = spawnWatchdog({std::to_string(unrelated)});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(exitStatus(pid), 0);
  EXPECT_TRUE(fallsAsleep(unrelated)) << "the unrelated process is still running";
  kill(unrelated, SIGKILL);
  waitpid(unrelated, nullptr, 0);
  EXPECT_EQ(printed(), "");
}

TEST_F(WatchdogProgram, RestoresAndExitsOnceItsParentHasExited) {
  // Orphans come to this process, so the watchdog's exit status can be read.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // `reported` carries the watchdog's id up to the test. `release` carries no data: closing its
  // write end is the signal to exit.
  int reported[2], release[2];
  ASSERT_EQ(pipe(reported), 0);
  ASSERT_EQ(pipe(release), 0);
  // Built before the fork, because allocating memory between fork and exec is not safe if other
  // threads exist. The child then fills in pidText, which slot 1 points to.
  auto list = argv({"placeholder"});
  char pidText[16];
  list[1] = pidText;

  // The stand-in application: starts the watchdog with its own id, then waits to be told to exit.
  const pid_t application = fork();
  if (application == 0) {
    close(reported[0]);
    // The child must drop its own copy of the write end, or its read below would never see the end
    // of the pipe. The watchdog is forked later, so it does not hold a copy either.
    close(release[1]);
    formatDecimal(getpid(), pidText);
    const pid_t watchdog = fork();
    if (watchdog == 0) {
      execve(list[0], list.data(), envp_.data());
      _exit(127);
    }
    (void)write(reported[1], &watchdog, sizeof watchdog);
    char byte;
    while (read(release[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  ASSERT_GT(application, 0);
  close(reported[1]);
  close(release[0]);
  pid_t watchdog = -1;
  ASSERT_EQ(read(reported[0], &watchdog, sizeof watchdog), static_cast<ssize_t>(sizeof watchdog));
  close(reported[0]);
  ASSERT_GT(watchdog, 0);

  EXPECT_TRUE(fallsAsleep(watchdog)) << "the watchdog should be waiting for its parent";

  close(release[1]);
  int status = 0;
  // Once the application is gone the watchdog passes to this process, the nearest subreaper, and
  // exitStatus can collect it.
  ASSERT_EQ(waitpid(application, &status, 0), application);
  EXPECT_EQ(exitStatus(watchdog), 0);
  EXPECT_EQ(printed(), "");
}
