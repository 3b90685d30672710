// Orvanta driven by the official MCP client from npm (the TypeScript SDK,
// installed by scripts/setup into fixtures/client) over stdio through the
// real OrvantaMCP bridge: initialize with every protocol version, the tool
// list, a read and a control, a second client told to wait while a call
// runs, and a cancelled call. The application runs offscreen with MCP
// access left on, so it serves from launch.
#include "TestPaths.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/platform/settings/UserDefaults.h"
#include "app/support/PrivateBus.h"
#include "app/support/ProgramQuit.h"
#include "app/support/TestProcesses.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Fixed at build time from the source folder, so the test finds the script and its node_modules
// whatever folder it is run from.
const QString clientFolder = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/agent-access/mcp/mcpclient/fixtures/client");

// Why the official client cannot run here, or nothing.
std::optional<std::string> missingClient() {
  // Node is looked up on the PATH first, then the SDK by its package.json. The returned text
  // becomes the skip or failure message, and nullopt means the test can go ahead.
  if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) return "node is not installed";
  if (!QFile::exists(clientFolder + "/node_modules/@modelcontextprotocol/sdk/package.json")) {
    return "@modelcontextprotocol/sdk is not installed (run scripts/setup, which runs npm ci in " +
           clientFolder.toStdString() + ")";
  }
  return std::nullopt;
}

// Runs the application and the client against folders of their own. launch() starts the
// application, servingGrant() waits until it can be reached, and drive() hands the grant's path to
// the client script and returns its report. They have to be called in that order.
class MCPClientEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = missingClient()) {
      // Under CI a missing client fails the test, elsewhere it skips it, so a CI run cannot pass
      // without having driven the client.
      if (OrvantaTest::runsInCI()) FAIL() << *missing;
      GTEST_SKIP() << *missing;
    }
    // Short: the socket path must fit a Unix socket address.
    char pattern[] = "/tmp/omXXXXXX";
    // mkdtemp overwrites the six X's in place, which is why pattern is a writable array and not a
    // literal. runtime_ is set after the check, so it stays empty when no folder was made.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    runtime_ = pattern;
    ASSERT_TRUE(home_.isValid());
  }

  void TearDown() override {
    // GoogleTest calls TearDown after a skipped or failed SetUp too. An empty runtime_ then means
    // there is nothing to remove.
    if (!runtime_.empty()) fs::remove_all(runtime_);
  }

  QString configHome() const { return home_.filePath("config"); }
  QString dataHome() const { return home_.filePath("data"); }

  // Settings are written under the same configuration folder that the child gets as
  // XDG_CONFIG_HOME. The ASSERTs here leave just this function, so the caller has to ask
  // HasFatalFailure() before going on.
  void launch() {
    auto defaults = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, configHome().toStdString());
    ASSERT_TRUE(defaults.has_value());
    (*defaults)->set("OrvantaMCPEnabled", true);
    (*defaults)->set("tessarineHasShownShowDesktopShortcutRecommendation", true);
    (*defaults)->set("closedLidByDefault", false);
    // The application is a separate process and cannot see values held in this one's memory, so
    // they must be written out before it starts.
    ASSERT_TRUE((*defaults)->synchronize().has_value());
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configHome());
    environment.insert("XDG_DATA_HOME", dataHome());
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // With the bus tools installed the child gets a session bus of its own. Without them the
    // variable keeps whatever the system environment holds.
    if (OrvantaTest::privateBusToolsInstalled()) {
      ASSERT_FALSE(bus_.start().isEmpty()) << bus_.failure();
      environment.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    }
    app_.process.setProcessEnvironment(environment);
    app_.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app_.process.start(ORVANTA_APP_PATH, {});
    ASSERT_TRUE(app_.process.waitForStarted(10000));
  }

  // The grant file once the application serves its socket.
  std::optional<QString> servingGrant() {
    // Looks again every 100 ms for up to 60 seconds. An application that has already ended stops
    // the wait early, and both cases give nullopt.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      QDirIterator files(dataHome(), {QStringLiteral("grant.json")}, QDir::Files, QDirIterator::Subdirectories);
      while (files.hasNext()) {
        const QString file = files.next();
        // The iterator matches the file name alone, so the folder is checked here to pass over a
        // grant.json kept elsewhere under the data folder.
        if (!file.endsWith("/MCP/grant.json")) continue;
        QFile grant(file);
        if (!grant.open(QIODevice::ReadOnly)) continue;
        // With exceptions turned off, a file caught half written parses to a discarded value. That
        // is not an object, so the next round reads it again.
        const auto json = nlohmann::json::parse(grant.readAll().toStdString(), nullptr, false);
        // The grant outlives a quit, so its presence alone does not show a running server. The
        // socket it names has to exist as well.
        if (json.is_object() && json.contains("socket") && fs::exists(json["socket"].get<std::string>())) return file;
      }
      if (app_.process.state() == QProcess::NotRunning) return std::nullopt;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // Passes the script the bridge's path and the grant's path, then parses what it prints on
  // standard output. Output that is not JSON gives a discarded value, which the caller catches
  // with is_object().
  nlohmann::json drive(const QString& grant) {
    QProcess node;
    // The bridge finds the socket's folder in the same runtime folder.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
    node.setProcessEnvironment(environment);
    node.setWorkingDirectory(clientFolder);
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
               {clientFolder + "/drive.mjs", QStringLiteral(ORVANTA_MCP_PATH), grant});
    // Three minutes for the whole script. These are EXPECTs because a function that returns a
    // value cannot use ASSERT, so the output is parsed even after a failure here.
    EXPECT_TRUE(node.waitForFinished(180000)) << "the MCP client did not finish";
    EXPECT_EQ(node.exitCode(), 0);
    return nlohmann::json::parse(node.readAllStandardOutput().toStdString(), nullptr, false);
  }

  QTemporaryDir home_;
  std::string runtime_;
  OrvantaTest::PrivateBus bus_;
  // Declared last and so destroyed first, while the bus and the home folder the process uses still
  // exist.
  OrvantaTest::ChildProcess app_;
};

TEST_F(MCPClientEndToEnd, TheOfficialClientListsCallsWaitsAndCancels) {
  launch();
  if (HasFatalFailure()) return;
  const auto grant = servingGrant();
  ASSERT_TRUE(grant) << "the application did not serve MCP";
  const auto report = drive(*grant);
  ASSERT_TRUE(report.is_object()) << report.dump();

  // The answer has to repeat the version that was asked for, older ones included, instead of
  // putting the newest in its place. report is const, so reading a key adds nothing and the script
  // must have written each one used here.
  for (const char* version : {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"}) {
    const auto& result = report["initialize"][version];
    EXPECT_EQ(result["protocolVersion"], version) << result.dump();
    EXPECT_EQ(result["serverInfo"]["name"], "Orvanta");
    EXPECT_EQ(result["capabilities"]["tools"]["listChanged"], false);
    EXPECT_TRUE(result["instructions"].get<std::string>().starts_with("Control the running Orvanta app"));
  }
  EXPECT_EQ(report["serverVersion"]["version"], "1.0.0");
  // The synthesizer's score tool stands beside the two every app offers.
  EXPECT_EQ(report["tools"],
            (nlohmann::json{"read_tessarine_data", "control_tessarine_module", "play_tessarine_synth_sequence"}));

  EXPECT_EQ(report["control"]["isError"], false) << report["control"].dump();
  EXPECT_EQ(report["read"]["isError"], false) << report["read"].dump();
  EXPECT_NE(report["read"]["text"].get<std::string>().find("Written over MCP"), std::string::npos)
      << report["read"].dump();
  EXPECT_EQ(report["runtimeHelp"]["isError"], false) << report["runtimeHelp"].dump();
  // The refusal comes back as a tool result with isError set and a text, the same shape as the
  // successful answers above.
  EXPECT_EQ(report["access"], (nlohmann::json{{"isError", true}, {"text", "Manage agent access locally in Orvanta."}}));

  EXPECT_EQ(report["busy"]["isError"], true) << report.dump();
  // One cancellation seen from several sides: the call is rejected, its answer carries the
  // cancelled text, and a later call is neither an error nor told to wait. The last shows that a
  // cancelled call gives up its place.
  EXPECT_EQ(report["cancelled"]["settled"], "rejected") << report["cancelled"].dump();
  EXPECT_EQ(report["cancelledAnswer"], (nlohmann::json{{"isError", true}, {"text", "The operation was cancelled."}}))
      << report.dump();
  EXPECT_EQ(report["afterCancel"], (nlohmann::json{{"isError", false}, {"busy", false}}));

  // A quit ends serving and removes the socket's folder; the grant stays for the next launch.
  QFile file(*grant);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The socket's path is taken before the quit, so the check below looks at the folder that was
  // really being served.
  const auto json = nlohmann::json::parse(file.readAll().toStdString());
  // On Unix this sends SIGTERM, which the application can answer with an orderly quit. It gets 30
  // seconds for that.
  app_.process.terminate();
  ASSERT_TRUE(OrvantaTest::endsWithin(app_.process, {}, std::chrono::seconds(30)));
  EXPECT_FALSE(fs::exists(fs::path(json["socket"].get<std::string>()).parent_path()));
  EXPECT_TRUE(QFile::exists(*grant));
}

}  // namespace
