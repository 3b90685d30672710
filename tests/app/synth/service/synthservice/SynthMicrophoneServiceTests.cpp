// The microphone on the service: start and stop under request ids, the 3 s
// input watch on a manual clock, gain and monitoring, and the capture of a
// texture, with chunks handed in where the capture would deliver them.
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <cstring>
#include <cmath>
#include <mutex>
#include <numbers>

#include "tests/app/support/ManualClock.h"
#include "tests/app/synth/service/synthservice/SynthMicrophoneFake.h"
#include "tests/app/synth/service/synthservice/SynthServiceFixture.h"

namespace {

using namespace Orvanta;

using OrvantaTest::FakeMicrophone;
using OrvantaTest::MicrophoneRig;
using OrvantaTest::tone;

// The microphone tests share one rig between the test and every fake microphone the service makes.
// The rig outlives each of them, so its counters can still be read after the service has let a
// microphone go.
class SynthMicrophoneTest : public OrvantaTest::SynthServiceTest {
 protected:
  void SetUp() override {
    SynthServiceTest::SetUp();
    restart(false);
    // Clock and factory belong to the service that restart has just made, so they are set after it
    // and before any microphone is turned on. The factory makes a new fake at each call, and
    // rig->made counts them.
    service->setClock(clock);
    service->setMicrophoneSourceFactory([rig = rig] { return std::make_unique<FakeMicrophone>(rig); });
    service->setActive(true);
    ASSERT_TRUE(service->isActive());
  }
  // The device lookup answers later, so the enabled flag is waited for. Tests that expect a
  // refusal call enableMicrophone themselves, as this would wait in vain.
  void turnOn() {
    service->enableMicrophone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->microphoneEnabled(); }, 10'000));
  }
  // Returns once the studio is idle, whether a texture was made or refused; the tests read the
  // outcome from trackTexture, the message and the enabled flag.
  void capture() {
    auto task = service->captureMicTexture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->studioBusy(); }, 20'000));
  }

  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::shared_ptr<MicrophoneRig> rig = std::make_shared<MicrophoneRig>();
};

TEST_F(SynthMicrophoneTest, StartsOnceAndAStopWhileStartingWins) {
  auto& synth = *service;
  // The fake's lookup sleeps in a loop while this is set, so the start hangs halfway and the
  // second enable and the stop both fall into it. It must be cleared again or that lookup would
  // not end.
  rig->holdLookup = true;
  synth.enableMicrophone();
  synth.enableMicrophone();
  EXPECT_TRUE(synth.microphoneStarting());
  synth.stopMicrophone();
  EXPECT_FALSE(synth.microphoneStarting());
  rig->holdLookup = false;
  // The late answer starts nothing and says nothing.
  QTest::qWait(50);
  // One fake for two enables: the second was ignored while the first was starting. No start is
  // counted, so the stop won although the lookup found its device.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig->made.load() == 1; }, 1'000));
  EXPECT_FALSE(synth.microphoneEnabled());
  EXPECT_EQ(rig->starts.load(), 0);
  EXPECT_FALSE(synth.studioMessage());
  EXPECT_EQ(renderer().microphone(), nullptr);

  turnOn();
  EXPECT_EQ(rig->made.load(), 2);
  EXPECT_EQ(synth.studioMessage(),
            QStringLiteral("Mic is on. Rub or tap near it, then capture the last second to play it with keys."));
  ASSERT_NE(renderer().microphone(), nullptr);
  EXPECT_FALSE(renderer().microphone()->monitoring());
  // The gain stands at 12 dB when nothing was set, a factor of 10^(12/20), about 3.98.
  EXPECT_NEAR(renderer().microphone()->gain(), std::pow(10.0, 12 / 20.0), 1e-9);
  synth.stopMicrophone();
  EXPECT_FALSE(synth.microphoneEnabled());
  EXPECT_EQ(renderer().microphone(), nullptr);
  EXPECT_EQ(synth.studioMessage(),
            QStringLiteral("Mic is on. Rub or tap near it, then capture the last second to play it with keys."))
      << "a stop leaves the message line as it was";
  // The service's flag and the renderer's input are gone as soon as the stop returns, but the
  // source may be stopped a little later, so its count is waited for. The fake counts a stop only
  // while it holds a callback, so stopping it twice counts once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig->stops.load() == 1; }, 5'000));
}

// The monitor needs the output: a start of the microphone tries the output
// again after it failed (no sound server here) and says why once more.
TEST_F(SynthMicrophoneTest, StartingTheMicrophoneTriesTheOutputAgain) {
  auto& synth = *service;
  // The first failure has to be over before the signal is connected; otherwise it could be counted
  // as the new attempt.
  ASSERT_TRUE(QTest::qWaitFor([&] { return synth.audioError().has_value(); }, 10'000));
  int attempts = 0;
  QObject::connect(&synth, &SynthesizerService::audioConnectionEnded, &synth, [&] { ++attempts; });
  turnOn();
  EXPECT_TRUE(QTest::qWaitFor([&] { return attempts >= 1; }, 10'000)) << "the output was not started again";
  EXPECT_TRUE(synth.audioError());
}

TEST_F(SynthMicrophoneTest, TheDesignersSampleRecordingStopsTheMicrophoneFirst) {
  turnOn();
  ASSERT_NE(renderer().microphone(), nullptr);
  // Whether or not this machine's default input then records, the
  // microphone has let the input go.
  service->soundDesigner().startSampleRecording();
  // Read without running events in between: the microphone must be off by the time
  // startSampleRecording returns, not at some later turn of the event loop.
  EXPECT_FALSE(service->microphoneEnabled());
  EXPECT_EQ(renderer().microphone(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return rig->stops.load() == 1; }, 5'000));
  service->soundDesigner().abortSampleCapture();
}

// Three ways to stay off: no device, a device that does not start, and an inactive service. The
// first two leave their reason in the message, and the starting flag has to clear in each case so
// that a later try is possible.
TEST_F(SynthMicrophoneTest, NoDeviceOrAFailedStartLeavesItOffWithTheReason) {
  auto& synth = *service;
  rig->hasDevice = false;
  synth.enableMicrophone();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !synth.microphoneStarting(); }, 10'000));
  EXPECT_FALSE(synth.microphoneEnabled());
  EXPECT_EQ(synth.studioMessage(), QStringLiteral("No built-in microphone is available on this computer."));

  rig->hasDevice = true;
  // This text is neither atomic nor under the rig's lock, so it is changed only while no start is
  // under way, here after the first attempt has ended.
  rig->startError = QStringLiteral("The selected audio input is unavailable.");
  synth.enableMicrophone();
  // Waits for the message itself, since the one from the missing device is still there when the
  // second attempt begins.
  ASSERT_TRUE(QTest::qWaitFor([&] { return synth.studioMessage() == *rig->startError; }, 10'000));
  EXPECT_FALSE(synth.microphoneEnabled());
  EXPECT_EQ(renderer().microphone(), nullptr);

  // Inactive: refused without a word.
  rig->startError.reset();
  synth.setActive(false);
  synth.enableMicrophone();
  EXPECT_FALSE(synth.microphoneStarting());
}

TEST_F(SynthMicrophoneTest, NoInputForMoreThanThreeSecondsStopsIt) {
  auto& synth = *service;
  turnOn();
  // The chunk arrives at 2 s, so the watch runs from there: at 5.0 s exactly three seconds have
  // passed and the input stays, at 5.01 s it is stopped. Counted from the start of the microphone
  // it would already be off at 5.0 s. The check happens in refreshStatus, so moving the clock
  // alone changes nothing.
  clock->advance(2.0);
  rig->deliver(tone(480, 48'000, 0.5));
  synth.refreshStatus();
  EXPECT_GT(synth.microphoneLevel(), 0.3);
  // The input is kept at 24 kHz, so 480 frames at 48 kHz come to about 240 samples; the bound
  // leaves room for the resampler's edges.
  EXPECT_GT(synth.microphoneFrames(), 200);
  // Three seconds after the last chunk it still runs; past them it stops.
  clock->advance(3.0);
  synth.refreshStatus();
  EXPECT_TRUE(synth.microphoneEnabled());
  clock->advance(0.01);
  synth.refreshStatus();
  EXPECT_FALSE(synth.microphoneEnabled());
  EXPECT_EQ(synth.microphoneFrames(), 0);
  EXPECT_EQ(synth.microphoneLevel(), 0);
  EXPECT_EQ(synth.studioMessage(), QStringLiteral("Microphone input stopped. Enable the mic to reconnect."));
}

TEST_F(SynthMicrophoneTest, GainIsClampedAndReachesTheInputAlsoWhenUnchanged) {
  auto& synth = *service;
  turnOn();
  const struct {
    double written;
    // The range is 0 to 24 dB, and a value that is not finite gives 12, not the value before it:
    // the row ahead of NaN left 0. The row with INFINITY finds 12 already set, and the renderer's
    // gain must still be right after it. For 7 dB the factor is 10^0.35, about 2.24.
    double kept;
  } cases[] = {{30, 24}, {-5, 0}, {std::nan(""), 12}, {INFINITY, 12}, {7, 7}};
  for (const auto& row : cases) {
    synth.setMicrophoneGainDB(row.written);
    EXPECT_EQ(synth.microphoneGainDB(), row.kept) << row.written;
    EXPECT_NEAR(renderer().microphone()->gain(), std::pow(10.0, row.kept / 20), 1e-9) << row.written;
  }
  synth.setMicrophoneMonitoring(true);
  EXPECT_TRUE(synth.microphoneMonitoring());
  EXPECT_TRUE(renderer().microphone()->monitoring());
}

TEST_F(SynthMicrophoneTest, MonitoringPlaysTheLiveInputThroughTheOutput) {
  auto& synth = *service;
  turnOn();
  // 0 dB is a factor of 1, so the level heard does not hang on the 12 dB the microphone starts
  // with.
  synth.setMicrophoneGainDB(0);
  synth.setMicrophoneMonitoring(true);
  rig->deliver(tone(4'800, 48'000, 0.5));
  // The driver pulls the sound out of the engine itself, so the output can be measured with no
  // sound server running.
  Orvanta::AudioOfflineDriver driver(service->renderEngine(), {48'000, 2}, 256);
  std::vector<float> out = driver.render(4'096);
  double peak = 0;
  for (float value : out) peak = std::max(peak, static_cast<double>(std::abs(value)));
  EXPECT_GT(peak, 0.01);
  synth.setMicrophoneMonitoring(false);
  // New input is handed in once more, so that the quiet output is the work of the switch and not
  // of an input that has run dry.
  rig->deliver(tone(4'800, 48'000, 0.5));
  out = driver.render(4'096);
  peak = 0;
  for (float value : out) peak = std::max(peak, static_cast<double>(std::abs(value)));
  EXPECT_LT(peak, 0.001);
}

TEST_F(SynthMicrophoneTest, CaptureNeeds240SamplesThenTheTrackPlaysItsTexture) {
  auto& synth = *service;
  synth.setSelectedTrack(2);
  turnOn();
  // At 24 kHz the first frame gives two samples, each later one one.
  rig->deliver(tone(238, 24'000, 0.5));
  synth.refreshStatus();
  ASSERT_EQ(synth.microphoneFrames(), 239);
  capture();
  EXPECT_TRUE(synth.microphoneEnabled());
  EXPECT_FALSE(synth.trackTexture(2));

  rig->deliver(tone(1, 24'000, 0.5));
  synth.refreshStatus();
  ASSERT_EQ(synth.microphoneFrames(), 240);
  capture();
  EXPECT_FALSE(synth.microphoneEnabled());
  ASSERT_TRUE(synth.trackTexture(2));
  EXPECT_EQ(synth.trackTexture(2)->samples().size(), 240u);
  EXPECT_EQ(synth.studioMessage(),
            QStringLiteral("Mic texture ready. Play the keyboard or record MIDI; the microphone is off."));
  EXPECT_TRUE(synth.selectedTrackIsMicrophoneSample());
  EXPECT_EQ(synth.studioStatus().tracks[2].instrumentID, QStringLiteral("micSample"));
  EXPECT_EQ(synth.studioStatus().tracks[2].micFrames, 240);
  EXPECT_EQ(synth.instrument(), SynthInstrument::aetherGlass);

  // The keys play the texture on the track's bus.
  service->renderEngine().post(SynthRendererCommand::note(SynthMIDIMessage::noteOn(0, 60, 110)));
  Orvanta::AudioOfflineDriver driver(service->renderEngine(), {48'000, 2}, 256);
  std::vector<float> out = driver.render(4'096);
  ASSERT_FALSE(renderer().voices().empty());
  // The voice points at the very texture the service holds for the track, not at a copy.
  EXPECT_EQ(renderer().voices().front().texture, synth.trackTexture(2).get());
  double peak = 0;
  for (float value : out) peak = std::max(peak, static_cast<double>(std::abs(value)));
  EXPECT_GT(peak, 0.01);

  // Another instrument and back: the texture stays the track's.
  synth.selectInstrument(2, QStringLiteral("concertPiano"));
  EXPECT_FALSE(synth.selectedTrackIsMicrophoneSample());
  synth.selectInstrument(2, QStringLiteral("micSample"));
  EXPECT_TRUE(synth.selectedTrackIsMicrophoneSample());
  EXPECT_EQ(synth.instrument(), SynthInstrument::concertPiano) << "the track's instrument stays beneath the texture";
  // Track 1 has no texture, so choosing the microphone sample for it must not take effect.
  synth.selectInstrument(1, QStringLiteral("micSample"));
  EXPECT_NE(synth.studioStatus().tracks[1].instrumentID, QStringLiteral("micSample"));
}

TEST_F(SynthMicrophoneTest, ATextureTravelsInTheSavedSessionAndComesBack) {
  auto& synth = *service;
  synth.setSelectedTrack(1);
  turnOn();
  // 2,399 frames at 24 kHz give 2,400 samples, the number the reopened track reports.
  rig->deliver(tone(2'399, 24'000, 0.5));
  synth.refreshStatus();
  capture();
  ASSERT_TRUE(synth.trackTexture(1));
  // Copied out, because clearing the track and restarting the service below take the texture away.
  const std::vector<float> captured(synth.trackTexture(1)->samples().begin(), synth.trackTexture(1)->samples().end());

  QTemporaryDir folder;
  const std::filesystem::path package = std::filesystem::path(folder.path().toStdString()) / "Mic.kestloop";
  ASSERT_TRUE(OrvantaTest::finishedOutcome(synth.saveSession(package)));
  EXPECT_TRUE(std::filesystem::exists(package / "mic-1.texture"));
  // Cleared and restarted, so the texture found afterwards can only have come from the package.
  // Its file carries the track's index, 1.
  synth.clearTrack(1);
  synth.setSelectedTrack(0);
  restart(false);
  service->setActive(true);
  const auto opened = OrvantaTest::finishedOutcome(service->loadSession(package));
  ASSERT_TRUE(opened) << opened.error().toStdString();
  ASSERT_TRUE(service->trackTexture(1));
  EXPECT_TRUE(std::ranges::equal(service->trackTexture(1)->samples(), captured));
  EXPECT_EQ(service->studioStatus().tracks[1].instrumentID, QStringLiteral("micSample"));
  EXPECT_EQ(service->studioStatus().tracks[1].micFrames, 2'400);
  EXPECT_EQ(service->renderEngine().renderer().studio().tracks[1].micTexture, service->trackTexture(1));
}

// Nothing captures once its view closes, its track is left or a session or
// a composed song replaces the studio: each lets the input go.
TEST_F(SynthMicrophoneTest, ClosingTheViewChangingTrackOrOpeningASessionStopsTheMicrophone) {
  auto& synth = *service;
  QTemporaryDir folder;
  const std::filesystem::path package = std::filesystem::path(folder.path().toStdString()) / "Empty.kestloop";
  // Written before the microphone is first on, so that the last case has a session to open.
  ASSERT_TRUE(OrvantaTest::finishedOutcome(synth.saveSession(package)));
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"view closed", [&] { synth.setExpandedSurface(QStringLiteral("workspace"), false); }},
      {"another track", [&] { synth.setSelectedTrack(synth.selectedTrack() == 0 ? 1 : 0); }},
      {"a track outside the studio cleared", [&] { synth.clearTrack(SynthTrackStudio::trackCount); }},
      {"a song composed",
       [&] {
         // QCoro::waitFor runs the event loop until the task has its result, so both steps are
         // finished when the case returns.
         auto song = QCoro::waitFor(synth.makeStudioSnapshot());
         ASSERT_TRUE(song);
         ASSERT_TRUE(QCoro::waitFor(synth.installComposedSong(std::move(*song), {})));
       }},
      {"session opened",
       [&] {
         auto opening = synth.openStudio(package);
         ASSERT_TRUE(QTest::qWaitFor([&] { return !synth.studioBusy(); }, 20'000));
       }},
  };
  int stops = 0;
  for (const auto& [name, action] : cases) {
    // The first case closes the workspace and every case turns the microphone off, so both are set
    // up anew in each round.
    synth.setExpandedSurface(QStringLiteral("workspace"), true);
    turnOn();
    rig->deliver(tone(480, 48'000, 0.5));
    action();
    EXPECT_FALSE(synth.microphoneEnabled()) << name;
    EXPECT_EQ(renderer().microphone(), nullptr) << name;
    // One more stop than before for each case: none would mean the input was kept. The new count
    // is then the base for the next round.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig->stops.load() == stops + 1; }, 5'000)) << name;
    stops = rig->stops.load();
  }
}

// A package that does not read replaces nothing, so the input it would
// have fed stays on.
TEST_F(SynthMicrophoneTest, OpeningAPackageThatDoesNotReadLeavesTheMicrophoneOn) {
  auto& synth = *service;
  QTemporaryDir folder;
  const std::filesystem::path missing = std::filesystem::path(folder.path().toStdString()) / "None.kestloop";
  synth.setExpandedSurface(QStringLiteral("workspace"), true);
  turnOn();
  // Both ways in are tried on a path that was never written: openStudio reports through the
  // message, loadSession through its outcome.
  auto opening = synth.openStudio(missing);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !synth.studioBusy(); }, 20'000));
  EXPECT_TRUE(synth.studioMessage().has_value());
  EXPECT_FALSE(OrvantaTest::finishedOutcome(synth.loadSession(missing)));
  EXPECT_TRUE(synth.microphoneEnabled());
  EXPECT_NE(renderer().microphone(), nullptr);
  EXPECT_EQ(rig->stops.load(), 0);
}

TEST_F(SynthMicrophoneTest, ASilentSecondIsRefusedWithTheMessage) {
  auto& synth = *service;
  turnOn();
  // 2,400 frames are well over the 240 samples needed, so it is the silence that is refused and
  // not the length. Unlike a capture that is too short, this one also turns the microphone off.
  rig->deliver(tone(2'400, 24'000, 0));
  synth.refreshStatus();
  capture();
  EXPECT_FALSE(synth.microphoneEnabled());
  EXPECT_FALSE(synth.trackTexture(0));
  EXPECT_EQ(synth.studioMessage(), QStringLiteral("No usable mic sound. Enable the mic and try a louder swipe or tap."));
}

}  // namespace
