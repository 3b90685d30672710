#include "app/synth/service/SynthAudioEngine.h"

#include "app/platform/audio/PulseControl.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <thread>
#include <utility>

namespace Orvanta {

namespace {

// A stream on `engine`, or none and why.
std::pair<std::unique_ptr<AudioOutputStream>, std::optional<QString>> connectedStream(
    AudioEngine& engine, const AudioOutputStream::Options& options) {
  auto stream = std::make_unique<AudioOutputStream>(engine, options);
  if (auto made = stream->connect(); !made) return {nullptr, made.error()};
  return {std::move(stream), std::nullopt};
}

}  // namespace

// Lock-free on the stream's side: process() counts itself in and out, and
// release() and close() wait only for a block that already runs. A corked
// stream still asks for blocks: while closed the link answers them with
// silence, so the engine runs on one thread at a time (the stream's while
// the service has it running, the main thread's stopped-state apply else).
class SynthAudioEngine::Link final : public AudioEngine {
 public:
  explicit Link(AudioEngine& engine) : layout_(engine.layout()), engine_(&engine) {}

  AudioLayout layout() const override { return layout_; }
  void prepare(const AudioFormat& format) override {
    if (auto* engine = engine_.load()) engine->prepare(format);
  }
  void reset() override {
    if (auto* engine = engine_.load()) engine->reset();
  }
  std::size_t process(const AudioBlock& block) noexcept override {
    inside_.fetch_add(1);
    auto* engine = engine_.load();
    std::size_t frames = 0;
    if (engine && open_.load()) {
      frames = engine->process(block);
    } else if (engine) {
      for (int channel = 0; channel < block.channels(); ++channel)
        for (std::size_t frame = 0; frame < block.frames(); ++frame) block.at(channel, frame) = 0.0f;
      frames = block.frames();
    }
    inside_.fetch_sub(1);
    return frames;
  }
  void open() { open_.store(true); }
  void close() {
    open_.store(false);
    waitOut();
  }
  void release() {
    engine_.store(nullptr);
    waitOut();
  }

 private:
  void waitOut() const {
    while (inside_.load() != 0) std::this_thread::yield();
  }

  const AudioLayout layout_;
  std::atomic<AudioEngine*> engine_;
  std::atomic<bool> open_{false};
  std::atomic<int> inside_{0};
};

SynthAudioEngine::SynthAudioEngine(SynthRenderEngine& engine)
    : engine_(engine), link_(std::make_shared<Link>(engine)) {}

SynthAudioEngine::~SynthAudioEngine() {
  // A stream still being made on a worker keeps the link, not the engine.
  link_->release();
}

bool SynthAudioEngine::isRunning() const { return running_ && !(stream_ && stream_->serverLost()); }

void SynthAudioEngine::start() {
  wanted_ = true;
  // A stream whose server went away plays nothing again: a new one is made.
  if (stream_ && stream_->serverLost()) {
    link_->close();
    stream_.reset();
    running_ = false;
  }
  if (running_ || connecting_) return;
  if (stream_) {
    link_->open();
    stream_->setRunning(true);
    running_ = true;
    errorDescription_.reset();
    return;
  }
  AudioOutputStream::Options options;
  options.format = AudioFormat{SynthRenderEngine::sampleRate, 2};
  options.name = "Synthesizer";
  options.role = "music";
  // Keys are heard within a few blocks.
  options.targetLatency = std::chrono::microseconds(30'000);
  // Every connection waits for the server's answers off the main thread: a
  // server that does not answer would hold the GUI for the sound layer's
  // whole time limit.
  if (QCoreApplication::instance() == nullptr) {
    // No event loop to answer on (a tool without an application): in place.
    auto [stream, error] = connectedStream(*link_, options);
    connected(std::move(stream), std::move(error));
    return;
  }
  connecting_ = true;
  QPointer<QObject> context(&context_);
  QThreadPool::globalInstance()->start([this, context, link = link_, options] {
    // Bounded as on the main thread: a server that never answers holds no
    // pool thread for long.
    const audio::BoundedSoundServerCalls bounded;
    auto [made, error] = connectedStream(*link, options);
    auto stream = std::make_shared<std::unique_ptr<AudioOutputStream>>(std::move(made));
    QMetaObject::invokeMethod(
        qApp, [this, context, stream, error = std::move(error)] {
          if (context) connected(std::move(*stream), error);
        },
        Qt::QueuedConnection);
  });
}

void SynthAudioEngine::connected(std::unique_ptr<AudioOutputStream> stream, std::optional<QString> error) {
  connecting_ = false;
  errorDescription_ = std::move(error);
  stream_ = std::move(stream);
  if (stream_ && wanted_) {
    link_->open();
    stream_->setRunning(true);
    running_ = true;
  }
  if (connectionEnded) connectionEnded();
}

void SynthAudioEngine::pause() {
  wanted_ = false;
  if (!stream_ || !running_) return;
  link_->close();
  stream_->setRunning(false);
  running_ = false;
}

}  // namespace Orvanta
