#pragma once
// What a media file holds: its tracks with their kinds, time ranges, sizes,
// display transforms, frame rates and channels, read once by a probe.
// Pictures attached to a file (an MP3's cover art) are listed with their
// own kind, never as video.
//
// Thread: probe() blocks and belongs on a worker; load() runs it there and
// resumes on the application's thread. Plain values afterwards.
// Failures: FFmpeg's error with its text; `refused` for playlists and lists
// of files; `librariesMissing` without FFmpeg.
#include <QSize>
#include <QString>
#include <QTransform>

#include <qcoro/qcorotask.h>

#include <expected>
#include <vector>

#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta {

enum class MediaTrackKind { video, audio, subtitle, data, attachedPicture };

// How a video track's YUV turns into RGB.
enum class MediaColorMatrix { bt601, bt709, bt2020, unspecified };

struct MediaTrack {
  // The stream's index in the file, which readers take.
  int streamIndex = -1;
  MediaTrackKind kind = MediaTrackKind::data;
  QString codecName;
  MediaTimeRange timeRange;
  std::int64_t bitRate = 0;
  QString languageCode;

  // Video: the coded picture's size, the transform that turns it upright
  // (starting at (0, 0)), frames per second (0 when unknown), colour.
  QSize naturalSize;
  QTransform preferredTransform;
  double nominalFrameRate = 0;
  MediaColorMatrix colorMatrix = MediaColorMatrix::unspecified;
  bool fullRange = false;

  // Audio.
  int channelCount = 0;
  int sampleRate = 0;

  // The size as shown: naturalSize through preferredTransform.
  QSize presentationSize() const;
};

struct MediaAsset {
  QString path;
  // FFmpeg's name for the container ("mov,mp4,m4a,3gp,3g2,mj2", "mp3", ...).
  QString formatName;
  // Zero when the file states none.
  MediaTime duration;
  std::vector<MediaTrack> tracks;

  std::vector<const MediaTrack*> tracksOf(MediaTrackKind kind) const;
  const MediaTrack* firstTrack(MediaTrackKind kind) const;
  const MediaTrack* track(int streamIndex) const;

  static std::expected<MediaAsset, MediaError> probe(const QString& path);
  static QCoro::Task<std::expected<MediaAsset, MediaError>> load(QString path);
};

}  // namespace Orvanta
