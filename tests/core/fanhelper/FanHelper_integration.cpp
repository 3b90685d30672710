// The helper daemon as a real child process on its real socket, driving a
// fake hwmon tree. Short lease and tick settings keep it quick.
#include <grp.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/AtomicFile.h"
#include "core/fanboost/FakeFanTree.h"
#include "core/fanhelper/FanHelperProcess.h"

using namespace KestrelwoodCore;

namespace {

// With the chips at 90 and 50, as the tests set them, only the CPU is above its threshold.
const FanBoostConfiguration k80{80, 80};

// The helper admits peers by their executable. The client here is the test program itself, so that
// is what `--application` has to name.
std::filesystem::path ownExecutable() { return std::filesystem::read_symlink("/proc/self/exe"); }

// Gives each test its own tree, which also holds the helper's configuration, socket and journal,
// so no test sees what another left. A test starts the helper, connects, and then checks replies,
// fan attributes and the journal byte side by side.
class FanHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      // A skip would go unnoticed in CI, so a missing root fails there and skips only elsewhere.
      if (const char* ci = std::getenv("CI"); ci != nullptr && std::string_view(ci) == "true") {
        FAIL() << "the helper's tests run as root in CI";
      }
      GTEST_SKIP() << "the fan helper runs only as root";
    }
    // Left empty so that the flags alone decide the settings. It is kept to its owner because the
    // helper refuses a configuration that its group may write.
    tree.write("helper.conf", "");
    ::chmod(configuration().c_str(), 0600);
  }

  std::filesystem::path configuration() const { return tree.root() / "helper.conf"; }
  std::filesystem::path socketPath() const { return tree.root() / "helper.sock"; }
  // Not created here: the helper makes the folder itself, and some tests check that a failed start
  // did not.
  std::filesystem::path journalFolder() const { return tree.root() / "journal"; }
  std::filesystem::path journalFile() const { return journalFolder() / "recovery"; }
  // The journal is a single byte: 1 while the fans may be forced, 0 once they are handed back. A
  // file that cannot be read gives no value, which equals neither.
  std::optional<std::string> journalBytes() const {
    auto bytes = readRegularFile(journalFile());
    return bytes ? std::optional<std::string>(*bytes) : std::nullopt;
  }

  // Later flags win, so `extra` overrides the defaults.
  std::vector<std::string> arguments(std::vector<std::string> extra = {}) const {
    std::vector<std::string> all{"--config",         configuration().string(), "--socket",     socketPath().string(),
                                 "--journal-folder", journalFolder().string(), "--sysfs-root", tree.root().string(),
                                 "--application",    ownExecutable().string(), "--group",      "root",
                                 "--lease-seconds",  "5",                      "--tick-ms",    "50"};
    // With `--lease-seconds 0.5` as extra, the helper is given 5 first and then 0.5, and keeps
    // 0.5.
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  }

  std::unique_ptr<HelperProcess> startHelper(std::vector<std::string> extra = {}) {
    return std::make_unique<HelperProcess>(arguments(std::move(extra)));
  }

  HelperClient connect() {
    // Retries until the helper listens, so tests need no sleep after starting it.
    auto client = HelperClient::connect(socketPath());
    if (!client) ADD_FAILURE() << "the helper never listened";
    return std::move(*client);
  }

  // These are the modes the tree began with. The first fan's 5 differs from the default of 2, so
  // this holds only if the saved modes were used.
  bool fansAutomatic() const { return tree.attribute("pwm1_enable") == 5 && tree.attribute("pwm2_enable") == 2; }
  // The journal is cleared just after the fans are confirmed automatic.
  bool handedBack() const { return fansAutomatic() && journalBytes() == std::string(1, '\0'); }
  bool fansForced() const { return tree.attribute("pwm1_enable") == 1 && tree.attribute("pwm2_enable") == 1; }

  // A boost on hot chips: the fans are forced by the begin itself.
  HelperClient beginHotBoost() {
    tree.setChips(90, 50);
    auto client = connect();
    const auto status = client.begin(k80);
    EXPECT_TRUE(status && status->enabled && status->boosting);
    EXPECT_TRUE(fansForced());
    // Already 1 when the reply arrives, so a crash from here on can be made good at the next
    // start.
    EXPECT_EQ(journalBytes(), std::string(1, '\1'));
    // The caller has to keep the client: dropping it closes the connection and ends the boost.
    return client;
  }

  FakeFanTree tree;
};

}  // namespace

TEST_F(FanHelperTest, BeginHeartbeatAndStopDriveTheFans) {
  auto helper = startHelper();
  auto client = connect();
  const auto begun = client.begin(k80);
  ASSERT_TRUE(begun.has_value());
  EXPECT_TRUE(begun->enabled);
  // Enabled only means armed. The tree's chips start out below 80, so nothing is forced yet.
  EXPECT_FALSE(begun->boosting);
  EXPECT_EQ(begun->fans.size(), 2u);
  EXPECT_EQ(begun->error, std::nullopt);

  // The two-second tick (50 ms here) sees the CPU pass its threshold.
  tree.setChips(90, 50);
  ASSERT_TRUE(eventually([&] { return fansForced(); }));
  // Read without waiting, because the journal has to say 1 before a fan is forced. The other way
  // round, a crash in between would leave a forced fan and no record of it.
  EXPECT_EQ(journalBytes(), std::string(1, '\1'));
  const auto beat = client.heartbeat();
  ASSERT_TRUE(beat.has_value());
  EXPECT_TRUE(beat->enabled && beat->boosting);

  const auto stopped = client.stop();
  ASSERT_TRUE(stopped.has_value());
  EXPECT_FALSE(stopped->enabled || stopped->boosting || stopped->restorationPending);
  EXPECT_EQ(stopped->error, std::nullopt);
  // The stop is answered only after the fans are back, so neither this check nor the journal's
  // needs a wait.
  EXPECT_TRUE(fansAutomatic());
  EXPECT_EQ(journalBytes(), std::string(1, '\0'));
}

TEST_F(FanHelperTest, ExpiredLeaseRestoresAutomaticControl) {
  auto helper = startHelper({"--lease-seconds", "0.5"});
  auto client = beginHotBoost();
  // The client stays connected and silent all this time, so it is the lease that ends the boost
  // and not a closed connection.
  ASSERT_TRUE(eventually([&] { return handedBack(); }));
  // A late heartbeat does not bring the boost back; its reply gives the reason for the end.
  const auto status = client.heartbeat();
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(status->enabled);
  EXPECT_EQ(status->error, std::string(FanBoostMessage::leaseExpired));
}

TEST_F(FanHelperTest, HeartbeatsKeepTheLease) {
  auto helper = startHelper({"--lease-seconds", "1"});
  auto client = beginHotBoost();
  // Together well past one lease.
  for (int i = 0; i < 8; ++i) {
    // Eight waits of 200 ms make 1.6 s against a lease of 1 s, while a single gap is only a fifth
    // of it.
    std::this_thread::sleep_for(200ms);
    const auto status = client.heartbeat();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->enabled && status->boosting) << "heartbeat " << i;
  }
  EXPECT_TRUE(fansForced());
}

TEST_F(FanHelperTest, ClosingOrMisusingTheConnectionEndsTheBoost) {
  auto helper = startHelper();
  {
    // The end of this scope closes the connection without a stop request.
    auto client = beginHotBoost();
  }
  // Waiting here matters for the next boost too: its checks could otherwise pass on fans still
  // forced by the first one.
  EXPECT_TRUE(eventually([&] { return handedBack(); }));

  auto client = beginHotBoost();
  // A line that is no request costs the client its connection, and with it the boost, just as if
  // it had hung up.
  ASSERT_TRUE(client.send("fan speed please\n"));
  EXPECT_TRUE(client.isClosedByHelper());
  EXPECT_TRUE(eventually([&] { return handedBack(); }));
}

TEST_F(FanHelperTest, SigtermRestoresAutomaticControlThenExitsZero) {
  {
    auto idle = startHelper();
    // The client is dropped at once. Connecting only shows that the helper has come up, so the
    // signal does not hit it in the middle of its start.
    connect();
    idle->signal(SIGTERM);
    EXPECT_EQ(idle->waitForExit(), 0);
  }
  auto helper = startHelper();
  auto client = beginHotBoost();
  helper->signal(SIGTERM);
  EXPECT_EQ(helper->waitForExit(), 0);
  // The exit comes after the restoration, so both states can be read at once.
  EXPECT_TRUE(fansAutomatic());
  EXPECT_EQ(journalBytes(), std::string(1, '\0'));
  EXPECT_FALSE(std::filesystem::exists(socketPath()));
}

TEST_F(FanHelperTest, SigtermKeepsRetryingAFailedRestorationAndRefusesNewBoosts) {
  auto helper = startHelper();
  auto client = beginHotBoost();
  // Connected before the signal, to ask for a boost while the helper is trying to shut down.
  auto other = connect();
  // pwm1_enable turns into a link, which the helper neither reads nor writes
  // through: fan control fails and so does the restoration.
  const auto enable = tree.attributePath("pwm1_enable");
  tree.write("stuck", "1\n");
  std::filesystem::remove(enable);
  std::filesystem::create_symlink(tree.root() / "stuck", enable);
  helper->signal(SIGTERM);
  // 300 ms is six ticks of 50 ms, enough for a helper that gave up after a failed attempt to be
  // gone.
  EXPECT_EQ(helper->waitForExit(300ms), std::nullopt) << "exited with the fans still forced";

  const auto refused = other.begin(k80);
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->enabled);
  EXPECT_TRUE(refused->restorationPending);
  EXPECT_EQ(refused->error, std::string(FanBoostMessage::busy));
  // Still 1, so even a kill at this point would leave the next start something to recover from.
  EXPECT_EQ(journalBytes(), std::string(1, '\1'));

  std::filesystem::remove(enable);
  // The attribute is a plain file again but still says manual, so the automatic mode seen after
  // the exit must come from the helper's retry.
  tree.setAttribute("pwm1_enable", 1);
  EXPECT_EQ(helper->waitForExit(), 0);
  EXPECT_TRUE(fansAutomatic());
  EXPECT_EQ(journalBytes(), std::string(1, '\0'));
}

TEST_F(FanHelperTest, RestartAfterACrashRestoresAutomaticControl) {
  {
    auto helper = startHelper();
    auto client = beginHotBoost();
    // SIGKILL cannot be caught, so the helper gets no chance to restore the fans or clear the
    // journal.
    helper->signal(SIGKILL);
    // Also makes sure the first process is gone before another starts on the same journal.
    EXPECT_EQ(helper->waitForExit(), -SIGKILL);
  }
  EXPECT_TRUE(fansForced());
  EXPECT_EQ(journalBytes(), std::string(1, '\1'));

  // The killed helper could not remove its socket file, so this start also has to cope with one
  // left at the same path.
  auto helper = startHelper();
  auto client = connect();
  // Restored before the socket was even there, from the saved modes.
  EXPECT_TRUE(fansAutomatic());
  EXPECT_EQ(journalBytes(), std::string(1, '\0'));
  const auto status = client.heartbeat();
  ASSERT_TRUE(status.has_value());
  // The error reports that a recovery took place, although nothing is pending any more.
  EXPECT_EQ(status->error, std::string(FanBoostMessage::recovering));
  EXPECT_FALSE(status->restorationPending);
}

TEST_F(FanHelperTest, OversizedBeginIsRefusedWithoutParsing) {
  auto helper = startHelper();
  auto client = connect();
  std::string payload = R"({"cpuThresholdCelsius":80,"gpuThresholdCelsius":80)";
  // The text so far has 50 characters, so 205 spaces and the closing brace make exactly 256.
  payload.append(256 - payload.size() - 1, ' ');
  payload += "}";
  ASSERT_EQ(payload.size(), 256u);
  // The first 255 bytes, one more space and the brace make 257. Both payloads are valid JSON with
  // the same values, so only the length can decide.
  const std::string oversized = payload.substr(0, 255) + " }";
  // The refused payload goes first: had it been let in, its reply would show `enabled`.
  for (const auto& [bytes, accepted] : {std::pair{oversized, false}, std::pair{payload, true}}) {
    const auto status = client.call(formatRequestLine(FanBoostHelperCall::begin, bytes));
    ASSERT_TRUE(status.has_value()) << bytes.size();
    EXPECT_EQ(status->enabled, accepted) << bytes.size();
    EXPECT_EQ(status->error, accepted ? std::nullopt : std::optional<std::string>(FanBoostMessage::invalidConfiguration))
        << bytes.size();
  }
  // Far over the budget still gets its answer, and the connection stays usable.
  const auto huge = client.call(formatRequestLine(FanBoostHelperCall::begin, std::string(100000, ' ')));
  ASSERT_TRUE(huge.has_value());
  EXPECT_EQ(huge->error, std::string(FanBoostMessage::invalidConfiguration));
  // An answer here shows that the rest of the 100000 bytes was not taken for further requests.
  EXPECT_TRUE(client.heartbeat().has_value());
}

TEST_F(FanHelperTest, AFifthClientIsRefusedUntilOneLeaves) {
  auto helper = startHelper();
  // Keeps the four connections open, since a client that went out of scope would free its place.
  std::vector<HelperClient> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(connect());
    // The reply proves that the helper has accepted this client. A bare connect may succeed while
    // the connection still waits in the listen queue.
    ASSERT_TRUE(clients.back().heartbeat().has_value()) << "client " << i;
  }
  auto fifth = connect();
  // The connect itself succeeds, because the kernel completes it; the refusal shows as a close
  // without a reply.
  EXPECT_TRUE(fifth.isClosedByHelper());

  clients.front().close();
  // The helper may notice the closed client a little later, so a refused attempt is repeated on a
  // new connection.
  EXPECT_TRUE(eventually([&] {
    auto late = connect();
    return late.heartbeat().has_value();
  }));
}

TEST_F(FanHelperTest, APeerRunningAnotherProgramIsRefused) {
  auto helper = startHelper({"--application", "/bin/sh"});
  auto client = connect();
  // Closed at acceptance, before any request.
  EXPECT_TRUE(client.isClosedByHelper());
}

TEST_F(FanHelperTest, SocketIsOnlyForItsGroup) {
  // A group other than root's is needed, since group 0 could not show that the setting had any
  // effect.
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_NE(nogroup, nullptr);
  auto helper = startHelper({"--group", "nogroup"});
  connect();
  struct stat info {};
  // lstat looks at the path itself, so a link to a socket would not pass.
  ASSERT_EQ(::lstat(socketPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // The mask includes the set-id and sticky bits. On Linux connecting needs write permission, so
  // 0660 shuts out everyone but the owner and the group.
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, nogroup->gr_gid);
}

TEST_F(FanHelperTest, SettingsComeFromARootOwnedConfigurationFile) {
  // The keys are the flag names without their dashes. The text has a comment line, and equals
  // signs both with and without spaces around them.
  tree.write("helper.conf", "# fan helper\nsocket = " + socketPath().string() +
                                "\njournal-folder = " + journalFolder().string() +
                                "\nsysfs-root=" + tree.root().string() + "\napplication = " +
                                ownExecutable().string() + "\ngroup = root\n");
  ::chmod(configuration().c_str(), 0644);
  {
    // Only `--config` is given, so an answer on this socket means the file was read.
    HelperProcess helper({"--config", configuration().string()});
    auto client = connect();
    EXPECT_TRUE(client.heartbeat().has_value());
  }
  ::chmod(configuration().c_str(), 0664);
  // 0664 differs from the accepted 0644 only by the group's write bit, and that alone stops the
  // start.
  HelperProcess unsafe({"--config", configuration().string()});
  EXPECT_EQ(unsafe.waitForExit(), 1);
}

// Each refusal ends the start with status 1 and says nothing.
TEST_F(FanHelperTest, UnusableJournalsPreventTheStartSilently) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path& folder)> prepare;
  } cases[] = {
      {"a symbolic link",
       [](const auto& folder) { std::filesystem::create_symlink(folder / "elsewhere", folder / "recovery"); }},
      {"a file of another owner",
       [](const auto& folder) {
         std::ofstream(folder / "recovery");
         ::chown((folder / "recovery").c_str(), 1234, 1234);
       }},
      {"a file others may read",
       [](const auto& folder) {
         std::ofstream(folder / "recovery");
         ::chmod((folder / "recovery").c_str(), 0644);
       }},
      {"a hard-linked file",
       [](const auto& folder) {
         std::ofstream(folder / "recovery");
         ::chmod((folder / "recovery").c_str(), 0600);
         // Mode and owner are as they should be; only the link count of 2 is out of place.
         std::filesystem::create_hard_link(folder / "recovery", folder / "twin");
       }},
      {"a byte other than 0 or 1", [](const auto& folder) { std::ofstream(folder / "recovery") << '\2'; }},
      {"a folder others may enter", [](const auto& folder) { ::chmod(folder.c_str(), 0755); }},
      {"a folder of another owner", [](const auto& folder) { ::chown(folder.c_str(), 1234, 1234); }},
  };
  const auto errors = tree.root() / "helper.stderr";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(journalFolder());
    // Each case starts from a folder that would be accepted, so the refusal can be put down to the
    // one thing `prepare` changes.
    ASSERT_EQ(::mkdir(journalFolder().c_str(), 0700), 0);
    // Files created under this mask get 0666 less 0077, which is 0600, so their mode is not a
    // second reason for a refusal. An explicit chmod is not affected.
    const mode_t previous = ::umask(0077);
    c.prepare(journalFolder());
    ::umask(previous);
    HelperProcess helper(arguments(), std::nullopt, errors);
    EXPECT_EQ(helper.waitForExit(), 1);
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
    // Read after the exit, so the text is complete. The file is emptied at each start, so nothing
    // is left from the case before.
    std::ifstream file(errors);
    const std::string said((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "");
  }
}

// What a user typing at the helper meets: --help answers with the flags and
// starts nothing; a flag it does not know, or one without its value, is a
// failed start: status 1 and no message.
TEST_F(FanHelperTest, HelpListsTheFlagsAndBadFlagsFailTheStartSilently) {
  const auto errors = tree.root() / "helper.stderr";
  const auto output = tree.root() / "helper.stdout";
  const auto text = [](const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  const struct {
    std::vector<std::string> extra;
    int status;
    const char* printed;
    const char* said;
  } cases[] = {
      {{"--help"}, 0, "Usage: KestrelwoodFanHelper [--config PATH]", ""},
      {{"-h"}, 0, "--journal-folder PATH", ""},
      {{"--bogus"}, 1, "", ""},
      {{"--bogus", "value"}, 1, "", ""},
      {{"--socket"}, 1, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.front() + (c.extra.size() > 1 ? " " + c.extra.back() : std::string()));
    // Cleared so that the check at the end can tell whether this start made the folder.
    std::filesystem::remove_all(journalFolder());
    // The extra flags follow a full set of valid ones, so `--help` has to win over a usable
    // configuration, and a lone `--socket` really is the last word.
    HelperProcess helper(arguments(c.extra), std::nullopt, errors, output);
    EXPECT_EQ(helper.waitForExit(), c.status);
    // The usage text is searched for a fragment, while the error stream is compared as a whole.
    EXPECT_NE(text(output).find(c.printed), std::string::npos) << text(output);
    EXPECT_EQ(text(errors), c.said);
    EXPECT_FALSE(std::filesystem::exists(socketPath()));
    EXPECT_FALSE(std::filesystem::exists(journalFolder()));
  }
}

TEST_F(FanHelperTest, ASecondInstanceCannotTakeTheJournal) {
  auto first = startHelper();
  auto client = connect();
  // Its own socket path leaves the journal folder as the only thing the two instances compete for.
  auto second = startHelper({"--socket", (tree.root() / "second.sock").string()});
  EXPECT_EQ(second->waitForExit(), 1);
  // The first helper still answers, so the failed start did not disturb it.
  EXPECT_TRUE(client.heartbeat().has_value());
}

TEST_F(FanHelperTest, WithoutRootTheHelperExitsBeforeTouchingTheJournal) {
  // The tree is root-only; the unprivileged helper would not even reach it.
  HelperProcess helper(arguments(), 65534);
  // Status 1 is the helper's own. A failed change of user or a failed exec in the child would show
  // as 99 or 98.
  EXPECT_EQ(helper.waitForExit(), 1);
  EXPECT_FALSE(std::filesystem::exists(journalFolder()));
}
