// OrvantaMCP as a child process between the test's pipes and a Unix socket
// server played by the test.
#include "TestPaths.h"
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/SocketFolder.h"
#include "core/UUID.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Both lines are compared with the whole of standard error, newline included, so any further
// output from the bridge fails the test.
const std::string failureLine = "Orvanta MCP connection unavailable. Keep Orvanta running and enable MCP in Settings.\n";
const std::string usageLine = "Usage: OrvantaMCP --grant /path/to/MCP/grant.json\n";

// One request line in, the handler's line out, then close: the application's framing.
class ApplicationServer {
 public:
  using Handler = std::function<std::optional<std::string>(const json&)>;

  // The socket is bound and listening before the constructor returns, so a bridge started next can
  // connect even if the thread has not reached accept yet.
  ApplicationServer(const fs::path& path, Handler handler) : handler_(std::move(handler)) {
    // Close-on-exec keeps the listener out of the bridges the tests start.
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and one byte is held back, so the path stays null-terminated; a longer
    // path would be cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 8), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~ApplicationServer() {
    ::shutdown(listener_, SHUT_RDWR);
    // The shutdown wakes the blocked accept4 with an error, which ends serve(). The descriptor is
    // closed after the join, so the thread cannot accept on a number that has been reused.
    thread_.join();
    ::close(listener_);
  }
  // Returns a copy made under the lock, because the server thread may append while a test looks at
  // the list.
  std::vector<json> received() {
    std::lock_guard guard(lock_);
    return received_;
  }
  // The next `count` connections are closed with their line unread, as the
  // application does when every slot is taken.
  void turnAway(int count) { turnedAway_ = count; }

 private:
  // Connections are served one after another on this thread, so received() lists requests in the
  // order they were accepted, and a slow handler holds up the next one.
  void serve() {
    for (;;) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      // Counts connections, not requests: one request that the bridge tries again uses up several.
      // Nothing turned away is recorded in received_.
      if (turnedAway_ > 0) {
        --turnedAway_;
        // Waits until the request has arrived, for up to 5 seconds. Closing a Unix socket with
        // unread bytes gives the peer a connection reset on Linux, unlike a close after the line
        // was read.
        pollfd line{connection, POLLIN, 0};
        ::poll(&line, 1, 5000);
        ::close(connection);
        continue;
      }
      std::string line;
      char buffer[8192];
      while (line.find('\n') == std::string::npos) {
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        line.append(buffer, static_cast<std::size_t>(count));
      }
      // Parsing without exceptions yields a discarded value for bad text. An exception thrown on
      // this thread would end the whole test program.
      const json request = json::parse(line.substr(0, line.find('\n')), nullptr, false);
      {
        // Recorded before the handler runs, so a test can see that a request has arrived while its
        // reply is still being worked out.
        std::lock_guard guard(lock_);
        received_.push_back(request);
      }
      // A handler that returns nothing makes the server close the connection without a reply.
      if (const auto reply = handler_(request)) {
        const std::string out = *reply + "\n";
        // In two pieces, so the bridge must join them.
        const std::size_t half = out.size() / 2;
        ::send(connection, out.data(), half, MSG_NOSIGNAL);
        // The pause makes it likely that the halves reach the bridge in separate reads.
        std::this_thread::sleep_for(5ms);
        ::send(connection, out.data() + half, out.size() - half, MSG_NOSIGNAL);
      }
      ::close(connection);
    }
  }

  int listener_ = -1;
  Handler handler_;
  std::mutex lock_;
  std::vector<json> received_;
  // Set by the test thread while the server thread counts it down.
  std::atomic<int> turnedAway_{0};
  std::thread thread_;
};

std::optional<std::string> echo(const json& request) {
  if (!request.contains("id")) return std::nullopt;
  // Keeps one request running long enough for the lines sent with it to queue up behind it.
  if (request.value("method", "") == "tools/slow") std::this_thread::sleep_for(300ms);
  return json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", {{"method", request["method"]}}}}.dump();
}

// Holds the test's ends of the three pipes. It has no destructor: finish() closes the pipes and
// reaps the process, so it is called once, at the end.
struct Bridge {
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  int errors = -1;
  // Bytes read beyond the line just returned. One read may bring several replies, and the next
  // call starts with what is left here.
  std::string pendingOutput;

  void send(std::string_view bytes) const {
    // The pipe is blocking, so a line larger than its capacity (64 KiB by default on Linux) gets
    // through as the bridge reads it.
    ASSERT_EQ(::write(input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeInput() {
    ::close(input);
    // Marks the input as closed, so finish() does not close the number a second time.
    input = -1;
  }
  // The next reply line, or none after the time limit.
  std::optional<json> nextLine(std::chrono::milliseconds limit = 5000ms) {
    const auto line = nextText(limit);
    if (!line) return std::nullopt;
    return json::parse(*line);
  }
  // The same unread.
  std::optional<std::string> nextText(std::chrono::milliseconds limit = 5000ms) {
    // One deadline covers all reads of the call, so a reply that trickles in cannot stretch the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // The buffer is searched before polling; a line already read would otherwise wait for new
      // output that may never come.
      if (const auto end = pendingOutput.find('\n'); end != std::string::npos) {
        const std::string line = pendingOutput.substr(0, end);
        pendingOutput.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd descriptor{output, POLLIN, 0};
      if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buffer[65536];
      const ssize_t count = ::read(output, buffer, sizeof buffer);
      // End of file before a newline counts as no reply, so a bridge that has exited is noticed
      // without waiting for the deadline.
      if (count <= 0) return std::nullopt;
      pendingOutput.append(buffer, static_cast<std::size_t>(count));
    }
  }
  // Returns at end of file, which comes when the last write end of the pipe is closed, normally by
  // the bridge exiting.
  static std::string readAll(int descriptor) {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(count));
    return text;
  }
  // Exit status and standard error.
  std::pair<int, std::string> finish() {
    // The end of its input is what tells a running bridge to stop. Without this the read of
    // standard error below would not end.
    if (input >= 0) closeInput();
    // Drained before waitpid: a bridge blocked on a full error pipe would never exit.
    const std::string errorText = readAll(errors);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output);
    ::close(errors);
    // Death by signal gives -1, which matches none of the expected statuses.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errorText};
  }
};

class BridgeProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);  // a bridge that exited must fail a test, not end it
    // The short root matters for the socket path, which must fit in sun_path, 108 bytes on Linux
    // with the closing null. With a four-digit user id the full path is 92 characters.
    char pattern[] = "/tmp/orvanta-mcp-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    runtime_ = root_ / "runtime";
    grantFolder_ = root_ / "MCP";
    // New folders get a mode that depends on the umask, so the modes are set explicitly
    // afterwards.
    fs::create_directory(runtime_);
    fs::create_directory(grantFolder_);
    ::chmod(runtime_.c_str(), 0700);
    ::chmod(grantFolder_.c_str(), 0700);
    owner_ = KestrelwoodCore::UUID::random();
    // Two UUID texts of 36 characters each make a token of 72; the "short token" case below shows
    // that 71 is refused.
    token_ = KestrelwoodCore::UUID::random().uuidString() + KestrelwoodCore::UUID::random().uuidString();
    // The name is made from the user id and the owner's UUID, and the bridge refuses a grant whose
    // socket path does not match it, even if just the letter case differs.
    socketFolder_ = runtime_ / ("orvan-mcp-" + std::to_string(::getuid()) + "-" + owner_.uuidString());
    fs::create_directory(socketFolder_);
    ::chmod(socketFolder_.c_str(), 0700);
    writeGrant(json{{"owner", owner_.uuidString()}, {"token", token_}, {"socket", socketPath()}}.dump());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path grantFile() const { return grantFolder_ / "grant.json"; }
  std::string socketPath() const { return (socketFolder_ / "rpc.sock").string(); }
  void writeGrant(const std::string& text) {
    // The stream is a temporary, so the text is flushed and the file closed before the mode is
    // set. The mode is set on each write, which also undoes a test that loosened it.
    std::ofstream(grantFile(), std::ios::trunc) << text;
    ::chmod(grantFile().c_str(), 0600);
  }

  // `runtime` replaces the private XDG_RUNTIME_DIR; "unset" leaves it out.
  Bridge start(std::vector<std::string> arguments, const fs::path& folder = {}, std::string runtime = {}) {
    // All six ends are close-on-exec, and the child keeps just the copies made by dup2. If it
    // inherited the write end of its own input, it would never see that input end.
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    arguments.insert(arguments.begin(), ORVANTA_MCP_PATH);
    std::vector<char*> argv;
    // Taken after the program path was inserted, since the insertion moves the strings the
    // pointers refer to.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (runtime.empty()) runtime = runtime_.string();
    // The bridge gets this short list and none of the test's own variables, so the machine's
    // settings cannot change a result.
    std::vector<std::string> environment{"ASAN_OPTIONS=detect_leaks=1"};
    if (runtime != "unset") environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    Bridge bridge;
    EXPECT_EQ(::posix_spawn(&bridge.pid, ORVANTA_MCP_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
    // The child's ends are closed next. If the test kept its copies of the write ends, reading
    // would never reach end of file after the bridge exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    bridge.input = in[1];
    bridge.output = out[0];
    bridge.errors = err[0];
    return bridge;
  }
  Bridge start() { return start({"--grant", grantFile().string()}); }

  // Opens the session so that other methods are let through. The initialize reaches the
  // application and counts as one entry in received(); the notification stays in the bridge.
  void handshake(Bridge& bridge) {
    bridge.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})" "\n"
                R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    ASSERT_EQ(bridge.nextLine()->at("id"), 0);
  }

  fs::path root_, runtime_, grantFolder_, socketFolder_;
  KestrelwoodCore::UUID owner_;
  std::string token_;
};

TEST_F(BridgeProcessTest, RelaysHalfLinesBothWaysWithTheGrantsToken) {
  ApplicationServer server(socketPath(), echo);
  Bridge bridge = start();
  // Before the handshake only initialize and ping reach the application.
  bridge.send(R"({"jsonrpc":"2.0","id":"early","method":"tools/list"})" "\n");
  EXPECT_EQ(bridge.nextLine()->at("error").at("code"), -32002);
  // The first piece ends inside a key, so the bridge has to hold it until the rest arrives. The
  // rest brings a token of the client's own, which must be replaced by the grant's, and an empty
  // line, which must be ignored.
  bridge.send(R"({"jsonrpc":"2.0","id":1,"meth)");
  std::this_thread::sleep_for(50ms);
  bridge.send(R"(od":"initialize","token":"client's own"})" "\n\n");
  const auto initialized = bridge.nextLine();
  ASSERT_TRUE(initialized);
  EXPECT_EQ(initialized->at("id"), 1);
  bridge.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
              R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n{\"jsonrpc\":\"2.0\",\"id\":\"three\",");
  bridge.send("\"method\":\"tools/call\",\"params\":{\"name\":\"x\"}}\n");
  // Compared as a set, so the order of the two replies is left open here. The order of forwarding
  // is checked below through received[2].
  std::set<json> ids;
  for (int i = 0; i < 2; ++i) ids.insert(bridge.nextLine()->at("id"));
  EXPECT_EQ(ids, (std::set<json>{2, "three"}));
  const auto [status, errors] = bridge.finish();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors, "");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 3u);  // the notification and the early call stay in the bridge
  for (const auto& request : received) EXPECT_EQ(request.at("token"), token_);
  EXPECT_EQ(received[0].at("method"), "initialize");
  EXPECT_EQ(received[2].at("params").at("name"), "x");
}

TEST_F(BridgeProcessTest, RefusesOverLongLinesWithTheirIdAndHandlesTheLongestAllowed) {
  ApplicationServer server(socketPath(), echo);
  Bridge bridge = start();
  handshake(bridge);
  const std::string head = R"({"jsonrpc":"2.0","method":"tools/call","params":{"text":")";
  std::string filler(69'000, 'a');
  // The id comes after 69,000 bytes of filler, beyond the limit, and the refusal must still carry
  // it.
  bridge.send(head + filler + R"("},"id":"long"})" "\n");
  auto refused = bridge.nextLine();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->at("id"), "long");
  EXPECT_EQ(refused->at("error").at("code"), -32004);
  EXPECT_EQ(refused->at("error").at("data").at("limitBytes"), 65000);
  // Exactly the limit is forwarded; one byte more is refused.
  const std::string tail = R"("},"id":7})";
  // The limit counts the line without its newline: 57 bytes of head, 64,933 of filler and 10 of
  // tail make 65,000.
  const std::string exact = head + std::string(65'000 - head.size() - tail.size(), 'b') + tail;
  ASSERT_EQ(exact.size(), 65'000u);
  bridge.send(exact + "\n");
  auto handled = bridge.nextLine();
  ASSERT_TRUE(handled);
  EXPECT_EQ(handled->at("id"), 7);
  EXPECT_TRUE(handled->contains("result"));
  const std::string over = head + std::string(65'001 - head.size() - tail.size(), 'c') + tail;
  bridge.send(over + "\n");
  EXPECT_EQ(bridge.nextLine()->at("error").at("code"), -32004);
  EXPECT_EQ(bridge.finish().first, 0);
  // The handshake's initialize and the line of exactly 65,000 bytes; neither refused line was
  // forwarded.
  EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(BridgeProcessTest, InputEndingInsideALineFailsWithoutForwardingIt) {
  ApplicationServer server(socketPath(), echo);
  Bridge bridge = start();
  handshake(bridge);
  // The JSON is complete, but the newline is missing. Input that ends here counts as cut off, so
  // the request is not forwarded and the bridge exits with 1.
  bridge.send(R"({"jsonrpc":"2.0","id":5,"method":"tools/list"})");
  const auto [status, errors] = bridge.finish();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors, failureLine);
  EXPECT_EQ(server.received().size(), 1u);
}

TEST_F(BridgeProcessTest, AClientThatStopsReadingDoesNotStopTheBridge) {
  ApplicationServer server(socketPath(), echo);
  Bridge bridge = start();
  handshake(bridge);
  ::close(bridge.output);
  // Puts a valid descriptor in place of the closed one, so that finish() has something of its own
  // to close.
  bridge.output = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  bridge.send(R"({"jsonrpc":"2.0","id":8,"method":"tools/list"})" "\n");
  const auto [status, errors] = bridge.finish();
  EXPECT_EQ(status, 0);
  // The request still went to the application although its reply had no reader.
  EXPECT_EQ(server.received().size(), 2u);
}

TEST_F(BridgeProcessTest, AnApplicationThatClosesOrIsGoneAnswersUnavailable) {
  {
    ApplicationServer server(socketPath(), [](const json&) { return std::nullopt; });
    Bridge bridge = start();
    bridge.send(R"({"jsonrpc":"2.0","id":"p","method":"ping"})" "\n");
    const auto reply = bridge.nextLine();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->at("id"), "p");
    EXPECT_EQ(reply->at("error").at("code"), -32001);
    EXPECT_EQ(bridge.finish().first, 0);
  }
  // The server's destructor closes the socket but leaves its file behind. Removing it means the
  // next bridge finds no socket at all, where the first one found an application that closed
  // without answering.
  fs::remove(socketPath());
  Bridge bridge = start();
  bridge.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})" "\n");
  EXPECT_EQ(bridge.nextLine()->at("error").at("code"), -32001);
  EXPECT_EQ(bridge.finish().first, 0);
}

// Every slot of the application taken for a moment: the request goes again
// and is answered; turned away for longer, the connection is unavailable.
TEST_F(BridgeProcessTest, AConnectionTurnedAwayUnreadIsRetriedThenUnavailable) {
  ApplicationServer server(socketPath(), echo);
  Bridge bridge = start();
  // The first three connections are dropped, so the request needs at least a fourth to be
  // answered.
  server.turnAway(3);
  bridge.send(R"({"jsonrpc":"2.0","id":"a","method":"ping"})" "\n");
  const auto answered = bridge.nextLine();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->at("id"), "a");
  EXPECT_FALSE(answered->contains("error")) << answered->dump();

  // More than the bridge is willing to try, so it gives up and answers for the application.
  server.turnAway(1000);
  bridge.send(R"({"jsonrpc":"2.0","id":"b","method":"ping"})" "\n");
  const auto busy = bridge.nextLine();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->at("id"), "b");
  EXPECT_EQ(busy->at("error").at("code"), -32001);
  EXPECT_EQ(busy->at("error").at("message"),
            "Orvanta connection unavailable or timed out. Check access locally and inspect state before retrying an "
            "action.");
  server.turnAway(0);
  EXPECT_EQ(bridge.finish().first, 0);
}

TEST_F(BridgeProcessTest, QueuesAtMostFourRequestsAndSkipsCancelledOnes) {
  ApplicationServer server(socketPath(), echo);
  Bridge bridge = start();
  handshake(bridge);
  std::string lines;
  // The running request counts towards the four: 1 runs, 2 to 4 wait, and 5 is refused.
  for (int id = 1; id <= 5; ++id) {
    lines += json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/slow"}}.dump() + "\n";
  }
  lines += R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":3}})" "\n";
  // One write carries all the lines, so the cancellation of 3 arrives while 1 is still in its 300
  // ms handler.
  bridge.send(lines);
  // Once request 1 is running, cancelling it does not stop its reply.
  const auto running = [&] {
    return std::ranges::any_of(server.received(), [](const json& request) { return request.value("id", json()) == 1; });
  };
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(running()) << "request 1 never reached the application";
  bridge.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})" "\n");
  auto refused = bridge.nextLine();
  ASSERT_TRUE(refused);
  // The refusal comes first because the bridge answers it at once, while request 1 is still being
  // handled.
  EXPECT_EQ(refused->at("id"), 5);
  EXPECT_EQ(refused->at("error").at("code"), -32003);
  std::vector<json> answered;
  for (int i = 0; i < 3; ++i) answered.push_back(bridge.nextLine()->at("id"));
  // A vector, because here the order counts: replies follow the order of the requests, and 3 is
  // skipped without a reply of its own.
  EXPECT_EQ(answered, (std::vector<json>{1, 2, 4}));
  // Longer than the handler's 300 ms, so a late reply to 3 would still be caught.
  EXPECT_FALSE(bridge.nextLine(400ms));
  EXPECT_EQ(bridge.finish().first, 0);
  for (const auto& request : server.received()) EXPECT_NE(request.value("id", json()), 3);
}

TEST_F(BridgeProcessTest, WrongCommandLinesGetTheUsageLine) {
  // A good grant path does not help when the option is wrong or an argument is left over; the last
  // two cases name a valid file and still get the usage line.
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"--grant"}, {"--grant", grantFile().string(), "extra"}, {"--config", grantFile().string()}}) {
    Bridge bridge = start(arguments);
    const auto [status, errors] = bridge.finish();
    EXPECT_EQ(status, 64);
    EXPECT_EQ(errors, usageLine);
  }
}

TEST_F(BridgeProcessTest, RefusesMissingDamagedOrLooseGrants) {
  ApplicationServer server(socketPath(), echo);
  const std::string good = json{{"owner", owner_.uuidString()}, {"token", token_}, {"socket", socketPath()}}.dump();
  std::string lowerSocket = socketPath();
  const auto at = lowerSocket.find(owner_.uuidString());
  // Lowers just the 36 characters of the UUID. It is still the same UUID by value, so the refusal
  // shows that the path is compared as text.
  for (std::size_t i = at; i < at + 36; ++i) lowerSocket[i] = static_cast<char>(std::tolower(lowerSocket[i]));
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const std::vector<Case> cases{
      {"missing", [&] { fs::remove(grantFile()); }},
      {"not JSON", [&] { writeGrant("{\"owner\":"); }},
      {"no socket", [&] { writeGrant(json{{"owner", owner_.uuidString()}, {"token", token_}}.dump()); }},
      {"file 0644", [&] { ::chmod(grantFile().c_str(), 0644); }},
      {"folder 0755", [&] { ::chmod(grantFolder_.c_str(), 0755); }},
      {"socket folder 0755", [&] { ::chmod(socketFolder_.c_str(), 0755); }},
      {"short token",
       [&] { writeGrant(json{{"owner", owner_.uuidString()}, {"token", token_.substr(1)}, {"socket", socketPath()}}.dump()); }},
      {"multi-byte token",
       [&] {
         std::string token;
         // Each round adds one two-byte character: 72 characters, as many as a good token has, but
         // 144 bytes.
         for (int i = 0; i < 72; ++i) token += "\xC3\xA9";
         writeGrant(json{{"owner", owner_.uuidString()}, {"token", token}, {"socket", socketPath()}}.dump());
       }},
      {"lower-case owner in the socket",
       [&] { writeGrant(json{{"owner", owner_.uuidString()}, {"token", token_}, {"socket", lowerSocket}}.dump()); }},
      {"socket elsewhere",
       [&] { writeGrant(json{{"owner", owner_.uuidString()}, {"token", token_}, {"socket", "/tmp/rpc.sock"}}.dump()); }},
      {"over 4096 bytes", [&] { writeGrant(good.substr(0, good.size() - 1) + ",\"pad\":\"" + std::string(4096, 'x') + "\"}"); }},
      {"through a link",
       [&] {
         // This case has to stay last. It leaves a link in place of the grant file; a later round
         // would write through the link and then remove its target, leaving no grant.
         fs::rename(grantFile(), root_ / "real.json");
         fs::create_symlink(root_ / "real.json", grantFile());
       }},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Each round starts from a good grant with tight modes, so the one damage applied next is the
    // sole reason for the outcome.
    writeGrant(good);
    ::chmod(grantFolder_.c_str(), 0700);
    ::chmod(socketFolder_.c_str(), 0700);
    fs::remove(root_ / "real.json");
    entry.damage();
    // The one case in which the grant itself is fine, so the bridge starts and has to be sent
    // something.
    const bool runs = std::string_view(entry.name) == "socket folder 0755";
    Bridge bridge = start();
    // A refused grant ends the bridge before it reads: nothing is sent to it.
    if (runs) bridge.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
    const auto reply = bridge.nextLine(2000ms);
    const auto [status, errors] = bridge.finish();
    if (runs) {
      // The socket folder is checked per message: the bridge runs and answers unavailable.
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->at("error").at("code"), -32001);
      EXPECT_EQ(status, 0);
    } else {
      EXPECT_FALSE(reply);
      EXPECT_EQ(status, 1);
      EXPECT_EQ(errors, failureLine);
    }
  }
  // Holds for the running case as well: the loose socket folder is noticed before anything is
  // forwarded.
  EXPECT_TRUE(server.received().empty());
}

TEST_F(BridgeProcessTest, RepliesUpToTwoMebibytesPassAndLongerOnesAreUnavailable) {
  ApplicationServer server(socketPath(), [](const json& request) -> std::optional<std::string> {
    const std::string head = "{\"jsonrpc\":\"2.0\",\"id\":" + request["id"].dump() + ",\"result\":{\"t\":\"";
    // The limit is 2 MiB, 2,097,152 bytes without the newline. Request 1 gets a reply of just that
    // size and request 2 one byte more.
    const std::size_t size = 2'097'152 + (request["id"] == 2 ? 1 : 0);
    // The 3 stands for the closing quote and two braces, so the filler brings the whole text to
    // `size`.
    return head + std::string(size - head.size() - 3, 'r') + "\"}}";
  });
  Bridge bridge = start();
  bridge.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n" R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n");
  const auto longest = bridge.nextLine();
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->dump().size(), 2'097'152u);  // compact either way: the same length
  const auto over = bridge.nextLine();
  ASSERT_TRUE(over);
  EXPECT_EQ(over->at("id"), 2);
  EXPECT_EQ(over->at("error").at("code"), -32001);
  EXPECT_EQ(bridge.finish().first, 0);
}

TEST_F(BridgeProcessTest, ARelativeGrantPathIsTakenFromTheWorkingFolder) {
  ApplicationServer server(socketPath(), echo);
  // The path exists relative to root_ only, so a reply proves that the working folder was used to
  // resolve it.
  Bridge bridge = start({"--grant", "MCP/grant.json"}, root_);
  bridge.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
  EXPECT_TRUE(bridge.nextLine()->contains("result"));
  EXPECT_EQ(bridge.finish().first, 0);
}

TEST_F(BridgeProcessTest, JSONNestedTooDeepIsRefusedOnEveryPathAndTheBridgeGoesOn) {
  // A depth of 2 gives "[[]]", so the text is twice as long as it is deep.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The application answers with a result 100,000 deep.
  const auto deepReply = [&](const json& id) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id.dump() + ",\"result\":" + nested(100'000) + "}";
  };
  ApplicationServer server(socketPath(), [&](const json& request) -> std::optional<std::string> {
    return deepReply(request["id"]);
  });
  const std::string good = json{{"owner", owner_.uuidString()}, {"token", token_}, {"socket", socketPath()}}.dump();
  // The good grant without its closing brace, so a further key can be added and the rest of the
  // grant stays valid.
  const std::string grantHead = good.substr(0, good.size() - 1) + ",\"pad\":";
  struct Case {
    const char* path;
    std::string grant;  // the grant file's text
    std::string line;   // one line on standard input
    std::string outcome;
  };
  const std::string failure = "exit 1: " + failureLine;
  // The first line is 100,000 bytes and fails on length. The second has 60,000 bytes of brackets,
  // within the 65,000 limit, so it fails on depth, and its id is answered as null. The reply to
  // initialize is read by the bridge and so refused, but its id is known from the request.
  const std::vector<Case> cases{
      {"an input line 100,000 deep", good, std::string(100'000, '[') + "\n", "-32004 null"},
      {"an input line within the limit nesting 30,000 deep", good,
       R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"deep":)" + nested(30'000) + "}}\n", "-32700 null"},
      {"the application's reply to initialize", good, R"({"jsonrpc":"2.0","id":2,"method":"initialize"})" "\n",
       "-32001 2"},
      {"a grant file 100,000 deep", grantHead + nested(100'000) + "}", "", failure},
      {"a grant file within its 4,096 bytes nesting 1,500 deep", grantHead + nested(1'500) + "}", "", failure},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.path);
    writeGrant(each.grant);
    Bridge bridge = start();
    // A refused grant ends the bridge before it reads any input, so there is nothing to send and
    // only the exit is checked.
    if (each.line.empty()) {
      const auto [status, errors] = bridge.finish();
      EXPECT_EQ("exit " + std::to_string(status) + ": " + errors, each.outcome);
      continue;
    }
    bridge.send(each.line);
    const auto reply = bridge.nextLine();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->at("error").at("code").dump() + " " + reply->at("id").dump(), each.outcome);
    // The refusal left the handshake fresh and the bridge reading.
    bridge.send(R"({"jsonrpc":"2.0","id":"next","method":"tools/list"})" "\n");
    // The code for a call before the handshake: an initialize whose reply was refused must not
    // count as a handshake.
    EXPECT_EQ(bridge.nextLine()->at("error").at("code"), -32002);
    EXPECT_EQ(bridge.finish().first, 0);
  }
  // Only the initialize was forwarded; a reply the bridge has no need to read is relayed as it came.
  EXPECT_EQ(server.received().size(), 1u);
  // The last case left a damaged grant behind.
  writeGrant(good);
  Bridge bridge = start();
  bridge.send(R"({"jsonrpc":"2.0","id":3,"method":"ping"})" "\n");
  // Compared as text, so the test does not have to parse 100,000 levels itself, and the bridge
  // must have passed on the exact bytes.
  EXPECT_EQ(bridge.nextText(), deepReply(3));
  EXPECT_EQ(bridge.finish().first, 0);
}

TEST_F(BridgeProcessTest, WithoutAnAbsoluteRuntimeFolderTheBridgeSaysSoAsTheApplicationDoes) {
  ApplicationServer server(socketPath(), echo);
  // Taken from the shared message function, so the bridge's wording is held to that of the core
  // library.
  const std::string refusal =
      std::string(KestrelwoodCore::message(KestrelwoodCore::SocketFolderError::noRuntimeFolder)) + "\n";
  for (const std::string runtime : {"unset", "relative/runtime"}) {
    SCOPED_TRACE(runtime);
    Bridge bridge = start({"--grant", grantFile().string()}, {}, runtime);
    const auto [status, errors] = bridge.finish();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors, refusal);
  }
  EXPECT_TRUE(server.received().empty());
}

TEST_F(BridgeProcessTest, AGrantOfExactly4096BytesIsRead) {
  ApplicationServer server(socketPath(), echo);
  const std::string good = json{{"owner", owner_.uuidString()}, {"token", token_}, {"socket", socketPath()}}.dump();
  const std::string prefix = good.substr(0, good.size() - 1) + ",\"pad\":\"";
  // The 2 stands for the closing quote and brace, which bring the file to exactly 4096 bytes. The
  // case above with a longer pad covers the refusal beyond the limit.
  writeGrant(prefix + std::string(4096 - prefix.size() - 2, 'x') + "\"}");
  ASSERT_EQ(fs::file_size(grantFile()), 4096u);
  Bridge bridge = start();
  bridge.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
  EXPECT_TRUE(bridge.nextLine()->contains("result"));
  EXPECT_EQ(bridge.finish().first, 0);
}

}  // namespace
