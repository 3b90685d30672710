// The clip edits through the one mutation path: clamps, keys and merging on
// the fake clock, the spread over a multi-selection without locked tracks,
// unchanged and non-finite values recording nothing, the track switches,
// mute memory, the equaliser's coarse control, the sound chain, speed, and
// the deferred mix refresh; each edit saved through the save queue.
#include <QSignalSpy>

#include <cmath>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;
using Model = VideoEditorModel;
// The tests call the model's setters on a fake clock, then read the stored clips, the undo depth,
// the save status and the counters of mix and picture refreshes. An edit changes the clips at
// once, while its save and often its mix refresh wait for the clock, so the order of edit, advance
// and check matters. Clips 0 to 2 lie on V1, clip 3 on the locked V2 and clip 4 on A1. Adopting an
// empty composition puts the model in the state after a build, which in-place refreshes need.
constexpr double clipEditNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double clipEditInfinity = std::numeric_limits<double>::infinity();

class ClipEditTest : public OrvantaTest::ClipEditFixture {
 protected:
  // Clips 0 and 1 of V1 and the clip of the locked V2 selected, 0 primary.
  void selectThree(Model& model) {
    // Selecting comes first and the toggles add to it. Opening already selects clip 0, so toggling
    // that one would drop it.
    model.selectClip(id(model, 0));
    model.toggleClipSelection(id(model, 1));
    model.toggleClipSelection(id(model, 3));
    // A locked clip can be selected like the others; it is the edits that pass over it.
    ASSERT_EQ(model.status().selectedClipIDs.size(), 3u);
  }
};

TEST_F(ClipEditTest, SettersClampMergeByKeySpreadOverTheSelectionAndSave) {
  struct Case {
    const char* name;
    std::function<void(Model&, const QUuid&, double)> set;
    std::function<double(const VideoEditorClip&)> read;
    // "high" is simply the value set first and "low" the second, both outside the range. Opacity
    // starts at its lower end, because a clip at full opacity clamped to 1 would not change and
    // would record no step.
    double high, storedHigh, low, storedLow;
    // Same-key edits within 0.75 s join (trims always end their step).
    bool joins;
    // Whether the edit rebuilds the timeline rather than refreshing in place.
    bool rebuilds = false;
    // A retiming: a value that is no number stores 1, and every call, changed
    // or not, is committed as a step with a save.
    bool retimes = false;
  };
  // Some limits come from the 4 s source: a fade can fill the whole clip, so 9 becomes 4, while a
  // trim of 10 stops at 3.95 to leave 0.05 s showing.
  const Case cases[] = {
      {"volume", [](Model& m, const QUuid& c, double v) { m.setClipVolume(c, v); },
       [](const VideoEditorClip& c) { return c.volume; }, 5, 3, -1, 0, true},
      {"opacity", [](Model& m, const QUuid& c, double v) { m.setClipOpacity(c, v); },
       [](const VideoEditorClip& c) { return c.opacity; }, -2, 0, 1.5, 1, true},
      {"brightness", [](Model& m, const QUuid& c, double v) { m.setClipBrightness(c, v); },
       [](const VideoEditorClip& c) { return c.brightness; }, 3, 1, -3, -1, true},
      {"exposure", [](Model& m, const QUuid& c, double v) { m.setClipExposure(c, v); },
       [](const VideoEditorClip& c) { return c.exposure; }, 2.5, 2, -9, -2, true},
      {"saturation", [](Model& m, const QUuid& c, double v) { m.setClipSaturation(c, v); },
       [](const VideoEditorClip& c) { return c.saturation; }, 4, 2, -0.5, 0, true},
      {"fade in", [](Model& m, const QUuid& c, double v) { m.setClipFadeIn(c, v); },
       [](const VideoEditorClip& c) { return c.fadeIn; }, 9, 4, -1, 0, true},
      {"fade out", [](Model& m, const QUuid& c, double v) { m.setClipFadeOut(c, v); },
       [](const VideoEditorClip& c) { return c.fadeOut; }, 9, 4, -1, 0, true},
      {"contrast", [](Model& m, const QUuid& c, double v) { m.setClipColorControl(c, VideoEditorColorControl::contrast, v); },
       [](const VideoEditorClip& c) { return c.color.contrast; }, 3, 2, -1, 0, true},
      {"equaliser band", [](Model& m, const QUuid& c, double v) { m.setClipEqualizerBand(7, c, v); },
       [](const VideoEditorClip& c) { return c.equalizer.gains.at(7); }, 20, 12, -30, -12, true},
      {"pan", [](Model& m, const QUuid& c, double v) { m.setSoundPan(c, VideoEditorEditReach::selection, v); },
       [](const VideoEditorClip& c) { return c.sound.pan; }, 2, 1, -2, -1, true, true},
      {"trim start", [](Model& m, const QUuid& c, double v) { m.setClipTrimStart(c, v); },
       [](const VideoEditorClip& c) { return c.trimStart; }, 10, 3.95, -1, 0, false, true},
      {"speed", [](Model& m, const QUuid& c, double v) { m.setClipSpeed(c, v); },
       [](const VideoEditorClip& c) { return c.animation.rate; }, 8, 4, 0.05, 0.1, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = start();
    model->adoptComposition({}, {});
    // The opening's own rebuild ends within this second. Without it, isRebuilding() below could be
    // true whatever the edit did.
    clock->advance(1);
    selectThree(*model);
    // Clip 3 is selected but locked, clip 2 unlocked but not selected: two separate reasons for an
    // edit to leave a clip alone.
    const double locked = c.read(clip(*model, 3));
    const double outside = c.read(clip(*model, 2));
    for (double bad : {clipEditNaN, clipEditInfinity, -clipEditInfinity}) c.set(*model, id(*model, 0), bad);
    if (c.retimes) {
      EXPECT_EQ(c.read(clip(*model, 0)), 1);
      EXPECT_EQ(c.read(clip(*model, 1)), 1);
      // The three equal snapshots are one step, which the next change's
      // equal snapshot then joins.
      EXPECT_EQ(model->undoDepth(), 1u);
      clock->advance(0.1);
      EXPECT_EQ(model->saveStatus(), QStringLiteral("Saving\u2026"));
      letSaveFinish(*model);
      clock->advance(1);
    } else {
      EXPECT_EQ(model->undoDepth(), 0u);
      EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
    }

    // Only clip 0 is named; clip 1 changes because it is selected too.
    c.set(*model, id(*model, 0), c.high);
    EXPECT_EQ(c.read(clip(*model, 0)), c.storedHigh);
    EXPECT_EQ(c.read(clip(*model, 1)), c.storedHigh);
    EXPECT_EQ(c.read(clip(*model, 2)), outside);
    EXPECT_EQ(c.read(clip(*model, 3)), locked);
    EXPECT_EQ(model->undoDepth(), 1u);
    EXPECT_EQ(model->isRebuilding(), c.rebuilds);
    clock->advance(0.1);
    EXPECT_EQ(model->saveStatus(), QStringLiteral("Saving\u2026"));

    clock->advance(0.4);
    // This comes 0.5 s after the first change, inside the 0.75 s window, so it is the change of
    // clip and not the time that starts a second step.
    c.set(*model, id(*model, 1), c.low);
    EXPECT_EQ(c.read(clip(*model, 0)), c.storedLow);
    // Another clip's key never joins; the same clip's does within the window.
    EXPECT_EQ(model->undoDepth(), 2u);
    clock->advance(0.5);
    c.set(*model, id(*model, 1), c.high);
    EXPECT_EQ(model->undoDepth(), c.joins ? 2u : 3u);
    const auto depth = model->undoDepth();
    // Past the joining window, so a step recorded for the unchanged value would show in the depth
    // instead of merging.
    clock->advance(1);
    c.set(*model, id(*model, 1), c.high);
    // A step holds the state before its change. For the repeated speed that is rate 4, while the
    // step below holds rate 0.1, so the two differ and the depth grows by one.
    EXPECT_EQ(model->undoDepth(), depth + (c.retimes ? 1 : 0)) << "an unchanged value records no step but a retiming";

    letSaveFinish(*model);
    EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
    // The old model is destroyed before the project is opened again, so the values below come from
    // what was saved. The last value set was the high one.
    model.reset();
    auto reopened = restart();
    EXPECT_EQ(c.read(clip(*reopened, 0)), c.storedHigh);
    EXPECT_EQ(c.read(clip(*reopened, 3)), locked);
  }
}

// The clip named decides the reach. Outside the selection it is edited alone; inside it, the whole
// selection is edited except for locked clips, even when the named clip is itself the locked one.
TEST_F(ClipEditTest, AnEditOnAClipOutsideTheSelectionOrOnALockedTrackAlone) {
  auto model = start();
  selectThree(*model);
  model->setCompression(VideoEditorCompression::strong, id(*model, 2));
  EXPECT_EQ(clip(*model, 2).compression, VideoEditorCompression::strong);
  EXPECT_EQ(clip(*model, 0).compression, VideoEditorCompression::off);
  // Named on the locked clip of the selection: the rest of the selection.
  model->setCompression(VideoEditorCompression::strong, id(*model, 3));
  EXPECT_EQ(clip(*model, 3).compression, VideoEditorCompression::off);
  EXPECT_EQ(clip(*model, 1).compression, VideoEditorCompression::strong);
  // Without a key, two quick changes are two steps.
  model->setCompression(VideoEditorCompression::gentle, id(*model, 0));
  // The three are clip 2 alone, clips 0 and 1 by way of the locked clip 3, and clips 0 and 1 set
  // to gentle. The undo takes back only the last.
  EXPECT_EQ(model->undoDepth(), 3u);
  model->undo();
  EXPECT_EQ(clip(*model, 1).compression, VideoEditorCompression::strong);

  // A grade for the clip alone leaves the rest of its selection.
  VideoEditorColor grade = neutralColor();
  // Above the contrast limit of 2 on purpose. The same grade is committed again below, where it
  // clamps to 2 once more and equals what is stored.
  grade.contrast = 3;
  model->setClipColor(id(*model, 1), grade, VideoEditorEditReach::clipAlone);
  EXPECT_EQ(clip(*model, 1).color.contrast, 2);
  EXPECT_EQ(clip(*model, 0).color.contrast, 1);
  EXPECT_FALSE(model->commitColor(grade, id(*model, 1), {.reach = VideoEditorEditReach::clipAlone}))
      << "a grade that normalises to the stored one changes nothing";
  // A locked clip named alone leaves nothing to edit, and neither does an unknown id, so both
  // calls return false.
  EXPECT_FALSE(model->commitColor(grade, id(*model, 3), {.reach = VideoEditorEditReach::clipAlone}));
  EXPECT_FALSE(model->changeColor(QUuid::createUuid(), {}, [](VideoEditorColor& c) { c.tint = 9; }));
  // The preview's colour table follows the grade of the video clips edited.
  ASSERT_TRUE(model->previewColorState()->settings(id(*model, 1)).has_value());
  EXPECT_EQ(model->previewColorState()->settings(id(*model, 1))->color.contrast, 2);

  // Orientation: a turn clockwise on screen, counter-clockwise stored when mirrored.
  model->rotateClip(id(*model, 2));
  model->rotateClip(id(*model, 2));
  model->rotateClip(id(*model, 2));
  // Turns are counted modulo 4: the fourth brings the clip back to 0.
  EXPECT_EQ(clip(*model, 2).orientation.quarterTurns, 3);
  model->rotateClip(id(*model, 2));
  EXPECT_EQ(clip(*model, 2).orientation.quarterTurns, 0);
  model->flipClip(id(*model, 2));
  model->rotateClip(id(*model, 2));
  // Mirrored, a turn counts down: from 0 to -1, stored as 3.
  EXPECT_EQ(clip(*model, 2).orientation, (VideoEditorOrientation{3, true}));
  const auto depth = model->undoDepth();
  model->rotateClip(id(*model, 4));
  EXPECT_EQ(model->undoDepth(), depth) << "an audio clip has no picture to turn";

  // Picture-only edits ask for one redraw each, none inside a batch or
  // before a composition is built.
  const int drawn = model->visualGeneration();
  model->setClipOpacity(id(*model, 2), 0.5);
  EXPECT_EQ(model->visualGeneration(), drawn);
  // Adopting the composition asks for no redraw itself: the count below is exactly the two edits
  // that follow it.
  model->adoptComposition({}, {});
  model->setClipOpacity(id(*model, 2), 0.4);
  model->flipClip(id(*model, 2));
  EXPECT_EQ(model->visualGeneration(), drawn + 2);
  model->performBatch([&] { model->setClipOpacity(id(*model, 2), 0.3); });
  EXPECT_EQ(model->visualGeneration(), drawn + 2);
}

TEST_F(ClipEditTest, TrackSwitchesAreTheirOwnStepsAndOnlyExactNamesCount) {
  struct Case {
    const char* flag;
    // Three states: absent, false and true. A new track has the flag absent, and switching it on
    // and off again leaves false.
    std::optional<bool> VideoEditorTrack::*field;
    bool refreshesMix;
  };
  for (const auto& c : {Case{"mute", &VideoEditorTrack::muted, true}, Case{"solo", &VideoEditorTrack::solo, true},
                        Case{"lock", &VideoEditorTrack::locked, false}}) {
    SCOPED_TRACE(c.flag);
    auto model = start();
    model->adoptComposition({}, {});
    const int revision = model->audioMixRevision();
    model->toggleTrackFlag(a1, QString::fromLatin1(c.flag));
    EXPECT_EQ(model->tracks()[2].*c.field, std::optional<bool>(true));
    model->toggleTrackFlag(a1, QString::fromLatin1(c.flag));
    EXPECT_EQ(model->tracks()[2].*c.field, std::optional<bool>(false)) << "stored false, not absent";
    // Both toggles come at the same clock time and still make two steps, so track switches do not
    // join as slider edits do.
    EXPECT_EQ(model->undoDepth(), 2u);
    // Mute and solo change what is heard and refresh the mix at each toggle; a lock changes only
    // what can be edited.
    EXPECT_EQ(model->audioMixRevision(), revision + (c.refreshesMix ? 2 : 0));
    for (const char* other : {"Mute", "muted", ""}) model->toggleTrackFlag(a1, QString::fromLatin1(other));
    model->toggleTrackFlag(QUuid::createUuid(), QString::fromLatin1(c.flag));
    EXPECT_EQ(model->undoDepth(), 2u);
  }
  auto model = start();
  // A locked track may still be muted.
  model->toggleTrackFlag(v2, QStringLiteral("mute"));
  EXPECT_EQ(model->tracks()[1].muted, std::optional<bool>(true));
  // Audio mode hides the video tracks without sound; a solo there is named.
  model->toggleTrackFlag(v2, QStringLiteral("solo"));
  // Outside audio mode no track is hidden, so the solo on V2 is not reported.
  EXPECT_TRUE(model->hiddenSoloTracks().empty());
  std::vector<VideoEditorClip> silent = model->clips();
  // Takes the sound from every clip that is not audio, which leaves both video tracks without
  // sound. V1 is then hidden as well, but it has no solo, so only V2 is named below.
  for (auto& c : silent) c.includesAudio = c.kind == VideoEditorMediaKind::audio;
  model->setClips(std::move(silent));
  model->setAudioMode(true);
  ASSERT_EQ(model->hiddenSoloTracks().size(), 1u);
  EXPECT_EQ(model->hiddenSoloTracks()[0].id, v2);
}

TEST_F(ClipEditTest, MuteRemembersEachClipsLevel) {
  auto seed = project();
  seed.clips[0].volume = 0.8;
  // Not quite 0, yet it counts as silent: the toggle below raises the clip to 1 instead of muting
  // it.
  seed.clips[1].volume = 0.0005;
  seed.clips[2].volume = 0;
  auto model = start(seed);
  model->toggleClipMute(id(*model, 0));
  EXPECT_EQ(clip(*model, 0).volume, 0);
  model->toggleClipMute(id(*model, 0));
  EXPECT_EQ(clip(*model, 0).volume, 0.8);
  model->toggleClipMute(id(*model, 1));
  EXPECT_EQ(clip(*model, 1).volume, 1) << "silent without a mute unmutes to 1";

  model->setClipVolume(id(*model, 1), 0.5);
  model->selectClip(id(*model, 0));
  model->toggleClipMute(id(*model, 0));  // remembers 0.8 for clip 0 alone
  model->toggleClipSelection(id(*model, 1));
  model->toggleClipSelection(id(*model, 2));
  const auto depth = model->undoDepth();
  // One clip is already silent and another is not: the selection mutes.
  model->toggleClipMute(id(*model, 1));
  EXPECT_EQ(model->undoDepth(), depth + 1);
  // Clip 0 was silent already. Muting the selection must not overwrite its remembered 0.8 with 0,
  // or the unmute below could not bring it back.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(clip(*model, i).volume, 0);
  model->toggleClipMute(id(*model, 1));
  EXPECT_EQ(clip(*model, 0).volume, 0.8);
  EXPECT_EQ(clip(*model, 1).volume, 0.5);
  // Clip 2 was at 0 from the start and never had a level to remember, so it comes back at 1.
  EXPECT_EQ(clip(*model, 2).volume, 1);
}

TEST_F(ClipEditTest, TheCoarseEqualiserDrawsStraightLinesBetweenItsPositions) {
  struct Case {
    int position;
    double gain;
    std::vector<std::pair<int, double>> bands;
  };
  // Position p peaks at band 5 + 6p and falls to 0 over six bands on either side. Position 2 with
  // a gain of 6 peaks at band 17, so band 14 gets 6 * (14 - 11) / 6 = 3. Beyond the outermost
  // peaks the gain stays level: bands 0 to 5 for position 0, bands 29 and 30 for position 4.
  const Case cases[] = {
      {2, 6, {{11, 0}, {12, 1}, {14, 3}, {16, 5}, {17, 6}, {18, 5}, {22, 1}, {23, 0}, {0, 0}, {30, 0}}},
      {0, 3, {{0, 3}, {5, 3}, {6, 2.5}, {8, 1.5}, {10, 0.5}, {11, 0}}},
      {4, -6, {{23, 0}, {24, -1}, {28, -5}, {29, -6}, {30, -6}}},
  };
  for (const auto& c : cases) {
    auto model = start();
    model->setClipEqualizerPosition(c.position, id(*model, 0), c.gain);
    const auto& gains = clip(*model, 0).equalizer.gains;
    ASSERT_EQ(gains.size(), 31u);
    for (const auto& [band, gain] : c.bands) EXPECT_NEAR(gains[std::size_t(band)], gain, 1e-12) << c.position << " " << band;
  }

  // A stored list of ten gains reads as those ten and 21 zeros.
  auto seed = project();
  seed.clips[0].equalizer = VideoEditorEqualizer{std::vector<double>(10, 2.0)};
  auto model = start(seed);
  model->adoptComposition({}, {});
  model->setClipEqualizerBand(20, id(*model, 0), 4);
  const auto& gains = clip(*model, 0).equalizer.gains;
  ASSERT_EQ(gains.size(), 31u);
  EXPECT_EQ(gains[9], 2);
  EXPECT_EQ(gains[10], 0);
  EXPECT_EQ(gains[20], 4);
  // The first indexes outside 0 to 30. They are ignored, as is position 5 below, so the depth of 1
  // is the edit of band 20 alone.
  for (int band : {-1, 31}) model->setClipEqualizerBand(band, id(*model, 0), 5);
  model->setClipEqualizerPosition(5, id(*model, 0), 5);
  EXPECT_EQ(model->undoDepth(), 1u);

  // A reset commits at once: the next edit starts a new step.
  const int revision = model->audioMixRevision();
  model->resetClipEqualizer(id(*model, 0));
  // The clock has not moved since the reset, so this refresh did not wait for the sliders' delay.
  EXPECT_EQ(model->audioMixRevision(), revision + 1);
  EXPECT_EQ(clip(*model, 0).equalizer.gains, std::vector<double>(31, 0.0));
  EXPECT_EQ(model->undoDepth(), 1u) << "the reset joins the band edit's key";
  model->setClipEqualizerBand(3, id(*model, 0), 1);
  // Same clip and no time passed, which would normally join; the reset closed the step.
  EXPECT_EQ(model->undoDepth(), 2u);
  model->resetClipEqualizer(id(*model, 1));
  EXPECT_EQ(model->undoDepth(), 2u) << "a flat equaliser's reset records nothing";
}

TEST_F(ClipEditTest, TheSoundChainNormalisesAndPanningFromTheCentreRebuilds) {
  auto model = start();
  model->adoptComposition({}, {});
  const QUuid first = id(*model, 0);
  clock->advance(1);
  ASSERT_FALSE(model->isRebuilding());
  // Leaving the centre needs a rebuild, while moving from 0.4 to 0.6 only refreshes the mix, later
  // and in place.
  model->setSoundPan(first, VideoEditorEditReach::clipAlone, 0.4);
  EXPECT_TRUE(model->isRebuilding());
  // Long enough for the rebuild to end and for the joining window to close, so the next pan is a
  // step of its own.
  clock->advance(1);
  const int revision = model->audioMixRevision();
  model->setSoundPan(first, VideoEditorEditReach::clipAlone, 0.6);
  EXPECT_FALSE(model->isRebuilding());
  clock->advance(0.1);
  EXPECT_EQ(model->audioMixRevision(), revision + 1);
  EXPECT_EQ(model->undoDepth(), 2u);

  const auto depth = model->undoDepth();
  model->setSoundHumFilter(first, VideoEditorEditReach::clipAlone, 55);
  EXPECT_EQ(model->undoDepth(), depth) << "55 Hz is off, as it was";
  clock->advance(1);
  model->setSoundHighPass(first, VideoEditorEditReach::clipAlone, 900);
  EXPECT_EQ(clip(*model, 0).sound.highPass, 400);
  model->setSoundHighPass(first, VideoEditorEditReach::clipAlone, 0.8);
  // Too low a cutoff is stored as 0 instead of being raised to a minimum.
  EXPECT_EQ(clip(*model, 0).sound.highPass, 0);
  // A value that is no number stores the field's default, from a value
  // that is not it.
  struct NotANumber {
    const char* field;
    void (VideoEditorModel::*set)(const QUuid&, VideoEditorEditReach, double);
    double VideoEditorSound::*stored;
    double before;
  };
  // Each starting value has to lie within its field's range, or it would be clamped and the check
  // before the bad values would fail. It also has to differ from the default, or a setter that
  // ignored the bad value would pass.
  const NotANumber notNumbers[] = {
      {"pan", &VideoEditorModel::setSoundPan, &VideoEditorSound::pan, -0.5},
      {"high-pass", &VideoEditorModel::setSoundHighPass, &VideoEditorSound::highPass, 200},
      {"gate threshold", &VideoEditorModel::setSoundGateThreshold, &VideoEditorSound::gateThreshold, -30},
      {"gate attack", &VideoEditorModel::setSoundGateAttack, &VideoEditorSound::gateAttack, 20},
      {"gate release", &VideoEditorModel::setSoundGateRelease, &VideoEditorSound::gateRelease, 500},
      {"gate reduction", &VideoEditorModel::setSoundGateReduction, &VideoEditorSound::gateReduction, 60},
  };
  for (const auto& c : notNumbers) {
    SCOPED_TRACE(c.field);
    (*model.*c.set)(first, VideoEditorEditReach::clipAlone, c.before);
    ASSERT_EQ(clip(*model, 0).sound.*c.stored, c.before);
    for (double bad : {clipEditNaN, clipEditInfinity}) {
      (*model.*c.set)(first, VideoEditorEditReach::clipAlone, c.before);
      (*model.*c.set)(first, VideoEditorEditReach::clipAlone, bad);
      EXPECT_EQ(clip(*model, 0).sound.*c.stored, defaultSound().*c.stored);
    }
  }

  VideoEditorSound sound = clip(*model, 0).sound;
  // Added from 70 down to 1. The stored list starts at 1, so it is sorted before it is cut to 64;
  // cut first, it would hold 70 to 7 and start at 7.
  for (int i = 70; i > 0; --i) sound.volumePoints.push_back({QUuid::createUuid(), double(i), 1});
  model->setSound(sound, first, VideoEditorEditReach::clipAlone);
  ASSERT_EQ(clip(*model, 0).sound.volumePoints.size(), 64u);
  EXPECT_EQ(clip(*model, 0).sound.volumePoints.front().sourceTime, 1);
  model->resetSoundVolumePoints(first, VideoEditorEditReach::clipAlone);
  EXPECT_TRUE(clip(*model, 0).sound.volumePoints.empty());

  // Named directly or through its selection, a locked clip keeps its sound.
  model->setSoundPan(id(*model, 3), VideoEditorEditReach::clipAlone, 0.5);
  model->setSoundPan(id(*model, 3), VideoEditorEditReach::selection, 0.5);
  EXPECT_EQ(clip(*model, 3).sound.pan, 0);
}

TEST_F(ClipEditTest, AnOlderWriteEndingWhileANewerEditWaitsLeavesTheStatusAlone) {
  auto model = start();
  model->adoptComposition({}, {});
  // The opening's save has to be on disk first, so that the next change of the file can only be
  // the write of 0.5.
  letSaveFinish(*model);
  const auto contents = [&] {
    std::ifstream in(root / "projects.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = contents();
  model->setClipOpacity(id(*model, 0), 0.5);
  clock->advance(0.2);  // its write starts
  // The clock stands still from here, so the write of 0.25 cannot start while the older one ends.
  model->setClipOpacity(id(*model, 0), 0.25);
  // Created after both edits, so it counts only notices that come with the older write's answer.
  QSignalSpy statuses(model.get(), &VideoEditorModel::saveStatusChanged);
  // Waits in real time, because the write runs on the disk while the fake clock stands.
  ASSERT_TRUE(QTest::qWaitFor([&] { return contents() != before; }, 5000));
  // The older write's answer follows its file at once; it must change nothing.
  EXPECT_FALSE(QTest::qWaitFor([&] { return statuses.count() > 0; }, 300));
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saving\u2026"));
  letSaveFinish(*model);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved"));
  model.reset();
  EXPECT_EQ(restart()->clips().front().opacity, 0.25);
}

TEST_F(ClipEditTest, SlidersRefreshTheMixOnce90msAfterTheLastChange) {
  auto model = start();
  clock->advance(1);  // the opening rebuild publishes first
  model->adoptComposition({}, {});
  const QUuid first = id(*model, 0);
  const int revision = model->audioMixRevision();
  // Ten changes 20 ms apart span more than 90 ms, so a delay counted from the first change would
  // already have refreshed the mix. Each change starts the wait again.
  for (int i = 0; i < 10; ++i) {
    model->setClipEqualizerBand(4, first, i);
    clock->advance(0.02);
  }
  EXPECT_EQ(model->audioMixRevision(), revision);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saved")) << "the band edit saves with the refresh";
  // The loop ended 20 ms after the last change; this makes 89 ms, and the next advance 91.
  clock->advance(0.069);
  EXPECT_EQ(model->audioMixRevision(), revision);
  clock->advance(0.002);
  EXPECT_EQ(model->audioMixRevision(), revision + 1);
  EXPECT_EQ(model->saveStatus(), QStringLiteral("Saving\u2026"));
  EXPECT_EQ(model->undoDepth(), 1u);

  // The drag's end refreshes at once and the pending refresh never runs.
  model->setClipEqualizerBand(4, first, -3);
  model->commitAudioEdit();
  EXPECT_EQ(model->audioMixRevision(), revision + 2);
  clock->advance(1);
  EXPECT_EQ(model->audioMixRevision(), revision + 2);
  model->setClipEqualizerBand(4, first, -4);
  // The edit to -3 came 91 ms after the last slider change and joined its step. This one starts
  // the second, after the commit and a full second.
  EXPECT_EQ(model->undoDepth(), 2u);
}

TEST_F(ClipEditTest, SpeedRetimesTheClipAndKeepsItsFadesInside) {
  auto seed = project();
  seed.clips[0].fadeIn = 3;
  seed.clips[0].fadeOut = 1;
  auto model = start(seed);
  const QUuid first = id(*model, 0);
  model->setClipSpeed(first, 2);
  EXPECT_DOUBLE_EQ(timelineLength(clip(*model, 0).timeMap), 2);
  // At double speed the 4 s clip lasts 2 s. The fade-in of 3 is cut to 2 and fills it, which
  // leaves 0 for the fade-out.
  EXPECT_DOUBLE_EQ(clip(*model, 0).fadeIn, 2);
  EXPECT_EQ(clip(*model, 0).fadeOut, 0);
  EXPECT_TRUE(model->isRebuilding());
  // 12 s is what V1's three 4 s clips took before the retiming.
  EXPECT_EQ(model->timelineExtent(), 12) << "the extent never shrinks here";

  const auto depth = model->undoDepth();
  model->setClipSpeed(first, 2);
  EXPECT_EQ(model->undoDepth(), depth + 1) << "an unchanged rate is committed as a step all the same";
  model->undo();
  EXPECT_EQ(clip(*model, 0).animation.rate, 2) << "a step that changed nothing";
  const auto map = clip(*model, 0).timeMap;
  model->setClipSpeed(first, 2, false);
  EXPECT_FALSE(clip(*model, 0).animation.preservesPitch);
  // Changing only the pitch setting leaves the time mapping as it was.
  EXPECT_EQ(clip(*model, 0).timeMap, map);
  model->setClipSpeed(id(*model, 3), 3);
  EXPECT_EQ(clip(*model, 3).animation.rate, 1);
  model->undo();
  model->undo();
  // The two undos take back the pitch setting and the first retiming. The call on the locked clip
  // added no step, or they would have stopped at rate 2.
  EXPECT_EQ(clip(*model, 0).animation.rate, 1);
  // Undo restores the whole clip, so the fade cut by the retiming returns along with the rate.
  EXPECT_EQ(clip(*model, 0).fadeIn, 3);
}

// An edit or a sort that leaves every value as it was still writes the
// list and tells its observers (a title edit drops the preview's titles);
// it records no step.
TEST_F(ClipEditTest, WritesThatChangeNothingStillTellTheListsObservers) {
  auto seed = project();
  seed.textClips = std::vector<VideoEditorTextClip>{OrvantaTest::clipEditTitle(0, 1)};
  auto model = start(seed);
  const QUuid title = model->textClips().front().id;
  const double volume = model->clips().front().volume;
  // Sets the title to 0.5 once, so that the same call in the table changes nothing.
  model->setTextOpacity(title, 0.5);
  model->sortClipsByTrackOrder();  // into track order once
  struct Case {
    const char* edit;
    std::function<void()> run;
    int clipNotices, titleNotices;
  };
  const Case cases[] = {
      {"sort in track order", [&] { model->sortClipsByTrackOrder(); }, 1, 0},
      {"the same volume", [&] { model->setClipVolume(id(*model, 0), volume); }, 1, 0},
      {"the same title opacity", [&] { model->setTextOpacity(title, 0.5); }, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    const auto clips = model->clips();
    const auto titles = model->textClips();
    const auto renderer = model->previewTitleRenderer();
    const auto depth = model->undoDepth();
    // The spies are made after the setup edits, so they count only the notices of the call under
    // test.
    QSignalSpy clipNotices(model.get(), &VideoEditorModel::clipsChanged);
    QSignalSpy titleNotices(model.get(), &VideoEditorModel::textClipsChanged);
    c.run();
    EXPECT_EQ(clipNotices.count(), c.clipNotices);
    EXPECT_EQ(titleNotices.count(), c.titleNotices);
    EXPECT_EQ(model->clips(), clips);
    EXPECT_EQ(model->textClips(), titles);
    EXPECT_EQ(model->undoDepth(), depth);
    // Title edits replace the renderer even when the value is the same; clip edits must keep it,
    // or each would redraw the titles for nothing.
    EXPECT_EQ(model->previewTitleRenderer() != renderer, c.titleNotices > 0) << "the preview's titles drawn anew";
  }
}

// Undo puts the preview's zoom back with its change notices, and the
// selection back through its setters.
TEST_F(ClipEditTest, UndoTellsThePreviewZoomItRestores) {
  auto seed = project();
  seed.clips[0].cropScale = 2;
  auto model = start(seed);
  model->selectClip(id(*model, 0));
  ASSERT_DOUBLE_EQ(model->previewScale(), 2);
  // The step recorded here keeps clip 0 selected at a zoom of 2, which is what the undo goes back
  // to. The selection change after it is not a step.
  model->setClipVolume(id(*model, 0), 0.5);
  model->selectClip(id(*model, 4));  // the audio clip: no zoom
  ASSERT_DOUBLE_EQ(model->previewScale(), 1);
  QSignalSpy scale(model.get(), &VideoEditorModel::previewScaleChanged);
  QSignalSpy selection(model.get(), &VideoEditorModel::selectionChanged);
  model->undo();
  EXPECT_DOUBLE_EQ(model->previewScale(), 2);
  EXPECT_GE(scale.count(), 1);
  // One notice for the whole restored selection, not one for each part of it.
  EXPECT_EQ(selection.count(), 1);
  EXPECT_EQ(model->status().selectedClipID, id(*model, 0));
  EXPECT_EQ(model->selectedClipIDs(), QSet<QUuid>{id(*model, 0)});
}

}  // namespace
