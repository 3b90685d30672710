#pragma once
// The shade of what the columns stand on where no compositor draws the
// desktop's own picture behind them: the backdrop's picture where the
// backdrop paints one, else the colour of the root window. The columns'
// header and lane pick their palette from it (AppModel::desktopBackdropIsDark).
// Main thread; the root window is read with one small request to the X
// server. Nothing fails: what cannot be read gives none.
#include <QColor>
#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

class QScreen;

namespace Orvanta {

// Dark when the relative luminance is below one half.
bool isDarkShade(const QColor& colour);
// The mean shade of a coarse sample of the picture; a null picture is none.
std::optional<bool> isDarkPicture(const QImage& picture);
// The mean colour of the root window under `strip` (logical coordinates);
// none off X11 or without an answer.
std::optional<QColor> rootWindowColor(const QScreen& screen, const QRect& strip);
// The small strips where the columns never stand, in the screen's logical
// coordinates: the middle of the top edge, then of the bottom edge.
std::vector<QRect> rootWindowStrips(const QScreen& screen);

}  // namespace Orvanta
