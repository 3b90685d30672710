#pragma once
// Pictures from outside, decoded only when their header's size is within a
// bound, so that a small file cannot make the decoder claim a huge buffer.
// Qt's allocation limit is one setting for the whole process: nothing here
// changes it, and no reader should, or one reader's bound becomes every
// other reader's.
// Thread: any. Failures: `unreadable` (no picture, no stated size, or the
// decode failed), `tooLarge` (the header's size, or the decoded one, is past
// the bound).
#include <QImage>
#include <QImageReader>
#include <QSize>

#include <expected>

namespace Orvanta {

struct PictureBound {
  // Of the stored picture, before a scaled read or a turn.
  qint64 maximumPixels = 0;
  // Either side; 0 leaves the sides to `maximumPixels`.
  int maximumSide = 0;
};

enum class BoundedPictureFailure { unreadable, tooLarge };

// The stored size the header states, if it is within `bound`.
std::expected<QSize, BoundedPictureFailure> boundedPictureSize(QImageReader& reader, PictureBound bound);

// Reads the picture with the reader's own options (scaled size, turn) once
// its header passes `bound`.
std::expected<QImage, BoundedPictureFailure> readBoundedPicture(QImageReader& reader, PictureBound bound);

// A read at `scaled`: the reader decodes at that size, except a picture of
// one bit a pixel, which Qt's scaled decode samples into noise. That one is
// read whole (an eighth of a byte a pixel), and `scaledReadResult` averages
// it down to `scaled` (turned with the picture when the reader turned it).
void setScaledRead(QImageReader& reader, QSize scaled);
QImage scaledReadResult(QImage image, QSize scaled);

// Qt's limit behind every bound, set once by the executable before any
// reader runs: the largest bound (the image editor's 40 megapixels at eight
// bytes a pixel) passes it, and Qt's own 128 MiB would refuse it.
inline constexpr int processPictureAllocationLimitMegabytes = 512;
void setProcessPictureAllocationLimit();

}  // namespace Orvanta
