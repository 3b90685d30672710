#pragma once
// The soft shade a column draws behind its stack when the wallpaper tint is
// set to lie behind the stacks only: a rounded rectangle inset from the
// column's edges, black or white at the tint's strength, blurred wide so
// that it has no visible edge.
// Thread: main thread (a QImage made on demand; the column keeps the last).
#include <QImage>
#include <QSize>

#include "app/common/DesktopTypes.h"

namespace Orvanta {

// Null for the style `off`, a non-positive opacity or an area too small to
// hold the inset rectangle. `ratio` is the device pixels per point.
QImage stackTintBackdrop(QSize size, qreal ratio, DesktopWallpaperTintStyle style, double opacity);

}  // namespace Orvanta
