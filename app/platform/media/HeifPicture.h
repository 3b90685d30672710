#pragma once
// HEIF and HEIC pictures, which Qt's image readers may lack, through
// libheif, opened on first use like the rest of the media engine's
// libraries. The primary image is decoded upright (libheif applies the
// file's rotation and mirroring), at most 8192 × 8192 pixels, and scaled
// down to `longestSide` on its longer side.
// Thread: any. Failures: libheif missing, or `fileReadCorruptFile`.
#include <QImage>
#include <QString>

#include <expected>

#include "app/platform/media/MediaError.h"

namespace Orvanta {

struct HeifPicture {
  QImage image;
  int imageCount = 1;  // the file's top-level images
};

// `size` scaled to `longestSide` on its longer side, never enlarged.
QSize boundedPictureSize(QSize size, int longestSide);

std::expected<HeifPicture, MediaError> decodeHeifPicture(const QString& path, int longestSide);

}  // namespace Orvanta
