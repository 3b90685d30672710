#include "app/games/sound/GameVoiceMixer.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "app/games/sound/GameVoiceEngine.h"
#include "app/platform/audio/AudioOutputStream.h"
#include "app/platform/threads/SerialPool.h"

namespace Orvanta {

namespace {

// One worker for every game's stream: its tasks run in the order given, so
// a start and a pause never pass each other. At exit it finishes the
// streams' ends still queued before the process goes.
QThreadPool& gameSoundWorker() {
  static SerialPool pool(QStringLiteral("Orvanta.gameSound"));
  return pool;
}

}  // namespace

struct GameVoiceMixer::Stream {
  Stream(const Options& options) : engine(options.voices, options.masterGain), options(options) {}

  GameVoiceEngine engine;
  const Options options;
  std::atomic<bool> unavailable{false};
  // Worker only (its tasks and the stream's end).
  std::mutex mutex;
  std::unique_ptr<AudioOutputStream> output;
  // Set by the mixer's end, so a start still queued connects nothing.
  std::atomic<bool> closing{false};
  // Main thread writes, the worker reads: never a lock the main thread waits on.
  std::atomic<bool> wanted{false};

  // On the worker: brings the stream to the state asked for last.
  void settle() {
    std::lock_guard lock(mutex);
    if (closing || unavailable.load()) return;
    const bool running = wanted.load();
    if (running && !output) {
      AudioOutputStream::Options streamOptions;
      streamOptions.format = AudioFormat{gameSoundSampleRate, GameVoiceEngine::channels};
      streamOptions.name = options.name;
      streamOptions.role = "game";
      auto made = std::make_unique<AudioOutputStream>(engine, streamOptions);
      if (!made->connect()) {
        unavailable.store(true);
        return;
      }
      output = std::move(made);
    }
    if (output) output->setRunning(running);
  }
};

GameVoiceMixer::GameVoiceMixer(Options options)
    : stream_(std::make_shared<Stream>(options)),
      held_(static_cast<std::size_t>(stream_->engine.voiceCount())),
      loops_(held_.size(), false) {}

GameVoiceMixer::~GameVoiceMixer() {
  if (stream_->options.output != Output::soundServer) return;
  // The stream ends on the worker; the sounds its voices may still read go
  // with it, freed only after it.
  stream_->closing.store(true);
  std::vector<GameSound> sounds = std::move(held_);
  for (auto& [sequence, sound] : retired_) sounds.push_back(std::move(sound));
  gameSoundWorker().start([stream = stream_, sounds = std::move(sounds)]() mutable {
    {
      std::lock_guard lock(stream->mutex);
      stream->output.reset();
    }
    sounds.clear();
  });
}

int GameVoiceMixer::voiceCount() const { return stream_->engine.voiceCount(); }

GameVoiceEngine& GameVoiceMixer::engine() { return stream_->engine; }

bool GameVoiceMixer::isUnavailable() const { return stream_->unavailable.load(); }

float GameVoiceMixer::gain(int voice) const { return stream_->engine.gain(voice); }
float GameVoiceMixer::pan(int voice) const { return stream_->engine.pan(voice); }
float GameVoiceMixer::rate(int voice) const { return stream_->engine.rate(voice); }

void GameVoiceMixer::collect() {
  const std::uint64_t processed = stream_->engine.processedSequence();
  std::erase_if(retired_, [processed](const auto& entry) { return entry.first <= processed; });
}

void GameVoiceMixer::send(int voice, int kind, GameSound sound, bool loops) {
  collect();
  if (isUnavailable()) return;
  GameVoiceCommand command;
  command.kind = static_cast<GameVoiceCommand::Kind>(kind);
  command.voice = voice;
  command.sound = sound.get();
  command.loops = loops;
  command.sequence = sequence_ + 1;
  // A full queue drops the command: game sound is optional, and the render
  // thread must never find a sound gone that it was told to play.
  if (!stream_->engine.post(command)) return;
  sequence_ = command.sequence;
  const auto release = [&](std::size_t index, GameSound next, bool nextLoops) {
    if (held_[index]) retired_.emplace_back(sequence_, std::move(held_[index]));
    held_[index] = std::move(next);
    loops_[index] = nextLoops;
  };
  if (command.kind == GameVoiceCommand::Kind::stopAll) {
    for (std::size_t i = 0; i < held_.size(); ++i) release(i, nullptr, false);
  } else {
    release(static_cast<std::size_t>(voice), std::move(sound), loops);
  }
}

void GameVoiceMixer::play(int voice, GameSound sound, float gain, float pan, bool loops, float rate) {
  if (voice < 0 || voice >= voiceCount() || !sound) return;
  setGain(voice, gain);
  setPan(voice, pan);
  setRate(voice, rate);
  send(voice, static_cast<int>(GameVoiceCommand::Kind::play), std::move(sound), loops);
}

// A voice given nothing since its last stop plays nothing: no command, so a
// game that stops every frame fills no queue while the stream is paused.
void GameVoiceMixer::stop(int voice) {
  if (voice < 0 || voice >= voiceCount() || !held_[static_cast<std::size_t>(voice)]) return;
  send(voice, static_cast<int>(GameVoiceCommand::Kind::stop), nullptr, false);
}

void GameVoiceMixer::stopAll() {
  if (std::none_of(held_.begin(), held_.end(), [](const GameSound& sound) { return sound != nullptr; })) return;
  send(0, static_cast<int>(GameVoiceCommand::Kind::stopAll), nullptr, false);
}

void GameVoiceMixer::setGain(int voice, float gain) {
  collect();
  if (voice >= 0 && voice < voiceCount()) stream_->engine.setGain(voice, gain);
}

void GameVoiceMixer::setPan(int voice, float pan) {
  collect();
  if (voice >= 0 && voice < voiceCount()) stream_->engine.setPan(voice, pan);
}

void GameVoiceMixer::setRate(int voice, float rate) {
  collect();
  if (voice >= 0 && voice < voiceCount()) stream_->engine.setRate(voice, rate);
}

void GameVoiceMixer::start() {
  collect();
  if (running_ || isUnavailable()) return;
  running_ = true;
  if (stream_->options.output != Output::soundServer) return;
  stream_->wanted.store(true);
  gameSoundWorker().start([stream = stream_] { stream->settle(); });
}

void GameVoiceMixer::pause() {
  if (!running_) return;
  running_ = false;
  if (stream_->options.output != Output::soundServer) return;
  stream_->wanted.store(false);
  gameSoundWorker().start([stream = stream_] { stream->settle(); });
}

}  // namespace Orvanta
