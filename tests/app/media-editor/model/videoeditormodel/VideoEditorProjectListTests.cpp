// The project list on a temporary store: new, duplicate, open, delete,
// clear and rename, read back from projects.json; a failed save refuses; a
// switch keeps nothing of the old project; the archive is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/platform/media/MediaComposition.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/LoadedVideoEditor.h"

namespace {

using namespace Orvanta;

// Exercises the saved project list by driving a model over a temporary folder and decoding
// projects.json independently of that model. Test bodies change projects through the model, let
// the pending saves finish, then compare the model's state with what is on disk. The fixture's
// hand-driven clock sets the order of update times and decides when delayed work may run. Two
// helpers prepare an archive before a model starts, so a test can begin with several projects. The
// failure cases check both sides: the list and the open project stay as they were, and the
// feedback line says why.
class ProjectListTest : public OrvantaTest::ClipEditFixture {
 protected:
  VideoEditorProjectArchive written() const {
    // Reads the file from disk instead of asking the model, so it sees only saves that have
    // already landed; callers wait for pending saves first. An undecodable file is recorded as a
    // test failure, and an empty archive is returned so that the caller can go on.
    std::ifstream file(root / "projects.json", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    auto archive = decodeArchive(bytes);
    EXPECT_TRUE(archive);
    return archive ? *archive : VideoEditorProjectArchive{};
  }
  static QStringList names(const VideoEditorProjectArchive& archive) {
    QStringList list;
    for (const auto& project : archive.projects) list << project.name;
    return list;
  }
  // Clones the fixture's project under a new id, keeps one clip and moves its update time back by
  // age seconds. A larger age therefore means an older project.
  VideoEditorSavedProject named(const QString& name, int age) const {
    auto other = project();
    other.id = QUuid::createUuid();
    other.name = name;
    other.clips.resize(1);
    other.updatedAt = other.updatedAt.addSecs(-age);
    return other;
  }
  std::unique_ptr<VideoEditorModel> startWith(std::vector<VideoEditorSavedProject> projects) {
    std::filesystem::create_directories(root);
    // The braces evaluate from left to right, so the front project's id is read before the vector
    // is moved away. The stream is a temporary that closes at the end of the statement, which puts
    // the whole file on disk before restart() loads it.
    std::ofstream(root / "projects.json", std::ios::binary)
        << *encodeArchive({1, projects.front().id, std::move(projects)});
    return restart();
  }
};

// "Trip Copy" and "Trip Copy 2" are taken, while "trip copy 3" differs in case and does not count,
// so the copy is named "Trip Copy 3".
TEST_F(ProjectListTest, DuplicateNamesTheCopyCaseSensitivelyAndOpensItFromTheArchive) {
  auto trip = project();
  trip.name = QStringLiteral("Trip");
  auto model = startWith({trip, named("Trip Copy", 10), named("Trip Copy 2", 20), named("trip copy 3", 30)});
  const QUuid firstClip = id(*model, 0);
  model->selectClip(firstClip);
  // The edit is made right before the copy, with no wait for a save. It has to reach both the
  // source and the copy: five clips become four in each.
  model->removeClip(firstClip);
  ASSERT_TRUE(model->duplicateCurrentProject());
  OrvantaTest::waitForSaves(*model);

  EXPECT_EQ(model->projectName(), QStringLiteral("Trip Copy 3"));
  EXPECT_NE(model->currentProjectID(), trip.id);
  EXPECT_EQ(model->clips().size(), 4u);
  // The copy gets a new project id but keeps its clips' ids. With the first clip removed, the
  // source's second clip now stands in front.
  EXPECT_EQ(model->clips().front().id, trip.clips[1].id);
  // The removal above was an undoable edit in the source, and the copy does not inherit that
  // history.
  EXPECT_EQ(model->undoDepth(), 0u);
  const auto archive = written();
  EXPECT_EQ(archive.activeProjectID, model->currentProjectID());
  // The copy goes to the end of the archive, leaving the order of the other projects alone.
  EXPECT_EQ(names(archive), (QStringList{"Trip", "Trip Copy", "Trip Copy 2", "trip copy 3", "Trip Copy 3"}));
  // The source kept the edit made before the copy.
  EXPECT_EQ(archive.projects.front().clips.size(), 4u);
}

TEST_F(ProjectListTest, ADuplicateThatCannotBeWrittenIsNeitherKeptNorOpened) {
  auto model = start();
  // Earlier saves must be done before the file is swapped for a folder, or a late one could still
  // touch that path.
  OrvantaTest::waitForSaves(*model);
  const QUuid open = model->currentProjectID();
  const auto count = model->savedProjects().size();
  // A folder where the archive goes: the rename over it fails.
  std::filesystem::remove(root / "projects.json");
  std::filesystem::create_directory(root / "projects.json");
  // No wait comes before the check: the call itself has to know that the write failed when it
  // returns, since by then it must have decided not to open the copy.
  EXPECT_FALSE(model->duplicateCurrentProject());
  EXPECT_EQ(model->currentProjectID(), open);
  EXPECT_EQ(model->savedProjects().size(), count);
  ASSERT_TRUE(model->feedback());
  EXPECT_TRUE(model->feedback()->startsWith(QStringLiteral("Could not save project: "))) << model->feedback()->toStdString();
  std::filesystem::remove(root / "projects.json");
}

// Walks one model through a chain of switches, so each stage depends on the projects left by the
// stage before: three after the two new ones, then two, then one.
TEST_F(ProjectListTest, NewOpenAndDeleteSwitchProjectsAndSaveAtOnce) {
  auto model = start();
  const QUuid seeded = model->currentProjectID();
  model->selectClip(id(*model, 0));
  model->copySelection();
  OrvantaTest::startNewProject(*model);
  // The second new project in a row finds the default name in use and gets a number.
  OrvantaTest::startNewProject(*model);
  EXPECT_EQ(model->projectName(), QStringLiteral("Untitled Project 2"));
  EXPECT_TRUE(model->clips().empty());
  EXPECT_EQ(written().projects.size(), 3u);
  EXPECT_EQ(written().activeProjectID, model->currentProjectID());

  // Nothing of the seeded project is left: content, selection, history.
  const auto status = model->status();
  EXPECT_TRUE(status.selectedClipIDs.empty());
  EXPECT_TRUE(status.markers.empty());
  EXPECT_TRUE(status.captions.empty());
  EXPECT_FALSE(model->canUndo());
  // A new project is not bare: it starts with two tracks even though it has no clips.
  EXPECT_EQ(model->tracks().size(), 2u);
  // The clipboard survives the switch.
  EXPECT_TRUE(model->pasteClips());
  EXPECT_EQ(model->clips().size(), 1u);

  // Kept for the deletion below, which needs the id of a project that is no longer open.
  const QUuid second = model->currentProjectID();
  model->openProject(seeded);
  EXPECT_EQ(model->currentProjectID(), seeded);
  EXPECT_EQ(model->clips().size(), 5u);
  OrvantaTest::waitForSaves(*model);
  EXPECT_EQ(written().activeProjectID, seeded);
  // The whole archive is compared, so neither opening the project that is already open nor asking
  // for an unknown id may change what is stored.
  const auto before = written();
  model->openProject(seeded);
  model->openProject(QUuid::createUuid());
  OrvantaTest::waitForSaves(*model);
  EXPECT_EQ(written(), before);

  // Deleting another project leaves the open one; deleting the open one
  // opens the newest left.
  model->deleteProject(second);
  OrvantaTest::waitForSaves(*model);
  EXPECT_EQ(model->currentProjectID(), seeded);
  EXPECT_EQ(written().projects.size(), 2u);
  clock->advance(5);
  model->deleteProject(seeded);
  OrvantaTest::waitForSaves(*model);
  EXPECT_NE(model->currentProjectID(), seeded);
  EXPECT_EQ(written().projects.size(), 1u);
  // This is the only project left. The list does not become empty: a fresh "Untitled Project"
  // takes its place and is opened.
  model->deleteProject(model->currentProjectID());
  OrvantaTest::waitForSaves(*model);
  const auto last = written();
  ASSERT_EQ(last.projects.size(), 1u);
  EXPECT_EQ(last.projects.front().name, QStringLiteral("Untitled Project"));
  EXPECT_EQ(model->currentProjectID(), last.projects.front().id);

  // Newest first in the list the assistant reads.
  OrvantaTest::startNewProject(*model);
  // The clock moves before the rename, so the renamed project carries a later update time than the
  // other one and must come first.
  clock->advance(5);
  model->renameProject(QStringLiteral("Later"));
  model->saveProjectNow();
  const auto summaries = model->savedProjectSummaries();
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries.front().name, QStringLiteral("Later"));
}

TEST_F(ProjectListTest, ClearKeepsIdentityAndSettingsAndRenameCutsAtEightyCharacters) {
  auto seed = project();
  // An additional track makes the reset visible, because the timeline has to come back to two
  // tracks with the standard names.
  seed.tracks->push_back({QUuid::createUuid(), VideoEditorMediaKind::audio, "A2", {}, {}, {}});
  // These settings differ from what a new project gets, which is 30 fps, burned captions and no
  // loop range. If the clear reset them, the checks below would notice.
  seed.frameRate = VideoEditorFrameRate::fps60;
  seed.burnsCaptions = false;
  const VideoEditorLoopRange loop{1, 3, true};
  seed.loopRange = loop;
  auto model = start(seed);
  // The removal puts a step in the history, so finding nothing to undo after the clear shows that
  // the clear dropped it.
  model->selectClip(id(*model, 0));
  model->removeClip(id(*model, 0));
  model->clearTimeline();
  EXPECT_EQ(model->currentProjectID(), seed.id);
  EXPECT_EQ(model->projectName(), seed.name);
  ASSERT_EQ(model->tracks().size(), 2u);
  EXPECT_EQ(model->tracks()[0].name, QStringLiteral("VIDEO 1"));
  EXPECT_EQ(model->tracks()[1].name, QStringLiteral("AUDIO 1"));
  // The selection has to land on a track of the reset timeline, here the first one.
  EXPECT_EQ(model->status().selectedTrackID, model->tracks()[0].id);
  EXPECT_FALSE(model->canUndo());
  EXPECT_FALSE(model->canRedo());
  EXPECT_EQ(model->status().frameRate, VideoEditorFrameRate::fps60);
  EXPECT_FALSE(model->status().burnsCaptions);
  EXPECT_EQ(model->status().loopRange, loop);
  letSaveFinish(*model);
  ASSERT_EQ(written().projects.size(), 1u);
  EXPECT_TRUE(written().projects.front().clips.empty());
  EXPECT_EQ(written().projects.front().frameRate, VideoEditorFrameRate::fps60);
  EXPECT_EQ(written().projects.front().burnsCaptions, false);

  // A name of 100 letters is cut to 80, one of 3 stays whole, and an empty name is accepted as it
  // is, with no default put in its place.
  const struct {
    QString name;
    qsizetype expected;
  } cases[] = {{QString(100, u'a'), 80}, {QString(3, u'b'), 3}, {QString(), 0}};
  for (const auto& c : cases) {
    model->renameProject(c.name);
    EXPECT_EQ(model->projectName().size(), c.expected);
  }
  QString emoji;
  // One such emoji is a single visible character made of five UTF-16 units: two surrogate pairs
  // and a joiner. Eighty characters are therefore 400 units, whereas a cut at 80 units would keep
  // only 16 of them.
  for (int i = 0; i < 90; ++i) emoji += QStringLiteral("\U0001F469\u200D\U0001F4BB");
  model->renameProject(emoji);
  EXPECT_EQ(model->projectName(), emoji.left(80 * 5));
  // Renaming is not an undoable step, so undo leaves the new name in place.
  model->undo();
  EXPECT_EQ(model->projectName(), emoji.left(80 * 5));
}

// After shutdown the model still accepts calls, but they must no longer change the archive.
TEST_F(ProjectListTest, ShutdownRunsOnceAndEmptiesTheClipboard) {
  auto model = start();
  model->selectClip(id(*model, 0));
  model->copySelection();
  model->shutdown();
  EXPECT_FALSE(model->copiedClip());
  EXPECT_TRUE(model->copiedMedia().empty());
  // Read with no wait in between, so the archive has to be whole on disk as soon as shutdown
  // returns.
  const auto archive = written();
  model->shutdown();
  EXPECT_FALSE(model->duplicateCurrentProject());
  model->newProject();
  model->renameProject(QStringLiteral("After"));
  // Gives a save wrongly scheduled by the calls above the time to land, so that the comparison
  // could catch it.
  letSaveFinish(*model);
  EXPECT_EQ(written(), archive);
  // A save asked for after the end writes nothing, and is no failure: the
  // emptied timeline never goes over the open project.
  EXPECT_TRUE(model->saveProjectNow().has_value());
  EXPECT_EQ(written(), archive);
  EXPECT_EQ(written().projects.front().clips.size(), 5u);
}

TEST_F(ProjectListTest, AFailedLoadRefusesDuplicateAndNew) {
  std::filesystem::create_directories(root);
  // Broken JSON placed before the model exists, so this is what its first load finds.
  std::ofstream(root / "projects.json", std::ios::binary) << "{broken";
  VideoEditorModel model(root, clock);
  // Loading runs in the background; the error and the list compared below are settled only after
  // it ends.
  OrvantaTest::waitForProjectsLoad(model);
  const auto projects = model.savedProjects();
  const QUuid open = model.currentProjectID();
  ASSERT_TRUE(model.projectLoadError());
  // The refusal repeats the load's own description behind the prefix used for failed saves.
  const QString failed = QStringLiteral("Could not save project: ") + model.projectLoadError()->description;
  EXPECT_FALSE(model.duplicateCurrentProject());
  // As the copy's first save would have said, after the load's own message.
  ASSERT_TRUE(model.feedback());
  EXPECT_TRUE(model.feedback()->endsWith(u'\n' + failed)) << model.feedback()->toStdString();
  model.newProject();
  // Creating a project returns no result, so the unchanged list and open id are what show the
  // refusal.
  EXPECT_EQ(model.savedProjects(), projects);
  EXPECT_EQ(model.currentProjectID(), open);
  EXPECT_TRUE(model.feedback()->endsWith(u'\n' + failed)) << model.feedback()->toStdString();
}

TEST_F(ProjectListTest, ASwitchStopsTheOldProjectsWorkAndKeepsNothingOfIt) {
  auto seed = project();
  // The seed fills the settings and lists with values a new project does not have, so whatever
  // leaks through the switch shows up in the checks at the end.
  seed.frameRate = VideoEditorFrameRate::fps60;
  seed.cropAspect = VideoEditorCropAspect::square;
  seed.burnsCaptions = false;
  seed.markers = std::vector<VideoEditorMarker>{{QUuid::createUuid(), 1, "M"}};
  seed.captions = std::vector<VideoEditorCaption>{{QUuid::createUuid(), 0, 1, "Hi"}};
  seed.loopRange = VideoEditorLoopRange{0, 2, true};
  seed.textClips = std::vector{OrvantaTest::clipEditTitle(0, 2)};
  auto model = start(seed);

  std::vector<QString> calls;
  bool hasItem = true;
  VideoEditorPreviewPlayer player;
  player.hasItem = [&] { return hasItem; };
  player.loadComposition = [&] {
    hasItem = true;
    calls.push_back("load");
  };
  player.loadSource = [](const QUrl&) {};
  player.releaseItem = [&] {
    hasItem = false;
    calls.push_back("release");
  };
  player.play = [&] { calls.push_back("play"); };
  player.pause = [&] { calls.push_back("pause"); };
  player.currentTime = [] { return 0.0; };
  player.redrawFrame = [&] { calls.push_back("redraw"); };
  player.seeking.currentItem = [] { return std::uint64_t(1); };
  // Seeks complete at once, so none is left in flight when the project changes.
  player.seeking.seek = [](const VideoEditorPlaybackSeek::Request&, std::function<void()> done) { done(); };
  model->setPreviewPlayer(std::move(player));
  clock->advance(1);
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  // Ten empty seconds serve as a built timeline, which lets the model play without decoding media.
  composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(10)});
  model->adoptComposition(composition, {});

  const QUuid clipID = id(*model, 0);
  model->selectClip(clipID);
  model->copySelection();
  model->updatePreviewCropScale(2);
  model->setClipBrightness(clipID, 0.3);
  model->play();
  // These must hold before the switch; otherwise the matching checks after it would pass without
  // proving that something was cleared.
  ASSERT_TRUE(model->isPlaying());
  ASSERT_TRUE(model->canUndo());
  ASSERT_GT(model->previewColorState()->size(), 0u);
  ASSERT_GT(model->previewCropState()->size(), 0u);
  const int generation = model->rebuildGeneration();
  // Forgets the calls made during setup, so the first entry is the first thing the switch itself
  // does.
  calls.clear();

  OrvantaTest::startNewProject(*model);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "pause") << "playback stops before anything is cleared";
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "release"), 1);
  EXPECT_FALSE(model->isPlaying());
  EXPECT_FALSE(model->hasComposition());
  EXPECT_FALSE(model->videoComposition());
  EXPECT_EQ(model->builtGeneration(), -1);
  // The counter goes up instead of starting over, so a run begun for the old project carries a
  // smaller number than the current one.
  EXPECT_GT(model->rebuildGeneration(), generation);
  EXPECT_FALSE(model->isRebuilding());
  EXPECT_EQ(model->previewColorState()->size(), 0u);
  EXPECT_EQ(model->previewCropState()->size(), 0u);
  EXPECT_FALSE(model->isColorPreviewRefreshPending());
  EXPECT_FALSE(model->canUndo());
  EXPECT_EQ(model->frameRate(), VideoEditorFrameRate::fps30);
  EXPECT_EQ(model->cropAspect(), VideoEditorCropAspect::widescreen);
  EXPECT_DOUBLE_EQ(model->previewScale(), 1);
  EXPECT_EQ(model->currentTime(), 0);
  const auto status = model->status();
  EXPECT_TRUE(status.burnsCaptions);
  EXPECT_TRUE(status.markers.empty());
  EXPECT_TRUE(status.captions.empty());
  EXPECT_FALSE(status.loopRange);
  EXPECT_TRUE(status.textClips.empty());
  EXPECT_FALSE(status.selectedCaptionID);
  // A redraw still waiting on the clock would fire within this second.
  clock->advance(1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "redraw"), 0) << "the old project's redraw was cancelled";
  // The clipboard is the user's, not the project's.
  EXPECT_TRUE(model->pasteClips());
}

// Four situations in turn: an unknown id, known projects with the file present, a missing file,
// and a model that has no store.
TEST_F(ProjectListTest, TheArchiveIsShownOnlyWhenItExistsForAKnownProject) {
  std::vector<std::filesystem::path> shown;
  auto model = start();
  model->setFileRevealer([&](const std::filesystem::path& path) { shown.push_back(path); });
  model->revealProjectArchive(QUuid::createUuid());
  EXPECT_TRUE(shown.empty());
  OrvantaTest::startNewProject(*model);
  for (const auto& project : model->savedProjects()) model->revealProjectArchive(project->id);
  // The two projects share one archive file, so the same path is shown twice.
  EXPECT_EQ(shown, (std::vector<std::filesystem::path>(2, root / "projects.json")));

  std::filesystem::remove(root / "projects.json");
  model->revealProjectArchive(model->currentProjectID());
  EXPECT_EQ(shown.size(), 2u);

  // Without a folder there is no archive to show, even for the project that is open.
  VideoEditorModel storeless(std::nullopt, clock);
  storeless.setFileRevealer([&](const std::filesystem::path& path) { shown.push_back(path); });
  storeless.revealProjectArchive(storeless.currentProjectID());
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
