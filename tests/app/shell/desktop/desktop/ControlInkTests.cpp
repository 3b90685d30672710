// The neutral ink of the desktop's small controls, the symbol table, the
// shade of what the columns stand on and the cards' surface.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

#include "app/shell/desktop/DesktopBackdropShade.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/cards/ModuleCard.h"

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

// The theme colour drawn as text: where it would not stand out 3 to 1 on
// the palette's surface it deepens toward the ink, no further than that,
// keeping its hue and its opacity.
TEST(ControlInk, TheThemeColourAsTextStandsOutOnEitherSurface) {
  const auto contrast = [](const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
      const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  const auto& light = DesktopDashboardPalette::lightWallpaper();
  const auto& dark = DesktopDashboardPalette::darkWallpaper();
  const struct {
    QColor theme;
    const DesktopDashboardPalette& palette;
    bool changes;
  } cases[] = {
      {QColor(61, 185, 220), light, true},   // the default theme colour on white
      {QColor(255, 204, 0), light, true},    // yellow
      {QColor(0, 64, 160), light, false},    // already deep
      {QColor(61, 185, 220), dark, false},
      {QColor(0, 64, 160), dark, true},      // lightens on black
      {withAlpha(QColor(61, 185, 220), 0.5), light, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theme.name().toStdString() + (c.palette.isForDarkWallpaper ? " on dark" : " on light"));
    const QColor shown = c.palette.textAccent(c.theme);
    const QColor surface = c.palette.surface;
    EXPECT_NEAR(shown.alphaF(), c.theme.alphaF(), 0.002);
    EXPECT_GE(contrast(QColor(shown.rgb()), surface), 3);
    EXPECT_EQ(QColor(shown.rgb()) != QColor(c.theme.rgb()), c.changes);
    if (!c.changes) continue;
    EXPECT_NEAR(shown.hsvHueF(), c.theme.hsvHueF(), 0.02);
    EXPECT_LT(contrast(QColor(c.theme.rgb()), surface), 3);
    // Only as far as it must: not much past the line.
    EXPECT_LT(contrast(QColor(shown.rgb()), surface), 3.5);
  }
}

TEST(BackdropShade, PicturesAndColoursAreDarkBelowHalfTheirLuminance) {
  EXPECT_TRUE(isDarkShade(Qt::black));
  EXPECT_FALSE(isDarkShade(Qt::white));
  EXPECT_TRUE(isDarkShade(QColor(0, 0, 255)));   // blue is dark
  EXPECT_FALSE(isDarkShade(QColor(0, 255, 0)));  // green is light
  EXPECT_FALSE(isDarkPicture(QImage()).has_value());
  // A large picture, mostly night sky with a bright strip: dark on the whole.
  QImage night(1920, 1080, QImage::Format_RGB32);
  night.fill(QColor(12, 16, 30));
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < night.width(); ++x) night.setPixel(x, y, qRgb(250, 250, 250));
  }
  EXPECT_EQ(isDarkPicture(night), true);
  QImage paper(64, 64, QImage::Format_ARGB32);
  paper.fill(QColor(236, 236, 236));
  EXPECT_EQ(isDarkPicture(paper), false);
  // Off X11 nothing is read from a root window.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    EXPECT_FALSE(rootWindowColor(*QGuiApplication::primaryScreen(), rootWindowStrips(*QGuiApplication::primaryScreen()).front()).has_value());
  }
}

// The card's surface is drawn in bands; no seam or gap may show where two
// bands meet, in a short card, a tall one and one on a scaled screen.
TEST(CardSurface, BandsGiveThePixelsOfTheShapeDrawnWhole) {
  for (const bool dark : {true, false}) {
    for (const auto& [height, ratio] : {std::pair{40, 1.0}, std::pair{333, 1.0}, std::pair{217, 2.0}}) {
      const QRect card(3, 2, 280, height);
      const auto canvas = [&] {
        QImage image(QSize(290, height + 6) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
      };
      QImage banded = canvas();
      {
        QPainter painter(&banded);
        paintModuleCardSurface(painter, card, dark);
      }
      QImage whole = canvas();
      {
        const auto& palette = DesktopDashboardPalette::forDarkAppearance(dark);
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        // The palette's shadow first, 1 down, as strong as the fill, within the card.
        painter.setClipRect(card);
        QColor shadow = palette.shadow;
        shadow.setAlphaF(palette.shadow.alphaF() * 0.28);
        const QPainterPath below = shape.translated(0, 1);
        painter.setPen(QPen(withAlpha(shadow, shadow.alphaF() / 2), 2));
        painter.drawPath(below);
        painter.fillPath(below, shadow);
        QColor surface = palette.surface;
        surface.setAlphaF(0.28);
        painter.fillPath(shape, surface);
        QColor outline = palette.ink;
        outline.setAlphaF(0.14);
        painter.setPen(QPen(outline, 1));
        painter.drawPath(shape);
      }
      EXPECT_EQ(banded, whole) << "height " << height << ", ratio " << ratio << (dark ? ", dark" : ", light");
    }
  }
}

}  // namespace
