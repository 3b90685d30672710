/*
 * Checks the texts a podcast player shows: seconds written as a clock, and the title that stands
 * in when there is no episode to name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/info/podcasts/views/PodcastViewText.h"

namespace Orvanta {
namespace {

TEST(PodcastPlaybackTime, FormatsAndRefusesWhatCannotBeShown) {
  // Rounding comes before the split into fields, so 59.5 carries to 1:00 and 3599.5 to 1:00:00;
  // hours run past 24 unwrapped.
  const std::pair<double, const char*> cases[] = {
      {std::nan(""), "0:00"}, {INFINITY, "0:00"}, {-1, "0:00"}, {1e300, "0:00"}, {-0.0, "0:00"}, {0.49, "0:00"},
      {5, "0:05"}, {59.5, "1:00"}, {754, "12:34"}, {3599.4, "59:59"}, {3599.5, "1:00:00"}, {3725, "1:02:05"},
      {86399, "23:59:59"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formattedPlaybackTime(seconds).toStdString(), text) << seconds;
  EXPECT_EQ(nowPlayingTitle(true, false), QStringLiteral("Loading podcast…"));
  EXPECT_EQ(nowPlayingTitle(false, false), QStringLiteral("No podcast selected"));
  EXPECT_EQ(nowPlayingTitle(false, true), QStringLiteral("Select an episode"));
}

}  // namespace
}  // namespace Orvanta
