#pragma once
// What the session's activity events say of the wallpapers: the machine is
// awake between sleeps, and the session is in front while neither the
// screens (saver, lock) nor the session itself are reported suspended.
// Plain value; main thread.
#include <QSet>
#include <QString>

#include "app/platform/desktop/SessionActivityEvents.h"

namespace Orvanta {

struct WallpaperSessionActivity {
  bool isSystemAwake = true;
  QSet<QString> suspensions;

  bool isSessionActive() const { return suspensions.isEmpty(); }
  bool allowsDrawing() const { return isSystemAwake && isSessionActive(); }
  void apply(const QString& reason, bool suspended) {
    if (reason == SessionActivityEvents::sleepReason) {
      isSystemAwake = !suspended;
    } else if (suspended) {
      suspensions.insert(reason);
    } else {
      suspensions.remove(reason);
    }
  }
};

}  // namespace Orvanta
