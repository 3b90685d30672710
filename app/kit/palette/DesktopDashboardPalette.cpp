/*
 * Supplies the two fixed palettes and the arithmetic that derives further colours from them. Two
 * kinds of rule meet here: contrast rules, which measure luminance to pick or adjust a colour
 * until it can be read, and mixing rules, which blend ink into a surface to get opaque shades.
 * Because shades are given as amounts of ink, one set of numbers serves both the dark and the
 * light palette. Nothing is kept between calls except the two palettes, which are built on first
 * use.
 */
#include "app/kit/palette/DesktopDashboardPalette.h"

#include <algorithm>
#include <cmath>

namespace Orvanta {

namespace {
// Channels closer together than this count as grey in desktopIconButtonTints().
constexpr double neutralThreshold = 0.02;
// Used in two ways: as a grey level in controlForegroundColor() and as an alpha in
// desktopIconButtonTints(). Changing it moves both.
constexpr double restingOpacity = 0.86;
constexpr double darkGrey = 0.18;

QColor grey(double white, double alpha = 1.0) { return QColor::fromRgbF(white, white, white, alpha); }

// Relative luminance of an opaque sRGB colour, and the contrast of two.
double luminance(const QColor& colour) {
  const auto linear = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
  const double first = luminance(a), second = luminance(b);
  // The lighter colour goes on top, so the order of arguments does not matter. Results run from 1
  // for equal colours to (1 + 0.05) / (0 + 0.05) = 21 for white on black.
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

constexpr double textAccentContrast = 3;
}  // namespace

QColor inkOnFill(const QColor& fill) {
  const QColor white(Qt::white), black(Qt::black);
  // The choice turns at a luminance of about 0.18, well below middle grey: a grey of 0.5 has
  // luminance 0.21, which gives white about 4.0 and black 5.3, so black wins. A tie goes to white.
  return contrast(white, fill) >= contrast(black, fill) ? white : black;
}

QPalette withLabelOnFill(QPalette colours, const QColor& fill) {
  for (const auto group : {QPalette::Active, QPalette::Inactive})
    colours.setColor(group, QPalette::ButtonText, inkOnFill(fill));
  return colours;
}

const DesktopDashboardPalette& DesktopDashboardPalette::darkWallpaper() {
  // A function-local static, so the returned reference stays valid until the program ends and
  // callers may keep it.
  static const DesktopDashboardPalette palette{Qt::white, QColor::fromRgbF(0, 0, 0, 0.45), Qt::black, true,
                                               QColor(61, 185, 220)};
  return palette;
}

const DesktopDashboardPalette& DesktopDashboardPalette::lightWallpaper() {
  static const DesktopDashboardPalette palette{Qt::black, QColor::fromRgbF(1, 1, 1, 0.38), Qt::white, false,
                                               QColor(61, 185, 220)};
  return palette;
}

const DesktopDashboardPalette& DesktopDashboardPalette::forDarkAppearance(bool usesDarkDesktopAppearance) {
  return usesDarkDesktopAppearance ? darkWallpaper() : lightWallpaper();
}

QColor DesktopDashboardPalette::textAccent(const QColor& accent) const {
  return readableTint(accent, QColor(surface.rgb()), ink);
}

QColor readableTint(const QColor& tint, const QColor& ground, const QColor& ink) {
  // Contrast is measured without the tint's alpha, which is put back on the result. A translucent
  // tint can therefore stand out less than 3 to 1 once drawn.
  const QColor opaque = QColor(tint.rgb());
  // Twentieths of the way to the ink: the ink itself always stands out.
  for (int step = 0; step < 20; ++step) {
    // Step 0 tries the tint unchanged. White on white with black ink fails at step 8 (grey 0.6,
    // contrast 2.85) and is returned at step 9 (grey 0.55, contrast 3.35).
    const QColor mixed = inkOver(opaque, ink, step / 20.0);
    if (contrast(mixed, ground) >= textAccentContrast) return withAlpha(mixed, tint.alphaF());
  }
  return withAlpha(ink, tint.alphaF());
}

QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(alpha));
  return colour;
}

QColor quaternaryFill(bool dark) {
  QColor fill = dark ? QColor(118, 118, 128) : QColor(116, 116, 128);
  fill.setAlphaF(dark ? 0.18f : 0.08f);
  return fill;
}

QColor inkOver(const QColor& surface, const QColor& ink, double opacity) {
  // Moves each channel in a straight line from surface to ink: 0 gives the surface, 1 the ink.
  // Keep the opacity in that range, or channels can leave 0 to 1. Both alphas are ignored.
  const auto over = [opacity](double from, double to) { return static_cast<float>(from + (to - from) * opacity); };
  return QColor::fromRgbF(over(surface.redF(), ink.redF()), over(surface.greenF(), ink.greenF()),
                          over(surface.blueF(), ink.blueF()));
}

QPalette desktopControlsPalette(const DesktopDashboardPalette& palette, const QColor& accent, QPalette colours) {
  const QColor surface = QColor(palette.surface.rgb());
  // The amount is the share of ink: 0.12 gives a grey of 0.12 on the dark palette and 0.88 on the
  // light one.
  const auto mixed = [&](double amount) { return inkOver(surface, palette.ink, amount); };
  const QColor text = mixed(0.9);
  // Both groups get the same colours, so controls look alike whether or not their window is
  // active.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    colours.setColor(group, QPalette::Window, surface);
    colours.setColor(group, QPalette::WindowText, text);
    colours.setColor(group, QPalette::Base, mixed(0.06));
    colours.setColor(group, QPalette::AlternateBase, mixed(0.1));
    colours.setColor(group, QPalette::Text, text);
    colours.setColor(group, QPalette::Button, mixed(0.12));
    colours.setColor(group, QPalette::ButtonText, text);
    colours.setColor(group, QPalette::Highlight, accent);
    colours.setColor(group, QPalette::HighlightedText, Qt::white);
    colours.setColor(group, QPalette::PlaceholderText, mixed(0.45));
    colours.setColor(group, QPalette::ToolTipBase, surface);
    colours.setColor(group, QPalette::ToolTipText, text);
    colours.setColor(group, QPalette::Light, mixed(0.2));
    colours.setColor(group, QPalette::Midlight, mixed(0.16));
    colours.setColor(group, QPalette::Mid, mixed(0.3));
    colours.setColor(group, QPalette::Dark, mixed(0.04));
    colours.setColor(group, QPalette::Shadow, Qt::black);
  }
  // Only the disabled roles set from here on change; the other disabled colours stay as they came
  // in with `colours`.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    colours.setColor(QPalette::Disabled, role, mixed(0.35));
  colours.setColor(QPalette::Disabled, QPalette::Button, mixed(0.08));
  colours.setColor(QPalette::Disabled, QPalette::Base, mixed(0.04));
  colours.setColor(QPalette::Disabled, QPalette::Window, surface);
  return colours;
}

QColor controlForegroundColor(bool lightInk, bool hovered, bool enabled, const QColor& hoverColor) {
  // A disabled control keeps its resting grey under the pointer, even when a hover colour is
  // given.
  if (hovered && enabled) {
    if (hoverColor.isValid()) return hoverColor;
    return lightInk ? QColor(Qt::white) : QColor(Qt::black);
  }
  return grey(lightInk ? restingOpacity : darkGrey);
}

DesktopIconButtonTints desktopIconButtonTints(const QString& systemName, const QColor& tint, bool darkWallpaper,
                                              bool enabled) {
  const QColor rgb = tint.toRgb();
  const double high = std::max({rgb.redF(), rgb.greenF(), rgb.blueF()});
  const double low = std::min({rgb.redF(), rgb.greenF(), rgb.blueF()});
  // A fully transparent tint does not count as grey, so its alpha is left alone.
  const bool isGrey = high - low < neutralThreshold && rgb.alphaF() > 0;
  DesktopIconButtonTints tints{tint, tint};
  bool needsContrast = false;
  // Only greys that suit the wallpaper are adjusted: light ones on dark, dark ones on light. A
  // grey of 0.7 on a light wallpaper passes both branches and keeps its own tint.
  if (isGrey && darkWallpaper && low >= 0.45) {
    needsContrast = true;
    // Opaque white rests at alpha 0.86 and so has room to brighten under the pointer. White at
    // 0.56 is already fainter and stays as it is.
    if (enabled && low > 0.9 && rgb.alphaF() > restingOpacity) {
      tints.resting = rgb;
      tints.resting.setAlphaF(restingOpacity);
    }
  } else if (isGrey && !darkWallpaper && high <= 0.55) {
    needsContrast = true;
    // On a light wallpaper the grey level is raised instead and the alpha kept: opaque black rests
    // at 0.18.
    if (enabled && high < 0.1 && rgb.alphaF() > restingOpacity) tints.resting = grey(darkGrey, rgb.alphaF());
  }
  // The symbol's name decides before the grey rule does, so these buttons get their hover colour
  // whatever their tint. The resting tint is not touched.
  if (systemName == QLatin1String("xmark") || systemName == QLatin1String("xmark.circle.fill")) {
    tints.hovered = QColor(255, 59, 48);
  } else if (systemName == QLatin1String("rectangle.inset.filled") ||
             systemName == QLatin1String("arrow.up.left.and.arrow.down.right") ||
             systemName == QLatin1String("arrow.down.right.and.arrow.up.left")) {
    tints.hovered = QColor(0, 122, 255);
  } else if (needsContrast) {
    tints.hovered = darkWallpaper ? QColor(Qt::white) : QColor(Qt::black);
  }
  return tints;
}

}  // namespace Orvanta
