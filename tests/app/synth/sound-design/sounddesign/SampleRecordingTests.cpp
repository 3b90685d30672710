// Recording a sample from a private sound server's default input while
// paplay plays a 440 Hz tone into it: the meter moves, the stopped take is
// imported as "Recorded sample" and sounds A4; an inactive synthesizer
// records nothing, and an abort keeps nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <functional>

#include "app/support/PrivateSoundServer.h"
#include "app/synth/sound-design/SynthInstrumentDesigner.h"

namespace {

using namespace Orvanta;

// Holds the sound that the designer reads and replaces, and adds a switch, active, that
// acceptsRecording reports, so a test can forbid recording without changing anything else.
class RecordingHost final : public SynthDesignerHost {
 public:
  SynthParameters sound{SynthInstrument::concertPiano, 12, 0.4, 0.3, 0.2, 0.1, 0.8, SynthSoundDesign{}};
  bool active = true;
  SynthParameters designerParameters() const override { return sound; }
  void applyDesignerParameters(const SynthParameters& parameters) override { sound = parameters; }
  std::vector<SynthPedalSettings> liveEffects() const override { return sound.design->effects; }
  bool studioLocksSound() const override { return false; }
  bool expandedFeaturesActive() const override { return true; }
  bool showsTracks() const override { return false; }
  bool acceptsRecording() const override { return active; }
};

// Runs the designer against the base fixture's private sound server and a private data folder. The
// test's own setup comes after the server's, and its teardown before it.
class SampleRecordingTest : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(data_.isValid());
    if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
    ::setenv("XDG_DATA_HOME", data_.path().toLocal8Bit().constData(), 1);
    designer.setHost(&host);
  }
  void TearDown() override {
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    PrivateSoundServerTest::TearDown();
  }
  QTemporaryDir data_;
  std::optional<std::string> previous_;
  // Declared before the designer, which keeps a pointer to it, so the host is destroyed after the
  // designer.
  RecordingHost host;
  SynthInstrumentDesigner designer;
};

TEST_F(SampleRecordingTest, RecordTakesWhatPlaysIntoTheInputAndImportsIt) {
  const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
  if (sox.isEmpty()) GTEST_SKIP() << "sox is not installed";
  const QString tone = data_.filePath(QStringLiteral("tone.wav"));
  ASSERT_EQ(QProcess::execute(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), tone,
                                    QStringLiteral("synth"), QStringLiteral("8"), QStringLiteral("sine"),
                                    QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")}),
            0);

  // A refused start is silent: it neither begins a take nor leaves a message.
  host.active = false;
  designer.startSampleRecording();
  EXPECT_FALSE(designer.recording);
  EXPECT_FALSE(designer.message());
  host.active = true;

  // The first take waits for the tone and is dropped: an abort keeps nothing.
  OrvantaTest::ChildProcess speaker;
  play(speaker, tone);
  designer.startSampleRecording();
  ASSERT_TRUE(designer.recording) << designer.message().value_or(QString()).toStdString();
  EXPECT_EQ(designer.message(), SynthInstrumentDesigner::recordingMessage);
  double loudest = 0;
  // Polls the meter every 20 ms, for 20 seconds at most. Running out of time is not reported here,
  // so the checks after each call must catch it. The loudest level is kept across both takes.
  const auto meterUntil = [&](const std::function<bool()>& done) {
    const QDeadlineTimer deadline(20'000);
    while (!deadline.hasExpired() && !done()) {
      designer.updateRecordingMeter();
      loudest = std::max(loudest, designer.recordingLevel());
      QThread::msleep(20);
    }
  };
  // The tone takes a moment to reach the input, so the take is aborted once a level shows that
  // sound has arrived, not after a fixed time.
  meterUntil([&] { return loudest > 0.05; });
  designer.abortSampleCapture();
  EXPECT_FALSE(designer.recording);
  EXPECT_FALSE(host.sound.design->sample.assetID);

  designer.startSampleRecording();
  ASSERT_TRUE(designer.recording);
  meterUntil([&] { return designer.recordingSeconds() >= 2.0; });
  EXPECT_GT(loudest, 0.05);
  // The loop above may also have ended by its deadline; a shorter take would make the length check
  // below meaningless.
  ASSERT_GE(designer.recordingSeconds(), 2.0);
  [[maybe_unused]] auto stopping = designer.stopSampleRecording();
  EXPECT_FALSE(designer.recording);
  // The level drops to 0 as soon as the take stops, before the import has finished.
  EXPECT_EQ(designer.recordingLevel(), 0);
  QTRY_VERIFY_WITH_TIMEOUT(!designer.busy, 20'000);
  ASSERT_EQ(designer.message(), SynthInstrumentDesigner::sampleReadyMessage);
  const SynthFusionSettings& sample = host.sound.design->sample;
  ASSERT_TRUE(sample.assetID);
  EXPECT_EQ(sample.name, QStringLiteral("Recorded sample"));
  // The lower bound leaves 0.1 s of slack below the two seconds waited for; the upper one is the
  // longest sample, 384,000 frames at 48 kHz.
  EXPECT_GE(designer.sampleDuration(), 1.9);
  EXPECT_LE(designer.sampleDuration(), 8.0);
  EXPECT_FALSE(designer.samplePeaks().empty());
  [[maybe_unused]] auto estimating = designer.estimateSampleRoot();
  QTRY_VERIFY_WITH_TIMEOUT(!designer.busy, 20'000);
  EXPECT_EQ(host.sound.design->sample.root, 69);
}

}  // namespace
