// The update relaunch with the real media editor over a temporary projects
// folder: its selection comes back once the reopened project has rebuilt,
// and a retired audio workspace in the snapshot becomes the open
// "Recovered Audio Project", or is reported whole when a clip is damaged.
#include "TestPaths.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

#include "app/media-editor/model/VideoEditorModel.h"
#include "app/model/keepawake/KeepAwakeFixture.h"
#include "tests/app/support/EventWait.h"
#include "tests/app/support/LoadedVideoEditor.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

QCoro::Task<void> finish(QCoro::Task<std::expected<void, QString>> task, std::optional<std::expected<void, QString>>& result) {
  result = co_await task;
}

class EditorRestartTest : public ::testing::Test {
 protected:
  EditorRestartTest() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    store_ = std::move(*UserDefaults::open(UserDefaults::standardSuiteName, home_.path()));
    seedProject(2);
    makeModel();
  }
  ~EditorRestartTest() override {
    if (model_) model_->prepareForTermination();
    model_.reset();
    OrvantaTest::finishPoolWork();
  }

  void seedProject(int clips) {
    VideoEditorSavedProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Seeded");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    project.tracks = defaultTracks();
    for (int i = 0; i < clips; ++i) {
      VideoEditorSavedClip clip;
      clip.id = QUuid::createUuid();
      clip.sourcePath = QStringLiteral("/nowhere/%1.mov").arg(i);
      clip.sourceDuration = 3;
      clip.trackID = project.tracks->front().id;
      project.clips.push_back(clip);
    }
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / "projects.json", std::ios::binary) << *encodeArchive({1, project.id, {project}});
  }

  // A fresh application model and editor over the same settings and
  // projects folder, as after a relaunch.
  void makeModel() {
    if (model_) model_->prepareForTermination();
    model_.reset();
    AppModelServices services;
    services.sensor = sensor_;
    services.powerController = power_;
    auto editor = OrvantaTest::loadedVideoEditor(std::make_unique<VideoEditorModel>(root_, clock_));
    editor_ = editor.get();
    services.videoEditor = std::move(editor);
    model_ = std::make_unique<AppModel>(*store_, std::move(services));
    model_->installClock(clock_);
    model_->installPowerEvents(std::make_unique<FakePowerEvents>());
    model_->crashWatchdogCandidates = {QStringLiteral(ORVANTA_WATCHDOG_PATH)};
  }

  // Lets the editor's rebuild and the waits for it pass, and the save on
  // a worker end: up to ten seconds of the clock, a tenth of it for each
  // 50 ms the worker is given.
  template <typename Task>
  void drive(Task& task) {
    int steps = 0;
    QElapsedTimer sinceStep;
    sinceStep.start();
    ASSERT_TRUE(OrvantaTest::waitUntil([&] {
      if (!task.isReady() && steps < 100 && (steps == 0 || sinceStep.elapsed() >= 50)) {
        clock_->advance(0.1);
        ++steps;
        sinceStep.restart();
      }
      return task.isReady();
    })) << "the task did not end";
  }
  void restore() {
    auto restoring = model_->restoreUpdateWorkspace();
    drive(restoring);
  }

  static RetiredAudioWorkspace::Clip retiredClip(double duration) {
    RetiredAudioWorkspace::Clip clip;
    clip.id = QUuid::createUuid();
    clip.sourceURL = QUrl::fromLocalFile(QStringLiteral("/music/take.wav"));
    clip.title = QStringLiteral("Take");
    clip.duration = duration;
    clip.selection = {0, duration};
    return clip;
  }

  TemporaryConfigHome home_;
  QTemporaryDir projects_;
  std::filesystem::path root_ = std::filesystem::path(projects_.path().toStdString()) / "Video Editor";
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<SetSensor> sensor_ = std::make_shared<SetSensor>(clock_);
  std::shared_ptr<ScriptedPowerController> power_ = std::make_shared<ScriptedPowerController>();
  std::unique_ptr<UserDefaults> store_;
  VideoEditorModel* editor_ = nullptr;
  std::unique_ptr<AppModel> model_;
};

TEST_F(EditorRestartTest, TheSelectionComesBackAfterTheRelaunch) {
  const QUuid second = editor_->clips()[1].id;
  editor_->selectClip(second);
  std::optional<std::expected<void, QString>> prepared;
  auto preparing = finish(model_->prepareForUpdateRestart("/data/UpdateRecovery/Synth.kestloop"), prepared);
  drive(preparing);
  ASSERT_TRUE(prepared && *prepared) << (prepared ? prepared->error().toStdString() : "not finished");
  const auto before = editor_->restartState();

  makeModel();
  ASSERT_NE(editor_->status().selectedClipID, second) << "a new start selects the first clip";
  ASSERT_TRUE(editor_->isRebuilding());
  restore();
  EXPECT_FALSE(model_->errorMessage());
  EXPECT_EQ(editor_->restartState(), before);
  EXPECT_FALSE(editor_->isPlaying());
}

TEST_F(EditorRestartTest, ARetiredWorkspaceOpensAsTheRecoveredProjectOrIsRefusedWhole) {
  // An empty open project: the recovered one is opened.
  model_->prepareForTermination();
  model_.reset();
  seedProject(0);
  AppUpdateRestartState state;
  state.astronomy.referenceDate = clock_->wall;
  RetiredAudioWorkspace workspace;
  workspace.clips = {retiredClip(4), retiredClip(2)};
  workspace.selectedClipID = workspace.clips[1].id;
  state.retiredAudioWorkspace = workspace;
  ASSERT_TRUE(saveAppUpdateRestartState(state, *store_));
  makeModel();
  restore();
  EXPECT_FALSE(model_->errorMessage());
  EXPECT_EQ(editor_->projectName(), QStringLiteral("Recovered Audio Project"));
  EXPECT_TRUE(editor_->isAudioMode());
  EXPECT_EQ(editor_->status().selectedClipID, workspace.clips[1].id);
  EXPECT_EQ(editor_->savedProjects().size(), 2u);

  // A clip of no length refuses the workspace: reported, nothing added.
  workspace.clips = {retiredClip(4), retiredClip(0)};
  state.retiredAudioWorkspace = workspace;
  ASSERT_TRUE(saveAppUpdateRestartState(state, *store_));
  makeModel();
  restore();
  ASSERT_TRUE(model_->errorMessage());
  EXPECT_TRUE(model_->errorMessage()->contains(QStringLiteral("isn\u2019t in the correct format")))
      << model_->errorMessage()->toStdString();
  EXPECT_EQ(editor_->savedProjects().size(), 2u);
  EXPECT_TRUE(store_->hasStoredValue(appUpdateRestartStateRecoveryKey));
}

}  // namespace
}  // namespace OrvantaTest
