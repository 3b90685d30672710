// The studio on a private PulseAudio server, as the workspace drives it: a
// take from the keys on track 1 plays back on the sink's monitor; the
// session is saved while the stream runs, opened in a new service with the
// same notes, and its mix exported as a WAV that reads as float stereo at
// 48 kHz, one loop plus the eight-second tail long. The assistant's song
// plays on the stream and switches the synthesizer off at its end.
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/commands/scores/AISynthStudioCommand.h"
#include "app/platform/media/MediaReaders.h"
#include "app/synth/service/SynthesizerService.h"
#include "tests/app/synth/service/synthservice/SynthSoundFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::SynthServiceOnPrivateSoundServer;
namespace fs = std::filesystem;

QCoro::Task<void> runStudioTask(QCoro::Task<void> task, bool* done) {
  co_await task;
  *done = true;
}

void awaitStudio(QCoro::Task<void> task) {
  bool done = false;
  auto waiting = runStudioTask(std::move(task), &done);
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
}

TEST_F(SynthServiceOnPrivateSoundServer, ATakePlaysBackIsSavedReopenedAndExported) {
  QTemporaryDir folder;
  const fs::path package = fs::path(folder.path().toStdString()) / "Take.kestloop";
  const fs::path mix = fs::path(folder.path().toStdString()) / "Synth Mix.wav";
  std::vector<SynthTrackNote> recorded;
  {
    SynthesizerService synth(*defaults_, false, false);
    ASSERT_NO_FATAL_FAILURE(startOneBarLoop(synth));
    synth.selectInstrument(1, QStringLiteral("tidalOrgan"));
    synth.setSelectedTrack(1);
    // The take covers one loop of 1.33 s, then the loop plays it back.
    ASSERT_NO_FATAL_FAILURE(recordOneNote(synth, 1, 300));
    const std::size_t from = recording().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording().size() > from + 96'000; }, 10'000));
    const auto played = recording();
    float peak = 0;
    for (std::size_t index = from; index < played.size(); ++index) peak = std::max(peak, std::fabs(played[index]));
    EXPECT_GT(peak, 0.001F) << "the take was not heard";

    awaitStudio(synth.saveStudio(package, false));
    EXPECT_EQ(synth.studioMessage(), QStringLiteral("Session saved."));
    recorded = synth.renderEngine().renderer().studio().tracks[1].notes->notes();
    synth.stopStudio();
  }
  SynthesizerService reopened(*defaults_, false, false);
  reopened.setActive(true);
  awaitStudio(reopened.openStudio(package));
  ASSERT_EQ(reopened.studioMessage(), QStringLiteral("Session opened. Press Play to hear it."));
  // The stream takes the opened studio within a block or two.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        reopened.refreshStatus();
        return reopened.studioStatus().tracks[1].noteCount == 1;
      },
      5'000));
  EXPECT_EQ(reopened.studioStatus().bpm, 180);

  awaitStudio(reopened.saveStudio(mix, true));
  ASSERT_EQ(reopened.studioMessage(), QStringLiteral("Track mix exported."));
  auto reader = AudioSampleReader::open(QString::fromStdString(mix.string()), {});
  ASSERT_TRUE(reader);
  EXPECT_EQ((*reader)->sampleRate(), 48'000);
  EXPECT_EQ((*reader)->channels(), 2);
  std::vector<float> buffer(8'192);
  std::int64_t frames = 0;
  while (auto got = (*reader)->read(buffer)) {
    if (*got == 0) break;
    frames += static_cast<std::int64_t>(*got);
  }
  EXPECT_EQ(frames, 64'000 + 384'000);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].pitch, 69);
  EXPECT_EQ(reopened.renderEngine().renderer().studio().tracks[1].notes->notes(), recorded);
}

TEST_F(SynthServiceOnPrivateSoundServer, TheAssistantsSongIsHeardAndItsEndSwitchesTheSynthesizerOff) {
  SynthesizerService synth(*defaults_, false, false);
  const auto command = [&](const char* name, const AIJSONValue& arguments = AIJSONValue::object()) {
    const auto reply = QCoro::waitFor(performStudioCommand(synth.studioControl(), &synth.soundDesigner(),
                                                           QString::fromLatin1(name), arguments));
    return (reply ? *reply : reply.error().text).toStdString();
  };
  // Two seconds at 180 BPM.
  AIJSONValue notes = AIJSONValue::array();
  notes.push_back({{"beat", 0}, {"duration", 2}, {"note", "A4"}});
  notes.push_back({{"beat", 2}, {"duration", 2}, {"note", "E5"}});
  AIJSONValue section{{"instrument", "tidalOrgan"}, {"notes", notes}};
  AIJSONValue song{{"bpm", 180}, {"length_beats", 6}};
  song["tracks"] = AIJSONValue::array({section});
  ASSERT_TRUE(command("compose_song", song).starts_with("Song created in Tracks: 2 notes across 1 tracks, 180 BPM."));
  ASSERT_FALSE(synth.isActive());
  const std::size_t from = recording().size();
  ASSERT_EQ(command("play_song"),
            "Song playback started on the audio clock. It has not finished yet; use inspect_studio for status or "
            "stop_song to stop.");
  EXPECT_TRUE(synth.isActive());
  EXPECT_TRUE(synth.aiStudioOwnsActivation());
  EXPECT_EQ(command("write_track", {{"track", 1}, {"notes", {{{"beat", 0}, {"duration", 1}, {"note", 60}}}}}),
            "Stop the song before editing its tracks");
  ASSERT_TRUE(QTest::qWaitFor([&] { return recording().size() > from + 48'000; }, 10'000));
  const auto played = recording();
  float peak = 0;
  for (std::size_t index = from; index < played.size(); ++index) peak = std::max(peak, std::fabs(played[index]));
  EXPECT_GT(peak, 0.001F) << "the song was not heard";
  // The meter's refresh sees the song's end.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !synth.isActive(); }, 15'000));
  EXPECT_FALSE(synth.aiStudioOwnsActivation());
  // The status built as it went off is the one after the switch-off,
  // however far the stream had got: the song's tracks stay, stopped.
  EXPECT_EQ(synth.studioStatus().tracks.at(0).noteCount, 2) << "the song's tracks stay";
  EXPECT_FALSE(synth.studioStatus().playing);
  EXPECT_EQ(synth.studioStatus().position, 0);
}

// Record waits while the designer works on a sample, and asks for an empty
// track on one with notes; each refusal leaves the studio stopped, so a
// tempo change after it still lands.
TEST_F(SynthServiceOnPrivateSoundServer, RecordingWaitsForTheDesignerAndForAnEmptyTrack) {
  SynthesizerService synth(*defaults_, false, false);
  AIJSONValue notes = AIJSONValue::array();
  notes.push_back({{"beat", 0}, {"duration", 1}, {"note", "A4"}});
  AIJSONValue section{{"track", 1}, {"instrument", "tidalOrgan"}, {"notes", notes}};
  AIJSONValue song{{"bpm", 120}, {"length_beats", 4}};
  song["tracks"] = AIJSONValue::array({section});
  const auto composed = QCoro::waitFor(
      performStudioCommand(synth.studioControl(), &synth.soundDesigner(), QStringLiteral("compose_song"), song));
  ASSERT_TRUE(composed) << composed.error().text.toStdString();
  QSignalSpy connected(&synth, &SynthesizerService::audioConnectionEnded);
  synth.setActive(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() > 0; }, 10'000));
  ASSERT_FALSE(synth.audioError()) << synth.audioError()->toStdString();
  const auto armedNothing = [&](int bpm) {
    synth.setStudioTempo(bpm, 1);
    const bool landed = QTest::qWaitFor(
        [&] {
          synth.refreshStatus();
          return synth.studioStatus().bpm == bpm;
        },
        5'000);
    const auto& tracks = synth.studioStatus().tracks;
    return landed && !synth.studioStatus().playing &&
           std::ranges::none_of(tracks, [](const SynthTrackInfo& t) { return t.isRecording || t.isQueued; });
  };
  auto& designer = synth.soundDesigner();
  for (SynthDesignerValue<bool>* flag : {&designer.busy, &designer.recording}) {
    *flag = true;
    synth.startTrackRecording(1);
    EXPECT_TRUE(armedNothing(flag == &designer.busy ? 100 : 110));
    EXPECT_FALSE(synth.studioMessage());
    *flag = false;
  }
  synth.startTrackRecording(0);
  EXPECT_EQ(synth.studioMessage(), QStringLiteral("Choose an empty track to record."));
  EXPECT_TRUE(armedNothing(130));
  synth.startTrackRecording(1);
  EXPECT_FALSE(synth.studioMessage());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        synth.refreshStatus();
        return synth.studioStatus().tracks[1].isRecording;
      },
      5'000));
  synth.stopStudio();
}

}  // namespace
