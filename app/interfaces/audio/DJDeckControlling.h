#pragma once
// One DJ deck player as the application model drives it: the mixer, the AI
// mix, the restart workspace and termination; and the loaded track, its
// filters and analysis, which the assistant reads. The DJ deck implements
// it; the model holds two (the main deck and the second deck) and skips what
// it was not given.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only; the position reads take the renderer's position
// as published per block, without a lock.
// Failures: only the loads fail, with the file's localized description.
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <vector>

#include "app/interfaces/audio/DJDeckTypes.h"

namespace Orvanta {

class DJDeckControlling {
 public:
  virtual ~DJDeckControlling() = default;

  // A deck has a track while its renderer exists.
  virtual bool hasTrack() const = 0;
  // The loaded file's title; none while empty.
  virtual std::optional<QString> trackTitle() const = 0;
  // The renderer's frame over its sample rate; currentTime() without a track.
  virtual double livePlaybackTime() const = 0;
  virtual double currentTime() const = 0;
  virtual double duration() const = 0;
  virtual bool isPlaying() const = 0;
  virtual bool isScratching() const = 0;
  virtual std::optional<double> detectedBPM() const = 0;
  virtual double playbackRate() const = 0;
  // The analysis' snare hits, ascending seconds.
  virtual std::vector<double> snareTimes() const = 0;
  virtual bool isLowPassEnabled() const = 0;
  virtual double highPassFilterAmount() const = 0;
  // Empty while no track is loaded or analysed.
  virtual DJDeckTrackAnalysis trackAnalysis() const = 0;

  virtual void play() = 0;
  virtual void pause() = 0;
  // With a track: plays when paused (from the start at the last frame),
  // pauses when playing.
  virtual void togglePlayback() = 0;
  // Clamped to 0...duration; nothing without a track.
  virtual void seek(double seconds) = 0;
  // Clamped to 0.5...2.0.
  virtual void setPlaybackRate(double rate) = 0;
  // Clamped to 0...1.
  virtual void setOutputGain(double gain) = 0;
  virtual double outputGain() const = 0;
  // Clamped to 0...1; 1 removes the bass fully.
  virtual void setHighPassFilterAmount(double amount) = 0;
  virtual void setLowPassEnabled(bool enabled) = 0;
  // Time stamps are seconds on the monotonic clock.
  virtual void beginScratch(double timestamp) = 0;
  virtual void updateScratch(double timestamp, double translation, double sensitivity) = 0;
  // Restores whether the deck was playing before the scratch.
  virtual void endScratch() = 0;

  virtual std::expected<void, QString> load(const QUrl& url) = 0;
  // load() without the main thread waiting on the file: a deck that can
  // decodes elsewhere; by default it is load().
  virtual QCoro::Task<std::expected<void, QString>> loadInBackground(QUrl url) { co_return load(url); }
  // Stops the deck and forgets its file, position, tempo and analysis.
  virtual void unload() = 0;
  // None while no file is loaded.
  virtual std::optional<DJDeckRestartState> restartState() const = 0;
  // Stops its engine and gives up the loaded file.
  virtual void stopForTermination() = 0;
};

// The detected tempo times the playback rate; none without a detected tempo.
inline std::optional<double> currentBPM(const DJDeckControlling& deck) {
  const auto detected = deck.detectedBPM();
  if (!detected) return std::nullopt;
  return *detected * deck.playbackRate();
}

}  // namespace Orvanta
