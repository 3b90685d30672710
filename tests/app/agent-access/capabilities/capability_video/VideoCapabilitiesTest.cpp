// The media editor's agent capabilities over the real editor model and
// engine: the read's revision (stable across a save, moved by a rename),
// every refusal of the export with its code and message, the reads asked
// while the archive still loads, an export into the
// step's artifact file with its receipt, a stopped step cancelling the
// export first, and a copy whose timeline cannot be built failing after the
// whole wait for it.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTest>
#include <QTimer>

#include "app/agent-access/capabilities/OrvanCapabilities.h"
#include "app/agent-access/capabilities/OrvanNativeCapabilityReads.h"
#include "app/agent-access/capabilities/OrvanVideoCapabilities.h"
#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/commands/app-data-scopes/AIAppDataCapture.h"
#include "app/commands/control/AIAppToolRoute.h"
#include "app/commands/control/AIModuleControl.h"
#include "tests/app/agent-access/capabilities/capability_video/VideoProjectFixture.h"

namespace Orvanta {
namespace {

namespace fs = std::filesystem;

class VideoCapabilitiesTest : public VideoProjectFixture {
 protected:
  int steps = 0;

  OrvanCapabilityReply perform(const std::string& capability, AIJSONValue inputs = AIJSONValue::object(),
                               std::stop_token stop = {}) {
    OrvanCapabilityInvocation invocation{UUID::random(), "step" + std::to_string(++steps), capability,
                                         std::move(inputs), "local"};
    auto running = OrvanVideoCapabilities::perform(std::move(invocation), model(), root() / "AI Workspace", stop);
    return QCoro::waitFor(running);
  }

  AIJSONValue state() {
    auto read = perform("state.video.v1");
    EXPECT_TRUE(read) << (read ? "" : describe(read.error()));
    if (!read) return {};
    EXPECT_TRUE(OrvanCapabilities::validateResult(read->json, "state.video.v1")) << read->json.dump();
    return read->json;
  }

  AIJSONValue exportInputs(const AIJSONValue& read) {
    return AIJSONValue{{"project_id", read["project_id"]}, {"expected_revision", read["revision"]},
                       {"resolution", "720p"}};
  }

};

TEST_F(VideoCapabilitiesTest, TheRevisionStaysAcrossASaveAndMovesWithARename) {
  source = movie;
  const auto first = state();
  EXPECT_EQ(first["revision"].get<std::string>().size(), 64u);
  EXPECT_EQ(first["clips"].size(), 1u);
  EXPECT_EQ(first["clips"][0]["kind"], "video");
  ASSERT_TRUE(editor->saveProjectNow());
  EXPECT_EQ(state()["revision"], first["revision"]);
  editor->renameProject(QStringLiteral("Renamed"));
  const auto renamed = state();
  EXPECT_NE(renamed["revision"], first["revision"]);
  EXPECT_EQ(renamed["name"], "Renamed");
}

// Asked while the editor still reads its archive, the read and the
// export's check answer from the saved project, not the placeholder.
TEST_F(VideoCapabilitiesTest, ReadsAskedWhileTheArchiveLoadsAnswerFromTheLoadedProject) {
  source = movie;
  waitsForLoad = false;
  model();
  ASSERT_TRUE(editor->isLoadingProjects());
  const auto first = state();
  EXPECT_EQ(first["name"], "Agent");
  EXPECT_EQ(first["project_id"], OrvanNativeCapabilities::uuidText(projectID));
  EXPECT_EQ(first["clips"].size(), 1u);

  dropModel();
  editor = nullptr;
  model();
  ASSERT_TRUE(editor->isLoadingProjects());
  auto refused = perform("video.export.v1", {{"project_id", projectID.toString(QUuid::WithoutBraces).toStdString()},
                                             {"expected_revision", std::string(64, '0')}});
  ASSERT_FALSE(refused);
  ASSERT_NE(failureOf(refused.error()), nullptr) << describe(refused.error());
  EXPECT_EQ(failureOf(refused.error())->message, "The video project changed; read it again.")
      << "the loaded project is the current one";

  dropModel();
  editor = nullptr;
  model();
  ASSERT_TRUE(editor->isLoadingProjects());
  installAIAppDataCapturing(std::make_shared<AppModelAppDataCapturing>(model()));
  AIWorkspaceToolCall call;
  call.action = AIWorkspaceToolCall::Action::readAppData;
  call.scope = QStringLiteral("video_editor");
  auto reading = performAppToolCall(std::move(call), model(), {});
  const auto read = QCoro::waitFor(reading);
  installAIAppDataCapturing(nullptr);
  ASSERT_TRUE(read) << message(read.error()).toStdString();
  EXPECT_TRUE(read->contains(QStringLiteral("\nProject: Agent ("))) << read->toStdString();
}

TEST_F(VideoCapabilitiesTest, AStaleOrForeignRequestIsRefusedWithItsCodeAndMessage) {
  source = movie;
  const auto read = state();
  struct Case {
    AIJSONValue inputs;
    const char* code;
    const char* message;
  };
  for (const Case& c :
       {Case{{{"project_id", "7C1D6A0E-0000-4000-8000-000000000001"}, {"expected_revision", read["revision"]}},
             "revision_conflict", "Select and read the intended project before exporting."},
        Case{{{"project_id", read["project_id"]}, {"expected_revision", std::string(64, '0')}}, "revision_conflict",
             "The video project changed; read it again."}}) {
    auto refused = perform("video.export.v1", c.inputs);
    ASSERT_FALSE(refused);
    ASSERT_NE(failureOf(refused.error()), nullptr) << describe(refused.error());
    EXPECT_EQ(failureOf(refused.error())->code, c.code);
    EXPECT_EQ(failureOf(refused.error())->message, c.message);
  }
}

TEST_F(VideoCapabilitiesTest, MissingMediaIsRefusedBeforeAnyCopyExports) {
  source = media.path("gone.mp4");
  auto refused = perform("video.export.v1", exportInputs(state()));
  ASSERT_FALSE(refused);
  ASSERT_NE(failureOf(refused.error()), nullptr);
  EXPECT_EQ(failureOf(refused.error())->code, "missing_media");
  EXPECT_EQ(failureOf(refused.error())->message, "All source files must be available for export.");
}

TEST_F(VideoCapabilitiesTest, ACopyThatCannotBeBuiltFailsAfterItsWait) {
  auto manual = std::make_shared<OrvantaTest::ManualClock>();
  clock = manual;
  source = media.path("broken.mp4");
  {
    QFile broken(source);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a movie at all");
  }
  OrvanCapabilityInvocation invocation{UUID::random(), "step-broken", "video.export.v1", exportInputs(state()),
                                       "local"};
  auto running = OrvanVideoCapabilities::perform(std::move(invocation), model(), root() / "AI Workspace", {});
  // The copy's build starts and fails; the wait goes on to its two minutes.
  manual->advance(1);
  EXPECT_FALSE(QTest::qWaitFor([&] { return running.isReady(); }, 1'000)) << "answered before its wait";
  manual->advance(121);
  const auto refused = QCoro::waitFor(running);
  ASSERT_FALSE(refused);
  ASSERT_NE(failureOf(refused.error()), nullptr);
  EXPECT_EQ(failureOf(refused.error())->code, "composition_timeout");
  EXPECT_EQ(failureOf(refused.error())->message, "The project could not be prepared for export.");
}

TEST_F(VideoCapabilitiesTest, AnExportLandsInTheStepsArtifactWithItsReceipt) {
  source = movie;
  const auto read = state();
  auto exported = perform("video.export.v1", exportInputs(read));
  ASSERT_TRUE(exported) << describe(exported.error());
  EXPECT_TRUE(OrvanCapabilities::validateResult(exported->json, "video.export.v1")) << exported->json.dump();
  EXPECT_EQ(exported->json["media_type"], "video/mp4");
  EXPECT_EQ(exported->json["source_revision"], read["revision"]);
  const QString file = QString::fromStdString((root() / "AI Workspace" / exported->json["path"].get<std::string>()).string());
  auto info = media.ffprobeJSON(file);
  ASSERT_TRUE(info) << info.error().toStdString();
  EXPECT_EQ(info->at("streams")[0]["width"], 1280);
  EXPECT_FALSE(editor->isExporting()) << "the user's editor never exported";
}

TEST_F(VideoCapabilitiesTest, AProjectOfSoundAloneExportsAnAudioFile) {
  auto sound = media.make("tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"});
  ASSERT_TRUE(sound) << sound.error().toStdString();
  source = *sound;
  kind = VideoEditorMediaKind::audio;
  auto exported = perform("video.export.v1", exportInputs(state()));
  ASSERT_TRUE(exported) << describe(exported.error());
  EXPECT_EQ(exported->json["media_type"], "audio/mp4");
  const std::string path = exported->json["path"].get<std::string>();
  EXPECT_TRUE(path.ends_with(".m4a")) << path;
  auto info = media.ffprobeJSON(QString::fromStdString((root() / "AI Workspace" / path).string()));
  ASSERT_TRUE(info) << info.error().toStdString();
  ASSERT_EQ(info->at("streams").size(), 1u);
  EXPECT_EQ(info->at("streams")[0]["codec_type"], "audio");
}

TEST_F(VideoCapabilitiesTest, AStoppedStepCancelsTheExportFirst) {
  source = movie;
  const auto inputs = exportInputs(state());
  std::stop_source stop;
  OrvanCapabilityInvocation invocation{UUID::random(), "stopped", "video.export.v1", inputs, "local"};
  auto running = OrvanVideoCapabilities::perform(std::move(invocation), model(), root() / "AI Workspace",
                                                 stop.get_token());
  // Stopped once the export has reserved its staging file beside the artifact.
  const fs::path jobs = root() / "AI Workspace" / "Exports" / "Capability Jobs";
  bool sawStaging = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    std::error_code ignored;
    for (fs::recursive_directory_iterator entry(jobs, ignored), end; entry != end; entry.increment(ignored)) {
      if (entry->path().filename().string().starts_with(".Orvanta-")) {
        sawStaging = true;
        stop.request_stop();
        watch.stop();
      }
    }
  });
  watch.start(10);
  auto reply = QCoro::waitFor(running);
  ASSERT_FALSE(reply);
  EXPECT_TRUE(std::holds_alternative<OrvanCancellation>(reply.error())) << describe(reply.error());
  EXPECT_TRUE(sawStaging) << "the export had started";
  // Nothing of the export is left in the step's folder.
  for (const auto& entry : fs::recursive_directory_iterator(jobs)) {
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  }
}

}  // namespace
}  // namespace Orvanta
