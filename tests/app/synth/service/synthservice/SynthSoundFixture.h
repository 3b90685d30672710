#pragma once
// A private PulseAudio server whose null sink's monitor is recorded from the
// start, and user defaults of the test's own for a synthesizer service.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <vector>

#include "app/platform/settings/UserDefaults.h"
#include "app/synth/service/SynthesizerService.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"

namespace OrvantaTest {

class SynthServiceOnPrivateSoundServer : public OrvantaTest::PrivateSoundServerTest {
 protected:
  void SetUp() override {
    PrivateSoundServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("parec").isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "parec is needed under CI";
      GTEST_SKIP() << "parec is not installed";
    }
    ASSERT_TRUE(folder_.isValid());
    defaults_ =
        std::move(Orvanta::UserDefaults::open(QStringLiteral("synth-sound"), folder_.path().toStdString()).value());
    recordTheSinkMonitor(recorder_, recorded_, 1);
  }

  std::vector<float> recording() const { return recordedSamples(recorded_); }

  // `count` samples from a settling tenth of a second after the first
  // audible one.
  std::optional<std::vector<float>> heardSamples(std::size_t count) {
    return heardAfterOnset(recorded_, 0, 0.005F, 4'800, count);
  }

  // Switches `synth` on and holds A4 until it is heard on the monitor.
  void holdAHeardNote(Orvanta::SynthesizerService& synth) {
    synth.setInstrument(Orvanta::SynthInstrument::tidalOrgan);
    synth.setActive(true);
    ASSERT_FALSE(synth.audioError()) << synth.audioError()->toStdString();
    synth.pressPreviewNote(69, 110);
    ASSERT_TRUE(heardSamples(4'800)) << "the note was not heard";
  }

  // Switches `synth` on with its tracks shown and a loop of one bar at 180
  // beats a minute (1.33 s).
  static void startOneBarLoop(Orvanta::SynthesizerService& synth) {
    synth.setActive(true);
    ASSERT_FALSE(synth.audioError()) << synth.audioError()->toStdString();
    synth.setShowsTracks(true);
    synth.setStudioTempo(180, 1);
    synth.setStudioSongMode(false);
  }

  // Records one note of `held` milliseconds from the keys on `track` (the
  // selected one), and waits for the take's loop to end with it.
  static void recordOneNote(Orvanta::SynthesizerService& synth, int track, int held) {
    synth.startTrackRecording(track);
    const auto index = static_cast<std::size_t>(track);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          synth.refreshStatus();
          return synth.studioStatus().tracks[index].isRecording;
        },
        5'000));
    synth.pressPreviewNote(69, 110);
    QTest::qWait(held);
    synth.removePressedPreviewNote(69);
    synth.sendNoteOff(0, 69, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          synth.refreshStatus();
          const auto& row = synth.studioStatus().tracks[index];
          return !row.isRecording && row.noteCount == 1;
        },
        10'000));
  }

  QTemporaryDir folder_;
  std::unique_ptr<Orvanta::UserDefaults> defaults_;
  QByteArray recorded_;
  OrvantaTest::ChildProcess recorder_;
};

}  // namespace OrvantaTest
