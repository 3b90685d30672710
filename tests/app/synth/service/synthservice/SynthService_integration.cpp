// The service on a private PulseAudio server: a preview note is heard on the
// null sink's monitor at its pitch, and once the synthesizer is switched off
// the monitor goes quiet.
#include <gtest/gtest.h>

#include "app/support/DominantFrequency.h"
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

}  // namespace
