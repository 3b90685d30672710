#pragma once
// The two questions the media editor asks of a file before it takes it in:
// is it a still picture (by its name alone), and what does the media hold.
//
// Thread: isImageFile anywhere; probeMedia runs the probe on a worker and
// resumes on the application's thread.
// Failures: fileReadUnknown (256) without video or audio tracks,
// fileReadCorruptFile (259) for a duration that is not positive and finite,
// FFmpeg's own error for a file it cannot read.
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

#include "app/platform/media/MediaError.h"

namespace Orvanta {

bool isImageFile(const QString& path);

struct MediaProbeResult {
  double durationSeconds = 0;
  bool audioOnly = false;
  bool hasAudio = false;
  bool operator==(const MediaProbeResult&) const = default;
};

std::expected<MediaProbeResult, MediaError> probeMediaFile(const QString& path);
QCoro::Task<std::expected<MediaProbeResult, MediaError>> probeMedia(QString path);

}  // namespace Orvanta
