#pragma once
// Writing a composition to a file with one of the export presets: its
// pictures through MediaCompositionFrames, its sound through
// MediaMixdownReader, into MediaFileWriter, or, for passthrough, its one
// source copied by MediaRemuxer. Progress, status and error can be read
// from any thread while it runs; cancel() stops it and removes the file.
//
// Presets: 720p, 1080p and 4K fit the render size inside their box (turned
// for an upright picture; never enlarged, even sizes), libx264 "medium" at CRF 20, yuv420p, BT.709 tags,
// a keyframe every 2 s; HEVC keeps the render size, libx265 "medium" at
// CRF 23, tagged hvc1; their sound is AAC at 48 kHz, stereo, 192 kb/s. M4A
// is the sound alone as AAC at 256 kb/s. Passthrough copies a composition
// made of one source range per track without re-encoding. Files have their
// index first unless the caller turns it off (an intermediate file read once).
//
// Owner: the caller. Thread: run() blocks on a worker; exportAsynchronously()
// runs it on one and resumes on the application's thread.
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "app/platform/media/MediaAudioMix.h"
#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaFileWriter.h"
#include "app/platform/media/MediaVideoComposition.h"

namespace Orvanta {

enum class MediaExportPreset { video720p, video1080p, video4K, hevcHighestQuality, appleM4A, passthrough };

struct MediaExportSettings {
  std::optional<MediaVideoEncoding> video;
  std::optional<MediaAudioEncoding> audio;

  // The encodings a preset gives for a composition of `renderSize` and
  // `frameDuration`.
  static MediaExportSettings forPreset(MediaExportPreset preset, QSize renderSize, MediaTime frameDuration);
};

class MediaExportSession {
 public:
  enum class Status { waiting, exporting, completed, failed, cancelled };

  struct Options {
    QString outputPath;
    MediaContainer container = MediaContainer::mp4;
    MediaExportPreset preset = MediaExportPreset::video1080p;
    // The part of the composition to write; all of it when absent.
    std::optional<MediaTimeRange> timeRange;
    // Moves the index to the front (mov, mp4, ipod): a second rewrite of the
    // whole file, worth it only for a file that is kept and shared.
    bool fastStart = true;
  };

  MediaExportSession(MediaComposition composition, std::optional<MediaVideoComposition> videoComposition,
                     MediaAudioMix audioMix, Options options);
  ~MediaExportSession();
  MediaExportSession(const MediaExportSession&) = delete;
  MediaExportSession& operator=(const MediaExportSession&) = delete;

  std::expected<void, MediaError> run();
  QCoro::Task<std::expected<void, MediaError>> exportAsynchronously();

  // 0 to 1; any thread.
  float progress() const;
  Status status() const;
  std::optional<MediaError> error() const;
  // Any thread; the run then fails with `cancelled` and leaves no file.
  void cancel();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace Orvanta
