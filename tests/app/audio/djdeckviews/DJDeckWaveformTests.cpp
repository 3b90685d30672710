// The track strip: which snares it draws, and what a screen reader reads and
// adjusts.
#include <QAccessible>

#include <gtest/gtest.h>

#include <vector>

#include "app/audio/dj-deck/views/DJDeckWaveformView.h"

namespace {

using namespace Orvanta;

// Times start at 0 and end one step short of `duration`: 500 over 300 s run 0, 0.6 ... 299.4, so
// none falls outside the track.
std::vector<double> evenlySpaced(std::size_t count, double duration) {
  std::vector<double> times;
  for (std::size_t index = 0; index < count; ++index) times.push_back(duration * index / count);
  return times;
}

TEST(DJDeckWaveform, AboutTwoHundredFortySnaresAreDrawnAndOnlyThoseWithinTheTrack) {
  DJDeckWaveformView strip;
  // The expected counts fit a stride of count / 240 in whole numbers, at least 1: 500 gives 2,
  // 2048 gives 8, and 239 keeps them all.
  strip.setTrack({}, evenlySpaced(500, 300), 0, 300);
  const auto everySecond = strip.drawnSnareTimes();
  ASSERT_EQ(everySecond.size(), 250U);
  EXPECT_DOUBLE_EQ(everySecond[1], 300.0 * 2 / 500) << "indices 0, 2, 4, ...";
  strip.setTrack({}, evenlySpaced(2'048, 300), 0, 300);
  EXPECT_EQ(strip.drawnSnareTimes().size(), 2'048U / 8);
  strip.setTrack({}, evenlySpaced(239, 300), 0, 300);
  EXPECT_EQ(strip.drawnSnareTimes().size(), 239U);
  // Both ends belong to the track: 0 and 300 stay, -1 and 301 go.
  strip.setTrack({}, {-1, 0, 150, 300, 301}, 0, 300);
  EXPECT_EQ(strip.drawnSnareTimes(), (std::vector<double>{0, 150, 300}));
  strip.setTrack({}, {1, 2}, 0, 0);
  EXPECT_TRUE(strip.drawnSnareTimes().empty()) << "no track, no marks";
}

TEST(DJDeckWaveform, AScreenReaderReadsThePositionAndAdjustsIt) {
  DJDeckWaveformView strip;
  std::vector<double> seeks;
  strip.onSeek = [&](double seconds) { seeks.push_back(seconds); };
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&strip);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Slider);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Track position"));
  auto* actions = accessible->actionInterface();
  ASSERT_NE(actions, nullptr);

  struct Case {
    double current;
    double duration;
    const char* value;
    double increased;
    double decreased;
  };
  // A step is 3 s, clamped to the track: 299 goes up to 300 and down to 296. 0.5 of 0.8 s reads 50
  // percent, the figure a divisor of 1 gives, and 0 of 0 reads 0.
  for (const Case& c : {Case{111, 300, "37 percent", 114, 108}, Case{0.5, 0.8, "50 percent", 0.8, 0},
                        Case{0, 0, "0 percent", 0, 0}, Case{299, 300, "100 percent", 300, 296}}) {
    strip.setTrack({}, {}, c.current, c.duration);
    EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromLatin1(c.value)) << c.current << "/" << c.duration;
    seeks.clear();
    // `onSeek` only records here, so the strip stays at `current` and both actions step from it:
    // 111 gives 114, then 108, not 111.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    ASSERT_EQ(seeks.size(), 2U);
    EXPECT_DOUBLE_EQ(seeks[0], c.increased);
    EXPECT_DOUBLE_EQ(seeks[1], c.decreased);
  }
}

}  // namespace
