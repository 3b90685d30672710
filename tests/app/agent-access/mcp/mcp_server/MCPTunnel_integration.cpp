// The tunnel with a stand-in client process that serves its health endpoint
// on loopback: ready, stopped, gone on its own, deaf to SIGTERM, never ready;
// and the control's connect and forget over an in-memory keyring.
#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <fstream>
#include <map>

#include "tests/app/agent-access/mcp/mcp_server/MCPServerFixture.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;
using Connection = OrvanMCPChatGPTConnection;

// Drives the ChatGPT tunnel through its life with a real child process: first the connection
// directly (start, refusal of a second start, stop, failures), then through the control, which
// adds the saved settings and the keyring. A mode file beside the client selects its behaviour
// before a start, and the client leaves a record of its environment and arguments in the same
// folder. State changes arrive through the event loop, so tests wait for a state and then assert
// it. The run folders next to the grant file show whether a run cleaned up after itself.
const QString firstID = QStringLiteral("tunnel_0123456789abcdef0123456789abcdef");
// Well formed like the first but different, so that switching tunnels can be told from
// reconnecting.
const QString secondID = QStringLiteral("tunnel_fedcba9876543210fedcba9876543210");

class MCPTunnelTest : public OrvantaTest::MCPServerFixture {
 protected:
  // The base comes first because it creates `control_`, which is started here and supplies the
  // connection and the grant file's path to the helpers.
  void SetUp() override {
    MCPServerFixture::SetUp();
    client_ = fakeTunnelClient("ready");
    ASSERT_TRUE(control_->start());
  }

  // Rewrites just the mode file; the client is copied once and its path stays the same, so
  // `client_` remains valid. Call it before the start that should see the new mode.
  void setMode(const char* mode) { fakeTunnelClient(mode); }
  Connection& connection() { return control_->chatGPTConnection(); }
  static fs::path bridge() { return fs::path(QCoreApplication::applicationDirPath().toStdString()) / "OrvantaMCP"; }

  // Runs the event loop until the start has succeeded or failed, so a caller gets the finished
  // result. The bridge path and grant file are the same for each start made here.
  OrvanMCPTunnelResult<void> startTunnel(double timeout = 20, const QString& key = QStringLiteral("sk-key")) {
    auto starting = connection().start(client_, firstID, key, bridge(), control_->grantFile(), timeout, {});
    return QCoro::waitFor(starting);
  }
  // Running out of time is not reported, so a test that depends on the state must assert it
  // afterwards.
  void waitForState(Connection::State state, std::chrono::seconds limit = std::chrono::seconds(10)) {
    (void)OrvantaTest::waitUntil([&] { return connection().state() == state; }, limit);
  }
  std::size_t runFolders() const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(control_->grantFile().parent_path())) {
      // The bool adds 0 or 1, so the result is the number of entries whose name starts with the
      // run folder prefix.
      count += entry.path().filename().string().starts_with(".chatgpt-");
    }
    return count;
  }
  AIJSONValue seen() const {
    QFile file(QString::fromStdString((client_.parent_path() / "seen.json").string()));
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return AIJSONValue::parse(file.readAll().toStdString());
  }

  fs::path client_;
};

TEST_F(MCPTunnelTest, TheClientRunsWithOnlyItsFourVariablesAndStopsOnRequest) {
  const auto started = startTunnel();
  ASSERT_TRUE(started) << message(started.error()).toStdString();
  EXPECT_EQ(connection().state(), Connection::State::running);
  ASSERT_TRUE(connection().healthURL());
  EXPECT_EQ(connection().healthURL()->host(), QStringLiteral("127.0.0.1"));
  const auto observed = seen();
  std::vector<std::string> variables;
  for (const auto& [name, value] : observed["env"].items()) variables.push_back(name);
  // The order of the environment is not part of the contract, so the names are sorted before
  // comparing.
  std::ranges::sort(variables);
  EXPECT_EQ(variables, (std::vector<std::string>{"CONTROL_PLANE_API_KEY", "HOME", "PATH", "TMPDIR"}));
  EXPECT_EQ(observed["env"]["CONTROL_PLANE_API_KEY"], "sk-key");
  EXPECT_EQ(observed["args"][2], utf8(firstID));
  // The whole argument list is searched as text, so the key would be found inside a longer
  // argument too.
  EXPECT_EQ(observed["args"].dump().find("sk-key"), std::string::npos);
  EXPECT_EQ(runFolders(), 1u);

  // A second start is refused while the first tunnel keeps running; the stop below still acts on
  // that first one.
  const auto again = startTunnel();
  ASSERT_FALSE(again);
  EXPECT_EQ(message(again.error()), message(OrvanMCPTunnelError::alreadyRunning));

  // stop() returns before the process is gone: the state is `stopping` and the health URL is
  // dropped at once, while `stopped` follows through the event loop.
  connection().stop();
  EXPECT_EQ(connection().state(), Connection::State::stopping);
  EXPECT_FALSE(connection().healthURL());
  waitForState(Connection::State::stopped);
  EXPECT_EQ(connection().state(), Connection::State::stopped);
  // A requested stop is no error, unlike a client that leaves on its own, which sets a message.
  EXPECT_FALSE(connection().errorMessage());
  EXPECT_EQ(runFolders(), 0u);
}

TEST_F(MCPTunnelTest, AClientThatLeavesOrIgnoresTerminationOrNeverAnswersIsHandled) {
  // The start still succeeds in this mode, so the exit counts as a running tunnel that was lost
  // and not as a failed start.
  setMode("exit");
  ASSERT_TRUE(startTunnel());
  waitForState(Connection::State::stopped);
  EXPECT_EQ(connection().errorMessage(),
            QStringLiteral("The ChatGPT tunnel stopped. Check your connection settings and reconnect."));

  // Starting again after the lost tunnel must work, and the earlier message must be gone by the
  // end. As this client ignores SIGTERM, reaching `stopped` within the ten-second wait needs more
  // than that signal.
  setMode("stubborn");
  ASSERT_TRUE(startTunnel());
  connection().stop();
  waitForState(Connection::State::stopped);
  EXPECT_EQ(connection().state(), Connection::State::stopped);
  EXPECT_FALSE(connection().errorMessage());

  // The timeout is cut from 20 to 1 because this client never becomes ready and the start would
  // otherwise use up the full time. A start that fails this way must also end the process and
  // remove its run folder.
  setMode("silent");
  const auto late = startTunnel(1);
  ASSERT_FALSE(late);
  EXPECT_EQ(message(late.error()), message(OrvanMCPTunnelError::notReady));
  waitForState(Connection::State::stopped);
  EXPECT_EQ(runFolders(), 0u);
}

// The launch is awaited, not waited for: the start returns to the event loop while the child is exec'd, a
// second start meanwhile is refused, and a client that cannot be launched fails with the launch's own
// reason, its run folder gone.
TEST_F(MCPTunnelTest, TheLaunchIsAwaitedAndAFailedOneReportsItsReason) {
  // The script exists and is executable, but its interpreter does not exist, so the failure arises
  // in the exec itself. The system's "No such file or directory" is then about the interpreter.
  const fs::path broken = client_.parent_path() / "broken-client";
  std::ofstream(broken) << "#!/nonexistent/interpreter\n";
  fs::permissions(broken, fs::perms::owner_all);
  std::optional<OrvanMCPTunnelResult<void>> result;
  // The task is held and not waited for, so the code below runs while the launch is pending. The
  // callback writes to `result`, which is declared earlier and therefore outlives the task.
  auto starting = connection()
                      .start(broken, firstID, QStringLiteral("sk-key"), bridge(), control_->grantFile(), 20, {})
                      .then([&](OrvanMCPTunnelResult<void> finished) { result = std::move(finished); });
  EXPECT_FALSE(result) << "the start waited for the launch";
  const auto again = startTunnel();
  ASSERT_FALSE(again);
  EXPECT_EQ(message(again.error()), message(OrvanMCPTunnelError::alreadyRunning));
  // Turns the event loop so that the pending launch can finish and the callback can fill `result`.
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10'000));
  ASSERT_FALSE(*result);
  EXPECT_TRUE(message(result->error()).contains(QStringLiteral("No such file or directory")))
      << message(result->error()).toStdString();
  EXPECT_EQ(runFolders(), 0u);

  // The connection is free again.
  const auto started = startTunnel();
  ASSERT_TRUE(started) << message(started.error()).toStdString();
  connection().stop();
  waitForState(Connection::State::stopped);
}

TEST_F(MCPTunnelTest, ConnectKeepsTheSettingsAndKeyAndForgetRemovesThem) {
  // Looks the key up under "service/account", the form in which the in-memory keyring stores it,
  // with the tunnel ID as account.
  const auto key = [&](const QString& id) {
    const auto found = keychain_->items.find(Connection::keychainService + u'/' + id);
    return found == keychain_->items.end() ? std::optional<QString>() : std::optional<QString>(found->second);
  };
  // An empty key asks for the saved one; with nothing saved yet the result is invalidKey.
  auto connecting = control_->connectChatGPT(firstID, client_, QString(), bridge(), {});
  const auto withoutKey = QCoro::waitFor(connecting);
  ASSERT_FALSE(withoutKey);
  EXPECT_EQ(message(withoutKey.error()), message(OrvanMCPTunnelError::invalidKey));

  connecting = control_->connectChatGPT(firstID, client_, QStringLiteral("sk-first"), bridge(), {});
  ASSERT_TRUE(QCoro::waitFor(connecting));
  EXPECT_EQ(control_->savedTunnelID(), firstID);
  EXPECT_EQ(control_->tunnelClientURL(), client_);
  EXPECT_EQ(key(firstID), QStringLiteral("sk-first"));

  // A stop tears the tunnel down with the endpoint.
  control_->tearDown();
  waitForState(Connection::State::stopped);
  // The control must be started again before it can connect, because the teardown took the
  // endpoint down.
  ASSERT_TRUE(control_->start());
  connecting = control_->connectChatGPT(firstID, client_, QString(), bridge(), {});
  ASSERT_TRUE(QCoro::waitFor(connecting)) << "the saved key is used";
  // The running tunnel is stopped first, since a start is refused until the connection is free.
  connection().stop();
  waitForState(Connection::State::stopped);
  connecting = control_->connectChatGPT(secondID, client_, QStringLiteral("sk-second"), bridge(), {});
  ASSERT_TRUE(QCoro::waitFor(connecting));
  EXPECT_EQ(control_->savedTunnelID(), secondID);
  // Switching to another tunnel removes the former one's key, so the keyring does not collect keys
  // of abandoned IDs.
  EXPECT_FALSE(key(firstID));
  EXPECT_EQ(key(secondID), QStringLiteral("sk-second"));

  // Called while the second tunnel is still running, so forgetting has to end the process as well
  // as clear the ID, the client path and the key.
  auto forgetting = control_->forgetChatGPTTunnel();
  ASSERT_TRUE(QCoro::waitFor(forgetting));
  waitForState(Connection::State::stopped);
  EXPECT_TRUE(control_->savedTunnelID().isEmpty());
  EXPECT_FALSE(store().hasStoredValue(OrvanMCPControl::tunnelClientKey));
  EXPECT_TRUE(keychain_->items.empty());

  // With the control stopped, even a complete and valid set of settings must be refused.
  control_->stop();
  connecting = control_->connectChatGPT(firstID, client_, QStringLiteral("sk-first"), bridge(), {});
  EXPECT_FALSE(QCoro::waitFor(connecting));
  EXPECT_EQ(connection().state(), Connection::State::stopped) << "nothing starts while access is off";
}

}  // namespace
}  // namespace Orvanta
