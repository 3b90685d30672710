/*
 * Decodes a picture at a bounded size, paints it onto an opaque frame and hands that frame to a
 * MediaFileWriter, which is then finished at a fixed length. renderStillMovie wraps renderOffMain
 * in a pool job and awaits it. Errors pass from step to step as std::expected values. The stop
 * token is polled only between steps, so a decode or write under way runs to its end before a stop
 * is noticed.
 */
#include "app/platform/media/MediaStillMovie.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/BoundedPicture.h"
#include "app/platform/media/HeifPicture.h"
#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/MediaInput.h"
#include "app/platform/media/MediaLibraries.h"
#include "core/AtomicFile.h"

namespace Orvanta {

namespace {

using StillResult = std::expected<QString, MediaError>;

// The picture is decoded at most this large on its longest side.
constexpr int stillLongestSide = 1920;
constexpr QSize stillFrameBox{1920, 1080};
// Five seconds over the media timescale.
constexpr MediaTime stillMovieLength{3'000'000, mediaTimescale};
constexpr std::int64_t stillBitRate = 400'000;

MediaError stillCorrupt() { return MediaError{MediaErrorKind::fileReadCorruptFile, {}}; }
MediaError stillCancelled() { return MediaError{MediaErrorKind::cancelled, {}}; }

QSize stillDecodeSize(QSize size) { return boundedPictureSize(size, stillLongestSide); }

std::expected<QImage, MediaError> stillDecodeHeif(const QString& path) {
  auto picture = decodeHeifPicture(path, stillLongestSide);
  if (!picture) return std::unexpected(picture.error());
  return std::move(picture->image);
}

// Upright and at most 1920 on its longest side.
std::expected<QImage, MediaError> stillDecode(const QString& path) {
  QImageReader reader(path);
  // Orientation is applied by read(), while size() reports the stored size, so a turned picture
  // comes back with its sides swapped against the header.
  reader.setAutoTransform(true);
  if (reader.canRead()) {
    // The header's size, so a large picture is decoded scaled rather than whole.
    const QSize header = reader.size();
    // Stays invalid when no scaled read was asked for.
    QSize scaled;
    if (header.isValid()) {
      const QSize bounded = stillDecodeSize(header);
      if (bounded != header) {
        scaled = bounded;
        setScaledRead(reader, scaled);
      }
    }
    QImage image = reader.read();
    // A null image falls through to the HEIF attempt instead of failing here.
    if (!image.isNull()) {
      image = scaledReadResult(std::move(image), scaled);
      // Measured again because the header may have given no valid size, in which case the picture
      // was read whole.
      const QSize bounded = stillDecodeSize(image.size());
      if (bounded != image.size()) image = image.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      return image;
    }
  }
  // Any ISO media file could be HEIF; everything else is no picture.
  QFile file(path);
  // An ISO media file has its first box's type in bytes 4 to 7. A file too short to hold them
  // fails the comparison and counts as corrupt too.
  if (!file.open(QIODevice::ReadOnly) || file.read(12).mid(4, 4) != "ftyp") return std::unexpected(stillCorrupt());
  return stillDecodeHeif(path);
}

// Drops the fraction, then the odd pixel: 607.5 becomes 607, then 606. Anything below 2 becomes 2,
// so a very thin picture still has a frame.
int stillEvenSide(double side) {
  const int whole = static_cast<int>(side) / 2 * 2;
  return std::max(whole, 2);
}

}  // namespace

// Fits the picture inside 1920 × 1080, never enlarged, both sides even and at least 2.
QSize stillMovieFrameSize(QSize picture) {
  // The 1.0 prevents enlarging. An upright 1080 × 1920 picture gets min(1, 1.78, 0.5625), so its
  // frame is 606 × 1080.
  const double scale = std::min({1.0, static_cast<double>(stillFrameBox.width()) / picture.width(),
                                 static_cast<double>(stillFrameBox.height()) / picture.height()});
  return QSize(stillEvenSide(picture.width() * scale), stillEvenSide(picture.height() * scale));
}

std::expected<QString, MediaError> renderOffMain(const QString& picturePath, const QString& folder,
                                                 std::stop_token stop) {
  if (stop.stop_requested()) return std::unexpected(stillCancelled());
  auto picture = stillDecode(picturePath);
  if (!picture) return std::unexpected(picture.error());

  // The folder is made only after the decode, so an unreadable picture creates none.
  std::error_code madeError;
  if (auto made = KestrelwoodCore::createDirectories(std::filesystem::path(QFile::encodeName(folder).toStdString()));
      !made) {
    madeError = made.error();
  }
  if (madeError) {
    return std::unexpected(MediaError{MediaErrorKind::fileSystem, QString::fromStdString(madeError.message())});
  }
  const QString output = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                               QStringLiteral(".mov"));
  // From here every failure leaves no movie behind; the writer removes its
  // own partial file, and the finished one is removed here.
  const auto failed = [&output](MediaError error) -> StillResult {
    // Removing a file that does not exist merely returns false, so this also serves failures
    // before the movie is in place.
    QFile::remove(output);
    return std::unexpected(std::move(error));
  };

  const QSize size = stillMovieFrameSize(picture->size());
  QImage frame(size, QImage::Format_RGB32);
  if (frame.isNull()) return failed(MediaError{MediaErrorKind::featureUnsupported, QStringLiteral("frame")});
  // A new QImage has undefined pixels, and the black shows through wherever the picture is
  // transparent.
  frame.fill(Qt::black);
  {
    // The block ends the painter before the frame is passed on. The picture is stretched to the
    // whole frame, which absorbs the pixel lost to even sides.
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), *picture);
  }

  MediaVideoEncoding video;
  video.encoder = QStringLiteral("libx264");
  video.size = size;
  // One second, 600,000 ticks over 600,000; the movie's length is given separately to finish.
  video.frameDuration = MediaTime{mediaTimescale, mediaTimescale};
  video.bitRate = stillBitRate;
  video.bt709 = true;
  MediaFileWriter::Options options;
  options.container = MediaContainer::mov;
  options.video = video;
  options.fastStart = false;
  auto writer = MediaFileWriter::create(output, options);
  if (!writer) return failed(writer.error());
  if (stop.stop_requested()) return failed(stillCancelled());
  if (auto appended = (*writer)->appendVideo(frame, MediaTime{0, mediaTimescale}); !appended) {
    return failed(appended.error());
  }
  if (stop.stop_requested()) return failed(stillCancelled());
  if (auto finished = (*writer)->finish(stillMovieLength); !finished) return failed(finished.error());
  // The last check discards even a finished movie; a stop requested after it still yields the
  // path.
  if (stop.stop_requested()) return failed(stillCancelled());
  return output;
}

// Parameters are taken by value because the coroutine can outlive the caller's arguments. Copies
// of a stop token share one state, so a request still reaches the worker.
QCoro::Task<std::expected<QString, MediaError>> renderStillMovie(QString picturePath, QString folder,
                                                                 std::stop_token stop) {
  ThreadPoolWork<StillResult> work{[picturePath, folder, stop] { return renderOffMain(picturePath, folder, stop); }};
  StillResult result = co_await work;
  co_return StillResult(result);
}

}  // namespace Orvanta
