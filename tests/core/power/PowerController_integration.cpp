// The logind stand-in against logind's D-Bus interface: python3-dbusmock's
// logind template (and a plain dbusmock ScreenSaver) on a private dbus-daemon
// that serves as both the system and the session bus.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/PowerController.h"
#include "core/platform/InhibitorPowerAssertions.h"
#include "core/platform/SdBus.h"

// Passing the current environment on is what leads the mocks to the private bus: SetUp puts its
// address in two variables before starting them.
extern char** environ;

using namespace KestrelwoodCore;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// An absolute path, so the interpreter probed for dbusmock in SetUp is also the one that runs the
// mocks, whatever PATH holds.
const char* const python = "/usr/bin/python3";

// Starts a program found through PATH with empty input and both output streams appended to the
// log. Returns nullopt when it cannot be started; otherwise the caller owns the child and must
// reap it, usually through endProcess.
std::optional<pid_t> spawn(const std::vector<std::string>& arguments, const fs::path& log) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int status = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) return std::nullopt;
  return pid;
}

int exitStatusOf(const std::vector<std::string>& arguments, const fs::path& log) {
  auto pid = spawn(arguments, log);
  if (!pid) return -1;
  int status = 0;
  waitpid(*pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Blocks until the child is gone, so no zombie or late log writer remains. Resetting the pid makes
// a second call do nothing and keeps a reused id from being signalled.
void endProcess(std::optional<pid_t>& pid) {
  if (!pid) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  pid.reset();
}

// Polls every 50 ms and tests the condition before the deadline, so it is evaluated at least once.
// The limit is checked between evaluations and cannot interrupt one that blocks.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// what, who, why, mode
using Inhibitor = std::tuple<std::string, std::string, std::string, std::string>;

// Rows as ListInhibitors reports them. The system and display locks both use "idle" and differ
// only in the why text, so that text decides which one is held.
const Inhibitor systemLock{"idle", "Orvanta", "Orvanta active session", "block"};
const Inhibitor displayLock{"idle", "Orvanta", "Orvanta active session display", "block"};
const Inhibitor lidLock{"handle-lid-switch", "Orvanta", "Orvanta closed-lid session", "block"};

// Gives each test its own bus daemon, folder and mock services, with both bus addresses redirected
// to that daemon. Mock services have to be on the bus before the controller under test first needs
// them. bus_ is the fixture's own connection, for looking at the bus from outside the controller.
class PrivateBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const bool haveDaemon = exitStatusOf({"sh", "-c", "command -v dbus-daemon"}, "/dev/null") == 0;
    const bool haveMock = exitStatusOf({python, "-c", "import dbusmock"}, "/dev/null") == 0;
    if (!haveDaemon || !haveMock) {
      // A missing tool skips the test on an ordinary machine but fails it in CI, where a skip
      // could go unnoticed.
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true") FAIL() << "dbus-daemon or python3-dbusmock is missing";
      GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
    }
    char pattern[] = "/tmp/orvanta-power-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const fs::path socket = folder_ / "bus";
    const fs::path config = folder_ / "bus.conf";
    // The temporary stream is flushed and closed at the end of this statement, so the daemon
    // started next reads a complete file. The open policy lets the mocks own well-known names such
    // as org.freedesktop.login1.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << socket.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    daemon_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"}, log());
    ASSERT_TRUE(daemon_.has_value());
    ASSERT_TRUE(eventually([&] { return fs::exists(socket); })) << "dbus-daemon did not start";

    address_ = "unix:path=" + socket.string();
    // Both buses point here, so nothing reaches the machine's own logind or desktop.
    for (const char* name : {"DBUS_SYSTEM_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
      const char* previous = std::getenv(name);
      savedEnvironment_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
      setenv(name, address_.c_str(), 1);
    }
    // The socket is there a moment before the daemon takes connections on a
    // busy machine: the first connection is tried until it is taken.
    decltype(openBus(BusKind::system)) bus;
    ASSERT_TRUE(eventually([&] {
      bus = openBus(BusKind::system);
      return bus.has_value();
    })) << "dbus-daemon took no connection";
    bus_ = std::move(*bus);
  }

  // GoogleTest runs this even after SetUp skipped or failed, so each step has to cope with
  // something never created. Services end before the folder holding their log and socket is
  // deleted.
  void TearDown() override {
    bus_.reset();
    for (auto& mock : mocks_) endProcess(mock);
    endProcess(daemon_);
    for (const auto& [name, value] : savedEnvironment_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  fs::path log() const { return folder_ / "services.log"; }

  bool hasOwner(const char* name) {
    auto reply = callMethod(bus_.get(),
                            {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner"},
                            "s", name);
    int owned = 0;
    return reply && sd_bus_message_read(reply->get(), "b", &owned) >= 0 && owned;
  }

  void startMock(const std::vector<std::string>& arguments, const char* busName) {
    std::vector<std::string> command{python, "-m", "dbusmock"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    mocks_.push_back(spawn(command, log()));
    ASSERT_TRUE(mocks_.back().has_value());
    ASSERT_TRUE(eventually([&] { return hasOwner(busName); })) << busName << " did not appear on the bus";
  }

  void startLogind() { startMock({"--template", "logind"}, "org.freedesktop.login1"); }

  // A ScreenSaver whose Inhibit answers cookie 7; its calls go to screensaver.log.
  // `unInhibitCode` runs for UnInhibit.
  void startScreenSaver(const char* unInhibitCode = "") {
    startMock({"--session", "-l", (folder_ / "screensaver.log").string(), "org.freedesktop.ScreenSaver",
               "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
              "org.freedesktop.ScreenSaver");
    const BusMethod addMethod{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                              "org.freedesktop.DBus.Mock", "AddMethod"};
    // The arguments are interface, method name, input signature, output signature and Python body.
    // Waiting for each reply means both methods exist before a controller can call them.
    ASSERT_TRUE(callMethod(bus_.get(), addMethod, "sssss", "", "Inhibit", "ss", "u", "ret = 7"));
    ASSERT_TRUE(callMethod(bus_.get(), addMethod, "sssss", "", "UnInhibit", "u", "", unInhibitCode));
  }

  // A client that owns the ScreenSaver name and never reads a message.
  void startSilentScreenSaver() {
    // No main loop runs in this client, so calls go to a live name and are never answered, unlike
    // a name nobody owns, for which the bus itself returns an error.
    mocks_.push_back(spawn({python, "-c",
                            "import dbus, time\n"
                            "dbus.SessionBus().request_name('org.freedesktop.ScreenSaver')\n"
                            "time.sleep(3600)\n"},
                           log()));
    ASSERT_TRUE(mocks_.back().has_value());
    ASSERT_TRUE(eventually([&] { return hasOwner("org.freedesktop.ScreenSaver"); }))
        << "the silent ScreenSaver did not appear on the bus";
  }

  std::vector<std::string> screenSaverCalls() const {
    std::vector<std::string> calls;
    std::ifstream in(folder_ / "screensaver.log");
    for (std::string line; std::getline(in, line);) {
      // "12.345 UnInhibit 7" becomes "UnInhibit 7". Without a space, find gives npos, and npos + 1
      // wraps to 0, so the whole line is kept.
      calls.push_back(line.substr(line.find(' ') + 1));  // drop the time stamp
    }
    return calls;
  }

  std::vector<Inhibitor> inhibitors() {
    std::vector<Inhibitor> list;
    auto reply = callMethod(bus_.get(),
                            {"org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                             "ListInhibitors"},
                            "");
    // A made-up row, because an empty list would look like "no locks held" and let
    // expectInhibitors({}) pass on a failed call.
    if (!reply) return {{"ListInhibitors failed", "", "", ""}};
    sd_bus_message* message = reply->get();
    sd_bus_message_enter_container(message, 'a', "(ssssuu)");
    const char *what, *who, *why, *mode;
    std::uint32_t uid, pid;
    // Returns 0 at the end of the array. The pointers lead into the reply, so the row is copied
    // into strings before the reply goes away; uid and pid are read only to consume the full
    // structure.
    while (sd_bus_message_read(message, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
      list.emplace_back(what, who, why, mode);
    }
    std::sort(list.begin(), list.end());
    return list;
  }

  // logind notices a closed lock descriptor on its own schedule.
  void expectInhibitors(std::vector<Inhibitor> expected) {
    std::sort(expected.begin(), expected.end());
    std::vector<Inhibitor> seen;
    // Compares whole sorted lists, so an extra or doubled lock fails just as a missing one does.
    // seen keeps the latest list for the failure message.
    EXPECT_TRUE(eventually([&] { return (seen = inhibitors()) == expected; }))
        << "held: " << seen.size() << ", expected: " << expected.size();
  }

  fs::path folder_;
  std::string address_;

 private:
  std::optional<pid_t> daemon_;
  std::vector<std::optional<pid_t>> mocks_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
  SdBusPtr bus_;
};

}  // namespace

TEST_F(PrivateBusTest, StartTakesTheLogindLocksAndStopReleasesThem) {
  startLogind();
  PowerController controller;
  ASSERT_TRUE(controller.start(/*allowsDisplaySleep=*/false, /*closedLidEnabled=*/true));
  // No ScreenSaver in this session: the display lock falls back to logind.
  expectInhibitors({systemLock, displayLock, lidLock});

  ASSERT_TRUE(controller.reassertClosedLidSession());
  expectInhibitors({systemLock, displayLock, lidLock});

  // A child started now must not keep any lock alive after we let go.
  auto child = spawn({"sleep", "60"}, log());
  // A lock lasts until every copy of its descriptor is closed. The child sleeps 60 s and
  // expectInhibitors gives up after 15 s, so an inherited descriptor would show as a failure.
  ASSERT_TRUE(child.has_value());

  ASSERT_TRUE(controller.restoreClosedLidSleep());
  expectInhibitors({systemLock, displayLock});
  ASSERT_TRUE(controller.stop());
  expectInhibitors({});
  endProcess(child);
}

TEST_F(PrivateBusTest, TheLocksOfAProcessThatDiesGoWithIt) {
  startLogind();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t application = fork();
  if (application == 0) {
    PowerController controller;
    const char result = controller.start(true, true) ? '1' : '0';
    (void)write(ready[1], &result, 1);
    // Keeps the controller alive and its destructor from running, so the locks can only go when
    // the process is killed. The byte written above tells the parent that start has finished.
    pause();
    _exit(0);
  }
  ASSERT_GT(application, 0);
  char result = 0;
  ASSERT_EQ(read(ready[0], &result, 1), 1);
  EXPECT_EQ(result, '1');
  expectInhibitors({systemLock, lidLock});

  // SIGKILL runs no destructor: the kernel closes the descriptors, and that alone must release the
  // locks.
  kill(application, SIGKILL);
  waitpid(application, nullptr, 0);
  expectInhibitors({});
  // What the watchdog then does: nothing is left to restore, and that is success.
  EXPECT_TRUE(PowerController().restoreClosedLidSleep());
  close(ready[0]);
  close(ready[1]);
}

TEST_F(PrivateBusTest, TheDisplayAssertionUsesTheSessionsScreenSaver) {
  startLogind();
  startScreenSaver();
  PowerController controller;
  ASSERT_TRUE(controller.start(false, false));
  // The display lock is absent here because the ScreenSaver accepted the inhibition, so logind is
  // not asked for it.
  expectInhibitors({systemLock});
  EXPECT_EQ(screenSaverCalls(), (std::vector<std::string>{R"(Inhibit "Orvanta" "Orvanta active session display")"}));

  ASSERT_TRUE(controller.stop());
  expectInhibitors({});
  EXPECT_EQ(screenSaverCalls(), (std::vector<std::string>{R"(Inhibit "Orvanta" "Orvanta active session display")",
                                                          "UnInhibit 7"}));
}

// Each call would otherwise wait for the bus's 25 s, on the GUI thread, and
// a stop that timed out would be retried, waiting again.
TEST_F(PrivateBusTest, AScreenSaverThatNeverAnswersCountsAsNone) {
  startLogind();
  startSilentScreenSaver();
  PowerController controller;
  ASSERT_TRUE(controller.start(/*allowsDisplaySleep=*/false, /*closedLidEnabled=*/false));
  expectInhibitors({systemLock, displayLock});
  ASSERT_TRUE(controller.stop());
  expectInhibitors({});
}

// One that answered the inhibition and then hangs: closing the connection
// ends the cookie, so the stop succeeds instead of being retried.
TEST_F(PrivateBusTest, AScreenSaverThatStopsAnsweringStillLetsTheDisplayGo) {
  startLogind();
  startScreenSaver("__import__('time').sleep(60)");
  PowerController controller;
  ASSERT_TRUE(controller.start(/*allowsDisplaySleep=*/false, /*closedLidEnabled=*/false));
  expectInhibitors({systemLock});
  ASSERT_TRUE(controller.stop());
  expectInhibitors({});
}

TEST_F(PrivateBusTest, WithoutLogindTheAssertionFailsAndTheLidIsUnavailable) {
  // The private bus without logind on it, then a bus that does not exist at all.
  for (const std::string& address : {address_, "unix:path=" + (folder_ / "missing").string()}) {
    // Set before this pass builds its controller and backend. TearDown still restores the values
    // saved by SetUp.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    PowerController controller;
    auto started = controller.start(true, true);
    ASSERT_FALSE(started) << address;
    EXPECT_EQ(started.error().kind, PowerControlError::Case::assertionFailed) << address;
    EXPECT_LT(started.error().status, 0) << address;

    auto backend = makeInhibitorPowerControllerBackend();
    // The backend is asked directly, because start takes the system assertion first and fails
    // there, never reaching the lid.
    EXPECT_EQ(backend.clamshellSetter(true), std::unexpected(PowerControlError::rootDomainUnavailable())) << address;
    // With no lid lock held there is nothing to undo, so this succeeds without logind.
    EXPECT_TRUE(controller.restoreClosedLidSleep()) << address;
  }
}
