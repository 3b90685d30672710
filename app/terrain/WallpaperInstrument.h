#pragma once
// The synthesizer's instrument visualizer as the animated wallpaper shows
// it, seen from the wallpaper: which form takes over a frame and the
// drawing of it. The room that has the synthesizer implements it; each
// wallpaper layer keeps one of its own (its own running states).
//
// Thread: main thread only.
#include <QPainter>
#include <QSizeF>

#include <optional>

#include "app/common/DesktopAnimatedWallpaper.h"

namespace Orvanta {

enum class WallpaperInstrumentForm {
  none,      // the wallpaper's own animation draws
  abstract,  // the abstract expression instead of the animation
  terrain,   // the sound's terrain over the wallpaper's fractal terrain
};

class WallpaperInstrumentDrawing {
 public:
  virtual ~WallpaperInstrumentDrawing() = default;
  // The form that takes over a frame of `configuration` now.
  virtual WallpaperInstrumentForm form(const DesktopAnimatedWallpaperConfiguration& configuration) const = 0;
  // Draws `form` (not none) over `size`: the abstract picture, or the
  // terrain's overlay turned with the wallpaper's scaled time `t`; at
  // `uptime` seconds, none for the still frame; `dark` for a dark desktop.
  virtual void draw(QPainter& painter, const QSizeF& size, WallpaperInstrumentForm form,
                    const DesktopAnimatedWallpaperConfiguration& configuration, double t,
                    std::optional<double> uptime, bool dark) = 0;
  // Clears the running states, for a frame that shows neither form.
  virtual void reset() = 0;
  // The synthesizer's own full-desktop visualizer is drawing over the
  // desktop: the wallpaper then shows a still frame under it.
  virtual bool holdsWallpaperStill() const { return false; }
};

}  // namespace Orvanta
