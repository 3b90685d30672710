#pragma once
// What the player's suites play: cards of one colour made with ffmpeg and
// laid one after another on a composition, and a tone that starts one second
// after a click; and how a test reads a colour back.
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <expected>
#include <optional>
#include <string>

#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaPlayer.h"
#include "app/support/MediaFixtures.h"
#include "app/support/NoSoundServer.h"

namespace OrvantaTest {

// 320x240 at 30 frames a second, with silent stereo sound.
inline std::expected<QString, QString> makeColourCard(const MediaFixtures& media, const QString& colour,
                                                      double seconds) {
  const QString length = QString::number(seconds);
  return media.make(colour + ".mkv",
                    {"-f", "lavfi", "-i", "color=c=" + colour + ":size=320x240:rate=30:duration=" + length, "-f",
                     "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", length, "-c:v", "mpeg4", "-q:v", "2",
                     "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le"});
}

// Two seconds: a 100 ms marker at 0, silence, then a 1 kHz tone from
// exactly 1.0 s. The marker is long since a null sink's monitor misses the
// first few milliseconds of a stream that starts.
inline std::expected<QString, QString> makeMarkerThenTone(const MediaFixtures& media) {
  return media.make("tone.wav", {"-f", "lavfi", "-i",
                                 "aevalsrc=exprs=if(lt(t\\,0.1)\\,0.5\\,if(gte(t\\,1)\\,0.5*sin(2*PI*1000*(t-1))\\,0))"
                                 ":s=48000:d=2",
                                 "-ac", "2", "-c:a", "pcm_f32le"});
}

// The files one after another: pictures on track 1, sound on track 2.
inline std::expected<std::shared_ptr<const Orvanta::MediaPlayerItem>, QString> playerItemOf(const QStringList& paths) {
  using namespace Orvanta;
  auto item = std::make_shared<MediaPlayerItem>();
  MediaTime at;
  for (const QString& path : paths) {
    auto asset = MediaAsset::probe(path);
    if (!asset) return std::unexpected(path + ": " + asset.error().description());
    const MediaTimeRange whole{MediaTime{}, asset->duration};
    for (const auto& [kind, trackID] : {std::pair{MediaTrackKind::video, 1}, std::pair{MediaTrackKind::audio, 2}}) {
      const MediaTrack* track = asset->firstTrack(kind);
      if (track == nullptr) continue;
      if (item->composition.track(trackID) == nullptr) item->composition.addTrack(kind, trackID);
      auto placed = item->composition.insertTimeRange(trackID, *asset, track->streamIndex, whole, at);
      if (!placed) return std::unexpected(path + ": " + placed.error().description());
    }
    at = at + asset->duration;
  }
  return item;
}

inline bool isMostlyRed(QColor colour) { return colour.red() > 180 && colour.green() < 80 && colour.blue() < 80; }
inline bool isMostlyBlue(QColor colour) { return colour.blue() > 180 && colour.red() < 80 && colour.green() < 80; }
inline QColor centreOf(const QImage& image) {
  return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace OrvantaTest
