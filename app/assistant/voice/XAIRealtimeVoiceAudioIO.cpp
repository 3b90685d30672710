/*
 * Plays queued speech through the sound server while capturing the microphone with its echo
 * removed. Incoming 16-bit audio becomes float chunks that wait in a backlog, cross a handoff to
 * the playback engine and come back as end frames. A 10 ms timer compares those with the time the
 * stream has played and runs the callers' completions. The engine also copies each frame it makes
 * to the capture path while a capture is attached. The output stream is opened on first use, by
 * playback or by capture, and then kept until destruction.
 */
#include "app/assistant/voice/XAIRealtimeVoiceAudioIO.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "app/assistant/voice/VoiceCapturePath.h"
#include "app/assistant/voice/VoiceSignalProcessing.h"
#include "app/assistant/voice/XAIRealtimeVoiceError.h"
#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/AudioEngine.h"
#include "app/platform/audio/AudioOutputStream.h"
#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/VoiceProcessor.h"

namespace Orvanta {

Q_DECLARE_LOGGING_CATEGORY(realtimeVoiceAudio)

QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess> XAIRealtimeVoiceAudioIO::requestMicrophoneAccess() {
  co_return MicrophoneAccess::authorized;
}

namespace {

using CapturePath = XAIRealtimeVoiceCapturePath;
// Used twice: as the stream's target latency and as part of the echo delay given to the capture
// path, so the two stay in step.
constexpr std::chrono::microseconds playbackLatency{50'000};
// Services send a reply faster than it plays; what the stream's handoff
// cannot take yet waits here, up to this much audio.
constexpr std::size_t backlogFrameLimit = std::size_t{voiceSampleRate} * 600;

// Holds at least one sample: the engine reads a sample before it checks the length, and play()
// turns away anything under two bytes.
struct PlaybackChunk {
  std::vector<float> samples;
  std::uint64_t id = 0;
};

struct PlayedChunk {
  std::uint64_t id = 0;
  std::uint64_t endFrame = 0;
};

// Plays the queued chunks back to back and silence between them, so the
// stream's time runs on and a chunk's end frame maps onto what was heard.
// Every frame it makes is also the echo canceller's far end.
class VoicePlaybackEngine final : public AudioEngine {
 public:
  VoicePlaybackEngine() : chunks_(256), played_(512), farEnd_(voiceSampleRate) {}

  // A chunk is fetched inside the frame loop, so the next one starts in the very frame after the
  // last, even in mid-block. Chunks of 480 and 240 samples queued from the start end at frames 480
  // and 720. With nothing queued, the value stays 0 and the frame count still advances.
  std::size_t process(const AudioBlock& block) noexcept override {
    for (std::size_t frame = 0; frame < block.frames(); ++frame) {
      float value = 0;
      if (!current_) current_ = chunks_.receive();
      if (current_) {
        value = current_->samples[position_++];
        if (position_ >= current_->samples.size()) {
          // The end is exclusive: the counter has not yet counted this frame, hence the + 1. It is
          // recorded before retire, after which the chunk must not be read.
          played_.push({current_->id, framesMade_ + 1});
          chunks_.retire(current_);
          current_ = nullptr;
          position_ = 0;
        }
      }
      block.at(0, frame) = value;
      ++framesMade_;
      // The result is ignored on purpose: playback goes on whether or not the queue takes the
      // sample.
      if (farEndAttached_.load(std::memory_order_relaxed)) (void)farEnd_.push(value);
    }
    return block.frames();
  }

  // Retires the half-played chunk and the queued ones, and discards end frames not yet collected,
  // since the frame count they refer to starts again at zero.
  void reset() override {
    if (current_) chunks_.retire(std::exchange(current_, nullptr));
    while (auto* chunk = chunks_.receive()) chunks_.retire(chunk);
    while (played_.pop()) {
    }
    position_ = 0;
    framesMade_ = 0;
  }

  AudioObjectHandoff<PlaybackChunk> chunks_;
  AudioCommandQueue<PlayedChunk> played_;
  // To the capture's thread: what was played, at 24 kHz.
  AudioCommandQueue<float> farEnd_;
  // Keeps samples out of farEnd_ while no capture reads them. It guards no other data, so a
  // relaxed load is enough.
  std::atomic<bool> farEndAttached_{false};

 private:
  PlaybackChunk* current_ = nullptr;
  std::size_t position_ = 0;
  std::uint64_t framesMade_ = 0;
};

class PulseVoiceAudioIO final : public XAIRealtimeVoiceAudioIO {
 public:
  // The capture ends first, because its path was given the engine's far-end queue; then the stream
  // goes, while the engine it refers to still exists.
  ~PulseVoiceAudioIO() override {
    stop();
    stream_.reset();
  }

  std::expected<void, QString> startCapture(LevelsHandler onLevels, AudioHandler onAudio) override {
    stop();
    const QString unavailable = message(XAIRealtimeVoiceError::of(XAIRealtimeVoiceError::Kind::microphoneUnavailable));
    // The far end must be playing into the processor before the echo can go.
    if (auto ready = ensureStream(); !ready) return std::unexpected(unavailable);
    // The far end is fed when it is made; its echo reaches the capture after
    // the output's latency and one capture chunk.
    const int delay = static_cast<int>(playbackLatency.count() / 1000) +
                      static_cast<int>(CapturePath::chunkSamples * 1000 / CapturePath::captureRate);
    auto made = CapturePath::make(engine_->farEnd_, delay, std::move(onLevels), std::move(onAudio));
    if (!made) {
      return std::unexpected(message(XAIRealtimeVoiceError::of(XAIRealtimeVoiceError::Kind::echoCancellationUnavailable)));
    }
    std::shared_ptr<CapturePath> path = std::move(*made);
    // Drop what was made before the processor could hear it.
    while (engine_->farEnd_.pop()) {
    }
    engine_->farEndAttached_ = true;
    PulseAudioCapture::Options options;
    options.streamName = QStringLiteral("Voice");
    options.channels = 1;
    options.sampleRate = CapturePath::captureRate;
    options.sampleFormat = PulseAudioCapture::SampleFormat::signed16;
    // The sound server converts the microphone to this interleaved format.
    qCInfo(realtimeVoiceAudio, "Microphone format rate=%f channels=%u interleaved=%s",
           static_cast<double>(options.sampleRate), static_cast<unsigned>(options.channels), "true");
    options.fragmentFrames = static_cast<int>(CapturePath::frameSamples);
    options.readyWithin = std::chrono::milliseconds(3'000);
    // The callback holds its own reference to the path, so the path lives as long as the callback
    // does, even after path_ is reset.
    auto capture = PulseAudioCapture::start(options, [path](std::span<const std::byte> bytes) { path->take(bytes); });
    if (!capture) {
      engine_->farEndAttached_ = false;
      return std::unexpected(unavailable);
    }
    capture_ = std::move(*capture);
    path_ = path;
    return {};
  }

  void stop() override {
    if (capture_) capture_->stop();
    capture_.reset();
    path_.reset();
    if (engine_) engine_->farEndAttached_ = false;
  }

  std::expected<void, QString> play(const QByteArray& chunk, std::function<void()> completion) override {
    // Less than one 16-bit sample, so there is nothing to queue, but the caller still gets its
    // completion.
    if (chunk.size() < 2) return complete(std::move(completion));
    if (auto ready = ensureStream(); !ready) return std::unexpected(ready.error());
    auto entry = std::make_unique<PlaybackChunk>();
    entry->id = ++nextID_;
    // An odd trailing byte is dropped: 5 bytes give 2 frames.
    const qsizetype frames = chunk.size() / 2;
    entry->samples.resize(static_cast<std::size_t>(frames));
    for (qsizetype index = 0; index < frames; ++index) {
      // Scales to the range from -1 to just under 1: 16384 becomes 0.5 and -32768 becomes -1.
      entry->samples[static_cast<std::size_t>(index)] =
          static_cast<float>(qFromLittleEndian<std::int16_t>(chunk.constData() + index * 2)) / 32768.0f;
    }
    const std::uint64_t id = entry->id;
    // A chunk that would pass the limit is not played, yet it reports success and completes, so a
    // caller counting completions is not left waiting. Only frames not yet handed to the stream
    // count here.
    if (backlogFrames_ + entry->samples.size() > backlogFrameLimit) return complete(std::move(completion));
    backlogFrames_ += entry->samples.size();
    backlog_.push_back(std::move(entry));
    waiting_.push_back({id, std::nullopt, std::move(completion)});
    sendBacklog();
    if (!poll_.isActive()) poll_.start();
    return {};
  }

  void stopPlayer() override {
    // Without a stream no chunk was ever queued, so there is nothing to clear.
    if (!stream_) return;
    backlog_.clear();
    backlogFrames_ = 0;
    stream_->flush();
    engine_->chunks_.collect();
    // Completions of the interrupted chunks are dropped without being called.
    waiting_.clear();
    poll_.stop();
  }

  bool echoCancellationIsActive() const override {
    return path_ && path_->isEchoCancelling() && engine_ && engine_->farEndAttached_;
  }

 private:
  struct Waiting {
    std::uint64_t id;
    std::optional<std::uint64_t> endFrame;
    std::function<void()> completion;
  };

  std::expected<void, QString> complete(std::function<void()> completion) {
    // Runs from the event loop, so the completion never fires inside the caller's own play().
    if (completion) QTimer::singleShot(0, [completion] { completion(); });
    return {};
  }

  std::expected<void, QString> ensureStream() {
    // The stream stays set once opened, so the timer below is connected only once.
    if (stream_) return {};
    engine_ = std::make_unique<VoicePlaybackEngine>();
    AudioOutputStream::Options options;
    options.format = AudioFormat{voiceSampleRate, 1};
    options.name = "Voice";
    options.role = "phone";
    options.targetLatency = playbackLatency;
    auto stream = std::make_unique<AudioOutputStream>(*engine_, options);
    if (auto connected = stream->connect(); !connected) {
      // The stream refers to the engine, so it must go first. With both empty, the next call tries
      // again.
      stream.reset();
      engine_.reset();
      return std::unexpected(connected.error());
    }
    stream->setRunning(true);
    stream_ = std::move(stream);
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { completePlayed(); });
    return {};
  }

  // Hands the stream as many waiting chunks as its handoff takes, in order.
  void sendBacklog() {
    engine_->chunks_.collect();
    while (!backlog_.empty()) {
      // Read before send, which may take the chunk out of the pointer. A refused chunk stays at
      // the front, which keeps the order.
      const std::size_t frames = backlog_.front()->samples.size();
      if (!engine_->chunks_.send(backlog_.front())) return;
      backlog_.pop_front();
      backlogFrames_ -= frames;
    }
  }

  // Completions of the chunks whose last frame the listener has heard.
  void completePlayed() {
    while (auto played = engine_->played_.pop()) {
      for (auto& waiting : waiting_) {
        if (waiting.id == played->id) waiting.endFrame = played->endFrame;
      }
    }
    sendBacklog();
    const auto heard = stream_->playedTime();
    // Microseconds to frames: at 24 kHz, 20,000 µs is 480 frames, so a first chunk of 480 samples
    // is due exactly then. With no time known the result is 0 and nothing is due, as end frames
    // start at 1.
    const std::uint64_t heardFrames =
        heard ? static_cast<std::uint64_t>(heard->count()) * voiceSampleRate / 1'000'000 : 0;
    std::vector<std::function<void()>> due;
    std::erase_if(waiting_, [&](Waiting& waiting) {
      if (!waiting.endFrame || *waiting.endFrame > heardFrames) return false;
      due.push_back(std::move(waiting.completion));
      return true;
    });
    // Stopped before the completions run, so that a completion that calls play() can start the
    // timer again. They run from a separate list because play() and stopPlayer() change waiting_.
    if (waiting_.empty()) poll_.stop();
    for (auto& completion : due) {
      if (completion) completion();
    }
  }

  std::unique_ptr<VoicePlaybackEngine> engine_;
  std::unique_ptr<AudioOutputStream> stream_;
  std::unique_ptr<PulseAudioCapture> capture_;
  std::shared_ptr<CapturePath> path_;
  std::vector<Waiting> waiting_;
  std::deque<std::unique_ptr<PlaybackChunk>> backlog_;
  std::size_t backlogFrames_ = 0;
  QTimer poll_;
  std::uint64_t nextID_ = 0;
};

}  // namespace

std::unique_ptr<XAIRealtimeVoiceAudioIO> XAIRealtimeVoiceAudioIO::make() { return std::make_unique<PulseVoiceAudioIO>(); }

}  // namespace Orvanta
