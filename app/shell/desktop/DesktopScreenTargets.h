#pragma once
// Which screens carry desktop columns, and in which display context: the
// primary screen is the first built-in one, else the main screen, else the
// first; every other screen (by key) is external. Main thread (reads the
// provider); never fails: no screens gives no targets.
#include <QList>

#include <optional>

#include "app/model/settings-store/DesktopLayoutPreset.h"
#include "app/common/DesktopTypes.h"
#include "app/kit/geometry/ScreenProvider.h"

namespace Orvanta {

struct DesktopScreenTarget {
  QString id;
  DesktopScreen screen;
  DesktopDisplayContext context;

  friend bool operator==(const DesktopScreenTarget&, const DesktopScreenTarget&) = default;
};

struct PrimaryAndOtherScreens {
  std::optional<DesktopScreen> primary;
  // In the window system's order; none shares the primary screen's key.
  QList<DesktopScreen> others;
};

PrimaryAndOtherScreens primaryAndOtherScreens(const ScreenProvider& provider);

// builtInOnly: the primary screen; mirror and separate: the primary screen,
// then the others; externalOnly: the others, or the primary screen when
// there is none.
QList<DesktopScreenTarget> desktopScreenTargets(DesktopDisplayMode mode, const ScreenProvider& provider);

}  // namespace Orvanta
