#include "app/platform/media/MediaProbe.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <cmath>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/media/MediaAsset.h"

namespace Orvanta {

namespace {

bool probeIsImageType(const QMimeType& type) {
  if (type.name().startsWith(QLatin1String("image/"))) return true;
  for (const QString& ancestor : type.allAncestors()) {
    if (ancestor.startsWith(QLatin1String("image/"))) return true;
  }
  return false;
}

}  // namespace

bool isImageFile(const QString& path) {
  // The text after the last dot of the last path component; the file itself
  // is never looked at, so a misnamed file is judged by its name.
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot == name.size() - 1) return false;
  const QString extension = name.mid(dot + 1);
  const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("name.") + extension);
  if (types.isEmpty()) return false;
  return probeIsImageType(types.front());
}

std::expected<MediaProbeResult, MediaError> probeMediaFile(const QString& path) {
  auto asset = MediaAsset::probe(path);
  if (!asset) return std::unexpected(asset.error());
  const bool hasVideo = asset->firstTrack(MediaTrackKind::video) != nullptr;
  const bool hasAudio = asset->firstTrack(MediaTrackKind::audio) != nullptr;
  // Cover art, subtitles and data tracks alone are not media to edit.
  if (!hasVideo && !hasAudio) return std::unexpected(MediaError{MediaErrorKind::fileReadUnknown, {}});
  const double seconds = asset->duration.seconds();
  if (!std::isfinite(seconds) || seconds <= 0) {
    return std::unexpected(MediaError{MediaErrorKind::fileReadCorruptFile, {}});
  }
  return MediaProbeResult{seconds, !hasVideo, hasAudio};
}

QCoro::Task<std::expected<MediaProbeResult, MediaError>> probeMedia(QString path) {
  ThreadPoolWork<std::expected<MediaProbeResult, MediaError>> work{[path] { return probeMediaFile(path); }};
  co_return co_await work;
}

}  // namespace Orvanta
