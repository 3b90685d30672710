/*
 * Moves PCM from capture threads into WAV parts and ends a session with its manifest. append adds
 * a chunk's length to its source's backlog, pushes the chunk into that source's ring and wakes the
 * queue, whose drainer pops the rings and hands each chunk to a track writer made on first use.
 * Both sides share one State: capture uses its atomics and rings, the writer thread owns the
 * manifest and track writers, and failureLock guards the failure text and capture end time. finish
 * drains what is left before it closes the parts.
 */
#include "app/audio/recorder/AudioRecordingSessionWriter.h"

#include "app/audio/recorder/RecorderChunkRing.h"

#include "core/AtomicFile.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

namespace Orvanta {

namespace {

// A file browser's order: case-blind, with runs of digits compared by value.
bool fileBrowserLess(const QString& left, const QString& right) {
  // The two positions part company when digit runs of unequal length match, as 007 does with 7.
  // With part-2 and part-10 the runs are 2 and 10, so part-2 goes first, where plain text order
  // would put it last.
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < left.size() && j < right.size()) {
    if (left[i].isDigit() && right[j].isDigit()) {
      qsizetype ie = i;
      qsizetype je = j;
      while (ie < left.size() && left[ie].isDigit()) ++ie;
      while (je < right.size() && right[je].isDigit()) ++je;
      // Leading zeros go but the last character stays, so 000 becomes 0 and not an empty run. A
      // longer run is then the larger number, and no run can overflow an integer.
      const QString a = left.mid(i, ie - i).remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
      const QString b = right.mid(j, je - j).remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
      if (a.size() != b.size()) return a.size() < b.size();
      if (a != b) return a < b;
      i = ie;
      j = je;
      continue;
    }
    const QChar a = left[i].toCaseFolded();
    const QChar b = right[j].toCaseFolded();
    if (a != b) return a < b;
    ++i;
    ++j;
  }
  if ((left.size() - i) != (right.size() - j)) return (left.size() - i) < (right.size() - j);
  // Names equal but for case or leading zeros still need a fixed order: part-002 goes before
  // part-2.
  return left < right;
}

}  // namespace

struct AudioRecordingSessionWriter::State {
  QUuid id;
  std::filesystem::path folder;
  QDateTime startedAt;
  std::shared_ptr<RecorderWriterQueue> queue;
  // Per source, microseconds of audio queued and not yet written, so that
  // one source's burst never cuts another's margin.
  std::array<std::atomic<std::int64_t>, 3> pending{};
  // One per requested source, made with the session: what its capture
  // thread hands over.
  std::array<std::unique_ptr<RecorderChunkRing>, 3> rings;
  // A failure met on a capture thread, until reported: 0 none, else a
  // CaptureFailure.
  enum CaptureFailure : int { none, invalidBuffer, fellBehind };
  std::atomic<int> captureFailure{none};
  // Set once any failure is known, so capture stops handing audio over.
  std::atomic<bool> hasFailed{false};
  std::uint64_t drainer = 0;
  std::function<void(QString)> onFailure;
  std::uint64_t partDataLimit = 0;

  mutable std::mutex failureLock;
  bool hasReportedFailure = false;
  std::optional<QString> firstFailure;
  std::optional<QDateTime> captureEndedAt;

  // Writer thread only.
  AudioRecordingManifest manifest;
  std::map<AudioRecorderSource, AudioRecordingTrackWriter> writers;
  bool isFinished = false;
  // Stops writing after the first failed append, while drain keeps emptying the rings and lowering
  // the backlog.
  bool hasWriteFailure = false;
  std::optional<AudioRecordingSummary> summary;
  RecorderPCMChunk scratch;

  // The writer thread and the owner's thread can get here together, so the lock picks the first
  // and later messages are dropped. The callback runs after the lock is released, as it may call
  // firstFailure, which takes the same lock.
  void report(const QString& message) {
    hasFailed.store(true);
    {
      const std::lock_guard lock(failureLock);
      if (hasReportedFailure) return;
      hasReportedFailure = true;
      firstFailure = message;
    }
    if (onFailure) onFailure(message);
  }

  // Leaves only a code, so the capture thread builds no text and runs no callback. The exchange
  // succeeds only from none, which keeps an earlier unreported failure. The code is stored before
  // the wake so that the drain can find it.
  void failOnCapture(CaptureFailure failure) noexcept {
    int expected = none;
    captureFailure.compare_exchange_strong(expected, failure);
    hasFailed.store(true);
    queue->wake();
  }

  // Exchanging back to none gives a stored code to one caller when the writer thread and the owner
  // ask together. A capture thread already past the hasFailed check may store another code, which
  // report then drops.
  void reportCaptureFailure() {
    switch (captureFailure.exchange(none)) {
      case invalidBuffer:
        report(recorderInvalidPCMBufferMessage());
        break;
      case fellBehind:
        report(recorderWritingFellBehindMessage());
        break;
      default:
        break;
    }
  }

  // Writer thread: every chunk the rings hold, in each source's order.
  void drain() {
    for (std::size_t index = 0; index < rings.size(); ++index) {
      if (!rings[index]) continue;
      std::int64_t micros = 0;
      while (rings[index]->pop(scratch, micros)) {
        write(scratch, static_cast<AudioRecorderSource>(index));
        // Lowered only after the write, so the backlog still counts a chunk on its way to disk.
        pending[index].fetch_sub(micros);
      }
    }
    reportCaptureFailure();
  }

  std::atomic<std::int64_t>& pendingOf(AudioRecorderSource source) {
    return pending.at(static_cast<std::size_t>(source));
  }

  // A chunk's audio joins its source's backlog unless that would pass the
  // limit; a chunk meeting an empty backlog is always taken.
  bool takePending(AudioRecorderSource source, std::int64_t micros) {
    // Ten seconds become 10,000,000 microseconds. With 9,950,000 queued, a chunk of 100,000 would
    // make 10,050,000 and is refused; one of 50,000 lands exactly on the limit and is taken.
    constexpr auto limit = static_cast<std::int64_t>(pendingAudioLimitSeconds * 1'000'000);
    auto& backlog = pendingOf(source);
    std::int64_t now = backlog.load();
    do {
      if (now > 0 && now + micros > limit) return false;
    } while (!backlog.compare_exchange_weak(now, now + micros));
    return true;
  }

  void write(const RecorderPCMChunk& chunk, AudioRecorderSource source) {
    if (isFinished || hasWriteFailure) return;
    auto found = writers.find(source);
    if (found == writers.end()) {
      found = writers.try_emplace(source, source, folder, std::min(partDataLimit, AudioRecordingStorage::maximumPartDataBytes))
                  .first;
    }
    if (const auto written = found->second.append(chunk); !written) {
      hasWriteFailure = true;
      report(QString::fromStdString(written.error().message()));
    }
  }

  // Runs on the writer thread, in an order that matters: the drain comes before isFinished is set,
  // since write discards chunks after that, and parts are closed before the status is chosen, so a
  // failed close makes the session interrupted.
  AudioRecordingSummary finishOnQueue(std::optional<QDateTime> endedAt, AudioRecordingStatus status) {
    if (summary) return *summary;
    drain();
    isFinished = true;
    std::vector<AudioRecordingTrack> tracks;
    for (auto& [source, writer] : writers) {
      if (writer.hasOpenPart()) {
        if (const auto closed = writer.closeCurrent(); !closed) {
          // A part that fails to close never joins completedTracks, so the manifest does not list
          // it.
          writer.abandonCurrent();
          report(QString::fromStdString(closed.error().message()));
        }
      }
      tracks.insert(tracks.end(), writer.completedTracks().begin(), writer.completedTracks().end());
    }
    std::ranges::sort(tracks, [](const auto& a, const auto& b) { return fileBrowserLess(a.fileName, b.fileName); });
    manifest.tracks = tracks;
    manifest.endedAt = endedAt;
    manifest.recordedDuration = AudioRecordingStorage::recordedDuration(tracks);
    {
      const std::lock_guard lock(failureLock);
      manifest.status = firstFailure ? AudioRecordingStatus::interrupted : status;
    }
    if (const auto written = AudioRecordingStorage::writeManifest(folder, manifest); !written) {
      // The status was chosen before this write, so it is corrected here for the summary to show
      // the failure.
      report(QString::fromStdString(written.error().message()));
      manifest.status = AudioRecordingStatus::interrupted;
    }
    AudioRecordingSummary result;
    result.id = id;
    result.folderURL = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    result.startedAt = startedAt;
    result.endedAt = manifest.endedAt;
    result.status = manifest.status;
    result.trackCount = static_cast<int>(manifest.tracks.size());
    result.sources = AudioRecordingStorage::sources(manifest.tracks);
    result.recordedDuration = manifest.recordedDuration;
    summary = result;
    return result;
  }
};

QString recorderInvalidPCMBufferMessage() {
  return QCoreApplication::translate("AudioRecorder", "The audio capture delivered an invalid PCM buffer.");
}

QString recorderWritingFellBehindMessage() {
  return QCoreApplication::translate("AudioRecorder", "The recording disk could not keep up with audio capture.");
}

AudioRecordingTrackWriter::AudioRecordingTrackWriter(AudioRecorderSource source, std::filesystem::path folder,
                                                     std::uint64_t partDataLimit)
    : source_(source), folder_(std::move(folder)), partDataLimit_(partDataLimit) {}

std::expected<void, std::error_code> AudioRecordingTrackWriter::closeCurrent() {
  if (!current_) return {};
  if (auto closed = current_->close(); !closed) return closed;
  completedTracks_.push_back({source_, QString::fromStdString(current_->path().filename().string()),
                              current_->sampleRate(), current_->channelCount(), current_->dataBytes()});
  current_.reset();
  return {};
}

std::expected<void, std::error_code> AudioRecordingTrackWriter::append(const RecorderPCMChunk& chunk) {
  if (!chunk.isValid()) return std::unexpected(RecorderFormatError::invalidPCMFormat);
  const std::uint64_t frame = 2ULL * chunk.channelCount;
  // Rounds down to whole frames, so no frame is split between two files. With a limit of 10 bytes
  // and stereo, frame is 4 and the limit 8; a 20-byte chunk with no part open becomes parts of 8,
  // 8 and 4 bytes.
  const std::uint64_t limit = partDataLimit_ / frame * frame;
  // With less than one frame allowed, no part would have room and the loop would never advance.
  if (limit == 0) return std::unexpected(RecorderFormatError::invalidPCMFormat);
  const auto total = static_cast<std::uint64_t>(chunk.pcm16Interleaved.size());
  std::uint64_t offset = 0;
  while (offset < total) {
    const bool keep = current_ && current_->sampleRate() == chunk.sampleRate &&
                      current_->channelCount() == chunk.channelCount && current_->dataBytes() != limit;
    if (!keep) {
      if (current_) {
        if (auto closed = closeCurrent(); !closed) return closed;
      }
      // Numbers start at 1 and run on through format changes, so a session does not use a part
      // name twice.
      ++partIndex_;
      const auto path = folder_ / AudioRecordingStorage::partFileName(source_, partIndex_).toStdString();
      auto part = CrashResilientWAVFile::create(path, chunk.sampleRate, chunk.channelCount);
      if (!part) return std::unexpected(part.error());
      current_.emplace(std::move(*part));
    }
    const std::uint64_t room = limit > current_->dataBytes() ? limit - current_->dataBytes() : 0;
    const std::uint64_t count = std::min(room, total - offset);
    // A view of the chunk's bytes: the samples go to the file uncopied.
    const std::string_view bytes(chunk.pcm16Interleaved.constData() + offset, count);
    if (auto appended = current_->append(bytes); !appended) return appended;
    offset += count;
  }
  return {};
}

std::expected<std::unique_ptr<AudioRecordingSessionWriter>, std::error_code> AudioRecordingSessionWriter::create(
    const std::filesystem::path& root, std::vector<AudioRecorderSource> requestedSources, std::uint64_t partDataLimit,
    std::shared_ptr<RecorderWriterQueue> queue, std::function<void(QString)> onFailure) {
  auto state = std::make_shared<State>();
  state->queue = queue ? std::move(queue) : std::make_shared<RecorderWriterQueue>();
  state->onFailure = std::move(onFailure);
  state->partDataLimit = partDataLimit;
  // A source listed twice gets one ring. The rings are made before append can be called, so it
  // reads the array without a lock.
  for (const auto source : requestedSources) {
    auto& ring = state->rings.at(static_cast<std::size_t>(source));
    if (!ring) ring = std::make_unique<RecorderChunkRing>();
  }
  state->scratch.pcm16Interleaved.reserve(static_cast<qsizetype>(RecorderPCMChunk::maximumByteCount));
  state->startedAt = QDateTime::currentDateTimeUtc();
  if (const auto made = KestrelwoodCore::createStoreFolder(root); !made) return std::unexpected(made.error());
  // Created exclusively: a folder of the same name is never reused, a clash
  // takes a new id.
  for (int attempt = 0;; ++attempt) {
    // The start time stays the same between tries, so only the new id changes the name. A clash is
    // retried up to 17 tries in all; another error ends creation at once.
    state->id = QUuid::createUuid();
    state->folder = root / AudioRecordingStorage::sessionFolderName(state->startedAt, state->id).toStdString();
    if (::mkdir(state->folder.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt >= 16) return std::unexpected(std::error_code(errno, std::generic_category()));
  }
  state->manifest.id = state->id;
  state->manifest.startedAt = state->startedAt;
  state->manifest.status = AudioRecordingStatus::recording;
  state->manifest.requestedSources = std::move(requestedSources);
  // Written before audio can arrive, so that scanSession, which skips folders without a manifest,
  // can find a session that was cut short.
  if (const auto written = AudioRecordingStorage::writeManifest(state->folder, state->manifest); !written) {
    return std::unexpected(written.error());
  }
  // The weak pointer keeps the queue from holding the state alive; a drain that starts after it is
  // gone does nothing.
  state->drainer = state->queue->addDrainer([weak = std::weak_ptr<State>(state)] {
    if (const auto locked = weak.lock()) locked->drain();
  });
  return std::unique_ptr<AudioRecordingSessionWriter>(new AudioRecordingSessionWriter(std::move(state)));
}

AudioRecordingSessionWriter::AudioRecordingSessionWriter(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Writes no final manifest: without an earlier finish the one on disk still says recording, which
// a later scan turns into recovered.
AudioRecordingSessionWriter::~AudioRecordingSessionWriter() {
  // The drainer holds the state weakly: once it is removed, and a run of
  // it begun before has ended, nothing else does. What the rings still hold
  // is written.
  auto queue = state_->queue;
  queue->removeDrainer(state_->drainer);
  if (queue->isWorkerThread()) {
    state_->drain();
  } else {
    queue->sync([state = state_.get()] { state->drain(); });
  }
  state_.reset();
}

void AudioRecordingSessionWriter::append(const RecorderPCMChunk& chunk, AudioRecorderSource source) noexcept {
  State& state = *state_;
  if (state.hasFailed.load()) return;
  const auto index = static_cast<std::size_t>(source);
  if (index >= state.rings.size() || !state.rings[index]) return;
  if (!chunk.isValid()) {
    state.failOnCapture(State::invalidBuffer);
    return;
  }
  // 4,800 frames at 48,000 Hz give 100,000 microseconds. The rounded value travels with the chunk,
  // so drain subtracts exactly what was added.
  const auto micros = static_cast<std::int64_t>(chunk.frameCount()) * 1'000'000 / chunk.sampleRate;
  // The backlog grows before the push, because the writer thread could otherwise pop the chunk and
  // subtract its time first.
  if (!state.takePending(source, micros)) {
    state.failOnCapture(State::fellBehind);
    return;
  }
  if (!state.rings[index]->push(chunk, micros)) {
    state.pendingOf(source).fetch_sub(micros);
    state.failOnCapture(State::fellBehind);
    return;
  }
  state.queue->wake();
}

void AudioRecordingSessionWriter::reportFailure(const QString& message) { state_->report(message); }

void AudioRecordingSessionWriter::reportCaptureFailure() { state_->reportCaptureFailure(); }

void AudioRecordingSessionWriter::markCaptureEnded() {
  const std::lock_guard lock(state_->failureLock);
  if (!state_->captureEndedAt) state_->captureEndedAt = QDateTime::currentDateTimeUtc();
}

std::optional<QDateTime> AudioRecordingSessionWriter::captureEndedAt() const {
  const std::lock_guard lock(state_->failureLock);
  return state_->captureEndedAt;
}

std::optional<QString> AudioRecordingSessionWriter::firstFailure() const {
  const std::lock_guard lock(state_->failureLock);
  return state_->firstFailure;
}

AudioRecordingSummary AudioRecordingSessionWriter::finish(std::optional<QDateTime> endedAt,
                                                          AudioRecordingStatus status) {
  AudioRecordingSummary result;
  State& state = *state_;
  // On the writer thread the work runs in place. Elsewhere the lambda may refer to locals, because
  // sync returns only after it has run.
  if (state.queue->isWorkerThread()) return state.finishOnQueue(std::move(endedAt), status);
  state.queue->sync([&] { result = state.finishOnQueue(endedAt, status); });
  return result;
}

AudioRecordingSummary AudioRecordingSessionWriter::finishAtCaptureEnd(AudioRecordingStatus status) {
  // Stamped before the finish is queued, so time spent draining does not lengthen the session.
  markCaptureEnded();
  return finish(captureEndedAt(), status);
}

const QUuid& AudioRecordingSessionWriter::id() const { return state_->id; }
const std::filesystem::path& AudioRecordingSessionWriter::folder() const { return state_->folder; }
const QDateTime& AudioRecordingSessionWriter::startedAt() const { return state_->startedAt; }

}  // namespace Orvanta
