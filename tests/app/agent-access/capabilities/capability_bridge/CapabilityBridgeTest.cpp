/*
 * Runs capabilities through the executor as a job step would, and checks the replies and what
 * reaches the disk. The first fixture passes no app model, so it covers the workspace tools, the
 * owner check and the errors for a missing model. The second passes a real model, for steps that
 * change stored settings or inspect an artifact. Each call builds an invocation, gets a task from
 * the executor and blocks on it until the reply is there.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/agent-access/capabilities/OrvanArtifactStore.h"
#include "app/agent-access/capabilities/OrvanCapabilityBridge.h"
#include "app/model/AppModel.h"
#include "tests/app/agent-access/capabilities/CapabilityFailureCode.h"
#include "tests/app/support/ModelFixture.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

// The executor over a real AI Workspace service; no application model, as
// after the model was released.
class CapabilityBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_->prepareWorkspace()); }
  // The owner check is installed outside the fixture, so it is cleared here to keep one test's
  // grant from reaching the next.
  void TearDown() override { installMCPOwnerCheck({}); }

  // Builds a new executor for each call, so state carries over between calls only through the
  // shared service and the folder. The account function returns "A", which is what a non-local
  // owner such as "B" is held against.
  OrvanCapabilityReply run(std::string capability, AIJSONValue inputs, std::string owner = "local") {
    auto executor = makeCapabilityExecutor({nullptr, service_, root(), [] { return std::optional<std::string>("A"); }, nullptr});
    auto running = executor({UUID::random(), "s", std::move(capability), std::move(inputs), std::move(owner)}, {});
    return QCoro::waitFor(running);
  }
  fs::path root() const { return fs::path(folder_.path().toStdString()) / "AI Workspace"; }

  QTemporaryDir folder_;
  // root() reads folder_, so this member must stay declared after it.
  std::shared_ptr<AIWorkspaceService> service_ = std::make_shared<AIWorkspaceService>(root());
};

TEST_F(CapabilityBridgeTest, WorkspaceCapabilitiesUseTheAssistantsOwnTools) {
  const auto created = run("workspace.create_project.v1", {{"project", "Notes"}});
  ASSERT_TRUE(created) << describe(created.error());
  const auto written = run("workspace.write.v1", {{"project", "Notes"}, {"path", "a.md"}, {"text", "# Hello"}});
  ASSERT_TRUE(written) << describe(written.error());
  EXPECT_EQ(written->json["project"], "Notes");
  EXPECT_EQ(written->json["path"], "a.md");
  // Read straight from disk, to show that the write landed in the project's folder and not just in
  // the reply.
  std::ifstream file(root() / "Projects" / "Notes" / "a.md");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "# Hello");
  const auto listed = run("workspace.list.v1", AIJSONValue::object());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->json.size(), 1u);  // only "text" without project or path
  const auto readBack = run("workspace.read.v1", {{"project", "Notes"}, {"path", "a.md"}});
  ASSERT_TRUE(readBack);
  EXPECT_NE(readBack->json["text"].get<std::string>().find("# Hello"), std::string::npos);
}

TEST_F(CapabilityBridgeTest, NonLocalOwnersAreCheckedWhenTheStepRuns) {
  // "B" is not the current account "A", so its access counts as revoked. "mcp-1" is refused with a
  // code of its own while no owner check is installed.
  EXPECT_EQ(describe(run("workspace.list.v1", AIJSONValue::object(), "B").error()), "Agent access was revoked.");
  EXPECT_EQ(code(run("workspace.list.v1", AIJSONValue::object(), "mcp-1").error()), "permission_denied");
  // An MCP job runs while its owner holds the MCP grant.
  installMCPOwnerCheck([](const std::string& owner) { return owner == "mcp-1"; });
  EXPECT_TRUE(run("workspace.list.v1", AIJSONValue::object(), "mcp-1"));
  // The installed check grants "mcp-1" alone, so another MCP owner is still refused.
  EXPECT_EQ(code(run("workspace.list.v1", AIJSONValue::object(), "mcp-2").error()), "permission_denied");
}

TEST_F(CapabilityBridgeTest, TheScopeIsTestedBeforeTheModel) {
  // Both calls lack a model. The unknown scope is reported as such, which shows it is tested
  // first; the valid one gets as far as the missing model.
  EXPECT_EQ(code(run("app.snapshot.v1", {{"scope", "no such scope"}}).error()), "invalid_scope");
  EXPECT_EQ(describe(run("app.snapshot.v1", {{"scope", "weather"}}).error()), "The app model is no longer available.");
  EXPECT_EQ(describe(run("state.note.v1", AIJSONValue::object()).error()), "The app model closed.");
}

// A step is done once what it changed is on disk: with a folder where the
// settings file goes, a write fails with the reason and a read still answers.
class StoredCapabilityTest : public OrvantaTest::ModelFixture {};

TEST_F(StoredCapabilityTest, AStepWhoseChangeCannotBeSavedFailsAndAReadStillAnswers) {
  QTemporaryDir folder;
  const fs::path workspace = fs::path(folder.path().toStdString()) / "AI Workspace";
  auto executor = makeCapabilityExecutor(
      {&model(), std::make_shared<AIWorkspaceService>(workspace), workspace, [] { return std::optional<std::string>("A"); },
       nullptr});
  const auto run = [&](std::string capability, AIJSONValue inputs) {
    auto running = executor({UUID::random(), "s", std::move(capability), std::move(inputs), "local"}, {});
    return QCoro::waitFor(running);
  };
  // The folder takes the exact name of the settings file, so the file can't be written there.
  ASSERT_TRUE(fs::create_directory(store().folder() / (UserDefaults::standardSuiteName.toStdString() + ".json")));
  const auto read = run("state.note.v1", AIJSONValue::object());
  ASSERT_TRUE(read) << describe(read.error());
  // Uses the revision just read, so the step gets past the conflict check and fails only at
  // saving.
  const auto set = run("note.set.v1", {{"text", "new"}, {"expected_revision", read->json["revision"]}});
  ASSERT_FALSE(set);
  EXPECT_EQ(code(set.error()), "unavailable");
  EXPECT_EQ(describe(set.error()),
            "The settings could not be saved. The change was made but lasts only until Orvanta quits.");
  EXPECT_TRUE(run("state.note.v1", AIJSONValue::object()));
}

TEST_F(StoredCapabilityTest, AnArtifactIsInspectedByItsPathTrimmedAndAnEmptyPathIsRefused) {
  QTemporaryDir folder;
  const fs::path workspace = fs::path(folder.path().toStdString()) / "AI Workspace";
  OrvanArtifactStore store(workspace);
  // Places the artifact directly through a store on the same workspace folder that the executor is
  // given below, so both see the same files.
  const auto url = store.exportURL({UUID::random(), "shot", "image.export.v1", AIJSONValue::object(), "local"}, "png");
  ASSERT_TRUE(url);
  std::ofstream(*url, std::ios::binary) << "pixels";
  const auto receipt = store.writeReceipt(*url, "rev-1", "image/png");
  ASSERT_TRUE(receipt);
  auto executor = makeCapabilityExecutor(
      {&model(), std::make_shared<AIWorkspaceService>(workspace), workspace, [] { return std::optional<std::string>("A"); },
       nullptr});
  const auto inspect = [&](AIJSONValue inputs) {
    auto running = executor({UUID::random(), "s", "artifact.inspect.v1", std::move(inputs), "local"}, {});
    return QCoro::waitFor(running);
  };
  // The path gets a leading space and a trailing newline, and must still match the receipt's own
  // spelling once trimmed.
  const auto inspected = inspect({{"path", " " + (*receipt)["path"].get<std::string>() + "\n"}});
  ASSERT_TRUE(inspected) << describe(inspected.error());
  EXPECT_EQ(inspected->json["sha256"], (*receipt)["sha256"]);
  // An empty path and an absent one must give the same message.
  for (const auto& inputs : {AIJSONValue{{"path", ""}}, AIJSONValue::object()}) {
    const auto refused = inspect(inputs);
    ASSERT_FALSE(refused);
    EXPECT_EQ(describe(refused.error()), "The app action requires 'path'.") << inputs.dump();
  }
}

}  // namespace
}  // namespace Orvanta
