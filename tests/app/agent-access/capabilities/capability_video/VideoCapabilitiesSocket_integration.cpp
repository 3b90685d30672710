// The editor's agent capabilities as an outside agent reaches them: a client
// process on the agent socket submits plans to the runtime of the running
// program's wiring (its bridge over the application model) and reads their
// steps back, so every layer between the socket and the editor takes part.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTest>

#include <chrono>
#include <cstdlib>

#include "app/agent-access/capabilities/OrvanCapabilityAccess.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/agent-access/capabilities/OrvanCapabilityBridge.h"
#include "tests/app/agent-access/capabilities/capability_access/AgentSocketClient.h"
#include "tests/app/agent-access/capabilities/capability_video/VideoProjectFixture.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

class VideoCapabilitiesSocketTest : public VideoProjectFixture {
 protected:
  void SetUp() override {
    VideoProjectFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Socket paths must stay short.
    char pattern[] = "/tmp/ovXXXXXX";
    runtimeFolder_ = ::mkdtemp(pattern);
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);
    defaults_ = std::move(*UserDefaults::open(QStringLiteral("video-agent"), folder.path().toStdString()));
  }

  void TearDown() override {
    access_.reset();
    VideoProjectFixture::TearDown();
    if (!runtimeFolder_.empty()) fs::remove_all(runtimeFolder_);
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  fs::path workspace() const { return root() / "AI Workspace"; }

  // The program's wiring with consent given to the editor's two entries.
  void enableAccess() {
    auto holder = std::make_shared<std::weak_ptr<OrvanCapabilityAccess>>();
    OrvanCapabilityBridgeEnvironment bridge{&model(), nullptr, workspace(),
                                            [holder]() -> std::optional<std::string> {
                                              const auto access = holder->lock();
                                              if (!access || !access->capabilityGrant()) return std::nullopt;
                                              return access->capabilityGrant()->owner;
                                            },
                                            nullptr};
    auto runtime =
        std::make_shared<OrvanCapabilityRuntime>(workspace() / "Capability Jobs", makeCapabilityExecutor(bridge));
    access_ = std::make_shared<OrvanCapabilityAccess>(
        OrvanCapabilityAccessEnvironment{workspace(), defaults_.get(), [](const auto&) { return true; }},
        std::move(runtime));
    *holder = access_;
    auto enabling = access_->runCapabilityCommand(
        QStringLiteral("access_enable"), {{"capabilities", {"state.video.v1", "video.export.v1"}}});
    const auto enabled = AIJSONValue::parse(QCoro::waitFor(enabling).toStdString());
    ASSERT_EQ(enabled["ok"], true) << enabled.dump();
  }

  AIJSONValue rpc(const std::string& method, AIJSONValue params) {
    const std::string line = AIJSONValue{{"jsonrpc", "2.0"},
                                         {"id", ++requests_},
                                         {"method", method},
                                         {"params", std::move(params)},
                                         {"token", access_->capabilityGrant()->token}}
                                 .dump() +
                             "\n";
    const std::string reply = OrvantaTest::agentSocketExchange(access_->capabilityGrant()->socket, line, 60);
    if (reply == "CLOSED" || reply.empty()) return AIJSONValue(reply);
    return AIJSONValue::parse(reply);
  }

  // Submits a one-step plan; answers the job's id.
  std::string submit(const std::string& capability, AIJSONValue inputs) {
    const auto submitted =
        rpc("submit", {{"request_id", "r" + std::to_string(requests_)},
                       {"steps", AIJSONValue::array({{{"id", "only"}, {"capability", capability}, {"inputs", inputs}}})}});
    EXPECT_TRUE(submitted.contains("result")) << submitted.dump();
    return submitted.contains("result") ? submitted["result"]["id"].get<std::string>() : std::string();
  }

  // The job's one step once it has ended (or its last state after a minute).
  AIJSONValue finishedStep(const std::string& job) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    AIJSONValue step;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto status = rpc("status", {{"id", job}, {"step", "only"}});
      if (!status.contains("result")) return status;
      step = status["result"]["steps"][0];
      const std::string state = step["state"].get<std::string>();
      if (state != "pending" && state != "running") return step;
      QTest::qWait(20);
    }
    return step;
  }

  AIJSONValue readState() {
    const auto step = finishedStep(submit("state.video.v1", AIJSONValue::object()));
    EXPECT_EQ(step["state"], "succeeded") << step.dump();
    return step.contains("output") ? step["output"] : AIJSONValue();
  }

  std::string runtimeFolder_;
  std::unique_ptr<UserDefaults> defaults_;
  std::shared_ptr<OrvanCapabilityAccess> access_;
  int requests_ = 0;
};

TEST_F(VideoCapabilitiesSocketTest, AnAgentReadsTheProjectAndExportsItsRevision) {
  source = movie;
  enableAccess();
  const auto first = readState();
  ASSERT_EQ(first["revision"].get<std::string>().size(), 64u) << first.dump();
  EXPECT_EQ(first["clips"].size(), 1u);
  ASSERT_TRUE(editor->saveProjectNow());
  EXPECT_EQ(readState()["revision"], first["revision"]);
  editor->renameProject(QStringLiteral("Renamed"));
  const auto renamed = readState();
  EXPECT_NE(renamed["revision"], first["revision"]);

  const auto exported = finishedStep(submit(
      "video.export.v1",
      {{"project_id", renamed["project_id"]}, {"expected_revision", renamed["revision"]}, {"resolution", "720p"}}));
  ASSERT_EQ(exported["state"], "succeeded") << exported.dump();
  EXPECT_EQ(exported["output"]["source_revision"], renamed["revision"]);
  const QString file = QString::fromStdString((workspace() / exported["output"]["path"].get<std::string>()).string());
  auto info = media.ffprobeJSON(file);
  ASSERT_TRUE(info) << info.error().toStdString();
  EXPECT_EQ(info->at("streams")[0]["width"], 1280);
}

TEST_F(VideoCapabilitiesSocketTest, RefusalsReachTheAgentWithTheirCodeAndMessage) {
  source = movie;
  enableAccess();
  const auto read = readState();
  struct Case {
    AIJSONValue inputs;
    const char* code;
    const char* message;
  };
  for (const Case& c :
       {Case{{{"project_id", "7C1D6A0E-0000-4000-8000-000000000001"},
              {"expected_revision", read["revision"]},
              {"resolution", "720p"}},
             "revision_conflict", "Select and read the intended project before exporting."},
        Case{{{"project_id", read["project_id"]}, {"expected_revision", std::string(64, '0')}, {"resolution", "720p"}},
             "revision_conflict", "The video project changed; read it again."}}) {
    const auto step = finishedStep(submit("video.export.v1", c.inputs));
    EXPECT_EQ(step["state"], "failed") << step.dump();
    EXPECT_EQ(step["error"]["code"], c.code) << step.dump();
    EXPECT_EQ(step["error"]["message"], c.message) << step.dump();
  }
}

TEST_F(VideoCapabilitiesSocketTest, ACancelledJobStopsItsExportAndLeavesNoFile) {
  source = movie;
  enableAccess();
  const auto read = readState();
  const std::string job = submit(
      "video.export.v1",
      {{"project_id", read["project_id"]}, {"expected_revision", read["revision"]}, {"resolution", "720p"}});
  // Cancelled once the export has reserved its staging file beside the artifact.
  const fs::path jobs = workspace() / "Exports" / "Capability Jobs";
  const auto staged = [&] {
    std::error_code ignored;
    for (fs::recursive_directory_iterator entry(jobs, ignored), end; entry != end; entry.increment(ignored)) {
      if (entry->path().filename().string().starts_with(".Orvanta-")) return true;
    }
    return false;
  };
  EXPECT_TRUE(QTest::qWaitFor(staged, 60'000)) << "the export had started";
  const auto cancelled = rpc("cancel", {{"id", job}});
  ASSERT_TRUE(cancelled.contains("result")) << cancelled.dump();
  // A write stopped midway is reported as of unknown outcome; the export
  // itself was stopped and cleaned up before that answer.
  const auto step = finishedStep(job);
  EXPECT_EQ(step["state"], "failed") << step.dump();
  EXPECT_EQ(step["error"]["code"], "outcome_unknown") << step.dump();
  for (const auto& entry : fs::recursive_directory_iterator(jobs)) {
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }
}

}  // namespace
}  // namespace Orvanta
