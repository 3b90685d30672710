/*
 * Draws up to six video frames and an audio strip onto one canvas, encodes that as a JPEG in
 * memory and writes the bytes to a newly created file. The two public render functions differ in
 * where frames come from: each hands `renderSheetOf` a callable from time to frame, one over a
 * composition and one over a media file. `renderSheetOf` gathers the frames first, then draws,
 * then writes, so a failed or cancelled frame ends the work before a file is created.
 */
#include "app/media-editor/pipeline/VideoEditorContactSheet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include "app/platform/media/MediaCompositionFrames.h"
#include "app/platform/media/MediaReaders.h"

namespace Orvanta {

namespace {

QString sheetText(const char* text) { return QCoreApplication::translate("VideoEditorInspectionSheet", text); }

MediaError sheetError(const char* text) { return MediaError{MediaErrorKind::fileSystem, sheetText(text)}; }

QColor grey(double level) { return QColor::fromRgbF(level, level, level); }

}  // namespace

// A cell is chosen by the frame's index, so a null frame leaves its own cell empty and the others
// stay in place. Index 4, for example, lands in column 1 of row 1. If the canvas can't be
// allocated, the null image is returned for the caller to test.
QImage drawVideoInspectionSheet(const std::vector<QImage>& frames, const VideoEditorInspectionStrip& strip) {
  QImage canvas(videoInspectionSheetSize, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return canvas;
  canvas.fill(grey(0.035));
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const int width = videoInspectionSheetSize.width();
  constexpr int stripHeight = 180;
  constexpr int cellWidth = 480;
  constexpr int cellHeight = 405;
  for (std::size_t index = 0; index < std::min<std::size_t>(frames.size(), 6); ++index) {
    const QImage& frame = frames[index];
    if (frame.isNull()) continue;
    const int column = static_cast<int>(index % 3);
    const int row = static_cast<int>(index / 3);
    const QRectF cell = QRectF(cellWidth * column, cellHeight * row, cellWidth, cellHeight).adjusted(4, 4, -4, -4);
    // The smaller ratio keeps the whole frame inside the cell without distortion. A 720 by 405
    // frame in the 472 by 397 cell gets min(0.656, 0.980), so it is drawn 472 by 265.5 and
    // centred. The scale is not capped at 1: a small frame is enlarged.
    const double scale = std::min(cell.width() / frame.width(), cell.height() / frame.height());
    const QSizeF fitted(frame.width() * scale, frame.height() * scale);
    const QRectF target(cell.center().x() - fitted.width() / 2, cell.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    painter.drawImage(target, frame);
  }
  // Image rows run downwards: the strip is the bottom 180 rows.
  const double top = videoInspectionSheetSize.height() - stripHeight;
  painter.fillRect(QRectF(0, top, width, stripHeight).adjusted(4, 4, -4, -4), grey(0.08));
  if (strip.timelineLength > 0) {
    const double length = strip.timelineLength;
    const auto count = static_cast<double>(strip.waveformPeaks.size());
    const double x0 = std::max(strip.audioStart, 0.0) / length * width;
    // Each peak gets an equal share of the audio's width: 5 s of audio on a 10 s timeline with 160
    // peaks gives 720 / 160 = 4.5 pixels, of which the bar fills 3.5. Without peaks the slot is 0,
    // which avoids dividing by zero.
    const double slot = count > 0 ? std::max(strip.audioLength, 0.0) / length * width / count : 0;
    QColor wave = QColor::fromRgbF(0.55, 0.72, 1.0, 0.72);
    for (std::size_t index = 0; index < strip.waveformPeaks.size(); ++index) {
      const double value = std::clamp<double>(strip.waveformPeaks[index], 0, 1);
      // Bars grow both ways from the strip's middle, 90 rows below its top. The floor of 1 keeps a
      // silent stretch visible as a thin line.
      const double height = std::max(156 * value, 1.0);
      painter.fillRect(QRectF(x0 + slot * index, top + 90 - height / 2, std::max(slot - 1, 1.0), height), wave);
    }
    QColor beat = QColor::fromRgbF(0.35, 1.0, 0.76, 0.92);
    int drawn = 0;
    for (const double time : strip.beatTimes) {
      if (drawn == 512) break;
      // Written as a negation so that a NaN time is skipped too. Skipped times don't count towards
      // the 512 drawn.
      if (!(time >= 0 && time <= length)) continue;
      const double x = time / length * width;
      painter.fillRect(QRectF(x - 1, top + 4, 2, 172), beat);
      ++drawn;
    }
  }
  painter.end();
  return canvas;
}

std::expected<void, MediaError> writeVideoInspectionSheet(const QImage& canvas,
                                                          const std::filesystem::path& destination) {
  // Encoding goes to memory first, so an encoder failure never touches the disk.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(videoInspectionJPEGQuality);
  if (!writer.write(canvas.convertToFormat(QImage::Format_RGB32))) {
    return std::unexpected(sheetError("Video inspection image could not be saved."));
  }
  // O_CREAT with O_EXCL tests for the name and creates the file in one step, leaving no gap for
  // another writer. It also means that the unlink below can only concern a file this call created.
  const int file = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return std::unexpected(sheetError("Video inspection image could not be saved."));
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t step = ::write(file, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
    // An interrupted write is retried and a short one continues from where it ended. Any other
    // failure, or no progress, leaves `written` below the size, which the check after the loop
    // turns into an error.
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) break;
    written += step;
  }
  // The descriptor is closed even after a failed write. The result of close counts as well,
  // because some file systems report a write error only there.
  const bool closed = ::close(file) == 0;
  if (written != bytes.size() || !closed) {
    ::unlink(destination.c_str());
    return std::unexpected(sheetError("Video inspection image could not be finalized."));
  }
  return {};
}

namespace {

// Each frame of `frameAt` fitted into the cell limit, drawn and written.
std::expected<void, MediaError> renderSheetOf(
    const std::vector<double>& times, const VideoEditorInspectionStrip& strip,
    const std::filesystem::path& destination, const std::atomic<bool>* cancelled,
    const std::function<std::expected<MediaVideoFrame, MediaError>(MediaTime)>& frameAt) {
  // A null flag means that the caller can't cancel.
  const auto stopped = [cancelled] { return cancelled && cancelled->load(); };
  std::vector<QImage> frames;
  for (std::size_t index = 0; index < std::min<std::size_t>(times.size(), 6); ++index) {
    if (stopped()) return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
    auto frame = frameAt(MediaTime::fromSeconds(std::max(times[index], 0.0)));
    if (!frame) return std::unexpected(frame.error());
    QImage image = std::move(frame->image);
    // Frames are only ever shrunk here, which bounds the memory held for the six: 1920 by 1080
    // becomes 720 by 405, and an upright 1080 by 1920 about 228 by 405.
    if (image.width() > videoInspectionFrameLimit.width() || image.height() > videoInspectionFrameLimit.height()) {
      image = image.scaled(videoInspectionFrameLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    frames.push_back(std::move(image));
  }
  // Reached with an empty list of times, which is reported as an error instead of producing a
  // sheet with no pictures.
  if (frames.empty()) return std::unexpected(sheetError("Video frames could not be rendered."));
  const QImage canvas = drawVideoInspectionSheet(frames, strip);
  if (canvas.isNull()) return std::unexpected(sheetError("Video frames could not be rendered."));
  // The last look at the flag. Once writing starts, it runs to its end or fails.
  if (stopped()) return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
  return writeVideoInspectionSheet(canvas, destination);
}

}  // namespace

std::expected<void, MediaError> renderVideoInspectionSheet(MediaComposition composition,
                                                           std::optional<MediaVideoComposition> videoComposition,
                                                           const std::vector<double>& times,
                                                           const VideoEditorInspectionStrip& strip,
                                                           const std::filesystem::path& destination,
                                                           const std::atomic<bool>* cancelled) {
  if (cancelled && cancelled->load()) return std::unexpected(MediaError{MediaErrorKind::cancelled, {}});
  MediaCompositionFrames source(std::move(composition), std::move(videoComposition));
  // The flag also goes into `source.frame`, whereas the generator in `renderSourceInspectionSheet`
  // is not given it, so there a stop is noticed between frames.
  return renderSheetOf(times, strip, destination, cancelled,
                       [&](MediaTime time) { return source.frame(time, cancelled); });
}

std::expected<void, MediaError> renderSourceInspectionSheet(const QString& path, const std::vector<double>& times,
                                                            double sourceDuration,
                                                            const std::filesystem::path& destination,
                                                            const std::atomic<bool>* cancelled) {
  MediaImageGenerator::Options options;
  options.maximumSize = videoInspectionFrameLimit;
  options.toleranceBefore = MediaTime::fromSeconds(0.1);
  const MediaImageGenerator generator(path, options);
  VideoEditorInspectionStrip strip;
  strip.timelineLength = sourceDuration;
  return renderSheetOf(times, strip, destination, cancelled, [&](MediaTime time) { return generator.image(time); });
}

}  // namespace Orvanta
