// The assistant's project commands over an editor with a projects folder:
// a new or duplicated project is answered once it exists, carries the asked
// name and is on disk, and an edit is answered once its save landed, with
// the clock standing still.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <fstream>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/media-access/AIFileAccessBroker.h"
#include "app/commands/media-control/AIVideoEditorControl.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "tests/app/support/HeldConsentPrompter.h"
#include "tests/app/support/LoadedVideoEditor.h"
#include "tests/app/support/ManualClock.h"
#include "tests/app/support/MediaFixtures.h"
#include "tests/app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

class StoredProjectCommands : public OrvantaTest::ModelFixture {
 protected:
  QTemporaryDir temporary;
  std::filesystem::path root = std::filesystem::path(temporary.path().toStdString()) / "Video Editor";
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();

  void SetUp() override { installVideoEditorControl(); }
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    services.videoEditor = std::make_unique<VideoEditorModel>(root, clock);
    // The assistant's workspace (its inspection sheets) in the temporary folder too.
    services.storageRoot = std::filesystem::path(temporary.path().toStdString()) / "Storage";
    auto app = std::make_unique<AppModel>(store(), std::move(services));
    OrvantaTest::waitForProjectsLoad(editor(*app));
    return app;
  }
  static VideoEditorModel& editor(AppModel& app) { return *dynamic_cast<VideoEditorModel*>(app.videoEditor()); }
  VideoEditorModel& editor() { return editor(model()); }
  AIControlReply run(const char* command, const AIJSONValue& arguments = AIJSONValue::object()) {
    return QCoro::waitFor(performModuleControl(QStringLiteral("videoEditor"), QString::fromLatin1(command), arguments,
                                               model(), {}));
  }
  // One project of one clip of `movie` (its sound heard when `sound`), the
  // editor made over it and its timeline built.
  void seed(const QString& movie, VideoEditorCropAspect aspect, bool sound = false) {
    VideoEditorSavedProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Sheet");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    project.cropAspect = aspect;
    const QUuid track = QUuid::createUuid();
    project.tracks = std::vector<VideoEditorTrack>{{track, VideoEditorMediaKind::video, "V1", {}, {}, {}}};
    VideoEditorSavedClip clip;
    clip.id = QUuid::createUuid();
    clip.sourcePath = movie;
    clip.title = QStringLiteral("red.mp4");
    clip.sourceDuration = 2;
    clip.trackID = track;
    if (sound) {
      clip.hasAudio = clip.includesAudio = true;
      // Whole peaks: the restore reads none, so no save waits on the ManualClock.
      clip.waveformPeaks = std::vector<float>(180, 0.5f);
    }
    project.clips.push_back(clip);
    std::filesystem::create_directories(root);
    std::ofstream(root / "projects.json", std::ios::binary) << *encodeArchive({1, project.id, {project}});
    ASSERT_EQ(editor().clips().size(), 1u);
    clock->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor().isRebuilding() && editor().composition(); }, 60'000));
  }
  VideoEditorProjectArchive stored() {
    std::ifstream in(root / "projects.json", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto archive = decodeArchive(bytes);
    EXPECT_TRUE(archive.has_value());
    return archive.value_or(VideoEditorProjectArchive{});
  }
  std::vector<QString> storedNames() {
    std::vector<QString> names;
    for (const auto& project : stored().projects) names.push_back(project.name);
    return names;
  }
};

TEST_F(StoredProjectCommands, ANewOrDuplicatedProjectIsAnsweredOnceMadeNamedAndSaved) {
  const QUuid first = editor().currentProjectID();
  const auto made = run("new_project", {{"name", "Beach\nDay"}});
  ASSERT_TRUE(made) << message(made.error()).toStdString();
  EXPECT_NE(editor().currentProjectID(), first);
  EXPECT_EQ(editor().projectName(), QStringLiteral("Beach\nDay"));
  EXPECT_TRUE(made->contains(QStringLiteral("'Beach Day'"))) << made->toStdString();
  EXPECT_EQ(stored().activeProjectID, editor().currentProjectID());
  EXPECT_EQ(storedNames(), (std::vector<QString>{QStringLiteral("Untitled Project"), QStringLiteral("Beach\nDay")}));

  const auto copied = run("duplicate_project", {{"name", "Dunes"}});
  ASSERT_TRUE(copied) << message(copied.error()).toStdString();
  EXPECT_EQ(stored().activeProjectID, editor().currentProjectID());
  EXPECT_EQ(storedNames().back(), QStringLiteral("Dunes"));
  const auto unnamed = run("new_project");
  ASSERT_TRUE(unnamed) << message(unnamed.error()).toStdString();
  EXPECT_EQ(storedNames().size(), 4u);
  EXPECT_FALSE(run("new_project", {{"name", 3}}));
  EXPECT_EQ(storedNames().size(), 4u) << "a refused name makes nothing";
}

// A refusal the editor gives no words for is answered as the save it is.
TEST_F(StoredProjectCommands, ARefusedNewOrDuplicateWithoutTheEditorsWordsIsAnUnsavedProject) {
  editor().shutdown();
  ASSERT_FALSE(editor().feedback());
  for (const char* command : {"new_project", "duplicate_project"}) {
    const auto refused = run(command);
    ASSERT_FALSE(refused) << command;
    EXPECT_EQ(message(refused.error()), QStringLiteral("The project could not be saved.")) << command;
  }
}

TEST_F(StoredProjectCommands, AnEditIsAnsweredAfterItsSave) {
  ASSERT_TRUE(run("rename_project", {{"name", "Harbour"}}));
  EXPECT_FALSE(editor().hasPendingProjectSave());
  EXPECT_EQ(storedNames(), (std::vector<QString>{QStringLiteral("Harbour")}));
  ASSERT_TRUE(run("add_track", {{"kind", "audio"}}));
  ASSERT_EQ(stored().projects.size(), 1u);
  EXPECT_EQ(stored().projects[0].tracks->size(), editor().tracks().size());
}

// Over a projects.json that did not load nothing is saved: an edit is
// answered as not saved, with the load's message, and the file stays as it
// was; a command that changes nothing still answers.
TEST_F(StoredProjectCommands, AnEditOverAnArchiveThatDidNotLoadIsAnsweredAsNotSaved) {
  std::filesystem::create_directories(root);
  std::ofstream(root / "projects.json", std::ios::binary) << "not an archive";
  const auto renamed = run("rename_project", {{"name", "Harbour"}});
  ASSERT_FALSE(renamed);
  EXPECT_TRUE(message(renamed.error()).startsWith("The change was made, but the project could not be saved: Saved video "
                                                  "projects could not be loaded"))
      << message(renamed.error()).toStdString();
  EXPECT_EQ(editor().projectName(), QStringLiteral("Harbour"));
  const auto status = run("pause");
  EXPECT_TRUE(status) << message(status.error()).toStdString();
  // A copy would be saved first, over the archive that did not load.
  const auto copied = run("duplicate_project");
  ASSERT_FALSE(copied);
  EXPECT_TRUE(message(copied.error()).contains("Could not save project: "))
      << message(copied.error()).toStdString();
  std::ifstream in(root / "projects.json", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "not an archive");
}

// The sheet shows the timeline as the preview's player does: the whole
// 16:9 picture of a cinema-cropped project, not the export's 2.39:1 cut.
TEST_F(StoredProjectCommands, TheTimelineSheetShowsThePreviewsPictures) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto movie = media.make("red.mp4", {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=2",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p"});
  ASSERT_TRUE(movie) << movie.error().toStdString();
  seed(*movie, VideoEditorCropAspect::cinema);

  auto prompter = std::make_shared<OrvantaTest::HeldConsentPrompter>();
  prompter->dismissed = true;  // allowed at once
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), prompter));
  const auto reply = run("inspect_timeline", {{"times", {1}}});
  installFileAccessBroker(nullptr);
  ASSERT_TRUE(reply) << message(reply.error()).toStdString();
  const QDir inspections(QString::fromStdString((model().aiWorkspaceRootURL() / "Inspections").string()));
  const QStringList sheets = inspections.entryList(QDir::Files);
  ASSERT_EQ(sheets.size(), 1);
  const QImage sheet(inspections.filePath(sheets.front()));
  ASSERT_FALSE(sheet.isNull());
  // The first cell is 472 × 397 from (4, 4): a 16:9 frame fills it from y ≈ 70,
  // a 2.39:1 one only from y ≈ 104.
  const QColor inside = sheet.pixelColor(240, 85);
  EXPECT_GT(inside.red(), 180) << "the picture's top rows";
  EXPECT_LT(inside.green(), 80);
}

// The sound is analysed before the sheet's folder is prepared: a folder
// that cannot be used fails the inspection after the analysis's line.
TEST_F(StoredProjectCommands, TheTimelineIsAnalysedBeforeTheSheetsFolderFails) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto movie = media.make("red.mp4", {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=2", "-f",
                                            "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264",
                                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
  ASSERT_TRUE(movie) << movie.error().toStdString();
  seed(*movie, VideoEditorCropAspect::widescreen, true);
  // A file where the folder would be.
  std::filesystem::create_directories(model().aiWorkspaceRootURL());
  std::ofstream(model().aiWorkspaceRootURL() / "Inspections") << "not a folder";

  auto prompter = std::make_shared<OrvantaTest::HeldConsentPrompter>();
  prompter->dismissed = true;  // allowed at once
  installFileAccessBroker(std::make_shared<AIFileAccessBroker>(store(), prompter));
  std::vector<QString> lines;
  const auto reply = QCoro::waitFor(performModuleControl(QStringLiteral("videoEditor"), QStringLiteral("inspect_timeline"),
                                                         {{"times", {1}}}, model(),
                                                         [&](const QString& line) { lines.push_back(line); }));
  installFileAccessBroker(nullptr);
  ASSERT_FALSE(reply);
  EXPECT_EQ(message(reply.error()), "The provider returned unsupported or invalid image data.");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), QStringLiteral("Analyzing the waveform and transient timing in red.mp4\u2026"));
  EXPECT_TRUE(std::filesystem::is_regular_file(model().aiWorkspaceRootURL() / "Inspections"));
}

}  // namespace
