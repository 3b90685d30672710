#pragma once
// The status item's icon: the monochrome brand symbol (BrandSymbol.h) in the
// panel's ink, with a 5/16-wide dot in the lower right corner while a
// keep-awake session runs (cyan) or the recorder records (red).
// Main thread (needs a QGuiApplication).
#include <QColor>
#include <QIcon>
#include <QPixmap>

#include "app/kit/symbols/BrandSymbol.h"

namespace Orvanta {

enum class StatusIconBadge { none, session, recording };

// The badge for the two flags: recording wins over a session.
constexpr StatusIconBadge statusIconBadge(bool sessionActive, bool recording) {
  if (recording) return StatusIconBadge::recording;
  return sessionActive ? StatusIconBadge::session : StatusIconBadge::none;
}

// One picture of the icon at `size` pixels.
QImage statusIconImage(int size, StatusIconBadge badge, bool darkPanel);
// The icon at 16, 22, 24 and 32 pixels.
QIcon statusItemIcon(StatusIconBadge badge, bool darkPanel);

}  // namespace Orvanta
