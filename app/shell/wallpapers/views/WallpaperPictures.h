#pragma once
// The wallpaper's frames as pictures: doubled on the render thread where
// a software renderer drew them at a fraction of the pixels, and pasted 1:1
// on the GUI thread. Pure functions; `doubledPicture` on any thread,
// `drawImageOnThisThread` on the painter's.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>

#include <optional>

class QPainter;

namespace Orvanta {

// A premultiplied picture at twice its pixels each way, as a bilinear
// stretch of it lands on pixel centres (weights 9, 3, 3 and 1 sixteenths,
// the edges held), with twice its device pixel ratio: shown 1:1 where the
// smaller picture was to be stretched, on a thread other than the
// painter's. `readBack`: `picture` holds an OpenGL target's pixels as read
// back in the target's own order (rows bottom up, bytes red, green, blue
// and alpha), which no copy turns first. `backdrop` (opaque): the doubled
// picture laid over that colour, opaque (RGB32), which the painter then
// copies without a blend. `clear` (premultiplied, the painter's order): the
// pixel the picture's target was cleared to; `painted`, where given, gets
// the tiles (`paintedTile` pixels square, of the doubled picture) that hold
// anything else: outside them every pixel is the doubled clear pixel (laid
// over the backdrop).
constexpr int paintedTile = 32;
QImage doubledPicture(const QImage& picture, bool readBack = false, std::optional<QColor> backdrop = std::nullopt,
                      QRgb clear = 0, QRegion* painted = nullptr);
// The same in steps of at most four pixels (SSE2), as a processor without
// AVX2 doubles it; `doubledPicture` takes eight a step where it can. Both
// give the same picture.
QImage doubledPictureFourPixelsAStep(const QImage& picture, bool readBack = false,
                                     std::optional<QColor> backdrop = std::nullopt, QRgb clear = 0,
                                     QRegion* painted = nullptr);

// Draws `image` (with its device pixel ratio) 1:1 into `target` in bands
// that stay on the calling thread (RasterBands.h). An image that is scaled
// is drawn whole.
void drawImageOnThisThread(QPainter& painter, const QRect& target, const QImage& image);
// Draws the `parts` (in the painter's pixels) of `image` shown 1:1 with its
// top left at `at`, the same way; for an image of ratio 1.
void drawImagePartsOnThisThread(QPainter& painter, QPoint at, const QImage& image, const QRegion& parts);

}  // namespace Orvanta
