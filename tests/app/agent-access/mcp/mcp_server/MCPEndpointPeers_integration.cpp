// The MCP endpoint against difficult peers: slow ones, access that ends while
// requests wait, a socket whose wait for events fails, and JSON nested far
// too deep.
#include <QCoreApplication>
#include <QTest>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/app/agent-access/mcp/mcp_server/MCPServerFixture.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// One connection to the endpoint, driven from the test's thread, which keeps
// serving the requests the socket posts to it while it waits.
class EndpointPeer {
 public:
  explicit EndpointPeer(const std::string& path) : descriptor_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    connected_ = ::connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~EndpointPeer() { ::close(descriptor_); }
  EndpointPeer(const EndpointPeer&) = delete;
  EndpointPeer& operator=(const EndpointPeer&) = delete;

  bool connected() const { return connected_; }

  // A server that answers early may close before the rest is taken.
  void send(std::string_view bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t count = ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;
      sent += static_cast<std::size_t>(count);
    }
  }

  // What the server wrote before it closed, or nothing when it is still open
  // at the limit.
  std::optional<std::string> untilClosed(std::chrono::milliseconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (SteadyClock::now() < deadline) {
      pollfd watched{descriptor_, POLLIN, 0};
      if (::poll(&watched, 1, 2) > 0) {
        char buffer[8192];
        const ssize_t count = ::recv(descriptor_, buffer, sizeof buffer, 0);
        if (count > 0) {
          received_.append(buffer, static_cast<std::size_t>(count));
          continue;
        }
        if (count == 0 || errno == ECONNRESET) return received_;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return std::nullopt;
  }

  // Closed by the server, looked at without serving any event.
  bool closedNow() const {
    pollfd watched{descriptor_, POLLIN, 0};
    if (::poll(&watched, 1, 0) <= 0) return false;
    char byte = 0;
    const ssize_t count = ::recv(descriptor_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return count == 0 || (count < 0 && errno == ECONNRESET);
  }

  // The one answer line, parsed; null when there was none.
  AIJSONValue answer(std::chrono::milliseconds limit = 2000ms) {
    const auto text = untilClosed(limit);
    if (!text || text->empty() || text->back() != '\n') return nullptr;
    return AIJSONValue::parse(*text);
  }

 private:
  int descriptor_;
  bool connected_ = false;
  std::string received_;
};

// Polls without serving events, so that what the socket posts stays queued.
bool holdsWithin(const std::function<bool()>& condition, std::chrono::milliseconds limit = 2000ms) {
  const auto deadline = SteadyClock::now() + limit;
  while (!condition()) {
    if (SteadyClock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class MCPEndpointPeersTest : public OrvantaTest::MCPServerFixture {
 protected:
  // The control again, with its line deadline and socket wait given.
  void remakeControl(std::chrono::milliseconds lineDeadline,
                     std::function<int(pollfd*, nfds_t, int)> socketPoll = {}) {
    control_ = std::make_unique<OrvanMCPControl>(
        OrvanMCPEnvironment{root(), &store(), [] { return true; }, keychain_, lineDeadline, std::move(socketPoll)});
    control_->attach(model(), access_);
  }

  std::string started() {
    const auto result = control_->start();
    return result ? std::string("started") : describe(result.error());
  }

  std::string line(const std::string& method, AIJSONValue members = AIJSONValue::object()) {
    return request(method, std::move(members)).dump() + "\n";
  }

  std::string socket() const { return control_->grant()->socket; }

  bool answersPing() {
    EndpointPeer peer(socket());
    peer.send(line("ping", {{"id", "alive"}}));
    return peer.answer()["id"] == "alive";
  }
};

TEST_F(MCPEndpointPeersTest, SlowPeersNeitherKeepAClientOutNorOutstayTheirLineDeadline) {
  constexpr auto deadline = 2000ms;
  remakeControl(deadline);
  ASSERT_EQ(started(), "started");
  std::vector<std::unique_ptr<EndpointPeer>> slow;
  for (int index = 0; index < 4; ++index) {
    slow.push_back(std::make_unique<EndpointPeer>(socket()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("{\"jsonrpc\":");
  }
  const auto accepted = SteadyClock::now();
  for (const auto& peer : slow) peer->send("\"");  // still trickling

  // The slots are full of peers still sending: the newcomer takes the
  // longest-waiting one's and is served at once.
  EndpointPeer client(socket());
  client.send(line("ping", {{"id", "good"}}));
  auto answered = client.answer(1000ms);
  EXPECT_EQ(answered["id"], "good") << answered.dump();
  EXPECT_LT(SteadyClock::now() - accepted, deadline / 2);
  EXPECT_EQ(slow.front()->untilClosed(100ms), "");

  // The rest never finish their line and are closed at the deadline, not before.
  for (std::size_t index = 1; index < slow.size(); ++index) {
    EXPECT_EQ(slow[index]->untilClosed(deadline + 2000ms), "") << index;
  }
  EXPECT_GE(SteadyClock::now() - accepted, deadline - 100ms);

  // Requests in flight keep their slots: a fifth peer is closed unanswered.
  std::vector<std::unique_ptr<EndpointPeer>> busy;
  for (int id = 1; id <= 4; ++id) {
    busy.push_back(std::make_unique<EndpointPeer>(socket()));
    busy.back()->send(line("ping", {{"id", id}}));
  }
  ASSERT_TRUE(holdsWithin([&] { return control_->unansweredRequests() == 4; }));
  EndpointPeer fifth(socket());
  fifth.send(line("ping", {{"id", 5}}));
  EXPECT_TRUE(holdsWithin([&] { return fifth.closedNow(); }));
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(busy[id - 1]->answer()["id"], id);
}

TEST_F(MCPEndpointPeersTest, RequestsWaitingWhenAccessEndsAreRefusedAtOnce) {
  ASSERT_EQ(started(), "started");
  store().set(OrvanMCPControl::enabledKey, DefaultsValue(true));
  const auto events = AIJSONValue{{"module", "runtime"}, {"command", "events"}, {"arguments", {{"timeout", 30}}}};
  EndpointPeer calling(socket());
  calling.send(
      line("tools/call", {{"id", "wait"}, {"params", {{"name", "control_tessarine_module"}, {"arguments", events}}}}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return access_->runtime().parkedReads() == 1; }, 5000));
  // A second request still queued for the main thread when access ends.
  EndpointPeer queued(socket());
  queued.send(line("ping", {{"id", 2}}));
  ASSERT_TRUE(holdsWithin([&] { return control_->unansweredRequests() == 2; }));

  control_->stop();
  const auto started = SteadyClock::now();
  for (auto* peer : {&calling, &queued}) {
    auto answer = peer->answer(1000ms);
    EXPECT_EQ(answer["error"]["code"], -32001) << answer.dump();
    EXPECT_EQ(answer["error"]["message"], "MCP access is disabled, expired or unauthorized.") << answer.dump();
  }
  EXPECT_LT(SteadyClock::now() - started, 1000ms);
  EXPECT_EQ(control_->unansweredRequests(), 0u);
  // The parked read ends in queued hops (the runtime's, then the reader's
  // resumption): run them so its frames do not outlive the test.
  EXPECT_TRUE(OrvantaTest::waitUntilQuiet([&] { return access_->runtime().parkedReads() == 0; }))
      << "the parked read did not end";
}

TEST_F(MCPEndpointPeersTest, AFailedWaitTurnsAccessOffWithItsReasonAndRemovesTheSocket) {
  // Shared: the socket's thread may still wait after the test body.
  const auto failing = std::make_shared<std::atomic<bool>>(false);
  remakeControl(mcpRequestLineDeadline, [failing](pollfd* watched, nfds_t count, int waitMs) {
    if (*failing) {
      errno = ENOMEM;
      return -1;
    }
    // Wakes often enough to notice the flag.
    return ::poll(watched, count, waitMs < 0 ? 20 : std::min(waitMs, 20));
  });
  ASSERT_EQ(started(), "started");
  store().set(OrvanMCPControl::enabledKey, DefaultsValue(true));
  const std::string path = socket();
  ASSERT_TRUE(answersPing());

  *failing = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !control_->isEnabled(); }, 5000));
  EXPECT_EQ(control_->errorText(),
            "MCP access stopped: waiting for connections failed (poll: Cannot allocate memory (ENOMEM)). Enable MCP "
            "access again.");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(control_->grantFile()));
  EXPECT_TRUE(store().boolValue(OrvanMCPControl::enabledKey));

  // Enabling again serves at the same place.
  *failing = false;
  ASSERT_EQ(started(), "started");
  EXPECT_EQ(socket(), path);
  EXPECT_TRUE(answersPing());
  EXPECT_EQ(control_->errorText(), "");
}

TEST_F(MCPEndpointPeersTest, JSONNestedTooDeepIsRefusedOnEveryPathAndServingGoesOn) {
  ASSERT_EQ(started(), "started");
  const OrvanMCPGrant grant = *control_->grant();
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const auto overSocket = [&](const std::string& bytes) {
    EndpointPeer peer(socket());
    peer.send(bytes);
    auto answer = peer.answer();
    return answer.dump() + (answersPing() ? "" : " and serving stopped");
  };
  const std::string parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
  const auto fromGrantFile = [&](const std::string& bytes) {
    control_->tearDown();
    std::ofstream(control_->grantFile(), std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(control_->grantFile().c_str(), 0600);
    fs::path aside = control_->grantFile();
    aside += ".corrupt";
    fs::remove(aside);
    const std::string outcome = started();
    // Kept aside whole, and a fresh grant written in its place.
    std::ifstream kept(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bytes);
    EXPECT_TRUE(control_->storedGrant());
    return outcome + (answersPing() ? "" : " and not serving");
  };
  const std::string grantHead = "{\"owner\":\"" + grant.owner + "\",\"token\":\"" + grant.token + "\",\"socket\":\"" +
                                grant.socket + "\",\"pad\":";
  store().set(OrvanMCPControl::enabledKey, DefaultsValue(true));

  struct Case {
    const char* path;
    std::function<std::string()> probe;
    std::string outcome;
  };
  const std::vector<Case> cases{
      {"a socket line 100,000 deep", [&] { return overSocket(std::string(100'000, '[') + "\n"); }, parseError},
      {"a request within the byte cap nesting 30,000 deep",
       [&] {
         std::string body = line("ping");
         body.insert(body.size() - 2, ",\"params\":{\"deep\":" + nested(30'000) + "}");
         EXPECT_LT(body.size(), OrvanCapabilitySocket::requestByteLimit);
         return overSocket(body);
       },
       parseError},
      {"a grant file 100,000 deep", [&] { return fromGrantFile(grantHead + nested(100'000) + "}"); }, "started"},
      {"a grant file within its 4,096 bytes nesting 1,500 deep",
       [&] { return fromGrantFile(grantHead + nested(1'500) + "}"); }, "started"},
  };
  for (const auto& each : cases) EXPECT_EQ(each.probe(), each.outcome) << each.path;
}

}  // namespace
}  // namespace Orvanta
