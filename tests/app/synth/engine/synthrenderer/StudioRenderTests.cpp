#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fstream>

#include "app/platform/media/MediaReaders.h"
#include "app/synth/engine/SynthRenderEngine.h"
#include "app/synth/engine/SynthStudioMixdown.h"
#include "tests/app/synth/engine/synthrenderer/RendererFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::RendererFixture;
namespace fs = std::filesystem;

void applyToStudio(RendererFixture& fixture, std::unique_ptr<SynthStudioEdit> edit) {
  fixture.renderer.apply(std::move(edit));
  fixture.drain();
}

std::unique_ptr<SynthStudioEdit> studioEdit(SynthStudioEdit::Kind kind, int track = 0) {
  return SynthStudioEdit::make(kind, track);
}

// A take on `track`, as the service's record edit starts it.
bool takeStarts(RendererFixture& fixture, int track) {
  auto take = studioEdit(SynthStudioEdit::Kind::record, track);
  SynthStudioEdit* raw = take.get();
  fixture.renderer.apply(std::move(take));
  const bool accepted = raw->accepted;
  fixture.drain();
  return accepted;
}

std::size_t studioVoices(const SynthDSPRenderer& renderer, int track) {
  return static_cast<std::size_t>(std::ranges::count_if(renderer.voices(), [&](const SynthVoice& voice) {
    return voice.isStudioPlayback && voice.trackID == track;
  }));
}

// Track 1 takes live input as a marimba over a loop of one bar.
void loopOfOneBarOnTrackOne(RendererFixture& fixture, int bpm) {
  auto input = studioEdit(SynthStudioEdit::Kind::enableInput, 1);
  input->prepareSound(OrvantaTest::soundOf(SynthInstrument::marimba), QStringLiteral("marimba"));
  applyToStudio(fixture, std::move(input));
  applyToStudio(fixture, studioEdit(SynthStudioEdit::Kind::select, 1));
  auto tempo = studioEdit(SynthStudioEdit::Kind::tempo);
  tempo->bpm = bpm;
  tempo->bars = 1;
  applyToStudio(fixture, std::move(tempo));
  auto loop = studioEdit(SynthStudioEdit::Kind::songMode);
  loop->flag = false;
  applyToStudio(fixture, std::move(loop));
}

// A loop of one bar at 180 bpm is 64,000 frames.
TEST(SynthStudioRender, ALiveTakeInLoopModeRecordsOnePassThenPlaysBackOnItsTrack) {
  RendererFixture fixture;
  loopOfOneBarOnTrackOne(fixture, 180);
  ASSERT_TRUE(takeStarts(fixture, 1));
  ASSERT_TRUE(fixture.renderer.readout().studio.tracks[1].recording || fixture.renderer.studio().tracks[1].recording);

  fixture.render(16'000);  // beat 1
  fixture.noteOn(64, 90);
  fixture.render(8'000);
  fixture.noteOff(64);
  fixture.render(64'000 - 24'000 + 256);
  const SynthStudioTrack& track = fixture.renderer.studio().tracks[1];
  EXPECT_FALSE(track.recording);
  ASSERT_EQ(track.notes->count(), 1u);
  const SynthTrackNote note = track.notes->note(0);
  EXPECT_EQ(note.pitch, 64);
  EXPECT_NEAR(note.beat, 1.0, 0.01);
  // Blocks of 256 frames: the key is let go up to a block late.
  EXPECT_NEAR(note.duration, 0.5, 0.02);
  EXPECT_EQ(fixture.renderer.readout().studio.tracks[1].noteCount, 1u);

  // The next pass plays it with the track's instrument, as studio playback.
  fixture.render(16'000);
  ASSERT_EQ(studioVoices(fixture.renderer, 1), 1u);
  const auto found = std::ranges::find_if(fixture.renderer.voices(), &SynthVoice::isStudioPlayback);
  EXPECT_EQ(found->instrument, SynthInstrument::marimba);
  EXPECT_EQ(found->note, 64);

  // Stopped, the track's notes let go.
  applyToStudio(fixture, studioEdit(SynthStudioEdit::Kind::stop));
  fixture.render(256);
  EXPECT_FALSE(fixture.renderer.studio().playing);
  for (const SynthVoice& voice : fixture.renderer.voices())
    if (voice.isStudioPlayback) EXPECT_EQ(voice.stage, SynthEnvelopeStage::release);
}

// With the studio taking input, live playing is the selected track's: the
// studio's releases, its recorded pedal and a clear of any track end it.
TEST(SynthStudioRender, LivePlayingIntoTheSelectedTrackEndsWithTheTracksReleases) {
  RendererFixture fixture;
  auto input = studioEdit(SynthStudioEdit::Kind::enableInput, 1);
  input->prepareSound(OrvantaTest::soundOf(SynthInstrument::marimba), QStringLiteral("marimba"));
  applyToStudio(fixture, std::move(input));
  applyToStudio(fixture, studioEdit(SynthStudioEdit::Kind::select, 1));
  const auto live = [&](int note) {
    const auto found = std::ranges::find_if(fixture.renderer.voices(), [&](const SynthVoice& voice) {
      return voice.note == note && voice.isLive() && voice.stage != SynthEnvelopeStage::release;
    });
    return found == fixture.renderer.voices().end() ? nullptr : &*found;
  };
  const auto sounds = [&](int note) { return live(note) != nullptr; };

  fixture.noteOn(60);
  fixture.render(256);
  ASSERT_TRUE(sounds(60));
  EXPECT_EQ(live(60)->trackID, 1);
  fixture.renderer.releaseStudioVoices();
  EXPECT_FALSE(sounds(60)) << "the studio's release ends a note played into its track";

  // The pedal held live; the track's own pedal, let go as a recorded one is.
  fixture.controller(64, 127);
  fixture.noteOn(62);
  fixture.noteOff(62);
  fixture.render(256);
  ASSERT_TRUE(sounds(62));
  EXPECT_TRUE(live(62)->isSustained);
  fixture.renderer.play(SynthMIDIMessage::controlChange(0, 64, 0), {}, 1, false);
  EXPECT_FALSE(sounds(62)) << "the track's pedal release frees it";

  fixture.noteOn(64);
  fixture.render(256);
  ASSERT_TRUE(sounds(64));
  applyToStudio(fixture, studioEdit(SynthStudioEdit::Kind::clearTrack, 3));
  EXPECT_FALSE(sounds(64)) << "clearing another track releases every studio voice";
}

// An arpeggio played into a take: every generated note ends in the take
// when the generator lets it go, not when the take ends.
TEST(SynthStudioRender, ATakeOfAnArpeggioRecordsEachNoteWithItsGateLength) {
  RendererFixture fixture;
  loopOfOneBarOnTrackOne(fixture, 120);

  auto sound = std::make_unique<SynthSoundInstall>();
  sound->parameters = OrvantaTest::soundOf(SynthInstrument::marimba);
  SynthSoundDesign design;
  design.performance.arpEnabled = true;
  design.performance.beats = 0.25;
  design.performance.gate = 0.5;
  sound->parameters.design = design;
  sound->noteGenerator = std::make_unique<SynthNoteGenerator>(design.performance, design.seed);
  fixture.renderer.install(std::move(sound));
  fixture.drain();
  ASSERT_TRUE(takeStarts(fixture, 1));

  // One bar of four beats at 120 bpm is 96,000 frames; the key is held for two.
  fixture.noteOn(60);
  fixture.render(48'000);
  fixture.noteOff(60);
  fixture.render(96'000 - 48'000 + 256);
  const SynthStudioTrack& track = fixture.renderer.studio().tracks[1];
  ASSERT_FALSE(track.recording);
  ASSERT_TRUE(track.notes);
  ASSERT_GE(track.notes->count(), 6u);
  for (std::size_t index = 0; index < track.notes->count(); ++index) {
    const SynthTrackNote note = track.notes->note(index);
    EXPECT_EQ(note.pitch, 60);
    // Half of a quarter-beat step; a block of 256 frames is about 0.01 beat.
    EXPECT_NEAR(note.duration, 0.125, 0.02) << "note " << index << " at beat " << note.beat;
  }
}

SynthStudioSnapshot oneBarOfNotes() {
  SynthStudioSnapshot snapshot;
  snapshot.document.bpm = 180;
  snapshot.document.bars = 1;
  snapshot.document.songMode = false;
  for (int index = 0; index < 4; ++index) snapshot.document.tracks.emplace_back();
  snapshot.notes[0] = std::make_shared<SynthNoteStorage>(std::vector<SynthTrackNote>{
      {0, 1, 1, 7, 60, 100, 0, 0}, {2, 1, 2, 8, 67, 100, 0, 0}});
  snapshot.document.tracks[0].noteCount = 2;
  return snapshot;
}

float renderedPeak(const OrvantaTest::RenderedAudio& audio) {
  float peak = 0;
  for (const auto* channel : {&audio.left, &audio.right})
    for (const float value : *channel) peak = std::max(peak, std::abs(value));
  return peak;
}

// With the studio taking input a score performance plays on its own bus:
// another track's solo does not silence it and the selected track's take
// does not record it. Its peak is published, and stays 0 for a silent one.
TEST(SynthStudioRender, AScorePerformanceIsHeardOverASoloAndNeverRecorded) {
  for (const double gain : {0.82, 0.0}) {
    SCOPED_TRACE(gain);
    auto sound = OrvantaTest::soundOf(SynthInstrument::concertPiano);
    sound.masterGain = gain;
    RendererFixture fixture(sound);
    auto input = studioEdit(SynthStudioEdit::Kind::enableInput, 0);
    input->prepareSound(sound, QStringLiteral("concertPiano"));
    applyToStudio(fixture, std::move(input));
    auto solo = studioEdit(SynthStudioEdit::Kind::trackMix, 2);
    solo->solo = true;
    applyToStudio(fixture, std::move(solo));
    ASSERT_TRUE(takeStarts(fixture, 0));

    auto performance = std::make_unique<SynthPerformanceInstall>();
    performance->id = QUuid::createUuid();
    performance->performance.duration = 0.5;
    performance->performance.events = {{0, SynthPerformance::On{1, 69, 110, 0}}, {0.4, SynthPerformance::Off{1}}};
    ASSERT_TRUE(fixture.renderer.startPerformance(std::move(performance)));
    const float peak = renderedPeak(fixture.render(24'000));
    const SynthStudioTrack& track = fixture.renderer.studio().tracks[0];
    ASSERT_TRUE(track.recording);
    EXPECT_EQ(track.pendingCount, 0u) << "the score's note is no take's";
    EXPECT_EQ(track.notes->count(), 0u);
    if (gain > 0) {
      EXPECT_GT(peak, 0.01F);
      EXPECT_GT(fixture.renderer.readout().performancePeak, 0.01);
    } else {
      EXPECT_EQ(fixture.renderer.readout().performancePeak, 0.0);
    }
  }
}

// A score's pedal holds the score's own notes while the studio takes input:
// both belong to the selected track's channel key.
TEST(SynthStudioRender, AScoresPedalHoldsItsNotesWhileTheStudioTakesInput) {
  RendererFixture fixture;
  auto input = studioEdit(SynthStudioEdit::Kind::enableInput, 0);
  input->prepareSound(OrvantaTest::soundOf(SynthInstrument::concertPiano), QStringLiteral("concertPiano"));
  applyToStudio(fixture, std::move(input));
  auto performance = std::make_unique<SynthPerformanceInstall>();
  performance->id = QUuid::createUuid();
  performance->performance.duration = 1;
  performance->performance.events = {{0, SynthPerformance::On{1, 60, 100, 0}},
                                     {0.05, SynthPerformance::Pedal{0, 127}},
                                     {0.1, SynthPerformance::Off{1}},
                                     {0.3, SynthPerformance::Pedal{0, 0}}};
  ASSERT_TRUE(fixture.renderer.startPerformance(std::move(performance)));
  const auto scoreNote = [&]() -> const SynthVoice* {
    const auto found = std::ranges::find_if(fixture.renderer.voices(),
                                            [](const SynthVoice& voice) { return voice.scoreVoiceID == 1u; });
    return found == fixture.renderer.voices().end() ? nullptr : &*found;
  };
  fixture.render(9'600);  // 0.2 s: after the Off, before the pedal lets go
  ASSERT_NE(scoreNote(), nullptr);
  EXPECT_NE(scoreNote()->stage, SynthEnvelopeStage::release) << "the pedal holds the score's note";
  EXPECT_TRUE(scoreNote()->isSustained);
  fixture.render(5'760);  // 0.32 s
  ASSERT_NE(scoreNote(), nullptr);
  EXPECT_EQ(scoreNote()->stage, SynthEnvelopeStage::release) << "the pedal's release ends it";
}

TEST(SynthStudioMix, ARenderedMixIsTheLoopAndTheTailInFloatStereoAt48kHz) {
  QTemporaryDir folder;
  for (const char* name : {"mix.wav", "mix.CAF"}) {
    const fs::path file = fs::path(folder.path().toStdString()) / name;
    ASSERT_TRUE(exportSynthStudioMix(oneBarOfNotes(), file));
    auto reader = AudioSampleReader::open(QString::fromStdString(file.string()), {});
    ASSERT_TRUE(reader);
    EXPECT_EQ((*reader)->sampleRate(), 48'000);
    EXPECT_EQ((*reader)->channels(), 2);
    std::vector<float> buffer(2 * 4'096);
    std::int64_t frames = 0;
    double peak = 0;
    while (auto got = (*reader)->read(buffer)) {
      if (*got == 0) break;
      frames += static_cast<std::int64_t>(*got);
      for (std::size_t index = 0; index < 2 * *got; ++index) peak = std::max(peak, double(std::abs(buffer[index])));
    }
    EXPECT_EQ(frames, 64'000 + 384'000) << name;
    EXPECT_GT(peak, 0.001) << name;
    if (std::string_view(name).ends_with("wav")) {
      // Strict readers want float WAVE in the extensible form with a fact chunk.
      QFile wave(QString::fromStdString(file.string()));
      ASSERT_TRUE(wave.open(QIODevice::ReadOnly));
      const QByteArray head = wave.read(128);
      ASSERT_EQ(head.mid(12, 4), QByteArray("fmt "));
      EXPECT_EQ(static_cast<unsigned char>(head[20]) | static_cast<unsigned char>(head[21]) << 8, 0xFFFE);
      EXPECT_TRUE(head.contains("fact")) << "no fact chunk";
    }
    const QString probe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (probe.isEmpty()) continue;
    QProcess process;
    process.start(probe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=codec_name:format=format_name"), QStringLiteral("-of"),
                          QStringLiteral("csv=p=0"), QString::fromStdString(file.string())});
    ASSERT_TRUE(process.waitForFinished(30'000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("pcm_f32le"))) << out.toStdString();
    EXPECT_TRUE(out.contains(std::string_view(name).ends_with("CAF") ? QStringLiteral("caf") : QStringLiteral("wav")))
        << out.toStdString();
  }
}

TEST(SynthStudioMix, AWAVPastItsLimitIsRefusedBeforeAnyFileAndAnEarlierFileStays) {
  QTemporaryDir folder;
  const fs::path file = fs::path(folder.path().toStdString()) / "long.wav";
  std::ofstream(file) << "earlier";
  SynthStudioSnapshot snapshot = oneBarOfNotes();
  snapshot.document.songMode = true;
  snapshot.document.tracks[0].lengthBeats = 1e9;
  EXPECT_GE(synthRenderedMixFrames(snapshot.document), synthWAVFrameLimit);
  const auto exported = exportSynthStudioMix(snapshot, file);
  ASSERT_FALSE(exported);
  EXPECT_EQ(exported.error(), QStringLiteral("This mix exceeds the WAV size limit. Export as CAF instead."));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path().toStdString())) ++entries;
  EXPECT_EQ(entries, 1);
  std::ifstream in(file);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "earlier");
}

// Blocks through the engine, as the output stream runs it.
void renderBlocks(SynthRenderEngine& engine, int blocks) {
  std::vector<float> left(256), right(256);
  float* planes[2] = {left.data(), right.data()};
  for (int block = 0; block < blocks; ++block) {
    engine.process(AudioBlock::planar(planes, 2, 256));
    engine.collect();
  }
}

// The switch-off silences the renderer, not what the studio holds: the
// readout the studio's status is built from still shows the tracks' notes,
// with the transport stopped at its start.
TEST(SynthStudioRender, TheReadoutAfterTheSwitchOffShowsTheStudioStopped) {
  SynthRenderEngine engine;
  engine.post(SynthRendererCommand::acceptsInput(true, std::make_unique<SynthDelayLines>()));
  auto notes = SynthStudioEdit::make(SynthStudioEdit::Kind::trackNotes, 1);
  notes->notes = std::make_shared<SynthNoteStorage>(
      std::vector<SynthTrackNote>{{0, 1, 1, 7, 60, 100, 0, 0}, {2, 1, 2, 8, 67, 100, 0, 0}});
  notes->contentEnd = 3;
  engine.post(SynthRendererCommand::install(std::move(notes)));
  engine.post(SynthRendererCommand::install(SynthStudioEdit::make(SynthStudioEdit::Kind::togglePlayback)));
  renderBlocks(engine, 8);
  ASSERT_TRUE(engine.readout().studio.playing);
  ASSERT_GT(engine.readout().studio.position, 0);

  engine.post(SynthRendererCommand::acceptsInput(false, nullptr));
  renderBlocks(engine, 2);
  const SynthStudioReadout& studio = engine.readout().studio;
  EXPECT_EQ(studio.tracks[1].noteCount, 2u);
  EXPECT_FALSE(engine.renderer().studio().playing);
  EXPECT_FALSE(studio.playing);
  EXPECT_EQ(studio.position, 0);
}

}  // namespace
