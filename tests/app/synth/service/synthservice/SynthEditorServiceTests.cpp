/*
 * Checks the synthesizer service's note editor (paging, zoom, edits, overview, quantization) and
 * the imprint it takes from a track's sound. Test data goes straight into the studio the renderer
 * holds; applyWhileStopped and then refreshStatus bring engine and service up to it, in that
 * order. Edits, overviews and captures end some time after the call that starts them, so the
 * helpers run the event loop until the busy flags clear, and results are read after that. Both
 * fixtures work on a restarted service; the editor's also opens the workspace view, without which
 * no notes are loaded.
 */
#include <QSignalSpy>
#include <QTest>

#include <numbers>

#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::SynthServiceTest;
namespace fs = std::filesystem;

using OrvantaTest::StudioOutcome;
using OrvantaTest::finishedOutcome;

class SynthEditorTest : public SynthServiceTest {
 protected:
  // The reference is good until the next restart, so a test that calls this twice takes the new
  // one.
  SynthesizerService& shownStudio() {
    auto& synth = restart(false);
    synth.setExpandedSurface(QStringLiteral("workspace"), true);
    return synth;
  }
  // Notes on a track as a finished take leaves them (nothing renders here).
  void seed(int track, std::vector<SynthTrackNote> notes) {
    // Goes around the service's own edits, so everything an edit would keep up is set by hand: the
    // storage, the end of the content and the revision. The end is always beat 16, four bars, even
    // when a note lies past it.
    auto& studio = service->renderEngine().renderer().studio();
    auto& target = studio.tracks[static_cast<std::size_t>(track)];
    target.notes = std::make_shared<SynthNoteStorage>(std::move(notes));
    target.contentEndBeat = 16;
    ++target.revision;
    service->renderEngine().applyWhileStopped();
    service->refreshStatus();
  }
  // Until an edit and an overview in progress are done (with no stream the
  // window itself loads at once).
  void waitIdle() {
    // An assertion in a helper leaves only the helper: after a timeout the test is marked failed
    // but runs on, so later failures may just follow from this one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy() && !service->editorOverviewBuilding(); }, 20'000));
  }
  // Refers into the storage the track holds at this moment, which seed replaces with a new one.
  // Call it again after a change and copy a note that is to outlast it.
  const SynthNoteStorage& stored(int track) {
    return *service->renderEngine().renderer().studio().tracks[static_cast<std::size_t>(track)].notes;
  }
};

TEST(SynthEditorWindow, PageStartsAndClamps) {
  struct Case {
    double beat;
    int bars;
    std::optional<int> start;
  };
  // Four beats make a bar and pages follow each other from bar 1: beat 40 is in the eleventh bar,
  // and with pages of 2 bars that bar opens the sixth page, so 11. A page of 0 bars counts as 1, a
  // negative beat or one that is no number has no page, and starts stop at 250,000,000. Beat 1e9
  // would begin at bar 250,000,001 and is held to that limit.
  const Case cases[] = {{0, 4, 1},
                        {15.99, 4, 1},
                        {16, 4, 5},
                        {40, 2, 11},
                        {7, 0, 2},
                        {-1, 4, std::nullopt},
                        {std::nan(""), 4, std::nullopt},
                        {1e12, 4, 250'000'000},
                        {999'999'999, 250'000'000, 1},
                        {1e9, 250'000'000, 250'000'000}};
  for (const Case& c : cases)
    EXPECT_EQ(SynthesizerService::editorPageStart(c.beat, c.bars), c.start) << c.beat << " " << c.bars;
}

TEST_F(SynthEditorTest, ZoomFitAndPagingMoveTheWindowAndReloadIt) {
  auto& synth = shownStudio();
  // The window opens on bars 1 to 4, beats 0 to 16, so the note at beat 2 is loaded and the one at
  // beat 30 is not.
  seed(0, {{2, 1, 1, 5, 60, 90, 0, 0}, {30, 1, 2, 6, 64, 80, 0, 0}});
  waitIdle();
  EXPECT_EQ(synth.editorNotes().size(), 1u);
  // Out around the window's centre (beat 8): 8 bars from bar 1.
  synth.zoomEditor(true);
  EXPECT_EQ(synth.editorVisibleBars(), 8);
  EXPECT_EQ(synth.editorStartBar(), 1);
  waitIdle();
  EXPECT_EQ(synth.editorNotes().size(), 2u);
  synth.setEditorStartBar(0);
  EXPECT_EQ(synth.editorStartBar(), 1);
  synth.setEditorStartBar(300'000'000);
  EXPECT_EQ(synth.editorStartBar(), SynthesizerService::maximumEditorBars);
  // Eight bars from bar 9 cover beats 32 to 64, past both notes, with beat 48 in the middle. The 4
  // bars of the next zoom then run from beat 40 to 56, and beat 40 opens bar 11.
  synth.setEditorStartBar(9);
  waitIdle();
  EXPECT_TRUE(synth.editorNotes().empty());
  // In around beat 48: 4 bars keeping bar 13 in the middle.
  synth.zoomEditor(false);
  EXPECT_EQ(synth.editorVisibleBars(), 4);
  EXPECT_EQ(synth.editorStartBar(), 11);
  // A song ending inside bar 8 fits with that part bar.
  service->renderEngine().renderer().studio().tracks[0].contentEndBeat = 30.5;
  service->renderEngine().applyWhileStopped();
  service->refreshStatus();
  ASSERT_EQ(synth.studioStatus().lengthBeats, 30.5);
  // 30.5 beats are 7.625 bars, rounded up to 8. The fit is a state of its own, which the next zoom
  // by hand ends.
  synth.fitEditorToSong();
  EXPECT_TRUE(synth.editorFitsSong());
  EXPECT_EQ(synth.editorStartBar(), 1);
  EXPECT_EQ(synth.editorVisibleBars(), 8);
  synth.zoomEditor(false);
  EXPECT_FALSE(synth.editorFitsSong());
  // Without an expanded view no notes are kept.
  waitIdle();
  synth.setExpandedSurface(QStringLiteral("workspace"), false);
  EXPECT_TRUE(synth.editorNotes().empty());
}

TEST_F(SynthEditorTest, EditsAddMoveAndRemoveNotesAndSurviveASavedSession) {
  QTemporaryDir folder;
  const fs::path package = fs::path(folder.path().toStdString()) / "Edited.kestloop";
  {
    auto& synth = shownStudio();
    // Edits go to the selected track, so it has to be the one that is seeded.
    synth.setSelectedTrack(2);
    seed(2, {{1, 1, 4, 9, 60, 90, 0, 0}, {2, 1, 7, 9, 62, 90, 0, 0}});
    waitIdle();
    ASSERT_EQ(synth.editorNotes().size(), 2u);

    // A new note takes the largest id + 1 and that id's seed.
    synth.updateEditorNote(SynthTrackNote{3, 0.5, 0, 1, 67, 100, 0, 0}, std::nullopt);
    EXPECT_TRUE(synth.studioBusy());
    waitIdle();
    ASSERT_EQ(stored(2).count(), 3u);
    const SynthTrackNote added = stored(2).note(2);
    EXPECT_EQ(added.id, 8u);
    EXPECT_EQ(added.seed, 8u * 1'664'525u + 1'013'904'223u);

    // Moved earlier: the store is sorted by beat again.
    SynthTrackNote moved = stored(2).note(1);
    moved.beat = 0.25;
    synth.updateEditorNote(moved, std::nullopt);
    waitIdle();
    EXPECT_EQ(stored(2).note(0).id, 7u);
    EXPECT_DOUBLE_EQ(stored(2).note(0).beat, 0.25);

    // No note together with an id removes that note. Ids 7 (beat 0.25) and 8 (beat 3, pitch 67)
    // remain, the two the reopened session must show in this order.
    synth.updateEditorNote(std::nullopt, 4u);
    waitIdle();
    EXPECT_EQ(stored(2).count(), 2u);
    EXPECT_EQ(synth.studioStatus().tracks[2].noteCount, 2);
    EXPECT_EQ(synth.editorNotes().size(), 2u);

    // Refused silently: out-of-range notes change nothing.
    const std::uint64_t revision = service->renderEngine().renderer().studio().tracks[2].revision;
    // Each note breaks one rule: a beat below 0, no duration, a pitch above 127, a sixth value of
    // 0, a seventh of 16, and an end past beat 1e9 (999,999,999.5 + 1). The refusal comes before
    // any work starts, so the busy flag can be read right after the call and there is nothing to
    // wait for.
    for (const SynthTrackNote bad : {SynthTrackNote{-1, 1, 0, 1, 60, 100, 0, 0}, SynthTrackNote{1, 0, 0, 1, 60, 100, 0, 0},
                                     SynthTrackNote{1, 1, 0, 1, 128, 100, 0, 0}, SynthTrackNote{1, 1, 0, 1, 60, 0, 0, 0},
                                     SynthTrackNote{1, 1, 0, 1, 60, 100, 16, 0},
                                     SynthTrackNote{999'999'999.5, 1, 0, 1, 60, 100, 0, 0}}) {
      synth.updateEditorNote(bad, std::nullopt);
      EXPECT_FALSE(synth.studioBusy());
    }
    EXPECT_EQ(service->renderEngine().renderer().studio().tracks[2].revision, revision);

    const StudioOutcome saved = finishedOutcome(synth.saveSession(package));
    ASSERT_TRUE(saved) << saved.error().toStdString();
  }
  auto& synth = shownStudio();
  const StudioOutcome opened = finishedOutcome(synth.loadSession(package));
  ASSERT_TRUE(opened) << opened.error().toStdString();
  ASSERT_EQ(stored(2).count(), 2u);
  EXPECT_DOUBLE_EQ(stored(2).note(0).beat, 0.25);
  EXPECT_EQ(stored(2).note(1).pitch, 67);
}

// With too many notes in the window the editor gives 256 columns of lowest and highest pitch in
// place of the notes; one of the two lists is empty at a time here.
TEST_F(SynthEditorTest, AFullWindowShowsTheOverviewOfItsNotes) {
  auto& synth = shownStudio();
  std::vector<SynthTrackNote> notes;
  // 600 notes over 4 bars, pitches rising in a saw.
  for (std::uint32_t index = 0; index < 600; ++index)
    notes.push_back({index * 16.0 / 600, 0.02, index + 1, 1, static_cast<std::uint8_t>(40 + index % 30), 90, 0, 0});
  seed(0, notes);
  waitIdle();
  EXPECT_TRUE(synth.editorNotes().empty());
  const auto& columns = synth.editorOverview();
  // Brute force: each column's lowest and highest pitch sounding in its slice.
  std::vector<SynthMIDIOverviewColumn> expected;
  for (int column = 0; column < 256; ++column) {
    const double from = column * 16.0 / 256;
    const double to = (column + 1) * 16.0 / 256;
    int low = 128;
    int high = -1;
    for (const SynthTrackNote& note : notes) {
      // A note that only reaches into a slice counts too. Column 1 covers beats 0.0625 to 0.125;
      // note 2 starts at 0.0533 and ends at 0.0733, so with notes 3 and 4 the column spans pitches
      // 42 to 44.
      if (note.beat < to && from < note.beat + note.duration) {
        low = std::min<int>(low, note.pitch);
        high = std::max<int>(high, note.pitch);
      }
    }
    if (high >= 0) expected.push_back({column, low, high});
  }
  EXPECT_EQ(columns, expected);
  // Zoomed in to one bar, the notes come back one by one.
  synth.zoomEditor(false);
  synth.zoomEditor(false);
  // Zooming keeps the middle, beat 8, so the one bar left is no longer bar 1 and the start is set.
  // Of the 600 notes, 600 / 4 = 150 start in that bar; note 150 starts on beat 4, just outside.
  synth.setEditorStartBar(1);
  waitIdle();
  EXPECT_TRUE(synth.editorOverview().empty());
  EXPECT_EQ(synth.editorNotes().size(), 150u);
}

TEST_F(SynthEditorTest, QuantizationAndDrumKitSeedsReachTheSelectedTrack) {
  auto& synth = shownStudio();
  synth.setSelectedTrack(1);
  synth.setQuantization({true, SynthQuantizeGrid::eighth, 0.5});
  // A strength that is no number does not get through: the 0.5 set before must still stand, in the
  // service and in the renderer's track.
  synth.setQuantization({true, SynthQuantizeGrid::eighth, std::nan("")});
  EXPECT_EQ(synth.quantization(1), (SynthQuantization{true, SynthQuantizeGrid::eighth, 0.5}));
  EXPECT_EQ(service->renderEngine().renderer().studio().tracks[1].quantization, synth.quantization(1));
  EXPECT_FALSE(synth.quantization(0).enabled);

  auto seedOf = [&](int track) { return service->renderEngine().renderer().studio().tracks[static_cast<std::size_t>(track)].drumKitSeed; };
  // False moves the selected track's kit on to seed 1 and true puts it back to 0; track 0 must
  // stay untouched.
  synth.generateDrumKit(false);
  EXPECT_EQ(seedOf(1), 1u);
  EXPECT_EQ(synth.studioStatus().tracks[1].drumKitSeed, 1u);
  synth.generateDrumKit(true);
  EXPECT_EQ(seedOf(1), 0u);
  EXPECT_EQ(seedOf(0), 0u);
}

}  // namespace

namespace {

using namespace Orvanta;

class SynthImprintTest : public OrvantaTest::SynthServiceTest {
 protected:
  void SetUp() override {
    SynthServiceTest::SetUp();
    restart(false);
  }
  void seedLoop(int track, double frequency, double level) {
    auto audio = std::make_shared<SynthLoopAudio>(96'000);
    auto samples = audio->samples();
    // The samples are interleaved stereo, so there are half as many frames as samples, and both
    // channels get the same value.
    for (std::size_t frame = 0; frame < samples.size() / 2; ++frame) {
      const auto value = static_cast<float>(level * std::sin(2 * std::numbers::pi * frequency * frame / 48'000.0));
      samples[2 * frame] = value;
      samples[2 * frame + 1] = value;
    }
    service->renderEngine().renderer().studio().tracks[static_cast<std::size_t>(track)].audio = std::move(audio);
    service->renderEngine().applyWhileStopped();
    service->refreshStatus();
  }
  // Waits for the end of the work, not for a success: the tests tell the two apart by the message
  // and by capturedImprint, so a refused capture goes through here as well.
  void capture() {
    auto capturing = service->captureImprint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy(); }, 60'000));
  }
};

TEST_F(SynthImprintTest, ATrackOf440HzPeaksInBandElevenAndSilenceKeepsTheLastImprint) {
  auto& synth = *service;
  capture();
  EXPECT_EQ(synth.studioMessage(), QStringLiteral("Record a track before capturing its imprint."));
  EXPECT_FALSE(synth.capturedImprint());

  seedLoop(0, 440, 0.5);
  capture();
  ASSERT_TRUE(synth.capturedImprint());
  const auto& bands = synth.capturedImprint()->bands;
  ASSERT_EQ(bands.size(), 32u);
  EXPECT_EQ(std::ranges::max_element(bands) - bands.begin(), 11);
  EXPECT_TRUE(synth.imprintEnabled());
  EXPECT_EQ(synth.studioMessage(), QStringLiteral("Imprint ready. Play the keyboard; choose an empty track to record it."));
  ASSERT_NE(renderer().imprint(), nullptr);
  EXPECT_EQ(renderer().imprint()->table.size(), 128u * 24);

  // A copy, so that the comparisons below are with the first capture and not with whatever the
  // service holds by then.
  const SynthImprint kept = *synth.capturedImprint();
  // Level 0 gives the track audio that is silent, which is refused for another reason than the
  // empty track at the start.
  seedLoop(1, 440, 0);
  synth.setSelectedTrack(1);
  capture();
  EXPECT_EQ(synth.studioMessage(), QStringLiteral("No audible tone found. Record a louder phrase and try again."));
  EXPECT_EQ(synth.capturedImprint(), kept);

  // Stored as given, clamped in the renderer.
  synth.setImprintBlend(1.5);
  EXPECT_DOUBLE_EQ(synth.imprintBlend(), 1.5);
  EXPECT_DOUBLE_EQ(renderer().imprint()->mix, 1.0);
  synth.setImprintBlend(std::nan(""));
  EXPECT_DOUBLE_EQ(renderer().imprint()->mix, 0.0);
  // A formant that is not a number reads as -24: the table of -24.
  synth.setImprintFormant(std::nan(""));
  const auto nanTable = renderer().imprint()->table;
  synth.setImprintFormant(-30);
  EXPECT_EQ(renderer().imprint()->table, nanTable);
  // The blend is 0 here because the value that was no number became 0. Only the tables are
  // compared: -30 and no number must both give the one built for -24.
  EXPECT_EQ(renderer().imprint()->table, SynthImprintInstall::make(kept, 0, -24)->table);
  // Off removes it from the renderer and keeps the capture.
  synth.setImprintEnabled(false);
  EXPECT_EQ(renderer().imprint(), nullptr);
  EXPECT_EQ(synth.capturedImprint(), kept);
}

TEST_F(SynthImprintTest, ATrackOfNotesIsRenderedAloneForItsImprint) {
  auto& synth = *service;
  synth.setSelectedTrack(0);
  synth.enableTrackInput();
  auto& studio = service->renderEngine().renderer().studio();
  std::vector<SynthTrackNote> notes;
  // Eight notes a beat apart, each 0.9 long, at pitch 69, which is 440 Hz. The track has no audio
  // of its own, so the capture has to render them first.
  for (std::uint32_t index = 0; index < 8; ++index) notes.push_back({index * 1.0, 0.9, index + 1, 3, 69, 110, 0, 0});
  studio.tracks[0].notes = std::make_shared<SynthNoteStorage>(notes);
  studio.tracks[0].contentEndBeat = 8;
  service->renderEngine().applyWhileStopped();
  synth.refreshStatus();
  capture();
  ASSERT_TRUE(synth.capturedImprint()) << synth.studioMessage().value_or(QString()).toStdString();
  const auto& bands = synth.capturedImprint()->bands;
  // The instrument adds its own overtones to the 440 Hz, so the peak may lie 4 bands to either
  // side of the pure sine's band 11.
  EXPECT_NEAR(static_cast<double>(std::ranges::max_element(bands) - bands.begin()), 11, 4);
}

}  // namespace
