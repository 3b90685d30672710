#pragma once
// The one picture the assistant may see of a timeline: up to six frames of
// the composition as the player shows it (or of one source file), in two rows of three above a strip
// with the audio waveform and the beats, written once as a JPEG that nothing
// else may already hold.
//
// Thread: any but the main thread for `renderVideoInspectionSheet` (it
// decodes); the drawing is pure. Failures: MediaError with the fixed texts.
#include <QImage>

#include <atomic>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaVideoComposition.h"

namespace Orvanta {

inline constexpr QSize videoInspectionSheetSize{1440, 990};
inline constexpr QSize videoInspectionFrameLimit{720, 405};
inline constexpr int videoInspectionJPEGQuality = 78;

struct VideoEditorInspectionStrip {
  // 0…1, one bar each across the audio's span.
  std::vector<float> waveformPeaks;
  // Seconds of the strip's timeline.
  std::vector<double> beatTimes;
  double timelineLength = 0;
  double audioStart = 0;
  double audioLength = 0;
};

// The canvas with `frames` (the first six) fitted into their cells.
QImage drawVideoInspectionSheet(const std::vector<QImage>& frames, const VideoEditorInspectionStrip& strip);

// JPEG at the sheet's quality into a new owner-only file: an existing file
// or a link at `destination` fails, and a partial write leaves nothing.
std::expected<void, MediaError> writeVideoInspectionSheet(const QImage& canvas, const std::filesystem::path& destination);

// Frames at `times` (the first six, each the last frame at or before its
// time), drawn and written to `destination` as a new owner-only file; an
// existing file or a link there fails.
std::expected<void, MediaError> renderVideoInspectionSheet(MediaComposition composition,
                                                           std::optional<MediaVideoComposition> videoComposition,
                                                           const std::vector<double>& times,
                                                           const VideoEditorInspectionStrip& strip,
                                                           const std::filesystem::path& destination,
                                                           const std::atomic<bool>* cancelled = nullptr);

// The same sheet of a media file's own frames (the last at or at most 0.1 s
// before each time, upright) with an empty strip spanning `sourceDuration`.
std::expected<void, MediaError> renderSourceInspectionSheet(const QString& path, const std::vector<double>& times,
                                                            double sourceDuration,
                                                            const std::filesystem::path& destination,
                                                            const std::atomic<bool>* cancelled = nullptr);

}  // namespace Orvanta
