#pragma once
// The colours every desktop view draws with, chosen by the wallpaper's
// brightness (AppModel::usesDarkDesktopAppearance), and the neutral-ink rules
// of the small desktop controls: grey at rest, pure white or black under
// the pointer. Pure; any thread.
#include <QColor>
#include <QPalette>
#include <QString>

namespace Orvanta {

struct DesktopDashboardPalette {
  QColor ink;
  QColor shadow;
  QColor surface;
  bool isForDarkWallpaper = true;
  // The same accent on both wallpapers.
  QColor precipitationAccent = QColor(61, 185, 220);

  static const DesktopDashboardPalette& darkWallpaper();
  static const DesktopDashboardPalette& lightWallpaper();
  static const DesktopDashboardPalette& forDarkAppearance(bool usesDarkDesktopAppearance);

  // `accent` (the theme colour) as a text colour on this palette's surface:
  // itself where it stands out 3 to 1, else mixed toward the ink just far
  // enough that it does (a light theme colour deepens on white).
  QColor textAccent(const QColor& accent) const;
};

// `tint` as a text colour on the opaque `ground`: itself where it stands out
// 3 to 1, else mixed toward `ink` just far enough that it does (an orange
// deepens over a light ground and keeps its hue).
QColor readableTint(const QColor& tint, const QColor& ground, const QColor& ink);

// White or black, whichever stands out more on the opaque `fill` (a label
// on a control filled with the theme colour).
QColor inkOnFill(const QColor& fill);
// `colours` with the button label of the active and inactive groups set to
// inkOnFill(fill), for a button whose face is `fill`; the disabled label
// stays the palette's.
QPalette withLabelOnFill(QPalette colours, const QColor& fill);

// `colour` with its alpha set to `alpha` (0 to 1).
QColor withAlpha(QColor colour, double alpha);

// The quaternary fill of the light or the dark appearance.
QColor quaternaryFill(bool dark);

// `ink` at `opacity` laid over `surface`, as one opaque colour: for a style
// that would paint a translucent colour over nothing.
QColor inkOver(const QColor& surface, const QColor& ink, double opacity);

// `base` for the standard controls of a popover or a sheet drawn on
// `palette`'s opaque surface: its texts, fields and buttons the ink mixed
// into the surface, dimmed where disabled, and `accent` as the highlight.
QPalette desktopControlsPalette(const DesktopDashboardPalette& palette, const QColor& accent, QPalette base);

// A control's label colour: `hoverColor` (else white or black by ink) while
// hovered and enabled, otherwise grey 0.86 for light ink and 0.18 for dark.
QColor controlForegroundColor(bool lightInk, bool hovered, bool enabled, const QColor& hoverColor = {});

// The two tints of a desktop icon button.
struct DesktopIconButtonTints {
  QColor resting;
  QColor hovered;
};
DesktopIconButtonTints desktopIconButtonTints(const QString& systemName, const QColor& tint, bool darkWallpaper,
                                              bool enabled);

}  // namespace Orvanta
