#pragma once
// The wallpaper's frames as pictures: doubled on the render thread where
// a software renderer drew them at a fraction of the pixels, and pasted 1:1
// on the GUI thread. Pure functions; `doubledPicture` on any thread,
// `drawImageOnThisThread` on the painter's.
#include <QImage>
#include <QRect>

class QPainter;

namespace Orvanta {

// A premultiplied picture at twice its pixels each way, as a bilinear
// stretch of it lands on pixel centres (weights 9, 3, 3 and 1 sixteenths,
// the edges held), with twice its device pixel ratio: shown 1:1 where the
// smaller picture was to be stretched, on a thread other than the
// painter's. `readBack`: `picture` holds an OpenGL target's pixels as read
// back in the target's own order (rows bottom up, bytes red, green, blue
// and alpha), which no copy turns first.
QImage doubledPicture(const QImage& picture, bool readBack = false);

// Draws `image` (with its device pixel ratio) 1:1 into `target` in bands
// that stay on the calling thread (RasterBands.h). An image that is scaled
// is drawn whole.
void drawImageOnThisThread(QPainter& painter, const QRect& target, const QImage& image);

}  // namespace Orvanta
