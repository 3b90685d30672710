#include "app/ai/voice/XAIRealtimeVoiceAudioIO.h"

#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "app/ai/voice/VoiceSignalProcessing.h"
#include "app/ai/voice/XAIRealtimeVoiceError.h"
#include "app/platform/audio/AudioCommandQueue.h"
#include "app/platform/audio/AudioEngine.h"
#include "app/platform/audio/AudioOutputStream.h"
#include "app/platform/audio/PulseAudioCapture.h"
#include "app/platform/audio/VoiceProcessor.h"

namespace Orvanta {

QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess> XAIRealtimeVoiceAudioIO::requestMicrophoneAccess() {
  co_return MicrophoneAccess::authorized;
}

namespace {

constexpr int captureRate = 48'000;
constexpr std::size_t captureFrameSamples = captureRate / 100;  // the processor's 10 ms
constexpr std::size_t farFrameSamples = voiceSampleRate / 100;
// max(rate / 30, 512): a chunk about every 33 ms.
constexpr std::size_t captureChunkSamples = std::max<std::size_t>(captureRate / 30, 512);
constexpr std::chrono::microseconds playbackLatency{50'000};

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

  std::size_t process(const AudioBlock& block) noexcept override {
    for (std::size_t frame = 0; frame < block.frames(); ++frame) {
      float value = 0;
      if (!current_) current_ = chunks_.receive();
      if (current_) {
        value = current_->samples[position_++];
        if (position_ >= current_->samples.size()) {
          played_.push({current_->id, framesMade_ + 1});
          chunks_.retire(current_);
          current_ = nullptr;
          position_ = 0;
        }
      }
      block.at(0, frame) = value;
      ++framesMade_;
      if (farEndAttached_.load(std::memory_order_relaxed)) (void)farEnd_.push(value);
    }
    return block.frames();
  }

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
  std::atomic<bool> farEndAttached_{false};

 private:
  PlaybackChunk* current_ = nullptr;
  std::size_t position_ = 0;
  std::uint64_t framesMade_ = 0;
};

// The capture's side: 10 ms frames through the processor, the far end
// taken from what the playback engine made, then the resampler.
struct VoiceCapturePath {
  std::unique_ptr<VoiceProcessor> processor;
  VoicePlaybackEngine* playback = nullptr;
  XAIRealtimeInputAudioProcessor resampler;
  XAIRealtimeVoiceAudioIO::LevelsHandler onLevels;
  XAIRealtimeVoiceAudioIO::AudioHandler onAudio;
  std::vector<std::int16_t> nearFrame;
  std::vector<std::int16_t> farFrame;
  std::vector<std::int16_t> processed;

  void take(std::span<const std::byte> bytes) {
    const std::size_t count = bytes.size() / 2;
    for (std::size_t index = 0; index < count; ++index) {
      nearFrame.push_back(qFromLittleEndian<std::int16_t>(bytes.data() + index * 2));
      if (nearFrame.size() < captureFrameSamples) continue;
      feedFarEnd();
      std::span<std::int16_t> frame(nearFrame);
      (void)processor->processNearEnd(frame);
      processed.insert(processed.end(), nearFrame.begin(), nearFrame.end());
      nearFrame.clear();
    }
    if (processed.size() < captureChunkSamples) return;
    auto chunk = resampler.process(processed);
    processed.clear();
    if (!chunk || chunk->isEmpty()) return;
    onLevels(pcm16Levels(*chunk));
    onAudio(*chunk);
  }

  // 10 ms of the far end at 24 kHz, doubled to the capture's rate.
  void feedFarEnd() {
    farFrame.resize(captureFrameSamples);
    float previous = 0;
    for (std::size_t index = 0; index < farFrameSamples; ++index) {
      const float value = playback ? playback->farEnd_.pop().value_or(0.0f) : 0.0f;
      const float middle = (previous + value) / 2;
      farFrame[index * 2] = static_cast<std::int16_t>(std::clamp(middle * 32767.0f, -32768.0f, 32767.0f));
      farFrame[index * 2 + 1] = static_cast<std::int16_t>(std::clamp(value * 32767.0f, -32768.0f, 32767.0f));
      previous = value;
    }
    (void)processor->feedFarEnd(std::span<const std::int16_t>(farFrame));
  }
};

class PulseVoiceAudioIO final : public XAIRealtimeVoiceAudioIO {
 public:
  ~PulseVoiceAudioIO() override {
    stopCapture();
    stream_.reset();
  }

  std::expected<void, QString> startCapture(LevelsHandler onLevels, AudioHandler onAudio) override {
    stopCapture();
    const QString unavailable = message(XAIRealtimeVoiceError::of(XAIRealtimeVoiceError::Kind::microphoneUnavailable));
    // The far end must be playing into the processor before the echo can go.
    if (auto ready = ensureStream(); !ready) return std::unexpected(unavailable);
    VoiceProcessingSettings settings;
    settings.sampleRate = captureRate;
    settings.noiseSuppression = NoiseSuppressionLevel::moderate;
    settings.gainControl = true;
    settings.echoCancellation = true;
    // The far end is fed when it is made; its echo reaches the capture after
    // the output's latency and one capture frame.
    settings.echoDelayMilliseconds =
        static_cast<int>(playbackLatency.count() / 1000) + static_cast<int>(captureChunkSamples * 1000 / captureRate);
    auto processor = VoiceProcessor::make(settings);
    if (!processor) {
      return std::unexpected(message(XAIRealtimeVoiceError::of(XAIRealtimeVoiceError::Kind::echoCancellationUnavailable)));
    }
    auto resampler = XAIRealtimeInputAudioProcessor::make(captureRate, 1);
    if (!resampler) return std::unexpected(unavailable);
    auto path = std::make_shared<VoiceCapturePath>(VoiceCapturePath{std::move(*processor), engine_.get(),
                                                                    std::move(*resampler), std::move(onLevels),
                                                                    std::move(onAudio), {}, {}, {}});
    path->nearFrame.reserve(captureFrameSamples);
    path->processed.reserve(captureChunkSamples * 2);
    // Drop what was made before the processor could hear it.
    while (engine_->farEnd_.pop()) {
    }
    engine_->farEndAttached_ = true;
    PulseAudioCapture::Options options;
    options.streamName = QStringLiteral("Voice");
    options.channels = 1;
    options.sampleRate = captureRate;
    options.sampleFormat = PulseAudioCapture::SampleFormat::signed16;
    options.fragmentFrames = static_cast<int>(captureFrameSamples);
    options.readyWithin = std::chrono::milliseconds(3'000);
    auto capture = PulseAudioCapture::start(options, [path](std::span<const std::byte> bytes) { path->take(bytes); });
    if (!capture) {
      engine_->farEndAttached_ = false;
      return std::unexpected(unavailable);
    }
    capture_ = std::move(*capture);
    path_ = path;
    return {};
  }

  void stopCapture() override {
    if (capture_) capture_->stop();
    capture_.reset();
    path_.reset();
    if (engine_) engine_->farEndAttached_ = false;
  }

  std::expected<void, QString> play(const QByteArray& chunk, std::function<void()> completion) override {
    if (chunk.size() < 2) return complete(std::move(completion));
    if (auto ready = ensureStream(); !ready) return std::unexpected(ready.error());
    auto entry = std::make_unique<PlaybackChunk>();
    entry->id = ++nextID_;
    const qsizetype frames = chunk.size() / 2;
    entry->samples.resize(static_cast<std::size_t>(frames));
    for (qsizetype index = 0; index < frames; ++index) {
      entry->samples[static_cast<std::size_t>(index)] =
          static_cast<float>(qFromLittleEndian<std::int16_t>(chunk.constData() + index * 2)) / 32768.0f;
    }
    const std::uint64_t id = entry->id;
    engine_->chunks_.collect();
    if (!engine_->chunks_.send(entry)) return complete(std::move(completion));
    waiting_.push_back({id, std::nullopt, std::move(completion)});
    if (!poll_.isActive()) poll_.start();
    return {};
  }

  void stopPlayer() override {
    if (!stream_) return;
    stream_->flush();
    engine_->chunks_.collect();
    waiting_.clear();
    poll_.stop();
  }

  bool echoCancellationIsActive() const override {
    return path_ && path_->processor->settings().echoCancellation && engine_ && engine_->farEndAttached_;
  }

 private:
  struct Waiting {
    std::uint64_t id;
    std::optional<std::uint64_t> endFrame;
    std::function<void()> completion;
  };

  std::expected<void, QString> complete(std::function<void()> completion) {
    if (completion) QTimer::singleShot(0, [completion] { completion(); });
    return {};
  }

  std::expected<void, QString> ensureStream() {
    if (stream_) return {};
    engine_ = std::make_unique<VoicePlaybackEngine>();
    AudioOutputStream::Options options;
    options.format = AudioFormat{voiceSampleRate, 1};
    options.name = "Voice";
    options.role = "phone";
    options.targetLatency = playbackLatency;
    auto stream = std::make_unique<AudioOutputStream>(*engine_, options);
    if (auto connected = stream->connect(); !connected) {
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

  // Completions of the chunks whose last frame the listener has heard.
  void completePlayed() {
    while (auto played = engine_->played_.pop()) {
      for (auto& waiting : waiting_) {
        if (waiting.id == played->id) waiting.endFrame = played->endFrame;
      }
    }
    engine_->chunks_.collect();
    const auto heard = stream_->playedTime();
    const std::uint64_t heardFrames =
        heard ? static_cast<std::uint64_t>(heard->count()) * voiceSampleRate / 1'000'000 : 0;
    std::vector<std::function<void()>> due;
    std::erase_if(waiting_, [&](Waiting& waiting) {
      if (!waiting.endFrame || *waiting.endFrame > heardFrames) return false;
      due.push_back(std::move(waiting.completion));
      return true;
    });
    if (waiting_.empty()) poll_.stop();
    for (auto& completion : due) {
      if (completion) completion();
    }
  }

  std::unique_ptr<VoicePlaybackEngine> engine_;
  std::unique_ptr<AudioOutputStream> stream_;
  std::unique_ptr<PulseAudioCapture> capture_;
  std::shared_ptr<VoiceCapturePath> path_;
  std::vector<Waiting> waiting_;
  QTimer poll_;
  std::uint64_t nextID_ = 0;
};

}  // namespace

std::unique_ptr<XAIRealtimeVoiceAudioIO> XAIRealtimeVoiceAudioIO::make() { return std::make_unique<PulseVoiceAudioIO>(); }

}  // namespace Orvanta
