// The service on a private PulseAudio server: a preview note is heard on the
// null sink's monitor at its pitch, and once the synthesizer is switched off
// the monitor goes quiet; a performance is heard and its wait ends with the
// music, or with a stop. A restarted server is connected again by the next note.
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/support/DominantFrequency.h"
#include "app/support/GUIStalls.h"
#include "app/synth/service/SynthesizerService.h"
#include "tests/app/synth/service/synthservice/SynthSoundFixture.h"

namespace {

using namespace Orvanta;
using OrvantaTest::SynthServiceOnPrivateSoundServer;

TEST_F(SynthServiceOnPrivateSoundServer, APreviewNoteIsHeardAtItsPitchUntilTheSynthesizerIsOff) {
  SynthesizerService synth(*defaults_, false, false);
  synth.setInstrument(SynthInstrument::tidalOrgan);
  synth.setSpace(0);
  synth.setActive(true);
  ASSERT_FALSE(synth.audioError()) << synth.audioError()->toStdString();
  synth.pressPreviewNote(69, 110);

  const auto samples = heardSamples(32'768);
  ASSERT_TRUE(samples) << "the note was not heard";
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*samples, 48'000), 440.0, 4.4);

  synth.setActive(false);
  const std::size_t stoppedAt = recording().size();
  std::vector<float> after;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        after = recording();
        if (after.size() < stoppedAt + 24'000) return false;
        for (std::size_t i = after.size() - 4'800; i < after.size(); ++i) {
          if (std::fabs(after[i]) > 0.001F) return false;
        }
        return true;
      },
      10'000))
      << "the synthesizer was still heard once off";
}

// A held note goes silent with the server and stays silent on the restarted
// server while nothing asks for sound: no retry runs behind the user's back.
// The next note connects again and is heard.
TEST_F(SynthServiceOnPrivateSoundServer, AfterTheSoundServerRestartsTheNextNoteConnectsAgain) {
  SynthesizerService synth(*defaults_, false, false);
  ASSERT_NO_FATAL_FAILURE(holdAHeardNote(synth));

  ASSERT_TRUE(restartServer()) << "the sound server did not come back";
  QByteArray recorded;
  OrvantaTest::ChildProcess recorder;
  recordTheSinkMonitor(recorder, recorded, 1);
  const auto audible = [](const std::vector<float>& samples) {
    return std::ranges::any_of(samples, [](float value) { return std::fabs(value) > 0.01F; });
  };
  // Three seconds of the restarted server's sink, well past any retry.
  ASSERT_TRUE(QTest::qWaitFor([&] { return OrvantaTest::recordedSamples(recorded).size() >= 144'000; }, 20'000));
  EXPECT_FALSE(audible(OrvantaTest::recordedSamples(recorded))) << "the stream was made again with no trigger";

  synth.pressPreviewNote(72, 110);
  EXPECT_TRUE(QTest::qWaitFor([&] { return audible(OrvantaTest::recordedSamples(recorded)); }, 15'000))
      << "the next note did not connect again";
  EXPECT_FALSE(synth.audioError());
}

// A server that went away and whose socket no longer answers: the next note,
// and the retries after it, connect on a worker, never holding the GUI
// thread, and the service says why it is silent once that gives up.
TEST_F(SynthServiceOnPrivateSoundServer, ANoteAfterTheServerHungConnectsAgainOffTheGUIThread) {
  SynthesizerService synth(*defaults_, false, false);
  ASSERT_NO_FATAL_FAILURE(holdAHeardNote(synth));
  synth.removePressedPreviewNote(69);
  synth.sendNoteOff(0, 69, 0);

  ASSERT_TRUE(hangServer()) << "the server's socket could not be taken";
  const OrvantaTest::LongStallCheck stalls;
  // Keys pressed as the user presses them: each from an event of its own.
  // A few go on after the failure is shown, each trying again.
  int pressedSinceError = 0;
  QTimer keys;
  keys.setInterval(50);
  QObject::connect(&keys, &QTimer::timeout, &synth, [&] {
    synth.pressPreviewNote(60, 100);
    synth.removePressedPreviewNote(60);
    synth.sendNoteOff(0, 60, 0);
    if (synth.audioError()) ++pressedSinceError;
  });
  keys.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pressedSinceError >= 3; }, 20'000))
      << "the hung server was never reported";
  EXPECT_EQ(*synth.audioError(), QStringLiteral("The sound server is not available."));
}

// The very first start, on a server that takes the connection and never
// answers: switching on returns before the server's answer, which arrives
// from the worker and is said.
TEST_F(SynthServiceOnPrivateSoundServer, TheFirstStartOnAHungServerConnectsOffTheGUIThread) {
  SynthesizerService synth(*defaults_, false, false);
  ASSERT_TRUE(hangServer()) << "the server's socket could not be taken";
  const OrvantaTest::LongStallCheck stalls;
  synth.setActive(true);
  synth.pressPreviewNote(60, 100);
  EXPECT_FALSE(synth.audioError()) << "the answer was waited for on the GUI thread";
  ASSERT_TRUE(QTest::qWaitFor([&] { return synth.audioError().has_value(); }, 20'000))
      << "the hung server was never reported";
  EXPECT_EQ(*synth.audioError(), QStringLiteral("The sound server is not available."));
  // The application's pool, which a quit waits for, holds no connection.
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10'000)) << "a connection holds the quit";
}

// One note of `seconds`, as a rendered score gives it.
SynthPerformance onePitch(int pitch, double seconds) {
  SynthPerformance performance;
  performance.events = {{0, SynthPerformance::On{1, pitch, 110, 0}}, {seconds, SynthPerformance::Off{1}}};
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    performance.events.push_back({seconds, SynthPerformance::Pedal{channel, 0}});
  }
  performance.duration = seconds;
  performance.noteCount = 1;
  performance.peakVoices = 1;
  return performance;
}

TEST_F(SynthServiceOnPrivateSoundServer, APerformancePlaysToItsEndOrStopsWhenAsked) {
  SynthesizerService synth(*defaults_, false, false);
  synth.setInstrument(SynthInstrument::tidalOrgan);
  synth.setSpace(0);
  EXPECT_EQ(QCoro::waitFor(synth.perform(onePitch(69, 0.5))).error(),
            "The synth audio engine is inactive or already performing");
  synth.setActive(true);
  ASSERT_FALSE(synth.audioError()) << synth.audioError()->toStdString();

  QElapsedTimer played;
  played.start();
  const auto finished = QCoro::waitFor(synth.perform(onePitch(69, 1.2)));
  ASSERT_TRUE(finished) << finished.error().toStdString();
  EXPECT_GE(played.elapsed(), 1'100) << "the wait ended before the music did";
  EXPECT_FALSE(synth.isPerformingScore());
  const auto samples = heardSamples(32'768);
  ASSERT_TRUE(samples) << "the performance was not heard";
  EXPECT_NEAR(OrvantaTest::dominantFrequency(*samples, 48'000), 440.0, 4.4);

  auto running = synth.perform(onePitch(60, 20));
  EXPECT_TRUE(synth.isPerformingScore());
  EXPECT_EQ(QCoro::waitFor(synth.perform(onePitch(62, 1))).error(),
            "A synth performance is already playing; stop it before starting another");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !synth.renderEngine().readout().performanceID.isNull(); }, 5'000));
  synth.stopPerformance();
  EXPECT_EQ(QCoro::waitFor(std::move(running)).error(), "Synth performance was stopped before completion");
  EXPECT_FALSE(synth.isPerformingScore());

  // A start the renderer turns down (another performance reached it first)
  // is told as such at once, not as a stopped clock at the deadline.
  auto first = std::make_unique<SynthPerformanceInstall>();
  first->performance = onePitch(60, 20);
  first->id = QUuid::createUuid();
  synth.renderEngine().post(SynthRendererCommand::startPerformance(std::move(first)));
  EXPECT_EQ(QCoro::waitFor(synth.perform(onePitch(62, 20))).error(),
            "The synth audio engine is inactive or already performing");
  EXPECT_FALSE(synth.isPerformingScore());
  synth.stopPerformance();
}

}  // namespace
