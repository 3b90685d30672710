// The audio mix the clip and track edits drive: mute and solo as a table,
// and offline renders through the media engine of two one-second tones, one
// lane each: a muted lane is silent, solo silences the others, level 0.5 is
// -6 dB, fades ramp over their ticks, meters only while someone looks.
#include <cmath>

#include "app/platform/media/MediaMixdownReader.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/MediaFixtures.h"

namespace {

using namespace Orvanta;

// Runs effectiveVolume over a table of flags for two tracks and one clip at 0.7. The result is
// either the clip's own volume or 0, never a scaled value, which is why exact comparison holds.
TEST(VideoEditorEffectiveVolume, MuteBeatsSoloAndAbsentFlagsAreFalse) {
  const QUuid one = QUuid::createUuid(), two = QUuid::createUuid();
  struct Case {
    std::optional<bool> oneMuted, oneSolo, twoSolo;
    std::optional<QUuid> clipTrack;
    double expected;
  };
  // Columns: the first track's mute and solo, the second's solo, the clip's track, the expected
  // volume. In the fifth row only the second track is soloed, so a clip on the first drops to 0; a
  // clip with no track, or with an id no track has, keeps 0.7 even then.
  const Case cases[] = {
      {{}, {}, {}, one, 0.7},          {true, {}, {}, one, 0},         {true, true, {}, one, 0},
      {false, true, {}, one, 0.7},     {{}, {}, true, one, 0},         {{}, true, true, one, 0.7},
      {{}, {}, true, std::nullopt, 0.7}, {{}, {}, true, QUuid::createUuid(), 0.7}, {false, false, false, one, 0.7},
  };
  for (const auto& c : cases) {
    const std::vector<VideoEditorTrack> tracks{{one, VideoEditorMediaKind::audio, "A", c.oneMuted, c.oneSolo, {}},
                                               {two, VideoEditorMediaKind::audio, "B", {}, c.twoSolo, {}}};
    VideoEditorClip clip;
    clip.volume = 0.7;
    clip.trackID = c.clipTrack;
    EXPECT_EQ(effectiveVolume(clip, tracks), c.expected);
  }
  // With an empty track list the clip's id finds nothing, and its own volume stands.
  VideoEditorClip alone;
  alone.volume = 0.4;
  alone.trackID = one;
  EXPECT_EQ(effectiveVolume(alone, {}), 0.4);
}

// Renders real sound through the model's mix: makeTones() fills `composition`, startWithTones()
// gives it to a model, and render() reads it back under that model's current audioMix(). Edits
// change only the mix, so one composition serves several models in a test.
class AudioMixRenderTest : public OrvantaTest::ClipEditFixture {
 protected:
  static constexpr int rate = 48'000;
  OrvantaTest::MediaFixtures media;
  QUuid a2 = QUuid::createUuid();
  MediaComposition composition;

  // A1 plays a 440 Hz tone, A2 the same tone at half its amplitude.
  bool makeTones() {
    const QStringList tones[2] = {{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"},
                                  {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1", "-af",
                                   "volume=0.5"}};
    for (int i = 0; i < 2; ++i) {
      auto made = media.make(QStringLiteral("tone-%1.wav").arg(i), tones[i]);
      EXPECT_TRUE(made) << made.error().toStdString();
      // A tone that could not be made becomes an error here, so one check below covers both a
      // failed make and a failed probe.
      auto asset = made ? MediaAsset::probe(*made) : std::unexpected(MediaError{});
      if (!asset) return false;
      // Composition tracks are numbered 1 and 2; startWithTones() maps A1 and A2 to these numbers.
      composition.addTrack(MediaTrackKind::audio, i + 1);
      const auto* track = asset->firstTrack(MediaTrackKind::audio);
      // Both tones start at zero, so they overlap in phase and their amplitudes add.
      if (!track || !composition.insertTimeRange(i + 1, *asset, track->streamIndex,
                                                 {MediaTime{}, MediaTime::fromSeconds(1)}, MediaTime{})) {
        return false;
      }
    }
    return true;
  }

  std::unique_ptr<VideoEditorModel> startWithTones() {
    auto seed = project();
    seed.tracks = std::vector<VideoEditorTrack>{{a1, VideoEditorMediaKind::audio, "A1", {}, {}, {}},
                                                {a2, VideoEditorMediaKind::audio, "A2", {}, {}, {}}};
    seed.clips = {OrvantaTest::clipEditSavedClip(a1, VideoEditorMediaKind::audio, 1),
                  OrvantaTest::clipEditSavedClip(a2, VideoEditorMediaKind::audio, 1)};
    auto model = start(seed);
    // The flag in each key selects the lane of clips that preserve their pitch, which these clips
    // do.
    model->adoptComposition(composition, {{{a1, true}, 1}, {{a2, true}, 2}});
    return model;
  }

  // The first channel of the whole render.
  std::vector<float> render(const VideoEditorModel& model) {
    MediaMixdownReader reader(composition, model.audioMix());
    std::vector<float> first;
    // Room for 2,000 frames of interleaved samples; read() answers in frames, so the loop below
    // steps by the channel count.
    std::vector<float> buffer(2'000 * std::size_t(reader.channels()));
    for (;;) {
      auto read = reader.read(buffer);
      EXPECT_TRUE(read.has_value());
      // Zero frames marks the end. A failed read also ends the loop, with what arrived so far,
      // after the expectation above has recorded it.
      if (!read || *read == 0) return first;
      for (std::size_t frame = 0; frame < *read; ++frame) first.push_back(buffer[frame * std::size_t(reader.channels())]);
    }
  }

  // Root mean square between two times in seconds. The end is clamped to the samples there are,
  // and an empty window gives 0 instead of dividing by zero.
  static double rms(const std::vector<float>& samples, double from, double to) {
    const auto begin = std::size_t(from * rate), end = std::min(samples.size(), std::size_t(to * rate));
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
  }
  static double decibels(double value, double reference) { return 20 * std::log10(value / reference); }
};

TEST_F(AudioMixRenderTest, MuteSoloAndLevelsSoundAsTheTracksSay) {
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  ASSERT_TRUE(makeTones());
  auto model = startWithTones();
  model->toggleTrackFlag(a2, QStringLiteral("mute"));
  // A1 alone at full level is what each case is measured against. The window leaves out the first
  // and last tenth of a second, away from the edges of the tone.
  const double reference = rms(render(*model), 0.1, 0.9);
  ASSERT_GT(reference, 0.05);

  struct Case {
    const char* name;
    std::function<void(VideoEditorModel&)> edit;
    // dB against A1 alone at level 1; none for silence.
    std::optional<double> level;
  };
  // Amplitudes relative to A1: together 1 + 0.5 = 1.5, about +3.52 dB; A2 alone 0.5, about -6.02
  // dB.
  const Case cases[] = {
      {"both", [](VideoEditorModel&) {}, 20 * std::log10(1.5)},
      {"A1 muted", [&](VideoEditorModel& m) { m.toggleTrackFlag(a1, QStringLiteral("mute")); }, -6.02},
      {"A2 soloed", [&](VideoEditorModel& m) { m.toggleTrackFlag(a2, QStringLiteral("solo")); }, -6.02},
      {"A1 muted and soloed",
       [&](VideoEditorModel& m) {
         // Mute wins over solo on A1, while A1's solo still silences A2, so nothing is left to
         // hear.
         m.toggleTrackFlag(a1, QStringLiteral("mute"));
         m.toggleTrackFlag(a1, QStringLiteral("solo"));
       },
       std::nullopt},
      {"A1 at 0.5, A2 muted",
       [&](VideoEditorModel& m) {
         m.setClipVolume(id(m, 0), 0.5);
         m.toggleTrackFlag(a2, QStringLiteral("mute"));
       },
       -6.02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model from a fresh seed, so flags and levels of one case do not carry into the next.
    model = startWithTones();
    c.edit(*model);
    const double measured = rms(render(*model), 0.1, 0.9);
    if (c.level) {
      EXPECT_NEAR(decibels(measured, reference), *c.level, 0.1);
    } else {
      // Silence has no finite decibel value, so the bare level is compared.
      EXPECT_LT(measured, 1e-6);
    }
  }
}

TEST_F(AudioMixRenderTest, FadesRampAtTheirTicksAndTheMeterTapsOnlyWhileWatched) {
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  ASSERT_TRUE(makeTones());
  auto model = startWithTones();
  std::vector<bool> metered;
  // Records whether each tap was asked for with a meter. The null tap it returns leaves the sound
  // unshaped.
  model->setLaneTapMaker([&](const VideoEditorAudioLaneKey&, bool withMeter) {
    metered.push_back(withMeter);
    return std::shared_ptr<MediaAudioTap>();
  });
  model->toggleTrackFlag(a2, QStringLiteral("mute"));
  model->setClipFadeIn(id(*model, 0), 0.5);
  model->setClipFadeOut(id(*model, 0), 0.25);
  const auto* lane = model->audioMix().input(1);
  ASSERT_NE(lane, nullptr);
  // In ticks of 1/600,000 s, the 0.5 s fade-in is 300,000 long from 0. The 0.25 s fade-out is
  // 150,000 long and starts at 1 - 0.25 = 0.75 s, tick 450,000.
  ASSERT_EQ(lane->volumeRamps.size(), 2u);
  EXPECT_EQ(lane->volumeRamps[0].range.start.value, 0);
  EXPECT_EQ(lane->volumeRamps[0].range.duration.value, 300'000);
  EXPECT_EQ(lane->volumeRamps[1].range.start.value, 450'000);
  EXPECT_EQ(lane->volumeRamps[1].range.duration.value, 150'000);
  EXPECT_EQ(lane->volumeRamps[0].range.start.timescale, 600'000);
  EXPECT_EQ(lane->pitchAlgorithm, MediaPitchAlgorithm::spectral);

  const auto samples = render(*model);
  // Between the end of the fade-in at 0.5 s and the start of the fade-out at 0.75 s, where the
  // level is whole.
  const double full = rms(samples, 0.55, 0.7);
  EXPECT_LT(rms(samples, 0, 0.05), full * 0.15);
  // From 0.2 to 0.3 s the gain climbs from 0.4 to 0.6, and from 0.85 to 0.9 s it falls from 0.6 to
  // 0.4; both windows centre on one half.
  EXPECT_NEAR(rms(samples, 0.2, 0.3) / full, 0.5, 0.06);
  EXPECT_NEAR(rms(samples, 0.85, 0.9) / full, 0.5, 0.06);
  EXPECT_LT(rms(samples, 0.97, 1.0), full * 0.15);

  // Must hold before back() is called, which is undefined on an empty vector.
  ASSERT_FALSE(metered.empty());
  EXPECT_FALSE(metered.back());
  model->addMeterUser();
  EXPECT_TRUE(metered.back());
  model->removeMeterUser();
  EXPECT_FALSE(metered.back());

  // A batch refreshes nothing until it ends; without a composition the
  // refresh only counts, so a rebuild in flight refreshes once more.
  const int revision = model->audioMixRevision();
  model->performBatch([&] {
    model->toggleTrackFlag(a1, QStringLiteral("solo"));
    EXPECT_EQ(model->audioMixRevision(), revision);
  });
  // No projects folder and no composition: muting still raises the revision by one, yet the mix
  // has no inputs.
  VideoEditorModel bare(std::nullopt, clock);
  const int bareRevision = bare.audioMixRevision();
  bare.toggleTrackFlag(bare.tracks()[1].id, QStringLiteral("mute"));
  EXPECT_EQ(bare.audioMixRevision(), bareRevision + 1);
  EXPECT_TRUE(bare.audioMix().inputs.empty());
}

// Which clips a lane gives a level and its tap shapes: every clip of an
// audio track, a video track's clips by their sound switch; a clip of the
// other pitch setting is left out but still takes its place on the lane.
TEST_F(AudioMixRenderTest, ALaneLevelsItsClipsByTheTracksKind) {
  auto seed = project();
  seed.clips[0].includesAudio = false;  // on the video track: silent
  seed.clips[1].hasAudio = false;       // no sound probed, switched on
  seed.clips[2].animation = VideoEditorClipAnimation{};
  seed.clips[2].animation->preservesPitch = false;
  seed.clips[4].includesAudio = false;  // on the audio track: heard
  seed.clips[4].hasAudio = false;
  auto model = start(seed);
  // These tracks hold no media, since only the mix's volume points are examined and nothing is
  // rendered.
  MediaComposition lanes;
  lanes.addTrack(MediaTrackKind::audio, 1);
  lanes.addTrack(MediaTrackKind::audio, 2);
  model->adoptComposition(lanes, {{{v1, true}, 1}, {{a1, true}, 2}});
  const auto starts = [&](int trackID) {
    std::vector<double> seconds;
    for (const auto& point : model->audioMix().input(trackID)->volumePoints) seconds.push_back(point.time.seconds());
    return seconds;
  };
  ASSERT_NE(model->audioMix().input(1), nullptr);
  ASSERT_NE(model->audioMix().input(2), nullptr);
  // Clip 0 is switched off but still fills 0 to 4 s, so clip 1 starts at 4. Clip 2, at 8, belongs
  // to the other pitch setting. Clip 1 counts despite hasAudio being false: the switch decides on
  // a video track.
  EXPECT_EQ(starts(1), (std::vector<double>{4}));
  // Neither flag matters on an audio track, so clip 4 keeps its point at 0.
  EXPECT_EQ(starts(2), (std::vector<double>{0}));
  // The lanes' equaliser taps shape the same clips.
  const auto shaped = [&](const QUuid& track) {
    std::vector<double> seconds;
    for (const auto& segment : model->equalizerSegments(track, true)) seconds.push_back(segment.start);
    return seconds;
  };
  EXPECT_EQ(shaped(v1), (std::vector<double>{4}));
  EXPECT_EQ(shaped(a1), (std::vector<double>{0}));
}

}  // namespace
