#pragma once
// The games' voice mixer: a small, fixed set of voices on one stereo output
// stream of the sound layer. A voice plays one sound once (a cue) or in a
// loop (an engine, a hiss), at a gain, a pan (-1 left ... 1 right) and a
// playback rate; the stream is started on the first sound and paused when
// the game falls silent. RallyAudio, the lander's and the arena's sounds
// are each one mixer with their own voices (docs/game-sound.md).
//
// Owner: one game sound object (one per session). Thread: main thread only;
// every call returns at once. Connecting, starting and pausing the stream
// run on the game sound worker, never on the calling thread, and so does
// the stream's end when the mixer goes.
// Failures: when the stream cannot connect, isUnavailable() turns true (a
// moment after the start that found it out) and stays true; every later
// sound is dropped.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/games/sound/GameSoundBuffer.h"

namespace Orvanta {

class GameVoiceEngine;

class GameVoiceMixer {
 public:
  enum class Output {
    // The default sink of the sound server.
    soundServer,
    // No stream: whoever holds engine() renders it (tests, exports).
    none,
  };
  struct Options {
    int voices = 1;
    // Applied to the sum of the voices.
    float masterGain = 1;
    Output output = Output::soundServer;
    // The stream's name on the sound server.
    const char* name = "Game";
  };

  explicit GameVoiceMixer(Options options);
  ~GameVoiceMixer();
  GameVoiceMixer(const GameVoiceMixer&) = delete;
  GameVoiceMixer& operator=(const GameVoiceMixer&) = delete;

  int voiceCount() const;

  // Starts `sound` on the voice from its first frame, replacing what the
  // voice played, at the given level, place and rate.
  void play(int voice, GameSound sound, float gain, float pan = 0, bool loops = false, float rate = 1);
  void stop(int voice);
  void stopAll();
  void setGain(int voice, float gain);
  void setPan(int voice, float pan);
  void setRate(int voice, float rate);

  // The stream: started (uncorked, connected on the first start) or paused
  // (corked). Both ask the worker and return at once.
  void start();
  void pause();
  bool isRunning() const { return running_; }
  bool isUnavailable() const;

  // What the voice was last given (none after a stop), and its settings.
  const GameSound& sound(int voice) const { return held_[static_cast<std::size_t>(voice)]; }
  float gain(int voice) const;
  float pan(int voice) const;
  float rate(int voice) const;
  bool loops(int voice) const { return loops_[static_cast<std::size_t>(voice)]; }

  // Commands handed to the render thread so far.
  std::uint64_t commandsSent() const { return sequence_; }
  // Sounds kept only until the render thread lets go of them.
  std::size_t retiredCount() const { return retired_.size(); }

  GameVoiceEngine& engine();

 private:
  struct Stream;
  void send(int voice, int kind, GameSound sound, bool loops);
  void collect();

  std::shared_ptr<Stream> stream_;
  bool running_ = false;
  std::uint64_t sequence_ = 0;
  std::vector<GameSound> held_;
  std::vector<bool> loops_;
  // Sounds a voice let go of, kept until the render thread has applied the
  // command with that sequence.
  std::vector<std::pair<std::uint64_t, GameSound>> retired_;
};

}  // namespace Orvanta
