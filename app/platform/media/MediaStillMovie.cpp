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

#include "app/platform/ThreadPoolWork.h"
#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/MediaInput.h"
#include "app/platform/media/MediaLibraries.h"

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

// The scaled size that keeps the longest side within the bound, never enlarged.
QSize stillDecodeSize(QSize size) {
  const int longest = std::max(size.width(), size.height());
  if (longest <= stillLongestSide) return size;
  const double scale = static_cast<double>(stillLongestSide) / longest;
  return QSize(std::max(1, static_cast<int>(std::lround(size.width() * scale))),
               std::max(1, static_cast<int>(std::lround(size.height() * scale))));
}

// HEIF and HEIC, which Qt's readers may lack: libheif applies the file's
// rotation and mirroring while decoding.
std::expected<QImage, MediaError> stillDecodeHeif(const QString& path) {
  if (auto loaded = media::requireHeif(); !loaded) return std::unexpected(loaded.error());
  const auto& lib = media::heif();
  heif_context* context = lib.heif_context_alloc();
  if (context == nullptr) return std::unexpected(stillCorrupt());
  std::unique_ptr<heif_context, void (*)(heif_context*)> ownedContext(context, lib.heif_context_free);
  if (lib.heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok) {
    return std::unexpected(stillCorrupt());
  }
  heif_image_handle* handle = nullptr;
  if (lib.heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok || handle == nullptr) {
    return std::unexpected(stillCorrupt());
  }
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> ownedHandle(handle,
                                                                                    lib.heif_image_handle_release);
  const std::int64_t pixels = static_cast<std::int64_t>(lib.heif_image_handle_get_width(handle)) *
                              lib.heif_image_handle_get_height(handle);
  if (pixels <= 0 || pixels > media::maximumDecodedPixels) return std::unexpected(stillCorrupt());
  heif_image* image = nullptr;
  if (lib.heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
          heif_error_Ok ||
      image == nullptr) {
    return std::unexpected(stillCorrupt());
  }
  std::unique_ptr<heif_image, void (*)(const heif_image*)> ownedImage(image, lib.heif_image_release);
  int stride = 0;
  const std::uint8_t* plane = lib.heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  const int width = lib.heif_image_get_width(image, heif_channel_interleaved);
  const int height = lib.heif_image_get_height(image, heif_channel_interleaved);
  if (plane == nullptr || width <= 0 || height <= 0) return std::unexpected(stillCorrupt());
  const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
  const QSize bounded = stillDecodeSize(view.size());
  QImage decoded = bounded == view.size() ? view.copy()
                                          : view.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return decoded;
}

// Upright and at most 1920 on its longest side.
std::expected<QImage, MediaError> stillDecode(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  if (reader.canRead()) {
    // The header's size, so a large picture is decoded scaled rather than whole.
    const QSize header = reader.size();
    if (header.isValid()) {
      const QSize bounded = stillDecodeSize(header);
      if (bounded != header) reader.setScaledSize(bounded);
    }
    QImage image = reader.read();
    if (!image.isNull()) {
      const QSize bounded = stillDecodeSize(image.size());
      if (bounded != image.size()) image = image.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      return image;
    }
  }
  // Any ISO media file could be HEIF; everything else is no picture.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.read(12).mid(4, 4) != "ftyp") return std::unexpected(stillCorrupt());
  return stillDecodeHeif(path);
}

int stillEvenSide(double side) {
  const int whole = static_cast<int>(side) / 2 * 2;
  return std::max(whole, 2);
}

}  // namespace

// Fits the picture inside 1920 × 1080, never enlarged, both sides even and at least 2.
QSize stillMovieFrameSize(QSize picture) {
  const double scale = std::min({1.0, static_cast<double>(stillFrameBox.width()) / picture.width(),
                                 static_cast<double>(stillFrameBox.height()) / picture.height()});
  return QSize(stillEvenSide(picture.width() * scale), stillEvenSide(picture.height() * scale));
}

std::expected<QString, MediaError> renderOffMain(const QString& picturePath, const QString& folder,
                                                 std::stop_token stop) {
  if (stop.stop_requested()) return std::unexpected(stillCancelled());
  auto picture = stillDecode(picturePath);
  if (!picture) return std::unexpected(picture.error());

  std::error_code madeError;
  std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), madeError);
  if (madeError) {
    return std::unexpected(MediaError{MediaErrorKind::fileSystem, QString::fromStdString(madeError.message())});
  }
  const QString output = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                               QStringLiteral(".mov"));
  // From here every failure leaves no movie behind; the writer removes its
  // own partial file, and the finished one is removed here.
  const auto failed = [&output](MediaError error) -> StillResult {
    QFile::remove(output);
    return std::unexpected(std::move(error));
  };

  const QSize size = stillMovieFrameSize(picture->size());
  QImage frame(size, QImage::Format_RGB32);
  if (frame.isNull()) return failed(MediaError{MediaErrorKind::featureUnsupported, QStringLiteral("frame")});
  frame.fill(Qt::black);
  {
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), *picture);
  }

  MediaVideoEncoding video;
  video.encoder = QStringLiteral("libx264");
  video.size = size;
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
  if (stop.stop_requested()) return failed(stillCancelled());
  return output;
}

QCoro::Task<std::expected<QString, MediaError>> renderStillMovie(QString picturePath, QString folder,
                                                                 std::stop_token stop) {
  ThreadPoolWork<StillResult> work{[picturePath, folder, stop] { return renderOffMain(picturePath, folder, stop); }};
  StillResult result = co_await work;
  co_return StillResult(result);
}

}  // namespace Orvanta
