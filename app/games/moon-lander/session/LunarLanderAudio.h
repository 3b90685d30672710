#pragma once
// The lander's four sounds, made in code: the main engine's rumble and the
// attitude thrusters' hiss, looped while they fire, and two impacts played
// once, a leg snapping and the break-up. Three voices of one game voice
// mixer (main, thrusters, impact); the stream starts with the first sound
// and pauses when all are silent.
//
// Owner: the lander session, made on the first frame that needs a sound and
// dropped when the game is dismissed. Thread: main thread only; the impact's
// release waits on the session's clock.
// Failures: when the sound server cannot be reached, `unavailable` latches
// and every later request does nothing.
#include <array>
#include <memory>
#include <vector>

#include "app/games/sound/GameVoiceMixer.h"

namespace Orvanta {

class Clock;
class ClockTimer;

class LunarLanderAudio {
 public:
  enum class Effect { engine, rcs, leg, breakup };
  static constexpr int mainVoice = 0, rcsVoice = 1, impactVoice = 2;

  // Frames and release wait (the length plus 0.05 s) of an effect.
  static std::size_t frameCount(Effect effect);
  static double releaseWait(Effect effect);
  static std::vector<float> makeBuffer(Effect effect);

  explicit LunarLanderAudio(std::shared_ptr<Clock> clock,
                            GameVoiceMixer::Output output = GameVoiceMixer::Output::soundServer);
  ~LunarLanderAudio();
  LunarLanderAudio(const LunarLanderAudio&) = delete;
  LunarLanderAudio& operator=(const LunarLanderAudio&) = delete;

  bool startEngineIfNeeded();
  // The frame's request for the two loops.
  void setThrust(bool main, bool rcs);
  void playImpact(bool breakup);
  // Silences everything at once.
  void stop();

  bool isUnavailable() const { return unavailable_; }
  bool isMainOn() const { return mainOn_; }
  bool isRCSOn() const { return rcsOn_; }
  bool isImpacting() const { return impacting_; }
  GameVoiceMixer& mixer() { return mixer_; }
  const GameVoiceMixer& mixer() const { return mixer_; }

 private:
  GameSound buffer(Effect effect);
  void pauseIfSilent();

  std::shared_ptr<Clock> clock_;
  GameVoiceMixer mixer_;
  std::array<GameSound, 4> buffers_;
  std::unique_ptr<ClockTimer> impactEnd_;
  bool impacting_ = false;
  bool mainOn_ = false;
  bool rcsOn_ = false;
  bool unavailable_ = false;
};

}  // namespace Orvanta
