#pragma once
// Plays a composition: its sound on the default output of the sound server
// (one float32, 48 kHz, stereo playback stream), its pictures on a
// MediaVideoSurface, shown against the sound's clock, which is the time the
// listener hears. Without a sound server the clock is the monotonic clock
// and the sound is silence (one log line says so).
//
// Owner: the caller (a QObject on the main thread). It owns its mix thread,
// its picture thread and its output stream, made with its first item (the
// threads by a thread of the global pool; a player made at start that plays
// nothing connects to no sound server); the surface is the caller's.
// Thread: the main thread for everything; the calls to the sound server are
// the mix thread's, and the stream's callback only copies from a ring the
// mix thread fills, and counts underruns. A server that did not answer the
// first time, or whose stream was lost later (it went away, restarted or
// stopped answering), is asked again while there is something to play.
// Failures: a source that cannot be read stops playback and emits failed().
#include <QObject>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/platform/media/MediaAudioMix.h"
#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"
#include "app/platform/media/MediaVideoComposition.h"

namespace Orvanta {

class MediaVideoSurface;

struct MediaPlayerItem {
  MediaComposition composition;
  MediaAudioMix audioMix;
  std::optional<MediaVideoComposition> videoComposition;
};

class MediaPlayer : public QObject {
  Q_OBJECT

 public:
  explicit MediaPlayer(QObject* parent = nullptr);
  ~MediaPlayer() override;

  // Replaces what plays, paused at its start; null empties the player. The
  // item's generation counts up with every call, so work for an old item
  // is told apart.
  void replaceItem(std::shared_ptr<const MediaPlayerItem> item);
  std::shared_ptr<const MediaPlayerItem> currentItem() const;
  std::uint64_t itemGeneration() const;

  // Not owned; null detaches. The current frame is shown at once.
  void setVideoSurface(MediaVideoSurface* surface);

  void play();
  void pause();
  bool isPlaying() const;
  // While paused: the picture thread drops the frames it composed ahead and
  // closes its sources' decoders; the frame shown stays, and the next play
  // or seek opens them again. Playing, nothing changes.
  void releaseDecoders();
  // 0 to 1.
  void setVolume(float volume);
  float volume() const;

  // The time being heard (or shown, without sound).
  MediaTime currentTime() const;
  MediaTime duration() const;

  // Moves to `time`, within the tolerances; completes once the frame at the
  // new time is composed and shown and the sound has moved there. False
  // when a later seek or item replaced it before it completed, or when the
  // new time could not be read (failed() says why).
  QCoro::Task<bool> seek(MediaTime time, MediaTime toleranceBefore = {}, MediaTime toleranceAfter = {});

  // Times the stream's callback found the ring empty while playing.
  std::uint64_t underrunCount() const;
  // False when no sound server could be reached, until the player's mix
  // thread has connected (just after its first item), and while a stream
  // that was lost is made anew.
  bool hasSoundOutput() const;

 signals:
  // At most 30 times a second while playing, and after every seek.
  void currentTimeChanged();
  void playingChanged();
  void playbackEnded();
  void failed(const MediaError& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace Orvanta
