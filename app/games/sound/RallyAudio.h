#pragma once
// Every sound of a rally race, made in code: a looping motor whose pitch and
// level follow the viewed buggy, a looping boost hiss placed at the loudest
// boosting buggy, and one-shot cues for the engine's events, skids and
// engaging reverse, on five one-shot voices and a motor voice of one game
// voice mixer. The stream starts with the first sound and pauses whenever
// nothing sounds. Muting is the session's.
//
// Owner: the rally session (or the arena's), made on first need. Thread:
// main thread only; its pause waits on the session's clock.
// Failures: when the sound server cannot be reached, `unavailable` latches
// and every later request returns at once.
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/games/rally-engine/RallyMath.h"
#include "app/games/rally-engine/RallyRecords.h"
#include "app/games/sound/GameSoundBank.h"
#include "app/games/sound/GameVoiceMixer.h"

namespace Orvanta {

class Clock;
class ClockTimer;

struct RallyMotorTone {
  float rate = 0.7f;
  float volume = 0;
  void update(bool loaded, double speed, double dt);
};

struct RallyBoostTone {
  float volume = 0;
  void approach(double goal, double dt);
};

class RallyAudio {
 public:
  static constexpr int oneShotVoices = 5;
  // Voice 5 of the one-shots carries the boost loop while it runs.
  static constexpr int boostVoice = 4;
  static constexpr int motorVoice = 5;

  explicit RallyAudio(std::shared_ptr<Clock> clock, GameVoiceMixer::Output output = GameVoiceMixer::Output::soundServer);
  ~RallyAudio();
  RallyAudio(const RallyAudio&) = delete;
  RallyAudio& operator=(const RallyAudio&) = delete;

  // Gain 0...1 and pan -0.85...0.85 of a sound at `source` for a listener
  // whose right hand points along `right`.
  static std::pair<float, float> gainAndPan(Rally::Vec3 source, Rally::Vec3 listener, Rally::Vec3 right);

  void play(const Rally::RallyEvent& event, float gain, float pan);
  // One named sound at `gain` (nothing at or below the audible floor) on the
  // voice that started longest ago; the arena's cues come this way too.
  void playNamed(const std::string& name, int variant, float gain, float pan);
  void updateMotor(const Rally::RallyBody& body, bool loaded, const Rally::RallySetup& setup, bool suppressSkid,
                   Rally::RallyStage stage);
  void stopMotor();
  void updateBoost(Rally::Vec3 listener, Rally::Vec3 right, const std::vector<Rally::RallyBody>& bodies,
                   const std::vector<Rally::RallySetup>& setups);
  void stopBoost();
  void stop();

  // What the tests and the docs read.
  bool isUnavailable() const { return unavailable_; }
  bool isMotorRunning() const { return motorRunning_; }
  bool isBoostRunning() const { return boostRunning_; }
  bool isBoostRequested() const { return boostRequested_; }
  bool isQuietPending() const { return quiet_ != nullptr; }
  const std::array<double, oneShotVoices>& ends() const { return ends_; }
  const RallyMotorTone& tone() const { return tone_; }
  const RallyBoostTone& boostTone() const { return boostTone_; }
  const GameSoundBank& bank() const { return bank_; }
  GameVoiceMixer& mixer() { return mixer_; }
  const GameVoiceMixer& mixer() const { return mixer_; }

 private:
  struct BoostTarget {
    std::size_t index;
    float gain;
    float pan;
  };
  bool startEngineIfNeeded();
  GameSound buffer(const std::string& name, int variant);
  static bool isSkidding(const Rally::RallyBody& body, const Rally::RallySetup& setup, bool suppress);
  static std::optional<BoostTarget> boostTarget(const std::vector<Rally::RallyBody>& bodies,
                                                const std::vector<Rally::RallySetup>& setups, Rally::Vec3 listener,
                                                Rally::Vec3 right);
  double latestEnd() const;
  void pauseIfSilent(double now);

  std::shared_ptr<Clock> clock_;
  GameVoiceMixer mixer_;
  std::array<double, oneShotVoices> ends_{};
  GameSound motorBuffer_;
  GameSound boostBuffer_;
  RallyBoostTone boostTone_;
  double lastBoostTime_ = 0;
  float lastBoostPan_ = 0;
  float lastBoostGain_ = 0;
  bool boostRequested_ = false;
  bool boostRunning_ = false;
  RallyMotorTone tone_;
  bool motorRunning_ = false;
  GameSoundBank bank_;
  std::unique_ptr<ClockTimer> quiet_;
  double lastDrive_ = 0;
  double lastSkid_ = 0;
  bool unavailable_ = false;
  bool reversing_ = false;
};

}  // namespace Orvanta
