// Sample import from files made by sox and ffmpeg: rates at and past the
// limits, stereo, the eight-second cut and the start offset; the root note of
// tones, silence and short or cancelling samples; and the designer's import,
// estimate and preview over a private store.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "app/synth/sound-design/SynthInstrumentDesigner.h"
#include "app/synth/sound-design/SynthSampleImport.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

// Gives each test its own XDG_DATA_HOME in data_, so the sample store works on a private folder,
// and a second folder, files_, for the inputs that sox and ffmpeg make. make() and sine() produce
// real files for the decoder; tone() skips files and decoding and builds an asset straight from
// floats.
class SampleImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data_.isValid());
    ASSERT_TRUE(files_.isValid());
    // The text is copied because setenv may invalidate the pointer that getenv returned. An unset
    // variable leaves previous_ empty, so TearDown can tell it from one set to an empty text and
    // unsets it again.
    if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
    ::setenv("XDG_DATA_HOME", data_.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  // A file made by `tool` ("sox" or "ffmpeg") with `arguments` around the output name.
  QString make(const QString& tool, const QString& name, QStringList before, QStringList after = {}) {
    const QString program = QStandardPaths::findExecutable(tool);
    // An empty path tells the caller to skip. Under CI the failure recorded first outranks that
    // skip, so a missing tool still fails the test there.
    if (program.isEmpty()) {
      if (OrvantaTest::runsInCI()) ADD_FAILURE() << tool.toStdString() << " is needed under CI";
      return {};
    }
    const QString path = files_.filePath(name);
    QProcess run;
    // The output name stands between the two lists because sox reads format options before it and
    // effects after it. The list is a by-value copy, so appending to it leaves the caller's
    // arguments alone.
    run.start(program, before << path << after);
    // These are EXPECT checks because ASSERT cannot return from a function that gives a value. A
    // failed run therefore still returns its path, and the caller goes on to decode whatever was
    // written.
    EXPECT_TRUE(run.waitForFinished(60'000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return path;
  }
  // With -n sox reads no input and synthesizes the tone itself; vol 0.5 brings it to the same
  // amplitude that tone() uses.
  QString sine(const QString& name, int rate, double seconds, double hertz, int channels = 1) {
    return make(QStringLiteral("sox"), name,
                {QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                 QString::number(channels), QStringLiteral("-b"), QStringLiteral("16")},
                {QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"), QString::number(hertz),
                 QStringLiteral("vol"), QStringLiteral("0.5")});
  }
  // Samples are interleaved at 48 kHz: frame f of channel c sits at f * channels + c. A frequency
  // of 0 gives pure silence, and opposite negates the second channel, so that the two channels add
  // up to 0 in each frame.
  static std::shared_ptr<const SynthSampleAsset> tone(std::size_t frames, double hertz, int channels = 1,
                                                      bool opposite = false) {
    std::vector<float> samples(frames * channels);
    for (std::size_t f = 0; f < frames; ++f) {
      const float value = float(0.5 * std::sin(2 * std::numbers::pi * hertz * double(f) / 48'000.0));
      for (int c = 0; c < channels; ++c) samples[f * channels + c] = opposite && c == 1 ? -value : value;
    }
    // The result is unwrapped without a check, so callers must ask for a length and channel count
    // that make() accepts.
    return *SynthSampleAsset::make(std::move(samples), channels);
  }

  QTemporaryDir data_;
  QTemporaryDir files_;
  std::optional<std::string> previous_;
};

TEST_F(SampleImportTest, FilesDecodeTo48kHzWithinTheirLimits) {
  struct Case {
    const char* name;
    int rate;
    double seconds;
    int channels;
    bool stereo;
    double start;
    // Expected frames (within 1 %), or 0: refused as damaged.
    std::size_t frames;
    int channelsOut;
  };
  // Expected frames are seconds times 48,000 whatever the source rate: 1.5 s at 44.1 kHz gives
  // 72,000. Twenty seconds are cut to 8 * 48,000 = 384,000, and a start of 0.5 in a one-second
  // file leaves 24,000. A start of -0.0 counts as 0, while -1 and a start past the end are
  // refused.
  const Case cases[] = {
      {"low.wav", 8'000, 1, 1, false, 0, 48'000, 1},
      {"high.wav", 384'000, 1, 1, false, 0, 48'000, 1},
      {"past.wav", 400'000, 1, 1, false, 0, 0, 0},
      {"cd-stereo-mixed.wav", 44'100, 1.5, 2, false, 0, 72'000, 1},
      {"stereo.wav", 48'000, 1, 2, true, 0, 48'000, 2},
      {"long.wav", 8'000, 20, 1, false, 0, 384'000, 1},
      {"offset.wav", 48'000, 1, 1, false, 0.5, 24'000, 1},
      {"negative-zero.wav", 48'000, 1, 1, false, -0.0, 48'000, 1},
      {"negative.wav", 48'000, 1, 1, false, -1, 0, 0},
      {"after-end.wav", 48'000, 1, 1, false, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = sine(QString::fromLatin1(c.name), c.rate, c.seconds, 440, c.channels);
    // The skip leaves the whole test, not just this case; without sox no case could run.
    if (path.isEmpty()) GTEST_SKIP() << "sox is not installed";
    const auto asset = decodeSynthSample(path, c.start, c.stereo);
    if (c.frames == 0) {
      ASSERT_FALSE(asset);
      EXPECT_EQ(asset.error().kind, SynthSampleError::Kind::fileReadCorruptFile);
      continue;
    }
    ASSERT_TRUE(asset) << asset.error().message().toStdString();
    EXPECT_EQ((*asset)->channels(), c.channelsOut);
    // A cut sample must have exactly the maximum length. The others pass through rate conversion
    // and may differ slightly at the ends: for 48,000 frames the tolerance is 480.
    if (c.frames == SynthSampleAsset::maximumFrames) {
      EXPECT_EQ((*asset)->frames(), c.frames);
    } else {
      EXPECT_NEAR(double((*asset)->frames()), double(c.frames), c.frames * 0.01);
    }
  }
}

TEST_F(SampleImportTest, TonesGiveTheirNoteAndUnclearSoundsNone) {
  // Files of both tools through the decoder.
  const QString a4 = sine(QStringLiteral("a4.wav"), 44'100, 1, 440);
  const QString a3 = make(QStringLiteral("ffmpeg"), QStringLiteral("a3.flac"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("sine=frequency=220:duration=1:sample_rate=44100")});
  if (a4.isEmpty() || a3.isEmpty()) GTEST_SKIP() << "sox or ffmpeg is not installed";
  EXPECT_EQ(synthSampleRootNote(**decodeSynthSample(a4, 0, false)), 69);
  // The outer star unwraps the expected value and the inner one the shared pointer. 220 Hz lies an
  // octave below A4, hence 69 - 12 = 57.
  EXPECT_EQ(synthSampleRootNote(**decodeSynthSample(a3, 0, true)), 57);

  // 4,096 frames, about 85 ms, are enough for an estimate; one frame fewer gives no note even for
  // a clear tone.
  EXPECT_EQ(synthSampleRootNote(*tone(4'096, 440)), 69);
  EXPECT_EQ(synthSampleRootNote(*tone(4'095, 440)), std::nullopt);
  EXPECT_EQ(synthSampleRootNote(*tone(48'000, 0)), std::nullopt);
  // Each channel alone is a clean A4, but their sum is silent, so no note may come out.
  EXPECT_EQ(synthSampleRootNote(*tone(48'000, 440, 2, true)), std::nullopt);
  std::vector<float> noise(48'000);
  // A fixed seed makes the noise the same on each run. The state wraps at 32 bits; dropping its
  // low 8 bits leaves 24, which a float holds exactly, so the values lie from -0.5 up to just
  // below 0.5.
  std::uint32_t state = 7;
  for (float& value : noise) {
    state = state * 1'664'525u + 1'013'904'223u;
    value = float(state >> 8) / float(1u << 24) - 0.5f;
  }
  EXPECT_EQ(synthSampleRootNote(**SynthSampleAsset::make(std::move(noise), 1)), std::nullopt);
}

// Stands in for the synthesizer: the designer reads the sound through designerParameters and
// writes it back through applyDesignerParameters, and the test looks at the result in sound.
class SampleDesignerHost final : public SynthDesignerHost {
 public:
  // The design must be present, since liveEffects and the tests dereference it without a check.
  SynthParameters sound{SynthInstrument::concertPiano, 12, 0.4, 0.3, 0.2, 0.1, 0.8, SynthSoundDesign{}};
  SynthParameters designerParameters() const override { return sound; }
  void applyDesignerParameters(const SynthParameters& parameters) override { sound = parameters; }
  std::vector<SynthPedalSettings> liveEffects() const override { return sound.design->effects; }
  bool studioLocksSound() const override { return false; }
  bool expandedFeaturesActive() const override { return true; }
  bool showsTracks() const override { return false; }
};

TEST_F(SampleImportTest, TheDesignerImportsEstimatesAndPreviewsItsSample) {
  // The 80th character of the name is a symbol of two UTF-16 units: the
  // name keeps it whole.
  const QString start = QStringLiteral("A Rather Long Name Of A Recorded Tuning Fork ");
  // The opening words are padded to 79 units, so the first symbol takes units 80 and 81. A cut at
  // 80 units would split its surrogate pair; the second symbol shows that the name does end there.
  const QString stem = start + QString(79 - start.size(), u'x') + QStringLiteral("\U0001F3B5\U0001F3B5 Of Names");
  const QString path = sine(stem + QStringLiteral(".wav"), 48'000, 1, 440, 2);
  if (path.isEmpty()) GTEST_SKIP() << "sox is not installed";
  SampleDesignerHost host;
  // Values set beforehand show what an import touches: start returns to 0, blend stays at 0.7, and
  // the root is replaced later by the estimate.
  host.sound.design->sample.root = 40;
  host.sound.design->sample.blend = 0.7;
  host.sound.design->sample.start = 0.2;
  SynthInstrumentDesigner designer;
  designer.setHost(&host);

  // The import finishes while the wait below runs the event loop, and busy tells when it is done.
  // The last argument is false here, so the source file must still exist afterwards; the damaged
  // import passes true and loses its file.
  [[maybe_unused]] auto importing = designer.importSample(path.toStdString(), 0, true, false);
  QTRY_VERIFY_WITH_TIMEOUT(!designer.busy, 20'000);
  const SynthFusionSettings& sample = host.sound.design->sample;
  ASSERT_TRUE(sample.assetID);
  EXPECT_EQ(sample.name, stem.left(79) + QStringLiteral("\U0001F3B5"));
  EXPECT_EQ(sample.start, 0);
  EXPECT_EQ(sample.blend, 0.7);
  // The file is already at 48 kHz, so its 48,000 frames give exactly one second and no tolerance
  // is needed.
  EXPECT_EQ(designer.sampleDuration(), 1.0);
  EXPECT_FALSE(designer.samplePeaks().empty());
  EXPECT_EQ(designer.message(), SynthInstrumentDesigner::sampleReadyMessage);
  EXPECT_FALSE(designer.busy);
  EXPECT_TRUE(fs::exists(path.toStdString()));

  [[maybe_unused]] auto estimating = designer.estimateSampleRoot();
  QTRY_VERIFY_WITH_TIMEOUT(!designer.busy, 20'000);
  EXPECT_EQ(host.sound.design->sample.root, 69);
  EXPECT_EQ(designer.message(), SynthInstrumentDesigner::rootAppliedMessage);

  // A damaged file says so and leaves the sound; a recording's file goes either way.
  const SynthParameters before = host.sound;
  const fs::path damaged = files_.filePath(QStringLiteral("damaged.caf")).toStdString();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the import opens it.
  std::ofstream(damaged) << "not audio";
  [[maybe_unused]] auto failing = designer.importSample(damaged, 0, false, true);
  QTRY_VERIFY_WITH_TIMEOUT(!designer.busy, 20'000);
  EXPECT_EQ(host.sound, before);
  EXPECT_NE(designer.message(), SynthInstrumentDesigner::sampleReadyMessage);
  EXPECT_FALSE(designer.busy);
  EXPECT_FALSE(fs::exists(damaged));

  designer.removeSample();
  [[maybe_unused]] auto previewing = designer.refreshSamplePreview();
  EXPECT_TRUE(designer.samplePeaks().empty());
  EXPECT_EQ(designer.sampleDuration(), 0);
  // Without a sample there is nothing to analyse, so busy must be clear at once, with no wait for
  // the event loop.
  [[maybe_unused]] auto nothing = designer.estimateSampleRoot();
  EXPECT_FALSE(designer.busy);
}

}  // namespace
