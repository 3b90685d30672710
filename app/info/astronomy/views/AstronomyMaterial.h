#pragma once
// The desktop's thinnest frosted layer, which Qt cannot blur, as the
// astronomy views paint it: a grey veil under dark ink, a white one under
// light ink, at the layer's opacity.
// Thread: any (colours only).
#include <QColor>

#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

inline QColor thinMaterialColour(const DesktopDashboardPalette& palette, double opacity) {
  QColor veil = palette.isForDarkWallpaper ? QColor(58, 58, 62, 90) : QColor(255, 255, 255, 90);
  veil.setAlphaF(static_cast<float>(veil.alphaF() * opacity));
  return veil;
}

// `over` laid on `under`, as one colour.
inline QColor composedColour(const QColor& over, const QColor& under) {
  const double a = over.alphaF() + under.alphaF() * (1 - over.alphaF());
  if (a <= 0) return QColor(0, 0, 0, 0);
  const auto channel = [&](double top, double bottom) {
    return (top * over.alphaF() + bottom * under.alphaF() * (1 - over.alphaF())) / a;
  };
  return QColor::fromRgbF(static_cast<float>(channel(over.redF(), under.redF())),
                          static_cast<float>(channel(over.greenF(), under.greenF())),
                          static_cast<float>(channel(over.blueF(), under.blueF())), static_cast<float>(a));
}

}  // namespace Orvanta
