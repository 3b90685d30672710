#pragma once
// Plays one WAV part on the sound server: a reader thread streams its PCM
// into a ring the output stream plays, so no file work reaches the audio
// thread. Position and end are pulled by the owner's timer.
//
// Owner: the recorder service, one player per playing part.
// Thread: main thread; the reader runs on its own thread until stop or the
// player's destruction.
// Failures: make() and play() answer the reason (no sound server, a part
// that cannot be read).
#include <QString>

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/audio/recorder/CrashResilientWAVFile.h"

namespace Orvanta {

class AudioOutputStream;
class AudioRingEngine;

class RecorderPartPlayer {
 public:
  static std::expected<std::unique_ptr<RecorderPartPlayer>, QString> make(const std::filesystem::path& part,
                                                                          const WAVPartInspection& inspection);
  ~RecorderPartPlayer();
  RecorderPartPlayer(const RecorderPartPlayer&) = delete;
  RecorderPartPlayer& operator=(const RecorderPartPlayer&) = delete;

  std::expected<void, QString> play();
  void pause();
  // Seconds heard so far, at most the part's duration.
  double currentTime() const;
  double duration() const { return duration_; }
  // Every sample has been heard.
  bool hasFinished() const;
  // The reader met a read error.
  bool hasFailed() const { return failed_.load(); }

 private:
  RecorderPartPlayer(int fd, WAVPartInspection inspection);
  void readLoop();

  int fd_ = -1;
  WAVPartInspection inspection_;
  double duration_ = 0;
  std::unique_ptr<AudioRingEngine> engine_;
  std::unique_ptr<AudioOutputStream> stream_;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};
  std::atomic<bool> failed_{false};
  bool connected_ = false;
};

}  // namespace Orvanta
