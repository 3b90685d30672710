#pragma once
// A still picture resampled with libswscale's Lanczos filter, for exports
// that must look their best at a new size. The result has the picture's
// format when it is a 32-bit one (premultiplied data stays premultiplied).
// Thread: any. Failures: libswscale missing, or a picture it cannot scale.
#include <QImage>
#include <QSize>

#include <expected>

#include "app/platform/media/MediaError.h"

namespace Orvanta {

std::expected<QImage, MediaError> lanczosScaled(const QImage& image, QSize size);

}  // namespace Orvanta
