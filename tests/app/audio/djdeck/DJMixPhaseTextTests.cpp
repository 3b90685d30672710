// The AI mix's phase in words, with the blending percentage's edges.
#include <gtest/gtest.h>

#include <limits>

#include "app/interfaces/audio/DJDeckTypes.h"

namespace {

using Orvanta::DJAIMixState;

TEST(DJMixPhaseTextTests, EveryPhaseReadsAsItsWords) {
  // The percentage rounds halves up and is then held between 0 and 100: 0.125 is 12.5 and reads
  // 13, 0.005 is 0.5 and reads 1, 1.7 stops at 100 and -0.2 at 0. NaN reads as 0.
  const std::pair<DJAIMixState, const char*> cases[] = {
      {DJAIMixState::idle(), "idle"},
      {DJAIMixState::matchingTempo(), "matching tempo"},
      {DJAIMixState::scratching(), "scratch cue"},
      {DJAIMixState::aligningSnares(), "aligning snares"},
      {DJAIMixState::completed(), "completed"},
      {DJAIMixState::blending(0.125), "blending 13%"},
      {DJAIMixState::blending(0.005), "blending 1%"},
      {DJAIMixState::blending(1.7), "blending 100%"},
      {DJAIMixState::blending(-0.2), "blending 0%"},
      {DJAIMixState::blending(std::numeric_limits<double>::quiet_NaN()), "blending 0%"},
      {DJAIMixState::failed(QStringLiteral("Track 2 has no snare.")), "failed: Track 2 has no snare."},
  };
  // A mismatch is reported without ending the loop, so the rows after it are still checked.
  for (const auto& [state, text] : cases) EXPECT_EQ(mixPhaseText(state), QString::fromUtf8(text));
}

}  // namespace
