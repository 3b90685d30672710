// A write an agent is told has succeeded is on disk when it is told so: a
// note set over the agent socket, the program killed with SIGKILL right
// after the job reads "succeeded", and the note is there after the restart.
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "OffscreenApplicationTest.h"
#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/agent-access/capabilities/OrvanCapabilityAccess.h"
#include "app/agent-access/capabilities/OrvanCapabilityGrant.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One request on its own connection, as the socket serves them; the answer
// line, or null when the socket could not be reached or did not answer.
json agentRequest(const std::string& socketPath, const json& request) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string line = request.dump() + "\n";
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
      char buffer[4096];
      pollfd readable{fd, POLLIN, 0};
      while (::poll(&readable, 1, 10000) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
        if (answer.ends_with('\n')) break;
      }
    }
  }
  ::close(fd);
  auto parsed = json::parse(answer, nullptr, false);
  return parsed.is_discarded() ? json(nullptr) : parsed;
}

class AcknowledgedWrites : public OrvantaTest::OffscreenApplicationTest {
 protected:
  json request(const std::string& method, json params) {
    static int next = 0;
    return agentRequest(grant_.socket, {{"jsonrpc", "2.0"},
                                        {"id", ++next},
                                        {"method", method},
                                        {"params", std::move(params)},
                                        {"token", grant_.token}});
  }

  // Access on from launch, under a grant for the note.
  void grantNoteAccess() {
    auto made = Orvanta::makeCapabilityGrant({"note.set.v1", "state.note.v1"});
    ASSERT_TRUE(made);
    grant_ = std::move(*made);
    ASSERT_TRUE(Orvanta::writeCapabilityGrant(Orvanta::AIWorkspaceService::defaultRootURL(), grant_));
    storeSettings([](Orvanta::UserDefaults& defaults) {
      defaults.set(Orvanta::OrvanCapabilityAccess::accessEnabledKey, true);
    });
  }

  Orvanta::OrvanCapabilityGrant grant_;
};

TEST_F(AcknowledgedWrites, ANoteAnAgentIsToldWasSetSurvivesAKillRightAfter) {
  grantNoteAccess();
  if (HasFatalFailure()) return;
  constexpr int rounds = 20;
  std::string previous;
  std::string finished;  // the last round's job, forgotten by the next: eight are kept at most
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    QProcess& copy = start();
    // The killed copy's socket file stays until this one binds its own: the
    // first request that is answered at all shows the new copy serving.
    json listed;
    ASSERT_TRUE(waitFor([&] { return !(listed = request("list", json::object())).is_null() || hasEnded(copy); }, 30s));
    ASSERT_FALSE(hasEnded(copy)) << copy.readAllStandardError().toStdString();
    ASSERT_TRUE(listed.contains("result")) << listed.dump();

    // The restarted program reads what the killed one acknowledged, then sets the next note.
    const std::string text = "acknowledged write " + std::to_string(round);
    const json plan = {{"request_id", "round-" + std::to_string(round)},
                       {"steps",
                        {{{"id", "read"}, {"capability", "state.note.v1"}, {"inputs", json::object()}},
                         {{"id", "write"},
                          {"capability", "note.set.v1"},
                          {"inputs", {{"text", text}, {"expected_revision", {{"step", "read"}, {"field", "revision"}}}}}}}}};
    if (!finished.empty()) {
      const json forgotten = request("forget", {{"id", finished}});
      ASSERT_TRUE(forgotten.contains("result")) << forgotten.dump();
    }
    const json submitted = request("submit", plan);
    ASSERT_TRUE(submitted.contains("result")) << submitted.dump();
    const std::string job = submitted["result"]["id"];
    finished = job;
    json status;
    ASSERT_TRUE(waitFor(
        [&] {
          status = request("status", {{"id", job}, {"step", "read"}});
          const json state = status.contains("result") ? status["result"]["state"] : json();
          return state == "succeeded" || state == "failed" || state == "cancelled";
        },
        20s))
        << status.dump();
    kill9(copy);
    ASSERT_EQ(status["result"]["state"], "succeeded") << status.dump();

    // What this copy read at its start: the note the killed one acknowledged.
    if (round > 1) EXPECT_EQ(status["result"]["steps"][0]["output"]["text"], previous) << status.dump();
    previous = text;
    const auto stored = Orvanta::UserDefaults::open(Orvanta::UserDefaults::standardSuiteName, configHome());
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ((*stored)->string("desktopNote"), QString::fromStdString(text)) << "lost after its success was read";
  }
}

}  // namespace
