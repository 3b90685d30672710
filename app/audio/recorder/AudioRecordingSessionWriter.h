#pragma once
// One recording session on disk: the folder and its first manifest before any
// audio, chunks from up to three capture threads accepted without waiting,
// each source's through a ring of its own made with the session, and written
// in order on one writer thread, a numbered chain of WAV parts per source,
// the first failure reported once, and the final manifest with the session's
// summary.
//
// Owner: the recorder service (or the level test) until it has the summary.
// Thread: `append` from one capture thread per source, where it neither
// locks nor allocates: a failure it meets is reported by the writer thread
// or by the next reportCaptureFailure(). `markCaptureEnded` from any thread;
// the rest from the owner's thread. `onFailure` runs on whichever thread
// reported, outside every lock.
// Failures: creation returns the error; later ones reach `onFailure`.
#include "app/audio/recorder/AudioRecordingStorage.h"
#include "app/audio/recorder/CrashResilientWAVFile.h"
#include "app/audio/recorder/RecorderWriterQueue.h"
#include "app/platform/audio/RecorderPCMChunk.h"

#include <QDateTime>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace Orvanta {

// Turns one source's chunks into parts, opening the next when the current is
// full or the format changes. Used only on its session's writer thread.
class AudioRecordingTrackWriter {
 public:
  AudioRecordingTrackWriter(AudioRecorderSource source, std::filesystem::path folder, std::uint64_t partDataLimit);

  std::expected<void, std::error_code> append(const RecorderPCMChunk& chunk);
  // Closes the open part; it stays open (and unlisted) when that fails.
  std::expected<void, std::error_code> closeCurrent();
  bool hasOpenPart() const { return current_.has_value(); }
  // Drops the open part without a further checkpoint.
  void abandonCurrent() { current_.reset(); }
  const std::vector<AudioRecordingTrack>& completedTracks() const { return completedTracks_; }

 private:
  AudioRecorderSource source_;
  std::filesystem::path folder_;
  std::int64_t partIndex_ = 0;
  std::optional<CrashResilientWAVFile> current_;
  std::uint64_t partDataLimit_;
  std::vector<AudioRecordingTrack> completedTracks_;
};

class AudioRecordingSessionWriter {
 public:
  // Per source, in audio time: how far the writer may fall behind capture.
  // Far above a capture that hands over its buffer of seconds at once, so a
  // take ends only when writing really cannot keep up.
  static constexpr double pendingAudioLimitSeconds = 10;

  // Creates the session folder under `root` (a new id when the name is
  // taken) and its manifest saying `recording`. Without `queue` the session
  // writes on a thread of its own.
  static std::expected<std::unique_ptr<AudioRecordingSessionWriter>, std::error_code> create(
      const std::filesystem::path& root, std::vector<AudioRecorderSource> requestedSources,
      std::uint64_t partDataLimit = AudioRecordingStorage::maximumPartDataBytes,
      std::shared_ptr<RecorderWriterQueue> queue = nullptr, std::function<void(QString)> onFailure = {});
  AudioRecordingSessionWriter(const AudioRecordingSessionWriter&) = delete;
  AudioRecordingSessionWriter& operator=(const AudioRecordingSessionWriter&) = delete;
  // Waits for the writes already queued.
  ~AudioRecordingSessionWriter();

  // Never waits: a chunk that would leave its source's writes more than
  // pendingAudioLimitSeconds behind, or that its ring has no room for,
  // fails the session instead. A source the session was not asked for is
  // dropped.
  void append(const RecorderPCMChunk& chunk, AudioRecorderSource source) noexcept;
  void reportFailure(const QString& message);
  // Reports a failure `append` met and has not been reported yet; a stuck
  // writer thread cannot, so the owner's timer asks too.
  void reportCaptureFailure();
  void markCaptureEnded();
  std::optional<QDateTime> captureEndedAt() const;
  std::optional<QString> firstFailure() const;
  // Drains every write queued before it, closes the parts and writes the
  // final manifest; a second call writes nothing and returns the same.
  AudioRecordingSummary finish(std::optional<QDateTime> endedAt, AudioRecordingStatus status);
  // Stamps the end of capture (once) and finishes with it as the end.
  AudioRecordingSummary finishAtCaptureEnd(AudioRecordingStatus status);

  const QUuid& id() const;
  const std::filesystem::path& folder() const;
  const QDateTime& startedAt() const;

  struct State;

 private:
  explicit AudioRecordingSessionWriter(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// The localized texts of the writer's own failures.
QString recorderInvalidPCMBufferMessage();
QString recorderWritingFellBehindMessage();

}  // namespace Orvanta
