// The update relaunch on the editor's side: the restore waits for the
// reopened project's rebuild (and gives up after 120 s on the hand-driven
// clock), and the retired audio workspace becomes "Recovered Audio Project".
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/media-editor/projects/VideoEditorRecoveredAudio.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

// Checks how the editor returns to its earlier state after a relaunch and how a retired audio
// workspace is turned into a saved project. The restore is a pending task that moves on only when
// the test advances the clock and lets Qt deliver events, so the loops here do both in turn. The
// conversion tests first try the clip and track-count rules on their own, then run the whole
// import through a model.
class RestartTest : public OrvantaTest::ClipEditFixture {
 protected:
  // Describes ten seconds of sound with seconds 2 to 6 selected. Passing another duration is the
  // way to make a clip the conversion must refuse.
  static RetiredAudioWorkspace::Clip retired(std::optional<int> trackIndex, double duration = 10) {
    RetiredAudioWorkspace::Clip clip;
    clip.id = QUuid::createUuid();
    clip.sourceURL = QUrl::fromLocalFile(QStringLiteral("/music/take.wav"));
    clip.title = QStringLiteral("Take");
    clip.duration = duration;
    clip.selection = {2, 6};
    clip.trackIndex = trackIndex;
    return clip;
  }
  // Delivers what is queued and returns without waiting; a pending restore gets its chance to
  // resume here.
  static void runEvents() { QCoreApplication::processEvents(); }
};

TEST_F(RestartTest, TheRestoreWaitsForTheRebuildThenSelectsAndSeeks) {
  auto model = start();
  ASSERT_TRUE(model->isRebuilding());
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  // Twenty seconds long, so the saved position of 12.5 lies inside the timeline.
  composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(20)});
  const VideoEditorRestartState state{12.5, id(*model, 2), std::nullopt, false};
  auto restoring = model->restore(state);
  runEvents();
  // While the rebuild is open the task must stay pending, and the selection must not be applied
  // early.
  EXPECT_FALSE(restoring.isReady());
  EXPECT_NE(model->status().selectedClipID, state.selectedClipID);

  clock->advance(0.2);
  model->adoptComposition(composition, {});
  // Bounded to 50 steps of 0.1 s, so a restore that hangs fails the assertion below instead of
  // looping forever.
  for (int i = 0; i < 50 && !restoring.isReady(); ++i) {
    clock->advance(0.1);
    runEvents();
  }
  ASSERT_TRUE(restoring.isReady());
  // Reading the state back gives the same value that was restored, position and selection
  // included.
  EXPECT_EQ(model->restartState(), state);
}

TEST_F(RestartTest, ARebuildThatNeverEndsIsGivenUpAfterTwoMinutes) {
  auto model = start();
  const VideoEditorRestartState state{0, id(*model, 2), std::nullopt, false};
  auto restoring = model->restore(state);
  // Each request starts the debounce again, so the rebuild never ends.
  for (double waited = 0; waited < 119.9 && !restoring.isReady(); waited += 0.05) {
    model->requestTimelineRebuild();
    clock->advance(0.05);
    runEvents();
  }
  EXPECT_FALSE(restoring.isReady()) << "gave up before 120 s";
  for (int i = 0; i < 10 && !restoring.isReady(); ++i) {
    model->requestTimelineRebuild();
    clock->advance(0.05);
    runEvents();
  }
  ASSERT_TRUE(restoring.isReady());
  EXPECT_NE(model->status().selectedClipID, state.selectedClipID) << "nothing is applied after giving up";
}

TEST_F(RestartTest, RetiredClipsConvertWithTheirClampsOrAreRefused) {
  // Two tracks make 1 the highest valid index, which the clamping cases below rely on.
  const std::vector<VideoEditorTrack> tracks{{QUuid::createUuid(), VideoEditorMediaKind::audio, "AUDIO 1", {}, {}, {}},
                                             {QUuid::createUuid(), VideoEditorMediaKind::audio, "AUDIO 2", {}, {}, {}}};
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    // The first six fields describe the retired clip; those after the refused flag are the values
    // expected of the converted one.
    double duration, start, end, timelineStart;
    float gain;
    std::optional<int> trackIndex;
    bool refused;
    double trimStart, trimEnd, fade, volume, placed;
    std::size_t track;
  };
  // In the first row 2 to 6 of 10 s leaves trims of 2 and 4. In the second only 0.2 s is selected,
  // so the fade shrinks from 0.18 to half of that, 0.1. In the third -5 to 20 becomes the whole
  // clip, the start -4 becomes 0, gain 5 becomes 3 and track 7 the last one. In the fourth the end
  // lies before the start, leaving no length and no fade. The remaining rows are refused for a
  // zero duration or a value that is not finite.
  const Case cases[] = {
      {10, 2, 6, 1, 1, 0, false, 2, 4, 0.18, 1, 1, 0},
      {10, 2, 2.2, 1, 1, 1, false, 2, 7.8, 0.1, 1, 1, 1},
      {10, -5, 20, -4, 5, 7, false, 0, 0, 0.18, 3, 0, 1},
      {10, 8, 3, 0, -1, -3, false, 8, 2, 0, 0, 0, 0},
      {0, 2, 6, 0, 1, {}, true, 0, 0, 0, 0, 0, 0},
      {inf, 2, 6, 0, 1, {}, true, 0, 0, 0, 0, 0, 0},
      {10, nan, 6, 0, 1, {}, true, 0, 0, 0, 0, 0, 0},
      {10, 2, inf, 0, 1, {}, true, 0, 0, 0, 0, 0, 0},
      {10, 2, 6, nan, 1, {}, true, 0, 0, 0, 0, 0, 0},
      {10, 2, 6, 0, std::numeric_limits<float>::infinity(), {}, true, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto clip = retired(c.trackIndex, c.duration);
    clip.selection = {c.start, c.end};
    clip.timelineStart = c.timelineStart;
    clip.gain = c.gain;
    clip.usesFadeIn = clip.usesFadeOut = true;
    const auto saved = recoveredClip(clip, tracks);
    // An assertion, not an expectation, because the lines below read the converted clip and need
    // it to exist.
    ASSERT_EQ(!saved, c.refused) << c.duration << " " << c.start << " " << c.end;
    if (c.refused) continue;
    EXPECT_EQ(saved->id, clip.id);
    EXPECT_EQ(saved->kind, VideoEditorMediaKind::audio);
    EXPECT_DOUBLE_EQ(saved->trimStart, c.trimStart);
    // Compared with a tolerance, as 10 minus 2.2 is not exact in floating point.
    EXPECT_NEAR(saved->trimEnd, c.trimEnd, 1e-12);
    EXPECT_NEAR(saved->fadeIn, c.fade, 1e-12);
    EXPECT_NEAR(saved->fadeOut, c.fade, 1e-12);
    EXPECT_DOUBLE_EQ(saved->volume, c.volume);
    EXPECT_EQ(saved->timelineStart, c.placed);
    EXPECT_EQ(saved->trackID, tracks[c.track].id);
  }
}

TEST_F(RestartTest, TheWorkspaceBecomesOneRecoveredProjectWithItsTracks) {
  struct Case {
    std::vector<std::optional<int>> indices;
    std::optional<int> trackCount;
    int expected;
  };
  // Highest index 5 would need six tracks but is capped at 4; a stored count of 2 is used as it
  // is; a count of 9 is capped at 4; a missing and a negative index still give one track.
  const Case cases[] = {{{0, 5}, {}, 4}, {{0, 0}, 2, 2}, {{0}, 9, 4}, {{{}, -2}, {}, 1}};
  for (const auto& c : cases) {
    RetiredAudioWorkspace workspace;
    for (const auto& index : c.indices) workspace.clips.push_back(retired(index));
    workspace.trackCount = c.trackCount;
    EXPECT_EQ(recoveredTrackCount(workspace), c.expected);
  }

  auto model = start();
  const QUuid open = model->currentProjectID();
  RetiredAudioWorkspace workspace;
  workspace.clips = {retired(0), retired(5)};
  workspace.selectedClipID = workspace.clips[1].id;
  workspace.playhead = 3;
  workspace.wasPlaying = true;
  workspace.selectedTrack = 7;

  // Not opening: listed and saved, the open project stays active.
  auto listed = QCoro::waitFor(model->importRecoveredAudioProject(workspace, false));
  ASSERT_TRUE(listed) << listed.error().toStdString();
  // The import succeeded, but the inner value is empty because no project was opened and there is
  // nothing to restore.
  EXPECT_FALSE(*listed);
  EXPECT_EQ(model->currentProjectID(), open);
  EXPECT_EQ(model->savedProjects().size(), 2u);
  EXPECT_EQ(model->savedProjects().back()->name, QStringLiteral("Recovered Audio Project"));

  // A second import opens the same project in audio mode.
  auto opened = QCoro::waitFor(model->importRecoveredAudioProject(workspace, true));
  // Two layers are checked: that the import worked, and that it returned a state to restore.
  ASSERT_TRUE(opened && *opened);
  EXPECT_EQ(**opened, (VideoEditorRestartState{3, workspace.clips[1].id, std::nullopt, true}));
  EXPECT_EQ(model->savedProjects().size(), 2u);
  // The recovered project takes the first retired clip's id, so importing the same workspace again
  // leads to the same project and the count stays at two.
  EXPECT_EQ(model->currentProjectID(), workspace.clips[0].id);
  EXPECT_TRUE(model->isAudioMode());
  ASSERT_EQ(model->tracks().size(), 4u);
  EXPECT_EQ(model->tracks()[3].name, QStringLiteral("AUDIO 4"));
  // The clip asked for track index 5 and ends up on the fourth and last track.
  EXPECT_EQ(model->clips()[1].trackID, model->tracks()[3].id);

  // One damaged clip refuses the whole workspace, writing nothing.
  RetiredAudioWorkspace damaged;
  // The first clip is sound and the second has no usable duration, so accepting just the good half
  // would show up as a third project.
  damaged.clips = {retired(0), retired(0, std::numeric_limits<double>::quiet_NaN())};
  auto refused = QCoro::waitFor(model->importRecoveredAudioProject(damaged, true));
  EXPECT_FALSE(refused);
  EXPECT_EQ(model->savedProjects().size(), 2u);
  EXPECT_EQ(model->currentProjectID(), workspace.clips[0].id);
}

}  // namespace
