/*
 * Feeds synthetic level blocks into RecorderLevelTest and checks the verdict on each side of its
 * dBFS limits. A helper builds a steady take, and the last cases extend one block by block to
 * reach the audible-time limit.
 */
#include "app/audio/recorder/RecorderLevelTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Orvanta;

// Five seconds of 0.1 s blocks at one peak and one RMS level (dBFS).
RecorderLevelTest fiveSecondsAt(double peakDB, double rmsDB, double seconds = 5) {
  RecorderLevelTest test;
  const double peak = std::pow(10, peakDB / 20);
  const double rms = std::pow(10, rmsDB / 20);
  // The second value is the block's sum of squares: at -20 dBFS rms is 0.1, giving 0.01 * 4800 =
  // 48.
  for (int i = 0; i < std::lround(seconds * 10); ++i) test.add({peak, rms * rms * 4800, 4800, 0.1});
  return test;
}

TEST(RecorderLevelTestVerdict, ThresholdsInTheirOrder) {
  struct Case {
    double peakDB;
    double rmsDB;
    RecorderLevelVerdict verdict;
  };
  // Peaks of exactly -1, -24 and -50 belong to the louder verdict, but an RMS of exactly -45 is
  // still too quiet.
  const Case cases[] = {
      {-1, -10, RecorderLevelVerdict::nearClipping}, {-1.01, -10, RecorderLevelVerdict::high},
      {-5.999, -20, RecorderLevelVerdict::high},       {-6.01, -20, RecorderLevelVerdict::good},
      {-24, -30, RecorderLevelVerdict::good},        {-24.01, -30, RecorderLevelVerdict::tooQuiet},
      {-50, -55, RecorderLevelVerdict::tooQuiet},    {-50.01, -55, RecorderLevelVerdict::noSignal},
      {-12, -45, RecorderLevelVerdict::tooQuiet},    {-12, -44.9, RecorderLevelVerdict::good},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fiveSecondsAt(c.peakDB, c.rmsDB).verdict(), c.verdict) << c.peakDB << " / " << c.rmsDB;
  }
  EXPECT_EQ(RecorderLevelTest{}.verdict(), RecorderLevelVerdict::noSignal);
  // Audible for less than half a second of an otherwise quiet take.
  auto brief = fiveSecondsAt(-12, -50);
  for (int i = 0; i < 4; ++i) brief.add({0.25, 0.01 * 4800, 4800, 0.1});
  EXPECT_NEAR(brief.audibleDuration, 0.4, 1e-9);
  EXPECT_EQ(brief.verdict(), RecorderLevelVerdict::tooQuiet);
  // The fifth loud block brings audible time to 0.5 s, which is enough.
  brief.add({0.25, 0.01 * 4800, 4800, 0.1});
  EXPECT_EQ(brief.verdict(), RecorderLevelVerdict::good);
}

}  // namespace
