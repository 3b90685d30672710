#pragma once
// Writing a media file: pictures encoded into one video track and float PCM
// into one audio track, muxed as QuickTime (mov), MPEG-4 (mp4), iPod audio
// (m4a), Core Audio Format (caf) or RIFF WAVE (wav, audio only). Frames go in with their presentation
// times; finish() flushes the encoders and closes the file.
//
// Owner: the caller. The file is written under a hidden partial name beside
// `path` and renamed over it once finish() succeeded; a writer destroyed or
// cancelled before that removes it, so `path` never holds half a file.
// Thread: one thread at a time, never the main thread (encoding blocks).
// Failures: featureUnsupported for an encoder or size the build lacks or a
// container that cannot hold the track; FFmpeg's error, with its text, for
// the rest; fileWriteOutOfSpace for a full disk.
#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta {

enum class MediaContainer { mov, mp4, ipod, caf, wav };

struct MediaVideoEncoding {
  // FFmpeg's encoder: "libx264", "libx265".
  QString encoder = QStringLiteral("libx264");
  QSize size;
  // The frame rate as one frame's duration (1/30 s: {20000, 600000}).
  MediaTime frameDuration{20'000, mediaTimescale};
  // A constant quality when crf >= 0, else an average bit rate.
  int crf = -1;
  std::int64_t bitRate = 0;
  QString preset = QStringLiteral("medium");
  // Frames between keyframes; 0: the encoder's default.
  int keyframeInterval = 0;
  // Tags the stream BT.709 (primaries, transfer, matrix) and converts with it.
  bool bt709 = true;
  // Four-character tag written into the container ("hvc1"); empty: the muxer's.
  QString codecTag;
  // Written as the track's display matrix, so players turn the picture.
  QTransform preferredTransform;
  // False: no B-frames, so packets leave the encoder in presentation order.
  bool allowsFrameReordering = true;
};

struct MediaAudioEncoding {
  // "aac", "pcm_f32le", "pcm_s16le", "alac".
  QString encoder = QStringLiteral("aac");
  int sampleRate = 48'000;
  int channels = 2;
  std::int64_t bitRate = 192'000;
};

class MediaFileWriter {
 public:
  struct Options {
    MediaContainer container = MediaContainer::mov;
    std::optional<MediaVideoEncoding> video;
    std::optional<MediaAudioEncoding> audio;
    // Moves the index to the front (mov, mp4, ipod), for files kept and shared.
    bool fastStart = true;
    // False for a caller that writes one track whole and then the other:
    // packets go to the file as they come instead of waiting for the other
    // track's, so nothing piles up in memory.
    bool interleaves = true;
  };

  static std::expected<std::unique_ptr<MediaFileWriter>, MediaError> create(const QString& path, Options options);
  ~MediaFileWriter();
  MediaFileWriter(const MediaFileWriter&) = delete;
  MediaFileWriter& operator=(const MediaFileWriter&) = delete;

  // `picture` in any format, scaled to the encoding's size if it differs;
  // times must increase.
  std::expected<void, MediaError> appendVideo(const QImage& picture, MediaTime presentationTime);
  // Interleaved float frames at the encoding's rate and channel count,
  // following on from the previous call.
  std::expected<void, MediaError> appendAudio(std::span<const float> interleaved);
  // Ends the video track at `videoEnd` when given (a single still frame
  // lasting five seconds), flushes and closes the file.
  std::expected<void, MediaError> finish(std::optional<MediaTime> videoEnd = std::nullopt);
  // Stops and removes the file.
  void cancel();

  const QString& path() const;

 private:
  struct State;
  explicit MediaFileWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Copies streams of a file into another container without re-encoding,
// keeping each video stream's display matrix. A cut keeps the packets from
// the keyframe before its start and marks the start with an edit list;
// frames decoded before its end but shown after it are kept without
// duration where a frame before the end needs them, and the edit lists end
// at the cut's end, so the result plays exactly the cut's range.
class MediaRemuxer {
 public:
  struct Options {
    MediaContainer container = MediaContainer::mov;
    std::optional<MediaTimeRange> cut;
    // Stream indices to keep; empty keeps every video and audio stream.
    std::vector<int> streams;
    bool fastStart = true;
  };

  // Blocking; removes the output on failure or when `cancelled` turns true.
  static std::expected<void, MediaError> remux(const QString& source, const QString& destination, Options options,
                                               const std::atomic<bool>* cancelled = nullptr);
};

}  // namespace Orvanta
