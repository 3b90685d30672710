// Which screens carry columns in each display mode, and screen keys.
#include <gtest/gtest.h>

#include "app/shell/desktop/DesktopScreenTargets.h"
#include "app/shell/desktop/desktop/DesktopFixture.h"

using namespace Orvanta;
using OrvantaTest::FakeScreenProvider;
using OrvantaTest::makeScreen;

namespace {

// Checks which screens the display modes choose, how screens get their keys, and how frames
// convert between desktop points and window rectangles. The screens come from a FakeScreenProvider
// whose list a test can replace, so no real monitor matters. Here the targets are joined into one
// string, so a single comparison covers their number, order, keys and contexts; no targets give an
// empty string.
QString describe(const QList<DesktopScreenTarget>& targets) {
  QStringList parts;
  for (const auto& target : targets) parts.append(target.id + ":" + rawValueString(target.context));
  return parts.join(' ');
}

TEST(ScreenTargets, FollowTheDisplayModeWithTheBuiltInScreenAsPrimary) {
  FakeScreenProvider laptopAndMonitor;
  // The monitor is listed first: the built-in screen is primary all the same.
  laptopAndMonitor.screens_ = {makeScreen("display-M", 1440, 0, 1920, 1080), makeScreen("display-L", 0, 0, 1440, 900, true)};
  FakeScreenProvider twoMonitors;
  twoMonitors.screens_ = {makeScreen("display-A", 0, 0, 1600, 1000), makeScreen("display-B", 1600, 0, 1280, 800)};
  FakeScreenProvider laptopOnly;
  laptopOnly.screens_ = {makeScreen("display-L", 0, 0, 1440, 900, true)};
  FakeScreenProvider none;

  // Mirror and separate choose the same screens. External-only leaves out the primary screen, but
  // falls back to it when there is no other, so a laptop alone keeps its desktop.
  const struct {
    const FakeScreenProvider* screens;
    DesktopDisplayMode mode;
    const char* targets;
  } cases[] = {
      {&laptopAndMonitor, DesktopDisplayMode::builtInOnly, "display-L:primary"},
      {&laptopAndMonitor, DesktopDisplayMode::mirror, "display-L:primary display-M:external"},
      {&laptopAndMonitor, DesktopDisplayMode::separate, "display-L:primary display-M:external"},
      {&laptopAndMonitor, DesktopDisplayMode::externalOnly, "display-M:external"},
      {&laptopOnly, DesktopDisplayMode::externalOnly, "display-L:primary"},
      // No built-in screen: the main screen is primary.
      {&twoMonitors, DesktopDisplayMode::mirror, "display-A:primary display-B:external"},
      {&none, DesktopDisplayMode::mirror, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(desktopScreenTargets(c.mode, *c.screens)), c.targets) << rawValue(c.mode);
  }
}

TEST(ScreenTargets, ScreensSharingThePrimaryKeyAreNotOthers) {
  FakeScreenProvider screens;
  screens.screens_ = {makeScreen("display-A", 0, 0, 1600, 1000), makeScreen("display-A", 1600, 0, 1280, 800)};
  // The second screen has its own geometry but the primary's key, and the key decides; otherwise
  // two targets would share one id.
  EXPECT_TRUE(primaryAndOtherScreens(screens).others.isEmpty());
}

TEST(ScreenKeys, AMonitorWithAnIdentityKeepsItsKeyOnAnotherConnector) {
  const QString first = desktopScreenKey("DEL", "U2720Q", "ABC123", "DP-1");
  EXPECT_EQ(first, desktopScreenKey("DEL", "U2720Q", "ABC123", "HDMI-2"));
  EXPECT_TRUE(first.startsWith("display-"));
  EXPECT_EQ(first.size(), QString("display-").size() + 36);
  // A single changed digit in the serial number makes another key, so two monitors of one model
  // stay apart.
  EXPECT_NE(first, desktopScreenKey("DEL", "U2720Q", "ABC124", "DP-1"));
  // Without a serial number the connector names the screen.
  EXPECT_EQ(desktopScreenKey("", "", "", "LEFT"), "display-LEFT");
  // Maker and model alone are not enough, as two equal monitors would then share a key.
  EXPECT_EQ(desktopScreenKey("DEL", "U2720Q", "", "DP-1"), "display-DP-1");
}

TEST(ScreenProviderFrames, ConvertBetweenDesktopPointsAndWindowRectangles) {
  FakeScreenProvider screens;  // desktop y = 0 is window y = 1000
  // The vertical axis is flipped and the rectangle's height taken off: 1000 - 24 - 300 = 676,
  // which the next line turns back into 24.
  EXPECT_EQ(screens.windowRect(QRectF(24, 24, 358, 300)), QRect(24, 1000 - 24 - 300, 358, 300));
  EXPECT_EQ(screens.desktopFrame(QRect(24, 676, 358, 300)), QRectF(24, 24, 358, 300));
  screens.screens_ = {makeScreen("display-A", 0, 0, 1600, 1000), makeScreen("display-B", 1600, 0, 1280, 800)};
  // The frame spans x from 1500 to 1858: 100 points lie on the first screen and 258 on the second,
  // which is chosen.
  EXPECT_EQ(screens.screen(QRectF(1500, 10, 358, 300))->id, "display-B");
  // The screens end at x = 2880, so a frame at 5000 touches neither and gets no nearest-screen
  // fallback.
  EXPECT_FALSE(screens.screen(QRectF(5000, 10, 358, 300)).has_value());
}

}  // namespace
