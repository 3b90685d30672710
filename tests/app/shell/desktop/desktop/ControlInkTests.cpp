// The neutral ink of the desktop's small controls and the symbol table.
#include <gtest/gtest.h>

#include "app/shell/desktop/DesktopDashboardPalette.h"
#include "app/shell/desktop/SymbolIcons.h"

using namespace Orvanta;

namespace {

TEST(ControlInk, IconButtonTintsFollowTheWallpaperAndTheSymbol) {
  const QColor red(255, 59, 48), blue(0, 122, 255);
  QColor whiteRest = QColor(Qt::white);
  whiteRest.setAlphaF(0.86);
  const QColor darkRest = QColor::fromRgbF(0.18, 0.18, 0.18, 1.0);
  const QColor coloured = QColor::fromRgbF(0.2, 0.6, 0.9);
  const struct {
    const char* symbol;
    QColor tint;
    bool darkWallpaper, enabled;
    QColor resting, hovered;
  } cases[] = {
      {"gearshape", Qt::white, true, true, whiteRest, Qt::white},
      {"xmark", Qt::white, true, true, whiteRest, red},
      {"rectangle.inset.filled", Qt::white, true, true, whiteRest, blue},
      {"gearshape", Qt::black, false, true, darkRest, Qt::black},
      // A coloured tint keeps itself in both states.
      {"gearshape", coloured, true, true, coloured, coloured},
      // Disabled: no resting change; the hover tint is never shown (the button applies resting).
      {"gearshape", Qt::white, true, false, Qt::white, Qt::white},
  };
  for (const auto& c : cases) {
    const auto tints = desktopIconButtonTints(c.symbol, c.tint, c.darkWallpaper, c.enabled);
    EXPECT_EQ(tints.resting.rgba(), c.resting.rgba()) << c.symbol;
    EXPECT_EQ(tints.hovered.rgba(), c.hovered.rgba()) << c.symbol;
  }
}

TEST(ControlInk, LabelsRestGreyAndBrightenOnlyWhenHoveredAndEnabled) {
  EXPECT_EQ(controlForegroundColor(true, false, true), QColor::fromRgbF(0.86, 0.86, 0.86));
  EXPECT_EQ(controlForegroundColor(false, false, true), QColor::fromRgbF(0.18, 0.18, 0.18));
  EXPECT_EQ(controlForegroundColor(true, true, true), QColor(Qt::white));
  EXPECT_EQ(controlForegroundColor(false, true, true), QColor(Qt::black));
  EXPECT_EQ(controlForegroundColor(true, true, false), QColor::fromRgbF(0.86, 0.86, 0.86));
  EXPECT_EQ(controlForegroundColor(true, true, true, Qt::red), QColor(Qt::red));
  EXPECT_EQ(DesktopDashboardPalette::forDarkAppearance(true).ink, QColor(Qt::white));
  EXPECT_EQ(DesktopDashboardPalette::forDarkAppearance(false).ink, QColor(Qt::black));
}

TEST(SymbolIcons, NamedSymbolsMapToThemeIconsAndAlwaysDraw) {
  EXPECT_EQ(freedesktopIconName("xmark"), "window-close");
  EXPECT_EQ(freedesktopIconName("rectangle.inset.filled"), "view-fullscreen");
  EXPECT_EQ(freedesktopIconName("no.such.symbol"), "");
  for (const char* name : {"xmark", "ellipsis", "lander", "no.such.symbol"}) {
    EXPECT_FALSE(symbolIcon(name, Qt::white).pixmap(16, 16).toImage().isNull()) << name;
  }
}

}  // namespace
