#pragma once
// Plays a run of WAV parts of one format on the sound server as one sound:
// a reader thread streams their PCM, part after part, into a ring the
// output stream plays, so no file work reaches the audio thread and no
// silence falls where one part ends and the next begins. Position and end
// are pulled by the owner's timer.
//
// Owner: the recorder service, one player per run of parts it plays.
// Thread: main thread; the reader runs on its own thread until the run
// ends, stop or the player's destruction.
// Failures: make() and play() answer the reason (no sound server, a first
// part that cannot be opened); a later part that cannot be read ends the
// run with hasFailed().
#include <QString>

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "app/audio/recorder/CrashResilientWAVFile.h"

namespace Orvanta {

class AudioOutputStream;
class AudioRingEngine;

class RecorderPartPlayer {
 public:
  using Part = std::pair<std::filesystem::path, WAVPartInspection>;

  // The first part, and each following one of its sample rate and channel
  // count, up to the first that differs; how many is partCount().
  static std::expected<std::unique_ptr<RecorderPartPlayer>, QString> make(std::span<const Part> parts);
  ~RecorderPartPlayer();
  RecorderPartPlayer(const RecorderPartPlayer&) = delete;
  RecorderPartPlayer& operator=(const RecorderPartPlayer&) = delete;

  std::expected<void, QString> play();
  void pause();
  // Seconds heard so far, at most the run's duration.
  double currentTime() const;
  double duration() const { return duration_; }
  std::size_t partCount() const { return parts_.size(); }
  // Every sample of the run has been heard.
  bool hasFinished() const;
  // The reader met a part it could not open or read.
  bool hasFailed() const { return failed_.load(); }

 private:
  RecorderPartPlayer(int fd, std::vector<Part> parts);
  void readLoop();
  // Streams one part's PCM into the ring; false when stopping or on a read
  // error.
  bool readPart(int fd, const WAVPartInspection& inspection);

  // The part being read; the first is opened by make().
  int fd_ = -1;
  std::vector<Part> parts_;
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
