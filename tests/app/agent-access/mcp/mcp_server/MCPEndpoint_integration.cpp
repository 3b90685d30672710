// The MCP endpoint on its real socket and files: enabling behind consent,
// the grant's reuse and renewal, the file checks, the runtime folder, a
// second instance and a stale socket, the JSON-RPC rules, the routes of a
// tool call, one call at a time and cancellation, down to a module command
// that waits.
#include <QCoreApplication>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/support/EventWait.h"
#include "app/support/LinkedHome.h"
#include "app/commands/control/AIModuleCommandHandling.h"
#include "app/agent-access/mcp/OrvanMCPTools.h"
#include "app/agent-access/capabilities/PrivateEndpointFiles.h"
#include "app/agent-access/capabilities/OrvanCapabilityFraming.h"
#include "app/platform/clocks/ClockSleep.h"
#include "tests/app/agent-access/mcp/mcp_server/MCPServerFixture.h"
#include "core/SocketFolder.h"
#include "tests/app/agent-access/capabilities/capability_access/AgentSocketClient.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;
using OrvantaTest::agentSocketExchange;

// Looks at the entry itself rather than a link's target, and drops the type bits so that results
// compare with plain octal modes.
unsigned modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The temporary stream closes before the mode is set. The mode is given outright because the one a
// new file gets depends on the umask, and the grant checks turn on it.
void writeFile(const fs::path& path, const std::string& bytes, mode_t mode = 0600) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(path.c_str(), mode);
}

// Drives the control directly. describeStart() folds success and every error into one text, so
// that tables of cases can name the expected outcome as a string.
class MCPEndpointTest : public OrvantaTest::MCPServerFixture {
 protected:
  std::string describeStart() {
    auto started = control_->start();
    return started ? std::string("started") : describe(started.error());
  }
  void processEventsUntil(const std::function<bool()>& done) { EXPECT_TRUE(OrvantaTest::waitUntil(done)); }
};

TEST_F(MCPEndpointTest, EnablingAsksFirstThenServesFromAPrivateGrant) {
  // Declining is not an error: enable() still succeeds, but nothing is served, no grant is written
  // and the setting is not stored, not even as false.
  consent_ = false;
  ASSERT_TRUE(control_->enable());
  EXPECT_FALSE(control_->isEnabled());
  EXPECT_FALSE(store().hasStoredValue(OrvanMCPControl::enabledKey));
  EXPECT_FALSE(fs::exists(control_->grantFile()));

  consent_ = true;
  ASSERT_TRUE(control_->enable());
  ASSERT_TRUE(control_->isEnabled());
  EXPECT_TRUE(store().boolValue(OrvanMCPControl::enabledKey));
  const OrvanMCPGrant grant = *control_->grant();
  EXPECT_EQ(grant.token.size(), 72u);
  // The socket's path follows from the owner alone, so it can be worked out again from a stored
  // grant and compared with the one written there.
  EXPECT_EQ(grant.socket, mcpSocketPath(grant.owner).value());
  EXPECT_EQ(modeOf(control_->grantFile().parent_path()), 0700u);
  EXPECT_EQ(modeOf(control_->grantFile()), 0600u);
  EXPECT_EQ(modeOf(fs::path(grant.socket).parent_path()), 0700u);
  QFile file(QString::fromStdString(control_->grantFile().string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string written = file.readAll().toStdString();
  EXPECT_TRUE(written.starts_with("{\"owner\":\"" + grant.owner + "\",\"token\":")) << written;
  // The grant file writes its slashes escaped and has the socket as its last member, so the raw
  // text ends in \/rpc.sock"}.
  EXPECT_NE(written.find("\\/rpc.sock\"}"), std::string::npos) << written;

  // Enabled already: no second question.
  consent_ = false;
  ASSERT_TRUE(control_->enable());
  EXPECT_TRUE(control_->isEnabled());
}

// The two ways of ending differ in what they leave. tearDown() removes the socket's folder but
// keeps the grant file and the setting, so the next launch serves the same grant; stop() deletes
// the grant and turns the setting off, so the next start makes a new owner and token.
TEST_F(MCPEndpointTest, TearDownKeepsTheGrantAndStopRenewsIt) {
  ASSERT_EQ(describeStart(), "started");
  ASSERT_TRUE(control_->start());  // a second start changes nothing
  const OrvanMCPGrant first = *control_->grant();
  // start() leaves the setting alone, so the test turns it on by hand to have the state that
  // enable() would have left.
  store().set(OrvanMCPControl::enabledKey, DefaultsValue(true));
  control_->tearDown();
  EXPECT_FALSE(control_->isEnabled());
  EXPECT_FALSE(fs::exists(fs::path(first.socket).parent_path()));
  EXPECT_TRUE(fs::exists(control_->grantFile()));
  EXPECT_TRUE(store().boolValue(OrvanMCPControl::enabledKey));

  // A new control over the same files plays the next launch. The whole grant has to be equal,
  // because clients set up earlier still hold its token and socket path.
  control_ = makeControl();
  control_->restore();
  ASSERT_TRUE(control_->isEnabled());
  EXPECT_EQ(*control_->grant(), first);

  control_->stop();
  EXPECT_FALSE(fs::exists(control_->grantFile()));
  EXPECT_FALSE(store().boolValue(OrvanMCPControl::enabledKey));
  ASSERT_EQ(describeStart(), "started");
  EXPECT_NE(control_->grant()->owner, first.owner);
  EXPECT_NE(control_->grant()->token, first.token);
}

// A grant file others could read, or a link in its place, is refused and left as it is. A private
// file with unusable content is moved to a .corrupt name and replaced, so damage does not keep the
// endpoint from starting.
TEST_F(MCPEndpointTest, StartRefusesGrantFilesThatAreNotPrivateAndReplacesDamagedOnes) {
  const std::string noPermission = "The file “grant.json” couldn’t be opened because you don’t have permission to view it.";
  ASSERT_EQ(describeStart(), "started");
  const OrvanMCPGrant grant = *control_->grant();
  control_->tearDown();
  const fs::path file = control_->grantFile();
  // The padding goes before the closing brace, so the text remains valid JSON at any length and
  // only its size can decide the case.
  const auto body = [&](const std::string& token, const std::string& socket, std::size_t padding = 0) {
    return "{\"owner\":\"" + grant.owner + "\",\"token\":\"" + token + "\",\"socket\":\"" + socket + "\"" +
           std::string(padding, ' ') + "}";
  };
  const std::string valid = body(grant.token, grant.socket);
  enum class Outcome { refused, kept, replaced };
  struct Case {
    std::string bytes;
    mode_t mode;
    Outcome outcome;
  };
  // The limit is 4,096 bytes, inclusive. If valid had 300 bytes, 3,796 blanks would fill it
  // exactly and be kept, and 3,797 would make 4,097 and be replaced. The last two rows are a token
  // one character short and a socket path belonging to another owner.
  const std::vector<Case> cases{
      {valid, 0644, Outcome::refused},
      {body(grant.token, grant.socket, 4096 - valid.size() + 1), 0600, Outcome::replaced},
      {body(grant.token, grant.socket, 4096 - valid.size()), 0600, Outcome::kept},
      {body(grant.token.substr(1), grant.socket), 0600, Outcome::replaced},
      {body(grant.token, mcpSocketPath(makeMCPGrant()->owner).value()), 0600, Outcome::replaced},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::to_string(each.bytes.size()) + " bytes, mode " + std::to_string(each.mode));
    fs::path aside = file;
    aside += ".corrupt";
    // Clears what the previous case set aside, so that finding the file below says something about
    // this case alone.
    fs::remove(aside);
    writeFile(file, each.bytes, each.mode);
    EXPECT_EQ(describeStart(), each.outcome == Outcome::refused ? noPermission : "started");
    EXPECT_EQ(fs::exists(aside), each.outcome == Outcome::replaced);
    if (each.outcome == Outcome::replaced) {
      std::ifstream kept(aside, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), each.bytes);
      ASSERT_TRUE(control_->grant());
      EXPECT_NE(control_->grant()->token, grant.token);
      // The fresh grant is what clients now read.
      ASSERT_TRUE(control_->storedGrant());
      EXPECT_EQ(control_->storedGrant()->token, control_->grant()->token);
    }
    if (each.outcome == Outcome::kept) EXPECT_EQ(control_->grant()->token, grant.token);
    // A start while already serving changes nothing, so the control has to let go here for the
    // next case's file to be read at all.
    control_->tearDown();
  }
  // A link in the grant's place.
  writeFile(root() / "elsewhere.json", valid);
  fs::remove(file);
  fs::create_symlink(root() / "elsewhere.json", file);
  EXPECT_EQ(describeStart(), noPermission);
  EXPECT_FALSE(control_->storedGrant());
}

// HOME may be a link (as where /home is one): the endpoint serves from the
// default workspace there, and a link below the data folder is still refused.
TEST_F(MCPEndpointTest, AHomeReachedThroughALinkServes) {
  const fs::path base = fs::path(workspace_.path().toStdString());
  const OrvantaTest::LinkedHome home(base);
  const fs::path linked = AIWorkspaceService::defaultRootURL();
  ASSERT_TRUE(AIWorkspaceService(linked).prepareWorkspace());
  // A control of its own, since the fixture's serves from another root, while this one needs the
  // default workspace below the linked home.
  OrvanMCPControl control(OrvanMCPEnvironment{linked, &store(), [] { return true; }, keychain_});
  control.attach(model(), access_);
  const auto started = control.start();
  ASSERT_TRUE(started) << describe(started.error());
  ASSERT_TRUE(control.storedGrant());
  control.tearDown();

  // The same folder with the same content is moved and linked back in its old place, so nothing
  // but the link can cause the refusal. The error names the path with the link in it.
  fs::rename(linked / "MCP", home.disk() / "MCP");
  fs::create_directory_symlink(home.disk() / "MCP", linked / "MCP");
  const auto refused = control.start();
  ASSERT_FALSE(refused);
  EXPECT_EQ(describe(refused.error()), describe(PrivateEndpointFiles::noPermissionError(linked / "MCP")));
}

TEST_F(MCPEndpointTest, WithoutAnAbsoluteRuntimeFolderEveryEndpointRefusesWithTheSharedText) {
  const std::string refusal(KestrelwoodCore::message(KestrelwoodCore::SocketFolderError::noRuntimeFolder));
  // The cast gives both elements of the list one type, which the loop needs to deduce it. A null
  // entry stands for the variable being unset.
  for (const char* runtime : {static_cast<const char*>(nullptr), "relative/runtime"}) {
    SCOPED_TRACE(runtime ? runtime : "unset");
    if (runtime)
      ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(describeStart(), refusal);
    // The refusal comes before anything is written, so a failed first start leaves no grant
    // behind.
    EXPECT_FALSE(fs::exists(control_->grantFile()));
    // The agent's endpoint uses another folder prefix but has to fail with the same words as the
    // MCP one.
    const auto agent = PrivateEndpointFiles::socketFolder(KestrelwoodCore::agentSocketFolderPrefix, "OWNER");
    ASSERT_FALSE(agent);
    EXPECT_EQ(describe(agent.error()), refusal);
  }
  // A grant from a session that had the folder is refused by the same words.
  ::setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);
  ASSERT_EQ(describeStart(), "started");
  control_->tearDown();
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(describeStart(), refusal);
}

TEST_F(MCPEndpointTest, ASecondInstanceIsRefusedAndAStaleSocketIsReplaced) {
  ASSERT_EQ(describeStart(), "started");
  const OrvanMCPGrant grant = *control_->grant();
  // The second control works on the same files and so finds the same grant, whose socket the first
  // is still serving.
  auto second = makeControl();
  const auto refused = second->start();
  ASSERT_FALSE(refused);
  EXPECT_EQ(describe(refused.error()), "Another Orvanta instance owns this MCP connection.");
  EXPECT_TRUE(control_->isEnabled());
  EXPECT_TRUE(fs::exists(grant.socket));
  second.reset();  // never served, so it leaves the first's folder alone
  EXPECT_TRUE(fs::exists(grant.socket));

  // A socket file nobody listens on, as a crash leaves it.
  control_->tearDown();
  // tearDown() removed this folder, so it is made again with its private mode before a socket can
  // be bound in it.
  fs::create_directories(fs::path(grant.socket).parent_path());
  ::chmod(fs::path(grant.socket).parent_path().c_str(), 0700);
  const int leftover = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, grant.socket.c_str());
  // Closing a bound Unix socket does not remove its file. What remains is a path that refuses
  // connections, which start() has to tell apart from a living instance.
  ASSERT_EQ(::bind(leftover, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(leftover);
  ASSERT_EQ(describeStart(), "started");
  EXPECT_EQ(control_->grant()->socket, grant.socket);
  // A reply proves that a new listener took over the path, as connecting to the leftover file
  // would fail.
  const auto pong = agentSocketExchange(grant.socket, request("ping").dump() + "\n");
  EXPECT_EQ(AIJSONValue::parse(pong)["result"], AIJSONValue::object()) << pong;
}

// start() does not touch the setting, so after tearDown() there is neither an endpoint nor an
// enabled setting to end. stop() then leaves the grant file, which it deletes when it is called
// while serving.
TEST_F(MCPEndpointTest, StopWithoutAnythingHeldChangesNothing) {
  ASSERT_EQ(describeStart(), "started");
  control_->tearDown();
  control_->stop();  // the setting is off and nothing is held
  EXPECT_TRUE(fs::exists(control_->grantFile()));
}

TEST_F(MCPEndpointTest, TheJSONRPCRulesDecideBeforeAnyMethod) {
  ASSERT_EQ(describeStart(), "started");
  const std::string token = control_->grant()->token;
  const auto unauthorized = "MCP access is disabled, expired or unauthorized.";
  const auto error = [](const AIJSONValue& answer) { return answer["error"]["message"].get<std::string>(); };
  // Tokens are compared with regard to case, so the lowered copy must fail. The refusal still
  // carries the request's id.
  auto lowerToken = request("ping");
  for (auto& c : lowerToken["token"].get_ref<std::string&>()) c = static_cast<char>(std::tolower(c));
  auto withoutToken = request("ping");
  withoutToken.erase("token");
  EXPECT_EQ(error(handled(withoutToken)), unauthorized);
  EXPECT_EQ(handled(lowerToken)["id"], 1);
  EXPECT_EQ(error(handled(lowerToken)), unauthorized);

  struct Case {
    AIJSONValue members;
    std::string message;
    AIJSONValue id;
  };
  // In the first four rows the envelope itself is wrong, and the answer has a null id even where a
  // usable one was sent, as with the 5 in the first row. In the others the envelope is sound and
  // the method or its parameters are at fault, so the request's id of 1 comes back.
  const std::vector<Case> invalid{
      {{{"jsonrpc", "1.0"}, {"id", 5}}, "Invalid JSON-RPC request.", nullptr},
      {{{"id", true}}, "Invalid JSON-RPC request.", nullptr},
      {{{"id", AIJSONValue::array()}}, "Invalid JSON-RPC request.", nullptr},
      {{{"params", "text"}}, "Invalid JSON-RPC request.", nullptr},
      {{{"method", "resources/list"}}, "Method not found.", 1},
      {{{"method", "notifications/roots/list_changed"}}, "Method not found.", 1},
      {{{"method", "initialize"}, {"params", {{"protocolVersion", "2024-11-05"}, {"capabilities", AIJSONValue::object()}}}},
       "Invalid initialization parameters.",
       1},
      {{{"method", "tools/call"}, {"params", {{"name", "read_tessarine_data"}, {"arguments", AIJSONValue::array()}}}},
       "Tool name and object arguments are required.",
       1},
      {{{"method", "tools/call"}, {"params", {{"name", "read_tessarine_datum"}}}}, "Unknown MCP tool.", 1},
  };
  for (const auto& each : invalid) {
    // Rows that name no method are sent as a ping, which would succeed by itself, so the member in
    // the row is what gets refused.
    const auto answer = handled(request(each.members.value("method", std::string("ping")), each.members));
    EXPECT_EQ(error(answer), each.message) << each.members.dump();
    EXPECT_EQ(answer["id"], each.id) << each.members.dump();
  }
  // An id that is present but null counts as an id, so this is answered with a result, whereas a
  // ping without the member is refused below.
  EXPECT_EQ(handled(request("ping", {{"id", nullptr}})), (AIJSONValue{{"jsonrpc", "2.0"}, {"id", nullptr}, {"result", AIJSONValue::object()}}));

  // Every message without an id is answered too, with a null id.
  const std::vector<std::pair<const char*, std::string>> withoutID{
      {"notifications/initialized", ""},
      {"notifications/roots/list_changed", "Method not found."},
      {"ping", "Requests require an id."},
      {"tools/list", "Requests require an id."},
  };
  for (const auto& [method, message] : withoutID) {
    auto notification = request(method);
    notification.erase("id");
    const auto answer = handled(notification);
    EXPECT_EQ(answer["id"], nullptr) << method;
    if (message.empty()) {
      EXPECT_EQ(answer["result"], AIJSONValue::object()) << method;
    } else {
      EXPECT_EQ(error(answer), message) << method;
    }
    // The token is checked before the method is looked up: with a wrong one, even the unknown
    // method is answered as unauthorized.
    notification["token"] = "wrong";
    EXPECT_EQ(error(handled(notification)), unauthorized) << method;
  }
  auto initialized = request("notifications/initialized");
  initialized.erase("id");
  // Parsing without exceptions turns a malformed reply into a discarded value, so the comparison
  // fails instead of the test throwing.
  EXPECT_EQ(AIJSONValue::parse(agentSocketExchange(control_->grant()->socket, initialized.dump() + "\n"), nullptr, false),
            (AIJSONValue{{"jsonrpc", "2.0"}, {"id", nullptr}, {"result", AIJSONValue::object()}}));

  const auto init = [&](const char* version) {
    return handled(request("initialize", {{"params",
                                           {{"protocolVersion", version},
                                            {"clientInfo", {{"name", "test"}}},
                                            {"capabilities", AIJSONValue::object()}}}}))["result"];
  };
  // A supported version is given back as asked. An unknown one, such as 2099-01-01, gets the
  // server's own choice, 2025-11-25.
  EXPECT_EQ(init("2024-11-05")["protocolVersion"], "2024-11-05");
  EXPECT_EQ(init("2099-01-01")["protocolVersion"], "2025-11-25");
  EXPECT_EQ(init("2025-06-18")["instructions"], utf8(mcpServerInstructions()));

  control_->tearDown();
  // The token was copied at the start because the control holds no grant now; the formerly valid
  // token has to fail once the endpoint is down.
  EXPECT_EQ(error(handled(request("ping", {{"token", token}}))), unauthorized);
}

TEST_F(MCPEndpointTest, ToolCallsConvertAndRouteAsTheAssistantsDo) {
  ASSERT_EQ(describeStart(), "started");
  const std::string owner = mcpOwnerLabel(control_->grant()->owner);
  struct Case {
    std::string tool;
    AIJSONValue arguments;
    std::string text;
  };
  // A discarded value means that the arguments member is left out altogether, which is a different
  // input from an empty object or an array.
  const auto control = [](AIJSONValue module, AIJSONValue command, AIJSONValue arguments) {
    AIJSONValue body{{"module", std::move(module)}, {"command", std::move(command)}};
    if (!arguments.is_discarded()) body["arguments"] = std::move(arguments);
    return body;
  };
  const AIJSONValue none(AIJSONValue::value_t::discarded);
  // These failures come back as tool results marked isError, not as JSON-RPC errors. Unknown
  // fields are listed in alphabetical order, a blank command counts as missing, and the access
  // commands are refused in any of these spellings, even when addressed to the clock module.
  const std::vector<Case> refused{
      {"read_tessarine_data", {{"scope", "note"}, {"zeta", 1}, {"alpha", 2}}, "Invalid app action: Unknown fields: alpha, zeta"},
      {"read_tessarine_data", {{"scopes", AIJSONValue::array()}}, "Invalid app action: Supply scope OR scopes (1\u20136 scope names), not both"},
      {"control_tessarine_module", control("notepad", "set", none), "Invalid app action: arguments must be an object"},
      {"control_tessarine_module", control("notepad", "set", AIJSONValue::array()), "Invalid app action: arguments must be an object"},
      {"control_tessarine_module", control("notepad", "  ", AIJSONValue::object()), "The app action requires 'command'."},
      {"control_tessarine_module", control("clock", "Access-Disable", AIJSONValue::object()), "Manage agent access locally in Orvanta."},
      {"control_tessarine_module", control("runtime", "access enable", AIJSONValue::object()), "Manage agent access locally in Orvanta."},
  };
  for (const auto& each : refused) {
    const auto answer = callTool(each.tool, each.arguments);
    EXPECT_EQ(answer["result"]["isError"], true) << each.arguments.dump();
    EXPECT_EQ(resultText(answer), each.text) << each.arguments.dump();
  }

  // Every spelling of the runtime module reaches the capability runtime under the MCP owner.
  // A success is answered once the settings' pending changes are on disk.
  store().set("mcpPendingCheck", QStringLiteral("written"));
  const auto help = callTool("control_tessarine_module", control(" Runtime ", "help", AIJSONValue::object()));
  EXPECT_EQ(resultText(help), std::string(capabilityHelpText()));
  // The settings are opened afresh from their folder, so the value is seen only if it had reached
  // the disk by the time the call was answered.
  EXPECT_EQ(UserDefaults::open(UserDefaults::standardSuiteName, store().folder()).value()->string("mcpPendingCheck"),
            QStringLiteral("written"));
  EXPECT_EQ(resultText(callTool("control_tessarine_module", control("runtime", "HELP", AIJSONValue::object()))),
            std::string(capabilityHelpText()));
  // Module names are matched without regard to case or surrounding blanks, but a hyphen inside one
  // is not dropped. Commands are more lenient: Watch-Add below means watch_add.
  const auto added = callTool("control_tessarine_module",
                              control("RUN-TIME", "watch_add", {{"capability", "state.note.v1"},
                                                                {"inputs", AIJSONValue::object()},
                                                                {"interval", 60},
                                                                {"duration", 600}}));
  EXPECT_EQ(resultText(added), "Invalid app action: unknown module 'RUN-TIME'") << added.dump();
  const auto watched = callTool("control_tessarine_module",
                                control("RUNTIME", "Watch-Add", {{"capability", "state.note.v1"},
                                                                 {"inputs", AIJSONValue::object()},
                                                                 {"interval", 60},
                                                                 {"duration", 600}}));
  ASSERT_EQ(watched["result"]["isError"], false) << watched.dump();
  const auto watches = access_->runtime().watches(std::nullopt);
  ASSERT_TRUE(watches);
  // One watch in the list also shows that the refused RUN-TIME call added none.
  ASSERT_EQ(watches->size(), 1u);
  EXPECT_EQ(watches->front().owner, owner);

  // The dispatcher's route changes the model through its own commands.
  const auto noted = callTool("control_tessarine_module", control("notepad", "set", {{"text", "Over MCP"}}));
  EXPECT_EQ(noted["result"]["isError"], false) << noted.dump();
  EXPECT_EQ(model().desktopNote(), QStringLiteral("Over MCP"));

  // Disabling revokes what MCP left in the runtime.
  store().set(OrvanMCPControl::enabledKey, DefaultsValue(true));
  control_->stop();
  // The removal is awaited through the event loop, not expected to be complete when stop()
  // returns.
  processEventsUntil([&] { return access_->runtime().watches(std::nullopt)->empty(); });
  EXPECT_TRUE(access_->runtime().watches(std::nullopt)->empty());
}

// The jobs an earlier MCP grant finished leave the next grant its room.
TEST_F(MCPEndpointTest, JobsOfAnEarlierGrantDoNotFillTheNextOnesRoom) {
  const auto runtimeCall = [&](const std::string& command, AIJSONValue arguments) {
    return callTool("control_tessarine_module",
                    {{"module", "runtime"}, {"command", command}, {"arguments", std::move(arguments)}});
  };
  // Submits a job with a single step. The request id tells the jobs apart, so eight different ids
  // make eight jobs.
  const auto submitted = [&](const std::string& request) {
    const AIJSONValue step{{"id", "a"}, {"capability", "workspace.read.v1"},
                           {"inputs", {{"project", "p"}, {"path", "a.md"}}}};
    return runtimeCall("submit", {{"request_id", request}, {"steps", AIJSONValue::array({step})}});
  };
  // Asks as the local caller, who sees the jobs of MCP owners too. Any state other than pending or
  // running counts as finished, so the step may end either way; a failed listing counts as none,
  // and the wait goes on.
  const auto finishedJobs = [&] {
    const auto jobs = access_->runtime().handle("list", AIJSONValue::object(), "local", std::nullopt);
    const auto listed = QCoro::waitFor(jobs);
    std::size_t finished = 0;
    if (listed)
      for (const auto& job : listed->json["jobs"]) finished += job["state"] != "pending" && job["state"] != "running";
    return finished;
  };
  ASSERT_EQ(describeStart(), "started");
  for (int index = 0; index < 8; ++index) {
    const auto answer = submitted("r" + std::to_string(index));
    ASSERT_EQ(answer["result"]["isError"], false) << answer.dump();
  }
  // All eight have to be finished first, so that the refusal of the ninth is about retained jobs
  // and not about running ones.
  processEventsUntil([&] { return finishedJobs() == 8; });
  EXPECT_NE(resultText(submitted("r8")).find("Eight jobs are retained"), std::string::npos) << "the grant's own room is full";

  control_->stop();
  ASSERT_EQ(describeStart(), "started");
  // The id r0 was used under the earlier grant. It makes a new job here, and the list then holds
  // that job alone, so neither ids nor room carry over between grants.
  const auto answer = submitted("r0");
  ASSERT_EQ(answer["result"]["isError"], false) << answer.dump();
  const auto listed = AIJSONValue::parse(resultText(runtimeCall("list", AIJSONValue::object())));
  ASSERT_EQ(listed["jobs"].size(), 1u) << listed.dump();
}

TEST_F(MCPEndpointTest, OneCallRunsAtATimeAndCancellationEndsIt) {
  ASSERT_EQ(describeStart(), "started");
  const auto events = AIJSONValue{{"module", "runtime"}, {"command", "events"}, {"arguments", {{"timeout", 30}}}};
  // The events command waits up to 30 seconds for something to happen, which keeps a call open for
  // as long as the test needs. The caller holds the task and can collect its answer later.
  const auto start = [&](AIJSONValue id) {
    return std::make_shared<QCoro::Task<AIJSONValue>>(control_->handle(
        request("tools/call", {{"id", id}, {"params", {{"name", "control_tessarine_module"}, {"arguments", events}}}}),
        {}));
  };
  auto running = start("1");
  // Being busy is not enough: the read must be parked as well, so that the cancellation below
  // meets a call that is really waiting.
  processEventsUntil([&] { return control_->isBusy() && access_->runtime().parkedReads() == 1; });
  ASSERT_EQ(access_->runtime().parkedReads(), 1u);

  // A second call is not queued. It is answered at once under its own id with a tool error, and
  // the first goes on undisturbed.
  const auto busy = callTool("read_tessarine_data", {{"scope", "note"}}, 2);
  EXPECT_EQ(busy["id"], 2);
  EXPECT_EQ(resultText(busy), "Orvanta is completing another MCP action. Wait for its result before continuing.");
  EXPECT_EQ(busy["result"]["isError"], true);
  // The tool's name is checked before the busy state, so an unknown tool is reported as such even
  // while another call runs.
  EXPECT_EQ(handled(request("tools/call", {{"params", {{"name", "unknown"}}}}))["error"]["code"], -32602);

  auto cancel = [&](AIJSONValue id) {
    auto notification = request("notifications/cancelled", {{"params", {{"requestId", std::move(id)}}}});
    notification.erase("id");
    return handled(notification);
  };
  cancel(1);  // the number 1 is not the text "1"
  // Gives a wrongly matched cancellation the chance to take effect before the parked read is
  // counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(access_->runtime().parkedReads(), 1u);
  // Sent with an id it is answered too, and still cancels.
  EXPECT_EQ(handled(request("notifications/cancelled", {{"id", 9}, {"params", {{"requestId", "1"}}}}))["result"],
            AIJSONValue::object());
  // The cancelled call still gets its answer, under the id it was sent with.
  const auto answer = QCoro::waitFor(*running);
  EXPECT_EQ(answer["id"], "1");
  EXPECT_EQ(resultText(answer), "The operation was cancelled.");
  EXPECT_FALSE(control_->isBusy());

  // Tearing down ends a running call the same way.
  running = start(3);
  processEventsUntil([&] { return access_->runtime().parkedReads() == 1; });
  control_->tearDown();
  EXPECT_EQ(resultText(QCoro::waitFor(*running)), "The operation was cancelled.");
  EXPECT_FALSE(control_->isBusy());
}

// A module command that holds something for ten minutes unless its call
// is cancelled first, as a game's pulse holds its keys.
class HoldingCommand final : public AIModuleCommandHandling {
 public:
  bool holding = false;
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString, AIControlArguments, AIControlProgress,
                                                  std::stop_token stop) override {
    // The flag is up exactly while the command waits, so a test can tell a command that ended from
    // one merely abandoned by its call.
    holding = true;
    ClockSleepSlot slot;
    // The wait ends after 600 seconds or as soon as a stop is requested. Both paths continue on
    // the next line, so the token has to be asked afterwards which of them it was.
    co_await ClockSleep{*model.clock(), 600, slot, &stop};
    holding = false;
    if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
    co_return QStringLiteral("held to the end");
  }
};

TEST_F(MCPEndpointTest, CancellingAToolCallEndsTheModuleCommandItWaitsOn) {
  ASSERT_EQ(describeStart(), "started");
  auto command = std::make_shared<HoldingCommand>();
  installModuleCommandHandler(DesktopModule::moonLander, command);
  // The handler is installed for the whole process, so it is taken out by a destructor, which also
  // runs when an ASSERT leaves the test early.
  struct Uninstall {
    ~Uninstall() { installModuleCommandHandler(DesktopModule::moonLander, nullptr); }
  } uninstall;
  const AIJSONValue call{
      {"name", "control_tessarine_module"},
      {"arguments", {{"module", "lander"}, {"command", "pulse"}, {"arguments", AIJSONValue::object()}}}};
  auto running = control_->handle(request("tools/call", {{"id", "7"}, {"params", call}}), {});
  // The answer is read for the message only when it is ready; waiting for it otherwise could last
  // as long as the command holds.
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return command->holding; })) << (running.isReady() ? QCoro::waitFor(running).dump() : "still running");

  auto notification = request("notifications/cancelled", {{"params", {{"requestId", "7"}}}});
  notification.erase("id");
  handled(notification);
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return running.isReady(); })) << "the command ended with its call";
  // The call's answer alone would not prove this: the stop has to travel from the notification
  // through the call into the command's own wait.
  EXPECT_FALSE(command->holding);
  const auto answer = QCoro::waitFor(running);
  EXPECT_EQ(answer["id"], "7");
  EXPECT_EQ(resultText(answer), "The operation was cancelled.");
  EXPECT_EQ(answer["result"]["isError"], true);
  EXPECT_FALSE(control_->isBusy());
}

}  // namespace
}  // namespace Orvanta
