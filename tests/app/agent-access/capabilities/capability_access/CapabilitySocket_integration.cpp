/*
 * Runs a real OrvanCapabilitySocket on a Unix socket in a temporary folder and checks what a
 * client sees: one JSON object on one line in, one line back, or a bare close when a rule is
 * broken. The fixture supplies the path and an echo server; a test sends raw text through
 * agentSocketExchange and compares the result, where "CLOSED" means no answer came. The last two
 * tests call make directly, because they need other paths or a handler that holds its answer back.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <poll.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <cstring>
#include <thread>
#include <vector>

#include "app/agent-access/capabilities/OrvanCapabilitySocket.h"
#include "tests/app/agent-access/capabilities/capability_access/AgentSocketClient.h"

namespace Orvanta {
namespace {

using OrvantaTest::agentSocketExchange;

class CapabilitySocketTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = folder_.filePath(QStringLiteral("rpc.sock")).toStdString(); }

  // Echoes the request back under "echo" at once, on the server's thread.
  std::unique_ptr<OrvanCapabilitySocket> echoServer(double timeoutSeconds = 10, std::size_t maximum = 262144) {
    // The handler captures this to reach handled_, so a server must not outlive the fixture. Tests
    // keep it in a local, which is destroyed before the fixture's members.
    auto server = OrvanCapabilitySocket::make(path_, timeoutSeconds, maximum,
                                              [this](AIJSONValue request, std::stop_token, auto respond) {
                                                ++handled_;
                                                respond(AIJSONValue{{"echo", std::move(request)}});
                                              });
    EXPECT_TRUE(server);
    return server ? std::move(*server) : nullptr;
  }

  QTemporaryDir folder_;
  std::string path_;
  // Atomic because the handler increments it on the server's thread while the test thread reads
  // it.
  std::atomic<int> handled_{0};
};

TEST_F(CapabilitySocketTest, AnswersOneLineAndLeavesAPrivateFileUntilStopped) {
  auto server = echoServer();
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(status.st_mode & 0777, 0600);
  // The slash comes back escaped, so x/y returns as x\/y; the comparison is byte for byte.
  EXPECT_EQ(agentSocketExchange(path_, "{\"a\":\"x/y\"}\n"), "{\"echo\":{\"a\":\"x\\/y\"}}\n");
  EXPECT_EQ(agentSocketExchange(path_, "{}\n"), "{\"echo\":{}}\n");
  server->stop();
  EXPECT_NE(::stat(path_.c_str(), &status), 0);
}

TEST_F(CapabilitySocketTest, ReleasingKeepsTheFileForTheNextProbe) {
  // Destroys the server without calling stop(), which is the step that removes the file.
  echoServer().reset();
  struct stat status {};
  EXPECT_EQ(::stat(path_.c_str(), &status), 0);
}

TEST_F(CapabilitySocketTest, FramingViolationsCloseWithoutAnAnswer) {
  auto server = echoServer(2);
  // In order: an array, a bare number, two objects on one line, a second line after a valid first
  // one, and an object cut off by the line feed.
  for (const std::string bad : {"[1]\n", "7\n", "{}{}\n", "{}\n{}\n", "{\"a\":\n"}) {
    EXPECT_EQ(agentSocketExchange(path_, bad), "CLOSED") << bad;
  }
  // Not even the valid first line of "{}\n{}\n" may reach the handler.
  EXPECT_EQ(handled_, 0);
  // 65,536 bytes with the line feed are served; one more closes.
  const auto request = [](std::size_t total) { return "{\"k\":\"" + std::string(total - 9, 'a') + "\"}\n"; };
  // The text around the filler takes 9 bytes, 6 before and 3 after with the line feed, so a total
  // of 65536 holds 65527 letters.
  ASSERT_EQ(request(65536).size(), 65536u);
  EXPECT_NE(agentSocketExchange(path_, request(65536)), "CLOSED");
  EXPECT_EQ(agentSocketExchange(path_, request(65537)), "CLOSED");
}

TEST_F(CapabilitySocketTest, AnAnswerOverTheLimitIsNotSent) {
  // {"echo":{}} is 11 bytes.
  auto server = echoServer(5, 11);
  // Exactly at the limit, so the line feed that ends the answer is not counted.
  EXPECT_EQ(agentSocketExchange(path_, "{}\n"), "{\"echo\":{}}\n");
  // The answer would be {"echo":{"a":1}}, 16 bytes against a limit of 11.
  EXPECT_EQ(agentSocketExchange(path_, "{\"a\":1}\n"), "CLOSED");
}

TEST_F(CapabilitySocketTest, ASlowClientIsClosedAtItsTimeLimit) {
  auto server = echoServer(1);
  const auto started = std::chrono::steady_clock::now();
  // No line feed is sent, so the request never completes and only the server's 1 second limit can
  // end it.
  EXPECT_EQ(agentSocketExchange(path_, "{\"never\":", 10), "CLOSED");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
}

TEST_F(CapabilitySocketTest, AFifthConnectionIsClosedWhileFourAreOpen) {
  // The held connections send nothing, so the 10 second limit must outlast the first probe; once
  // it passes, their slots come free by themselves.
  auto server = echoServer(10);
  std::vector<int> held;
  for (int index = 0; index < 4; ++index) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies no terminator; the zeroed address supplies it.
    std::memcpy(address.sun_path, path_.data(), path_.size());
    ASSERT_EQ(::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    held.push_back(descriptor);
  }
  // Once the server has admitted all four, a fifth is closed unanswered.
  const auto answerWithin = [&](const std::string& wanted) {
    // A connect can succeed before the server has accepted it, so an early probe may still be
    // answered. Probing repeats until the wanted result or 20 seconds, and the last answer is
    // returned so a failure shows it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string answer;
    do {
      answer = agentSocketExchange(path_, "{}\n", 3);
    } while (answer != wanted && std::chrono::steady_clock::now() < deadline);
    return answer;
  };
  EXPECT_EQ(answerWithin("CLOSED"), "CLOSED");
  ::close(held.back());
  // Keeps the final loop from closing this descriptor a second time.
  held.pop_back();
  // The freed slot takes the next one.
  EXPECT_EQ(answerWithin("{\"echo\":{}}\n"), "{\"echo\":{}}\n");
  for (const int descriptor : held) ::close(descriptor);
}

TEST_F(CapabilitySocketTest, PathsOver103BytesAreRefused) {
  const std::string folder = folder_.path().toStdString() + "/";
  // Keeps the unsigned subtraction below from wrapping: a 40-byte folder gets 63 letters, a
  // 99-byte one gets 4.
  ASSERT_LT(folder.size(), 100u);
  const std::string exact = folder + std::string(103 - folder.size(), 'p');
  auto bound = OrvanCapabilitySocket::make(exact, 1, 1, [](AIJSONValue, std::stop_token, auto) {});
  ASSERT_TRUE(bound);
  (*bound)->stop();
  auto made = OrvanCapabilitySocket::make(exact + "p", 1, 1, [](AIJSONValue, std::stop_token, auto) {});
  ASSERT_FALSE(made);
  EXPECT_EQ(failureOf(made.error())->code, "socket_path");
}

// A connection that ends before its answer cancels the handler's work and
// gets nothing: the peer closing its sending side, or the time limit.
TEST_F(CapabilitySocketTest, AConnectionEndingEarlyCancelsTheHandler) {
  // Shared by the test and the handler, which run on different threads, so the mutex guards both
  // fields. They stay empty until the handler has run.
  struct Held {
    std::mutex mutex;
    std::optional<std::stop_token> stop;
    OrvanCapabilitySocket::Responder respond;
  };
  for (const bool halfClose : {true, false}) {
    auto held = std::make_shared<Held>();
    // With a half close the limit is 30 seconds, longer than the 10 second poll below, so a close
    // seen there comes from the shutdown and not the timer. Otherwise the 1 second limit does the
    // closing. Both rounds bind the same path, which stop() frees at the end of each.
    auto made = OrvanCapabilitySocket::make(path_, halfClose ? 30 : 1, 262144,
                                            [held](AIJSONValue, std::stop_token stop, auto respond) {
                                              std::lock_guard lock(held->mutex);
                                              held->stop = stop;
                                              held->respond = std::move(respond);
                                            });
    ASSERT_TRUE(made);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.data(), path_.size());
    ASSERT_EQ(::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(descriptor, "{}\n", 3, MSG_NOSIGNAL), 3);
    // Ends only the sending side, so the descriptor can still observe the server's close.
    if (halfClose) ::shutdown(descriptor, SHUT_WR);
    pollfd readable{descriptor, POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 10'000), 1) << halfClose;
    char byte = 0;
    EXPECT_LE(::recv(descriptor, &byte, 1, 0), 0) << halfClose;  // closed without a byte
    ::close(descriptor);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool cancelled = false;
    while (!cancelled && std::chrono::steady_clock::now() < deadline) {
      {
        // The lock is dropped before each yield, so the handler can get in to store its token.
        std::lock_guard lock(held->mutex);
        cancelled = held->stop && held->stop->stop_requested();
      }
      if (!cancelled) std::this_thread::yield();
    }
    EXPECT_TRUE(cancelled) << halfClose;
    // A late answer is dropped without harm.
    std::lock_guard lock(held->mutex);
    if (held->respond) held->respond(AIJSONValue{{"late", true}});
    (*made)->stop();
  }
}

}  // namespace
}  // namespace Orvanta
