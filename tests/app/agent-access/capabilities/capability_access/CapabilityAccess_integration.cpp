/*
 * Drives OrvanCapabilityAccess from both of its sides: in-app commands run on the test's own
 * thread, and agent requests come over the real socket from a separate client process. The fixture
 * gives each test its own runtime folder, settings and workspace, and a runtime that answers every
 * invocation with an empty object. makeAccess stands for a relaunch: it drops the old object and
 * builds a new one on the same folder and settings. The tests then look at replies, files, modes
 * and timing, and several share state through the fixture's fields, which must be set before
 * makeAccess reads them.
 */
#include <gtest/gtest.h>
#include <functional>
#include <utility>
#include <poll.h>
#include <qcoro/qcorotask.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/agent-access/capabilities/OrvanArtifactStore.h"
#include "app/agent-access/capabilities/OrvanCapabilityAccess.h"
#include "app/agent-access/capabilities/OrvanCapabilityFraming.h"
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"
#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/support/EventWait.h"
#include "app/support/LinkedHome.h"
#include "app/platform/settings/UserDefaults.h"
#include "tests/app/agent-access/capabilities/capability_access/AgentSocketClient.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;
using OrvantaTest::AgentSocketClient;
using OrvantaTest::agentSocketExchange;

// A raw peer of this user, connected to the socket at `path`.
int connectedPeer(const std::string& path) {
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit in sun_path with a byte to spare, and the zeroed address supplies the
  // terminator. The fixture's short runtime folder keeps it within that.
  std::memcpy(address.sun_path, path.data(), path.size());
  if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// True when the server closed the peer within the wait (it sees end of input).
bool closedWithin(int descriptor, std::chrono::milliseconds wait) {
  pollfd watched{descriptor, POLLIN, 0};
  char byte = 0;
  // A result of 0 is an orderly close and a negative one a reset connection. If the server sent a
  // byte instead, the byte is taken and the answer is false.
  return ::poll(&watched, 1, static_cast<int>(wait.count())) == 1 && ::recv(descriptor, &byte, 1, MSG_DONTWAIT) <= 0;
}

// A private runtime folder short enough for socket paths, and a workspace.
class CapabilityAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the chosen name in place of the X characters.
    char pattern[] = "/tmp/oaXXXXXX";
    runtimeFolder_ = ::mkdtemp(pattern);
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);
    // The settings file lies in the test's temporary folder, so the user's own settings are not
    // touched.
    defaults_ = std::move(*UserDefaults::open(QStringLiteral("capability-access"), workspace_.path().toStdString()));
    makeAccess();
  }
  void TearDown() override {
    // The access object goes first, while the runtime folder with its socket and the settings it
    // points to still exist.
    access_.reset();
    fs::remove_all(runtimeFolder_);
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  // Reads root(), lineDeadline_ and socketPoll_ at this moment, so a test that changes one of them
  // has to call this again before the change counts.
  void makeAccess() {
    // Released before the new object is built, so the two never serve the same socket side by
    // side.
    access_.reset();
    access_ = std::make_shared<OrvanCapabilityAccess>(
        OrvanCapabilityAccessEnvironment{root(), defaults_.get(),
                                         [this](const std::vector<std::string>& ids) {
                                           // Noted before the hook runs, so a nested consent would
                                           // show by overwriting it. The hook is taken out before
                                           // it is called and therefore runs once.
                                           asked_ = ids;
                                           // What arrives while the modal alert runs its loop.
                                           if (auto arriving = std::exchange(whileAsking_, nullptr)) arriving();
                                           return allow_;
                                         },
                                         lineDeadline_, socketPoll_},
        runtime());
  }
  // Names the folder of the runtime made last. SetUp makes number 1, so after one more makeAccess
  // this is folder 2.
  fs::path journalFolder() const { return root() / "Capability Jobs" / std::to_string(runtimes_); }

  // Each runtime gets a fresh journal folder through the counter, so jobs and watches of an
  // earlier one are not carried over. The invocation handler does no work and returns an empty
  // object.
  std::shared_ptr<OrvanCapabilityRuntime> runtime() {
    return std::make_shared<OrvanCapabilityRuntime>(
        root() / "Capability Jobs" / std::to_string(++runtimes_),
        [](OrvanCapabilityInvocation, std::stop_token) -> QCoro::Task<OrvanCapabilityReply> {
          co_return OrvanCapabilityValue{AIJSONValue::object()};
        });
  }

  fs::path root() const {
    return rootOverride_.empty() ? fs::path(workspace_.path().toStdString()) / "AI Workspace" : rootOverride_;
  }

  // The in-app way in, which needs no grant or socket. waitFor runs the event loop until the
  // command's task is done.
  AIJSONValue command(const char* name, AIJSONValue arguments = AIJSONValue::object()) {
    auto running = access_->runCapabilityCommand(QString::fromLatin1(name), std::move(arguments));
    return AIJSONValue::parse(QCoro::waitFor(running).toStdString());
  }

  // Needs access to be enabled, since the grant is dereferenced without a test. An unanswered
  // request comes back as a JSON string, so it does not reach the parser.
  AIJSONValue request(AIJSONValue body) {
    const std::string reply = agentSocketExchange(access_->capabilityGrant()->socket, body.dump() + "\n");
    return reply == "CLOSED" || reply.empty() ? AIJSONValue(reply) : AIJSONValue::parse(reply);
  }

  AIJSONValue rpc(const std::string& method, AIJSONValue params = AIJSONValue::object()) {
    const std::string reply = agentSocketExchange(access_->capabilityGrant()->socket, requestLine(method, params));
    return reply == "CLOSED" || reply.empty() ? AIJSONValue(reply) : AIJSONValue::parse(reply);
  }

  // The id is fixed at 7, which is what the tests expect back in replies to these lines.
  std::string requestLine(const std::string& method, AIJSONValue params = AIJSONValue::object()) {
    return AIJSONValue{{"jsonrpc", "2.0"},
                       {"id", 7},
                       {"method", method},
                       {"params", std::move(params)},
                       {"token", access_->capabilityGrant()->token}}
               .dump() +
           "\n";
  }

  QTemporaryDir workspace_;
  fs::path rootOverride_;
  std::chrono::milliseconds lineDeadline_ = std::chrono::seconds(5);
  // Empty unless a test puts its own function here to make the socket thread's wait fail.
  std::function<int(pollfd*, nfds_t, int)> socketPoll_;
  std::string runtimeFolder_;
  std::unique_ptr<UserDefaults> defaults_;
  std::shared_ptr<OrvanCapabilityAccess> access_;
  // The user's answer to the consent question.
  bool allow_ = true;
  int runtimes_ = 0;
  std::vector<std::string> asked_;
  std::function<void()> whileAsking_;
};

// A second enable that arrives while the first one's consent is open is
// refused, and the grant on disk is the one the running socket accepts.
TEST_F(CapabilityAccessTest, AnEnableThatArrivesUnderAnOpenConsentIsRefused) {
  AIJSONValue second;
  // Runs inside the first command's consent callback, so the second enable starts while the first
  // is still waiting for its answer.
  whileAsking_ = [&] { second = command("access_enable", {{"capabilities", {"state.note.v1"}}}); };
  const auto enabled = command("access_enable", {{"capabilities", {"app.snapshot.v1"}}});
  ASSERT_EQ(enabled["ok"], true) << enabled.dump();
  EXPECT_EQ(second["error"]["code"], "consent_pending") << second.dump();
  // Had the second enable reached the consent, its own list would stand here.
  EXPECT_EQ(asked_, std::vector<std::string>{"app.snapshot.v1"});
  const auto onDisk = readCapabilityGrant(root());
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->token, access_->capabilityGrant()->token);
  EXPECT_EQ(rpc("discover")["result"]["capabilities"].size(), 1u) << "the socket takes the grant on disk";
}

TEST_F(CapabilityAccessTest, EnablingWritesAPrivateGrantAndServesTheAgent) {
  // The ids are out of order and one is given twice, yet the consent below is asked for two,
  // sorted.
  const auto enabled =
      command("access_enable", {{"capabilities", {"state.note.v1", "app.snapshot.v1", "state.note.v1"}}});
  ASSERT_EQ(enabled["ok"], true) << enabled.dump();
  EXPECT_EQ(asked_, (std::vector<std::string>{"app.snapshot.v1", "state.note.v1"}));
  struct stat status {};
  ASSERT_EQ(::stat(access_->grantFile().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);
  ASSERT_EQ(::stat(fs::path(access_->capabilityGrant()->socket).parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700);
  EXPECT_EQ(access_->capabilityGrant()->token.size(), 72u);
  EXPECT_TRUE(defaults_->boolValue(OrvanCapabilityAccess::accessEnabledKey));

  // Two entries show that the grant limits discover to the capabilities that were allowed.
  const auto discovered = rpc("discover");
  EXPECT_EQ(discovered["id"], 7);
  EXPECT_EQ(discovered["result"]["capabilities"].size(), 2u);
  // Enabling belongs to the in-app entry: over the socket the same name is an unknown command.
  EXPECT_EQ(rpc("access_enable")["error"]["data"], "unknown_command");
  EXPECT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["error"]["code"], "already_enabled");

  // What the agent is told is done is on disk first.
  const auto added = rpc("watch_add", {{"capability", "state.note.v1"}, {"inputs", AIJSONValue::object()},
                                       {"interval", 60}, {"duration", 600}});
  ASSERT_TRUE(added.is_object() && added.contains("result")) << added.dump();
  // Opens the settings anew from the same suite and folder, so the value is read from disk and not
  // from the memory of defaults_.
  EXPECT_TRUE(UserDefaults::open(defaults_->suiteName(), defaults_->folder())
                  .value()
                  ->boolValue(OrvanCapabilityAccess::subscriptionsEnabledKey));
}

// HOME (or the data folder itself) may be a link, as where /home is one;
// only a link below the data folder is refused.
TEST_F(CapabilityAccessTest, AHomeReachedThroughALinkServesWhileALinkBelowTheDataFolderIsRefused) {
  const fs::path base = fs::path(workspace_.path().toStdString());
  const OrvantaTest::LinkedHome home(base);
  rootOverride_ = AIWorkspaceService::defaultRootURL();
  ASSERT_EQ(rootOverride_, base / "home" / "user" / ".local" / "share" / "com.kestrelwood.Tessarine" / "AI Workspace");
  // The object made in SetUp still has the old root, so a new one is needed to use the override.
  makeAccess();
  const auto enabled = command("access_enable", {{"capabilities", {"state.note.v1"}}});
  ASSERT_EQ(enabled["ok"], true) << enabled.dump();
  EXPECT_EQ(rpc("discover")["result"]["capabilities"].size(), 1u);
  const auto added = rpc("watch_add", {{"capability", "state.note.v1"}, {"inputs", AIJSONValue::object()},
                                       {"interval", 60}, {"duration", 600}});
  EXPECT_TRUE(added.is_object() && added.contains("result")) << added.dump();
  const fs::path exported = root() / "Exports" / "Capability Jobs";
  // The other fields keep their defaults, as the step's name is enough to ask for an export path.
  OrvanCapabilityInvocation invocation;
  invocation.stepID = "still";
  EXPECT_TRUE(OrvanArtifactStore(root()).exportURL(invocation, "png"));
  // Access is turned off before its folder is moved, so the enable below is not answered with
  // already_enabled.
  EXPECT_EQ(command("access_disable")["result"], (AIJSONValue{{"enabled", false}}));

  // A link in the grant folder's place, inside the program's own folders, still is one.
  fs::rename(root() / "Agent Access", home.disk() / "elsewhere");
  // The link leads to the very folder that stood here before. Its contents and modes are the same,
  // so the link itself is the reason for the refusal.
  fs::create_directory_symlink(home.disk() / "elsewhere", root() / "Agent Access");
  EXPECT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["error"]["message"],
            "Agent access storage cannot use symbolic links.");
  // And one in an export folder's.
  fs::remove_all(exported);
  // The target exists and is an ordinary folder, so again only the link can be at fault.
  fs::create_directory_symlink(home.disk(), exported);
  EXPECT_FALSE(OrvanArtifactStore(root()).exportURL(invocation, "png"));
}

TEST_F(CapabilityAccessTest, SocketRequestsAreCheckedBeforeTheRuntime) {
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  const std::string token = access_->capabilityGrant()->token;
  // A valid request without an id, from which the cases below differ by one change at a time.
  const auto base =
      AIJSONValue{{"jsonrpc", "2.0"}, {"method", "discover"}, {"params", AIJSONValue::object()}, {"token", token}};
  // Works on a copy, so a change made for one case does not reach the next.
  const auto with = [&](const char* key, AIJSONValue value) {
    auto body = base;
    body[key] = std::move(value);
    return request(body);
  };
  // A request without an id is still answered, with null in its place.
  EXPECT_EQ(request(base)["id"], nullptr);
  // The socket returns an object id as it came, although the bridge's isUsableID takes only
  // strings and numbers.
  EXPECT_EQ(with("id", AIJSONValue{{"n", 1}})["id"], (AIJSONValue{{"n", 1}}));
  // The length is that of a real token, so the refusal comes from comparing the contents.
  EXPECT_EQ(with("token", std::string(72, 'A'))["error"]["message"], "Invalid or revoked agent grant.");
  EXPECT_EQ(with("jsonrpc", "1.0")["error"]["data"], "permission_denied");
  EXPECT_EQ(with("jsonrpc", 2)["error"]["data"], "permission_denied");
  EXPECT_EQ(with("params", AIJSONValue::array())["error"]["message"], "params must be an object.");
  // A method of the wrong type gets the general message with its own data code, not a permission
  // error.
  const auto numericMethod = with("method", 3);
  EXPECT_EQ(numericMethod["error"]["message"], "The request could not be completed.");
  EXPECT_EQ(numericMethod["error"]["data"], "invalid_request");
  EXPECT_EQ(numericMethod["error"]["code"], -32000);
  // Both the token and the set of members are wrong. The answer is invalid_request, which shows
  // that the shape is judged before the token.
  auto extra = base;
  extra["token"] = "wrong";
  extra["sixth"] = true;
  EXPECT_EQ(request(extra)["error"]["data"], "invalid_request");
  // A line that is not one JSON object is answered, not met with silence.
  for (const std::string line : {"[1]\n", "{}{}\n", "{\"a\":\n"}) {
    const std::string reply = agentSocketExchange(access_->capabilityGrant()->socket, line);
    EXPECT_EQ(reply, *capabilityJSON(unreadableRequestReply()) + "\n") << line;
  }
}

TEST_F(CapabilityAccessTest, DisablingRevokesTheSocketAndTheGrantFile) {
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  // Copied, because the socket path is still needed after the disable has dropped the grant.
  const auto grant = *access_->capabilityGrant();
  EXPECT_EQ(command("access_disable")["result"], (AIJSONValue{{"enabled", false}}));
  EXPECT_FALSE(fs::exists(access_->grantFile()));
  EXPECT_FALSE(fs::exists(grant.socket));
  // A closed connection gives CLOSED and a failed connect an empty text. Either passes, as long as
  // no JSON object comes back.
  EXPECT_NE(agentSocketExchange(grant.socket, "{}\n", 2).rfind("{", 0), 0u);
  EXPECT_FALSE(defaults_->boolValue(OrvanCapabilityAccess::accessEnabledKey));
  const auto status = command("access_status");
  EXPECT_EQ(status["result"]["enabled"], false);
  // Access turned off by the user is not a fault, so no error is recorded.
  EXPECT_EQ(status["result"]["error"], nullptr);
  EXPECT_EQ(command("access_status", {{"x", 1}})["error"]["message"], "Invalid app action: Unknown fields: x");
}

TEST_F(CapabilityAccessTest, RefusedEnablingLeavesNothingBehind) {
  EXPECT_EQ(command("access_enable", {{"capabilities", AIJSONValue::array()}})["error"]["message"],
            "Choose at least one capability.");
  EXPECT_EQ(command("access_enable", {{"capabilities", {1}}})["error"]["message"], "Use capability IDs from discover.");
  EXPECT_EQ(command("access_enable", {{"capabilities", {"state.note.v2"}}})["error"]["code"], "unknown_capability");
  // The three requests above are refused before the user is asked anything.
  EXPECT_TRUE(asked_.empty());
  allow_ = false;
  EXPECT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["error"]["message"],
            "Agent access was not enabled.");
  EXPECT_FALSE(fs::exists(access_->grantFile()));
  // Not even the socket's folder was made, since that comes after the consent.
  EXPECT_TRUE(fs::is_empty(runtimeFolder_));
}

// Past the consent the grant is written; a start that fails then keeps it,
// with access off and the setting as it was.
TEST_F(CapabilityAccessTest, AStartThatFailsAfterTheGrantIsWrittenKeepsTheGrantWithAccessOff) {
  const std::string taken = runtimeFolder_ + "/taken";
  // A plain file stands where the runtime folder should be, so no socket folder can be made inside
  // it.
  std::ofstream(taken) << "not a folder";
  ::setenv("XDG_RUNTIME_DIR", taken.c_str(), 1);
  const auto enabled = command("access_enable", {{"capabilities", {"state.note.v1"}}});
  EXPECT_EQ(enabled["ok"], false) << enabled.dump();
  // Shows that the failure came after the consent and not before it.
  EXPECT_EQ(asked_, std::vector<std::string>{"state.note.v1"});
  EXPECT_TRUE(fs::exists(access_->grantFile()));
  EXPECT_FALSE(access_->isAccessEnabled());
  // Asks whether a value is stored at all, because boolValue alone could not tell an untouched
  // setting from one written as false.
  EXPECT_FALSE(defaults_->hasStoredValue(OrvanCapabilityAccess::accessEnabledKey));
  EXPECT_EQ(command("access_status")["result"]["enabled"], false);
}

// The grant file goes only with its owner's work: a revoke that fails is the
// disable's failure and leaves the file.
TEST_F(CapabilityAccessTest, ADisableWhoseRevokeFailsLeavesTheGrantFile) {
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  std::error_code ignored;
  // The journal folder gives way to a plain file of the same name, so the revoke cannot write its
  // journal there.
  fs::remove_all(journalFolder(), ignored);
  fs::create_directories(journalFolder().parent_path());
  std::ofstream(journalFolder()) << "not a folder";
  const auto refused = command("access_disable");
  EXPECT_EQ(refused["ok"], false) << refused.dump();
  EXPECT_TRUE(fs::exists(access_->grantFile()));
  // The failed disable still stops access, and what remains is the grant file.
  EXPECT_FALSE(access_->isAccessEnabled());

  // With the obstacle gone a second disable completes the work, even though access is already off.
  fs::remove(journalFolder());
  EXPECT_EQ(command("access_disable")["ok"], true);
  EXPECT_FALSE(fs::exists(access_->grantFile()));
}

TEST_F(CapabilityAccessTest, LaunchRestoresFromTheGrantFileOrRecordsWhyNot) {
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  const auto grant = *access_->capabilityGrant();
  makeAccess();  // the process ended: the socket file stays behind
  ASSERT_TRUE(fs::exists(grant.socket));
  access_->restoreCapabilityAccess();
  ASSERT_TRUE(access_->isAccessEnabled());
  // The whole grant is compared, so a restore that made a new token would fail here.
  EXPECT_EQ(access_->capabilityGrant(), grant);
  EXPECT_EQ(rpc("discover")["result"]["version"], 2);

  // Another running copy serves the socket: the second one refuses to start.
  auto second =
      std::make_shared<OrvanCapabilityAccess>(OrvanCapabilityAccessEnvironment{root(), defaults_.get(), {}}, runtime());
  const auto started = second->startCapabilityAccess();
  ASSERT_FALSE(started);
  EXPECT_EQ(failureOf(started.error())->code, "runtime_in_use");

  makeAccess();
  // The setting still says that access is on while the grant is gone, so restoring has something
  // to do and must record why it could not.
  fs::remove(access_->grantFile());
  access_->restoreCapabilityAccess();
  EXPECT_FALSE(access_->isAccessEnabled());
  EXPECT_EQ(command("access_status")["result"]["error"],
            "Agent connection could not be restored; disable and enable access again.");
}

TEST_F(CapabilityAccessTest, TamperedGrantFilesAreRefusedAtStart) {
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  const auto grant = *access_->capabilityGrant();
  makeAccess();
  // Rewrites the grant file and tries a start from it with a new object. Truncating the existing
  // file keeps its 0600 mode, so a refusal comes from the contents and not from the permissions.
  const auto startsWith = [&](OrvanCapabilityGrant changed, std::size_t padding = 0) {
    auto text = encodeJSON(changed).dump();
    // The spaces go in before the closing brace, so the text stays valid JSON and only its size
    // changes.
    text.insert(text.size() - 1, std::string(padding, ' '));
    std::ofstream(access_->grantFile(), std::ios::trunc) << text;
    makeAccess();
    return static_cast<bool>(access_->startCapabilityAccess());
  };
  auto shortToken = grant;
  // One character short, which leaves 71 of the 72.
  shortToken.token.pop_back();
  EXPECT_FALSE(startsWith(shortToken));
  auto otherSocket = grant;
  // The owner in the path is right, but the folder is not the one derived for this user and
  // runtime folder.
  otherSocket.socket = "/tmp/orvan-agent-0-" + grant.owner + "/rpc.sock";
  EXPECT_FALSE(startsWith(otherSocket));
  auto notUUID = grant;
  notUUID.owner = "agent";
  EXPECT_FALSE(startsWith(notUUID));
  const std::size_t size = encodeJSON(grant).dump().size();
  // Padded to exactly the limit the file is accepted, and one more space makes it too large.
  EXPECT_TRUE(startsWith(grant, grantFileByteLimit - size));
  EXPECT_FALSE(startsWith(grant, grantFileByteLimit - size + 1));
}

// Written private whatever the umask, and read only while it still is.
TEST_F(CapabilityAccessTest, TheGrantIsWrittenAndAcceptedOnlyAs0600InA0700Folder) {
  // This mask would turn a requested 0600 into 0400 and 0700 into 0500, so the modes below hold
  // only if they are set regardless of it. It applies to the whole process and is put back before
  // the first assertion can leave the test.
  const mode_t previous = ::umask(0277);
  const auto enabled = command("access_enable", {{"capabilities", {"state.note.v1"}}});
  ::umask(previous);
  ASSERT_EQ(enabled["ok"], true) << enabled.dump();
  // A failed stat gives 0, which matches none of the expected modes.
  const auto modeOf = [](const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
  };
  const fs::path folder = access_->grantFile().parent_path();
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(access_->grantFile()), 0600u);
  EXPECT_EQ(modeOf(fs::path(access_->capabilityGrant()->socket).parent_path()), 0700u);

  struct Case {
    mode_t folder;
    mode_t file;
    bool starts;
  };
  // The modes must match exactly: the stricter 0400 is refused just like the wider 0644. The last
  // row restores the right modes and starts, so the refusals before it were due to the modes
  // alone.
  for (const Case& row : {Case{0700, 0644, false}, Case{0700, 0400, false}, Case{0755, 0600, false},
                          Case{0711, 0600, false}, Case{0700, 0600, true}}) {
    // A new object for each row, so a start does not meet state left by an earlier one.
    makeAccess();
    ::chmod(folder.c_str(), row.folder);
    ::chmod(access_->grantFile().c_str(), row.file);
    const auto started = access_->startCapabilityAccess();
    EXPECT_EQ(static_cast<bool>(started), row.starts) << std::oct << row.folder << " " << row.file;
    if (!started) {
      // The failure must speak of permissions, so a refusal for some other reason does not pass.
      EXPECT_NE(describe(started.error()).find("permission"), std::string::npos) << describe(started.error());
    }
  }
}

// Four peers trickling a byte at a time hold every slot, yet a well-behaved
// client is answered long before their line deadline: the longest-waiting
// peer still sending its line gives up its slot.
TEST_F(CapabilityAccessTest, SlowPeersNeverKeepAWellBehavedClientOut) {
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  const std::string socket = access_->capabilityGrant()->socket;
  std::vector<int> slow;
  for (int index = 0; index < 4; ++index) {
    slow.push_back(connectedPeer(socket));
    ASSERT_GE(slow.back(), 0);
    // An opening brace without a line feed leaves each connection in the middle of its line.
    ASSERT_EQ(::send(slow.back(), "{", 1, MSG_NOSIGNAL), 1);
  }
  // Atomic, because the test's thread clears it while the other one reads it.
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      // The server is expected to close one of these peers. MSG_NOSIGNAL keeps that from ending
      // the process, and the failed send is ignored.
      for (const int descriptor : slow) ::send(descriptor, " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the peers' pace, not a wait
    }
  });
  // The client gives up after 2 s, well inside the 5 s the slow lines still have.
  const std::string reply = agentSocketExchange(socket, requestLine("discover"), 2);
  // Stopped and joined before the next assertion, because leaving the test with a joinable thread
  // would end the process.
  trickling = false;
  trickle.join();
  ASSERT_NE(reply.rfind("{", 0), std::string::npos) << reply;
  EXPECT_EQ(AIJSONValue::parse(reply)["result"]["version"], 2);
  // The first peer connected has waited longest, so it is the one that had to give way.
  EXPECT_TRUE(closedWithin(slow.front(), std::chrono::seconds(2)));
  for (const int descriptor : slow) ::close(descriptor);
}

TEST_F(CapabilityAccessTest, ALineNotFinishedByItsDeadlineIsClosedThen) {
  // Set before makeAccess, which hands the deadline to the new object.
  lineDeadline_ = std::chrono::milliseconds(300);
  makeAccess();
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  const int peer = connectedPeer(access_->capabilityGrant()->socket);
  ASSERT_GE(peer, 0);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(::send(peer, "{\"jsonrpc\":", 11, MSG_NOSIGNAL), 11);
  EXPECT_TRUE(closedWithin(peer, std::chrono::seconds(10)));
  const auto waited = std::chrono::steady_clock::now() - started;
  // The lower bound shows that the line was given its full 300 ms, and the upper one that the
  // deadline ended it.
  EXPECT_GE(waited, lineDeadline_);
  EXPECT_LT(waited, std::chrono::seconds(10));  // long before the 45 s time limit
  ::close(peer);
  // The unfinished line cost only its own connection, and the socket goes on serving.
  EXPECT_EQ(rpc("discover")["result"]["version"], 2);
}

// A parked read in hand when access is turned off hears the refusal at once
// instead of waiting out its timeout in silence.
TEST_F(CapabilityAccessTest, ARequestInHandWhenAccessEndsHearsTheRefusal) {
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  // The read asks to wait 30 s and the client gives up after 20 s, both well beyond the 10 s
  // allowed below.
  AgentSocketClient waiting(access_->capabilityGrant()->socket, requestLine("events", {{"timeout", 30}}), 20);
  // Without this wait the disable could come before the request had been read, and nothing would
  // be parked.
  ASSERT_TRUE(QTest::qWaitFor([&] { return access_->runtime().parkedReads() == 1; }, 10000));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(command("access_disable")["ok"], true);
  // Runs the event loop while it waits, so work posted to the main thread can go on.
  const std::string reply = waiting.finish();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // The closed connection's stop reaches the parked read in queued hops (the
  // runtime's, then the reader's resumption): the read's frames end here
  // rather than outlive the test.
  ASSERT_TRUE(OrvantaTest::waitUntilQuiet([&] { return access_->runtime().parkedReads() == 0; }))
      << "the parked read did not end";
  ASSERT_NE(reply.rfind("{", 0), std::string::npos) << reply;
  const auto answer = AIJSONValue::parse(reply);
  // The refusal carries the request's own id, so the client can match it to what it sent.
  EXPECT_EQ(answer["id"], 7);
  EXPECT_EQ(answer["error"]["data"], "permission_denied");
  EXPECT_EQ(answer["error"]["message"], "Invalid or revoked agent grant.");
}

TEST_F(CapabilityAccessTest, AFailedWaitOnTheSocketThreadTurnsAccessOffWithItsReason) {
  // Shared by value with the poll function, so the flag lasts as long as any copy of that
  // function. It is atomic because the socket thread reads it.
  auto failing = std::make_shared<std::atomic<bool>>(false);
  socketPoll_ = [failing](pollfd* descriptors, nfds_t count, int timeoutMs) {
    if (*failing) {
      // Fails the way poll does, with errno set and -1 returned, so the reason can be told from
      // it.
      errno = ENOMEM;
      return -1;
    }
    return ::poll(descriptors, count, timeoutMs);
  };
  makeAccess();
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  const std::string socket = access_->capabilityGrant()->socket;
  *failing = true;
  const int peer = connectedPeer(socket);  // wakes the thread into its failing wait
  // Access is turned off in answer to the socket thread, so the test runs events until the change
  // is seen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !access_->isAccessEnabled(); }, 10000));
  // The connect itself may have failed if the socket was closed first, and then there is nothing
  // to close.
  if (peer >= 0) ::close(peer);
  EXPECT_FALSE(fs::exists(socket));
  const auto status = command("access_status")["result"];
  EXPECT_EQ(status["enabled"], false);
  const std::string error = status["error"].get<std::string>();
  // The recorded reason must name both the call that failed and the error.
  EXPECT_NE(error.find("poll"), std::string::npos) << error;
  EXPECT_NE(error.find("ENOMEM"), std::string::npos) << error;
  // The user's choice and the grant stay: the next launch serves again.
  EXPECT_TRUE(defaults_->boolValue(OrvanCapabilityAccess::accessEnabledKey));
  EXPECT_TRUE(fs::exists(access_->grantFile()));
  *failing = false;
  makeAccess();
  access_->restoreCapabilityAccess();
  EXPECT_EQ(rpc("discover")["result"]["version"], 2);
}

// JSON nested 100,000 deep wherever the runtime reads it from outside: a
// clear refusal, or a damaged store kept aside and started afresh; the
// socket keeps serving throughout.
TEST_F(CapabilityAccessTest, HundredThousandDeepJSONIsRefusedClearlyOnEveryPath) {
  // Brackets in matching pairs, so the text is valid JSON and only its depth can be the ground for
  // refusal.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  ASSERT_EQ(command("access_enable", {{"capabilities", {"state.note.v1"}}})["ok"], true);
  const auto write = [](const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << text;
  };
  // A fresh runtime finds the deep file in its journal at the first request.
  const auto journalAnswer = [&](const std::string& file, const std::string& method, const char* key) {
    // Also moves journalFolder() on to a new number, so the file is written where this runtime
    // will look.
    makeAccess();
    if (!access_->startCapabilityAccess()) return std::string("not started");
    write(journalFolder() / file, deep);
    // Joins two results in one text: the empty list shows a fresh start, and the ending whether
    // the damaged file was kept under its .corrupt name.
    const auto answered = rpc(method)["result"][key].dump();
    return answered + (fs::exists(journalFolder() / (file + ".corrupt")) ? " kept aside" : " lost");
  };
  struct Row {
    const char* path;
    std::function<std::string()> outcome;
    std::string expected;
  };
  // The rows run in order and share the fixture. The grant row leaves access off, and the artifact
  // row after it uses the store alone.
  const std::vector<Row> rows{
      {"request line",
       [&] {
         // The depth sits inside params of an otherwise ordinary object, and the line has no
         // token, yet the reply is about the form of the line.
         const std::string line = R"({"jsonrpc":"2.0","id":1,"params":)" + deep + "}\n";
         const auto reply = AIJSONValue::parse(agentSocketExchange(access_->capabilityGrant()->socket, line));
         return reply["error"]["message"].get<std::string>() + " " + reply["error"]["data"].get<std::string>();
       },
       "Send one JSON object, nested at most 64 deep, on one line. invalid_request"},
      {"jobs.json", [&] { return journalAnswer("jobs.json", "list", "jobs"); }, "[] kept aside"},
      {"control.json", [&] { return journalAnswer("control.json", "watch_list", "watches"); }, "[] kept aside"},
      {"grant.json",
       [&] {
         write(access_->grantFile(), deep);
         makeAccess();
         const auto started = access_->startCapabilityAccess();
         return started ? std::string("started") : describe(started.error());
       },
       "The file “grant.json” couldn’t be opened because it isn’t in the correct format."},
      {"artifact receipt",
       [&] {
         OrvanArtifactStore store(root());
         const auto url = store.exportURL({UUID::random(), "shot", "image.export.v1", AIJSONValue::object(), "local"},
                                          "png");
         // The export itself is a regular file, so the receipt is the only thing wrong with it.
         std::ofstream(*url) << "png";
         write(url->string() + ".receipt.json", deep);
         // inspect is given a path relative to the root, and the extra 1 drops the slash after it.
         const auto inspected = store.inspect(url->string().substr(root().string().size() + 1));
         return inspected ? std::string("inspected") : describe(inspected.error());
       },
       "Use a regular capability export and its original relative path."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.outcome(), row.expected) << row.path;
    // Asked only while access is on, since the grant row ends with a start that was refused.
    if (access_->isAccessEnabled()) {
      EXPECT_EQ(rpc("discover")["result"]["version"], 2) << row.path;
    }
  }
}

TEST_F(CapabilityAccessTest, OnlyASuccessfulWatchAddTurnsSubscriptionsOn) {
  const auto key = OrvanCapabilityAccess::subscriptionsEnabledKey;
  // All fields are there, but inputs is a string where an object is needed.
  const auto refused =
      command("watch_add", {{"capability", "state.note.v1"}, {"inputs", "x"}, {"interval", 60}, {"duration", 600}});
  EXPECT_EQ(refused["error"]["message"], "inputs must be an object.");
  // A refused watch must not turn subscriptions on as a side effect.
  EXPECT_FALSE(defaults_->boolValue(key));
  const auto added = command(
      "watch_add",
      {{"capability", "state.note.v1"}, {"inputs", AIJSONValue::object()}, {"interval", 60}, {"duration", 600}});
  // Access was never enabled here, so adding a watch inside the application does not depend on it.
  ASSERT_EQ(added["ok"], true) << added.dump();
  EXPECT_EQ(added["result"]["capability"], "state.note.v1");
  EXPECT_TRUE(defaults_->boolValue(key));
  EXPECT_EQ(command("watch_list")["result"]["watches"].size(), 1u);
}

TEST_F(CapabilityAccessTest, InAppEntryAnswersHelpAndTheDisabledSwitch) {
  const auto help = QCoro::waitFor(access_->runCapabilityCommand(QStringLiteral("help"), AIJSONValue::object()));
  EXPECT_EQ(help.toStdString(), std::string(capabilityHelpText()));
  // Pins the length of the help text in bytes, so an intended change of the text has to change
  // this number too.
  EXPECT_EQ(capabilityHelpText().size(), 3622u);
  EXPECT_EQ(command("help", {{"verbose", true}})["error"]["message"], "Invalid app action: Unknown fields: verbose");
  // The message is cut at 500 characters as the user sees them, not at
  // UTF-16 units: a thumb with its skin tone is one character of four units.
  std::string thumbs;
  // Each thumb is two code points of four UTF-8 bytes, so one visible character takes 8 bytes.
  for (int i = 0; i < 600; ++i) thumbs += "\U0001F44D\U0001F3FD";
  const std::string cut = command("help", {{thumbs, true}})["error"]["message"].get<std::string>();
  const std::string shown = "Invalid app action: Unknown fields: ";
  // Checked before the substr below, which relies on the prefix being there.
  ASSERT_TRUE(cut.starts_with(shown));
  // The prefix has 36 characters, which leaves 464 of the 500 for thumbs, or 3712 bytes. A cut by
  // bytes or UTF-16 units would give a shorter text.
  EXPECT_EQ(cut.substr(shown.size()), thumbs.substr(0, (500 - shown.size()) * 8));
  // The in-app discover has its version at the top level, while over the socket it lies under
  // result.
  EXPECT_EQ(command("discover")["version"], 2);
  ::setenv("ORVANTA_CAPABILITY_RUNTIME_DISABLED", "1", 1);
  // With the variable set to 1 even help is refused.
  EXPECT_EQ(command("help")["error"]["code"], "disabled");
  ::setenv("ORVANTA_CAPABILITY_RUNTIME_DISABLED", "true", 1);
  // Only the value 1 is shown to switch the runtime off: the word true leaves it on.
  EXPECT_TRUE(isCapabilityRuntimeEnabled());
  ::unsetenv("ORVANTA_CAPABILITY_RUNTIME_DISABLED");
}

}  // namespace
}  // namespace Orvanta
