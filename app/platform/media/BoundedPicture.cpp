/*
 * Holds a picture's stated size to a bound before anything is decoded, and shrinks one-bit
 * pictures by averaging. For a scaled read, setScaledRead comes before the decode and
 * scaledReadResult after it, both with the same size; for other formats the second step hands the
 * image back unchanged. readBoundedPicture makes the header check itself, then decodes with
 * whatever options the reader already carries.
 */
#include "app/platform/media/BoundedPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvanta {

namespace {

bool withinBound(QSize size, PictureBound bound) {
  if (bound.maximumSide > 0 && (size.width() > bound.maximumSide || size.height() > bound.maximumSide)) return false;
  // Widened before multiplying: 50,000 × 50,000 is 2.5 billion, past a 32-bit int. A bound left at
  // 0 pixels refuses any picture that has some.
  return qint64(size.width()) * qint64(size.height()) <= bound.maximumPixels;
}

bool oneBitFormat(QImage::Format format) { return format == QImage::Format_Mono || format == QImage::Format_MonoLSB; }

// Each pixel of `size` is the mean of the source pixels it covers: with two
// colours, the share of ones among them.
QImage oneBitAveraged(const QImage& source, QSize size) {
  const QList<QRgb> table = source.colorTable();
  // Without two table entries there are no two colours to mix, so Qt converts and scales the
  // picture itself.
  if (table.size() < 2) {
    return source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  const QRgb zero = qPremultiply(table[0]), one = qPremultiply(table[1]);
  const int width = source.width(), height = source.height();
  const int columns = size.width(), rows = size.height();
  std::vector<int> columnOf(static_cast<std::size_t>(width));
  std::vector<int> span(static_cast<std::size_t>(columns), 0);
  for (int x = 0; x < width; ++x) {
    // Spreads the source columns over the target ones without gaps: 10 columns onto 4 gives spans
    // of 3, 2, 3 and 2. The spans differ, so each is counted for the division later.
    const int column = static_cast<int>(static_cast<qint64>(x) * columns / width);
    columnOf[static_cast<std::size_t>(x)] = column;
    ++span[static_cast<std::size_t>(column)];
  }
  QImage averaged(size, QImage::Format_ARGB32_Premultiplied);
  if (averaged.isNull()) return {};
  const bool leastFirst = source.format() == QImage::Format_MonoLSB;
  std::vector<int> ones(static_cast<std::size_t>(columns));
  const auto mixed = [](int from, int to, double share) {
    return static_cast<int>(std::lround(from + (to - from) * share));
  };
  int y = 0;
  for (int row = 0; row < rows; ++row) {
    // The first source row past this band. The last band ends exactly at `height`, so each source
    // row is read once: 10 rows onto 4 end at 2, 5, 7 and 10.
    const int end = static_cast<int>(static_cast<qint64>(row + 1) * height / rows);
    std::fill(ones.begin(), ones.end(), 0);
    const int first = y;
    for (; y < end; ++y) {
      const uchar* line = source.constScanLine(y);
      for (int x = 0; x < width; ++x) {
        // Format_Mono keeps the leftmost pixel in the highest bit, Format_MonoLSB in the lowest.
        const int shift = leastFirst ? (x & 7) : 7 - (x & 7);
        ones[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(x)])] += (line[x >> 3] >> shift) & 1;
      }
    }
    auto* out = reinterpret_cast<QRgb*>(averaged.scanLine(row));
    for (int column = 0; column < columns; ++column) {
      const int covered = span[static_cast<std::size_t>(column)] * (y - first);
      const double share = covered > 0 ? double(ones[static_cast<std::size_t>(column)]) / covered : 0;
      out[column] = qRgba(mixed(qRed(zero), qRed(one), share), mixed(qGreen(zero), qGreen(one), share),
                          mixed(qBlue(zero), qBlue(one), share), mixed(qAlpha(zero), qAlpha(one), share));
    }
  }
  return averaged;
}

}  // namespace

void setScaledRead(QImageReader& reader, QSize scaled) {
  if (!oneBitFormat(reader.imageFormat())) reader.setScaledSize(scaled);
}

QImage scaledReadResult(QImage image, QSize scaled) {
  if (image.isNull() || scaled.isEmpty() || !oneBitFormat(image.format())) return image;
  // The reader turned the picture upright after reading it whole.
  if ((image.width() > image.height()) != (scaled.width() > scaled.height()) && image.width() != image.height()) {
    // A picture stored 3000 × 2000 and turned to 2000 × 3000 takes a `scaled` of 600 × 400 as 400
    // × 600. A square picture needs no swap.
    scaled.transpose();
  }
  // Averaging only shrinks; if either side would have to grow, some target pixels would cover no
  // source pixel, so the image stays as read.
  if (image.width() < scaled.width() || image.height() < scaled.height()) return image;
  return oneBitAveraged(image, scaled);
}

std::expected<QSize, BoundedPictureFailure> boundedPictureSize(QImageReader& reader, PictureBound bound) {
  const QSize stored = reader.size();
  // A format whose header states no size is refused here, before any decoding.
  if (!stored.isValid() || stored.isEmpty()) return std::unexpected(BoundedPictureFailure::unreadable);
  if (!withinBound(stored, bound)) return std::unexpected(BoundedPictureFailure::tooLarge);
  return stored;
}

std::expected<QImage, BoundedPictureFailure> readBoundedPicture(QImageReader& reader, PictureBound bound) {
  const auto stored = boundedPictureSize(reader, bound);
  if (!stored) return std::unexpected(stored.error());
  // With a scaled size set, the result has the caller's size and not the file's, so only unscaled
  // reads are measured again below.
  QImage image = reader.read();
  if (image.isNull()) return std::unexpected(BoundedPictureFailure::unreadable);
  // A header may understate what the decoder then makes.
  if (reader.scaledSize().isEmpty() && !withinBound(image.size(), bound))
    return std::unexpected(BoundedPictureFailure::tooLarge);
  return image;
}

void setProcessPictureAllocationLimit() { QImageReader::setAllocationLimit(processPictureAllocationLimitMegabytes); }

}  // namespace Orvanta
