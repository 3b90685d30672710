#pragma once
// Reading decoded media out of a file: video frames as premultiplied ARGB
// pictures in each stream's own colour matrix and range (not turned; the
// track's preferredTransform says how), float PCM from audio tracks, and
// single upright pictures for thumbnails and inspection. These are the
// program's one FFmpeg decoder: every module that reads a media file reads
// it through them.
//
// Owner: the caller; a reader holds its file open until destroyed.
// Thread: one thread at a time per reader, never the main thread for the
// blocking calls (the image generator's load() runs on a worker itself).
// Failures: FFmpeg's error with its text; `budgetExceeded` once a reader has
// decoded more bytes than its budget; `refused` for playlists and lists.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta {

struct MediaVideoFrame {
  // QImage::Format_ARGB32_Premultiplied.
  QImage image;
  MediaTime time;
  MediaTime duration;
};

class VideoFrameReader {
 public:
  struct Options {
    // -1: the file's first video track.
    int streamIndex = -1;
    // Frames are scaled down to fit inside, keeping their aspect; empty
    // keeps the coded size.
    QSize maximumSize;
    // Bytes of decoded pictures the reader may produce in all; 0: no limit.
    std::int64_t decodedByteBudget = 0;
    // The decoder's threads; 0: FFmpeg's choice.
    int decoderThreads = 0;
    // Once asked, a seek or read ends with `cancelled` before the next
    // packet is read: a seek that decodes forward from a far keyframe stops
    // within one frame's decoding.
    std::stop_token stop{};
  };

  static std::expected<std::unique_ptr<VideoFrameReader>, MediaError> open(const QString& path, Options options);
  ~VideoFrameReader();
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  const MediaTrack& track() const;
  // The next frame in presentation order; nullopt at the end of the track.
  std::expected<std::optional<MediaVideoFrame>, MediaError> next();
  // After it, next() returns the frame shown at `time` (the last one that
  // starts at or before it; the first frame for earlier times).
  std::expected<void, MediaError> seek(MediaTime time);
  // As seek(time), but the first decoded frame that starts within
  // [time - toleranceBefore, time + toleranceAfter] is taken as it comes.
  std::expected<void, MediaError> seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter);
  // For the frames converted from now on.
  void setMaximumSize(QSize maximumSize);

 private:
  struct State;
  explicit VideoFrameReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class AudioSampleReader {
 public:
  struct Options {
    // -1: the file's first audio track.
    int streamIndex = -1;
    // 0: the track's own rate and channel count. Channels are mixed down or
    // up with FFmpeg's standard matrices.
    int sampleRate = 0;
    int channels = 0;
    // Bytes of decoded PCM the reader may produce in all; 0: no limit.
    std::int64_t decodedByteBudget = 0;
  };

  static std::expected<std::unique_ptr<AudioSampleReader>, MediaError> open(const QString& path, Options options);
  // An MP3 held in memory, read through a callback (never a file or an
  // address).
  static std::expected<std::unique_ptr<AudioSampleReader>, MediaError> openMP3(QByteArray clip, Options options);
  ~AudioSampleReader();
  AudioSampleReader(const AudioSampleReader&) = delete;
  AudioSampleReader& operator=(const AudioSampleReader&) = delete;

  const MediaTrack& track() const;
  int sampleRate() const;
  int channels() const;
  // Fills `interleaved` with whole frames of float samples; returns the
  // frames written, 0 at the end of the track.
  std::expected<std::size_t, MediaError> read(std::span<float> interleaved);
  // The next read starts exactly at `time`; an earlier time than the
  // track's first sample starts at that sample.
  std::expected<void, MediaError> seek(MediaTime time);
  // The time of the next frame read.
  MediaTime position() const;

 private:
  struct State;
  explicit AudioSampleReader(std::unique_ptr<State> state);
  static std::expected<std::unique_ptr<AudioSampleReader>, MediaError> start(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Upright pictures of a video file at given times.
class MediaImageGenerator {
 public:
  struct Options {
    QSize maximumSize;
    // How far from the asked time the picture may come from; zero is the
    // exact frame (decoded forward from the previous keyframe).
    MediaTime toleranceBefore;
    MediaTime toleranceAfter;
    // Turns the picture by the track's preferredTransform.
    bool appliesPreferredTransform = true;
    std::int64_t decodedByteBudget = 512LL * 1024 * 1024;
  };

  explicit MediaImageGenerator(QString path);
  MediaImageGenerator(QString path, Options options);

  // Blocking; `time` is the frame's actual time. Once `stop` is asked it
  // ends with `cancelled`, between two packets of its decoding (opening the
  // file and the one frame being decoded still run to their end).
  std::expected<MediaVideoFrame, MediaError> image(MediaTime time, std::stop_token stop = {}) const;
  // On a worker; resumes on the application's thread.
  QCoro::Task<std::expected<MediaVideoFrame, MediaError>> load(MediaTime time) const;

 private:
  QString path_;
  Options options_;
};

}  // namespace Orvanta
