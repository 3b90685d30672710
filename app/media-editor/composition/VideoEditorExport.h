#pragma once
// The pieces every export of the timeline is made of: the output size and
// the engine's preset for a resolution, the output file that is written
// under a hidden staging name beside its destination and renamed over it
// once whole, the separate tracks' file names, the silence that carries an
// audio export to the end of its range, the short audio tail a varispeed
// lane needs before its cut, and the progress of one file of an export.
//
// Thread: the file operations block briefly (one rename, two fsyncs) and run
// where they are called; the asynchronous steps on the application's thread.
// Failures: MediaError; a refused destination carries the editor's text.
#include <QSize>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <sys/types.h>

#include "app/interfaces/media-editor/VideoEditorControlling.h"
#include "app/interfaces/media-editor/VideoEditorRecords.h"
#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaExportSession.h"

namespace Orvanta {

// The crop aspect's frame at a resolution, both sides even and at least 2.
QSize exportRenderSize(VideoEditorCropAspect aspect, VideoEditorExportResolution resolution);
// HEVC at 8K, and at 4K when a frame is shorter than 1/30 s.
MediaExportPreset exportPreset(VideoEditorExportResolution resolution, VideoEditorFrameRate frameRate);

// "Choose an export destination different from the source media files."
MediaError exportDestinationError();

class VideoEditorExportFile {
 public:
  // Refuses a destination that is one of `sources` (by resolved path, or the
  // same file by device and inode), then reserves the hidden
  // ".Orvanta-<UUID>.<extension>" beside it (O_EXCL, O_NOFOLLOW, 0600).
  static std::expected<VideoEditorExportFile, MediaError> make(const std::filesystem::path& destination,
                                                               const std::vector<std::filesystem::path>& sources);
  // The resolved destination, or the refusal.
  static std::expected<std::filesystem::path, MediaError> validatedDestination(
      const std::filesystem::path& destination, const std::vector<std::filesystem::path>& sources);

  // Checks the destination again, then moves the staging file over it in
  // one rename, only while the destination is what `make` found there (the
  // same file unchanged, or nothing), so a file put there meanwhile is
  // never replaced; the file and its folder reach the disk around it, so a crash
  // after success never leaves an empty file. An empty or missing staging
  // file fails and the destination stays as it was.
  std::expected<void, MediaError> commit(const std::vector<std::filesystem::path>& sources) const;

  const std::filesystem::path& destination() const { return destination_; }
  const std::filesystem::path& staging() const { return staging_; }

 private:
  struct Found {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
  };

  std::filesystem::path destination_;
  std::filesystem::path staging_;
  std::optional<Found> found_;
};

// "01-Dialogue.m4a": the position from 1 in two digits or more, the name
// with "/", ":", "\" and control characters as "-", trimmed, at most 80
// characters ("Track" when nothing is left).
QString separateTrackFileName(const QString& trackName, qint64 index, const QString& fileExtension);

// Of `range`, what lies after the last sound of any audio track; none when
// sound reaches its end.
std::optional<MediaTimeRange> trailingSilentRange(const MediaComposition& composition, MediaTimeRange range);

// Longest silence file written; longer gaps repeat it.
inline constexpr double exportSilenceLimitSeconds = 32;
// 48 kHz mono float silence of min(seconds, 32 s), frames rounded up, into a
// new working file of the private working folder; the file's path. Refuses
// a length that is not positive and finite.
std::expected<std::filesystem::path, MediaError> writeSilence(const std::filesystem::path& folder, double seconds,
                                                              const std::atomic<bool>* cancelled = nullptr);
// A new audio track on `composition` filled with the silence file back to
// back over `range`, the last piece cut to end with it.
QCoro::Task<std::expected<void, MediaError>> fillWithSilence(MediaComposition& composition,
                                                             std::filesystem::path silence, MediaTimeRange range,
                                                             std::function<bool()> stopped);

// Before a varispeed lane is cut to its range: up to 0.25 s of each listed
// track's last source appended at the composition's end, so the resampler's
// lag does not leave the cut short.
QCoro::Task<std::expected<void, MediaError>> appendExportAudioTails(MediaComposition& composition,
                                                                    std::set<int> trackIDs);

// The share of the whole export done: the exporter's `progress` of file
// `fileIndex` of `fileCount`, 95 % for the first of two passes, and the
// last 5 % for the second (`onFirstPass` false).
double exportProgressValue(double progress, bool onFirstPass, bool twoPass, int fileIndex, int fileCount);

}  // namespace Orvanta
