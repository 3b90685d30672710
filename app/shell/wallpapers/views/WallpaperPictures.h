#pragma once
// The wallpaper's frames as pictures: enlarged on the render thread where
// a software renderer drew them at a fraction of the pixels, laid over what
// lies under the layer where that is known, and pasted 1:1 on the GUI
// thread. Pure functions; `enlargedPicture` on any thread,
// `drawImageOnThisThread` on the painter's.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;

namespace Orvanta {

// What lies under the wallpaper in a window without a compositor: the
// desktop's picture at the window's device pixels, or a plain colour.
struct WallpaperUnderlay {
  QImage picture;  // RGB32; null: `fill`
  QColor fill;
  double ratio = 1;  // the window's device pixels per logical pixel
  // Paints it into `target` (logical pixels of the window).
  void paint(QPainter& painter, const QRect& target) const;
};

// A premultiplied picture at `factor` (1, 2 or 4) times its pixels each
// way, as a bilinear stretch of it lands on pixel centres (for 2: weights
// 9, 3, 3 and 1 sixteenths; the edges held), with `factor` times its device
// pixel ratio: shown 1:1 where the smaller picture was to be stretched, on
// a thread other than the painter's. With `underlay` it lies over the
// underlay's device pixels from `at` on (past the picture's edge its fill)
// and comes back opaque (RGB32), as a paste over it would show it.
//
// `readBack`: `picture` holds an OpenGL target's pixels as read back in the
// target's own order (rows bottom up, bytes red, green, blue and alpha),
// which no copy turns first; only with a factor of 2 or 4.
QImage enlargedPicture(const QImage& picture, int factor, const WallpaperUnderlay* underlay = nullptr,
                       QPoint at = {}, bool readBack = false);
inline QImage doubledPicture(const QImage& picture) { return enlargedPicture(picture, 2); }

// Draws `image` (with its device pixel ratio) 1:1 into `target` in bands
// that stay on the calling thread (RasterBands.h). An image that is scaled
// is drawn whole.
void drawImageOnThisThread(QPainter& painter, const QRect& target, const QImage& image);

}  // namespace Orvanta
