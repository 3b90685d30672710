#pragma once
// The two picture steps of a clip's orientation, in the order the frame
// renderer calls them for every visual segment: turn the source frame
// upright by its track's transform and fit it into the render rectangle,
// then apply the clip's quarter turns and mirroring inside that rectangle.
//
// Images are Qt's, y-down. Only the render rectangle's size matters: an image
// in the rectangle's frame has its (0, 0) at the rectangle's top left. A
// result is Format_ARGB32_Premultiplied, exactly the rectangle's size (null
// for an empty rectangle), black where nothing is drawn, fitted inside with
// the aspect kept, centred, smoothly scaled.
//
// Pure: any thread (the compositor's queue). Nothing fails; unusable input
// gives plain black.
#include <QImage>
#include <QRect>
#include <QTransform>

#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

struct VideoEditorOrientationImages {
  // `sourceTransform` is the track's preferred transform, defined with the
  // origin at the frame's top left. A null or empty image, or a transform
  // that is not a finite affine one or maps the frame onto an empty
  // rectangle, gives black; a frame of the rectangle's size under the
  // identity comes back with its pixels untouched.
  static QImage upright(const QImage& image, const QTransform& sourceTransform, const QRect& renderRect);

  // Quarter turns clockwise as seen on screen, taken on their two lowest
  // bits (-1 is 3), then the mirroring left to right. No turn and no
  // mirroring gives the image back with its pixels untouched, uncropped.
  static QImage apply(const VideoEditorOrientation& orientation, const QImage& image, const QRect& renderRect);
};

}  // namespace Orvanta
