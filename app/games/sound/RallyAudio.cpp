/*
 * Turns race state into mixer commands. One-shot cues go through playNamed(), which picks a voice
 * and writes its expected end into ends_; updateMotor() and updateBoost() run once per update and
 * steer two looping voices by smoothed rate and gain. ends_ decides both which voice a new cue
 * takes and when the stream may pause, while motorRunning_ and boostRunning_ hold off that pause
 * for the loops, which have no end time.
 */
#include "app/games/sound/RallyAudio.h"

#include <algorithm>
#include <cmath>

#include "app/games/sound/RallySoundSynthesis.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

using namespace Rally;

namespace {

// One floor for three decisions: whether a cue is played, whether a booster counts as a target,
// and when the fading boost loop ends.
constexpr float audibleGain = 0.005f;

// Share of the remaining distance to cover in dt, so the glide is the same at any update rate.
// With dt 1/30 and a time constant of 0.12 it is about 0.24. The clamp keeps a long stall from
// jumping to the target and turns a negative dt into no movement.
float smoothing(double dt, double timeConstant) {
  const double h = std::clamp(dt, 0.0, 0.1);
  return static_cast<float>(1 - std::exp(-h / timeConstant));
}

// The extra voice is the motor's, index 5; the boost loop borrows the last one-shot voice instead.
GameVoiceMixer::Options mixerOptions(GameVoiceMixer::Output output) {
  GameVoiceMixer::Options options;
  options.voices = RallyAudio::oneShotVoices + 1;
  options.masterGain = 0.7f;
  options.output = output;
  options.name = "Rally";
  return options;
}

}  // namespace

// Pitch climbs with speed up to a ceiling: unloaded at speed 20 it aims for 0.7 + 0.54 = 1.24, and
// the 2.8 cap is met near speed 78. Volume has just two levels per load state, split at speed 0.5,
// and settles faster than the rate.
void RallyMotorTone::update(bool loaded, double speed, double dt) {
  const double targetRate = std::min(0.7 + (loaded ? 0.12 : 0.0) + 0.027 * std::max(speed, 0.0), 2.8);
  const double targetVolume = speed > 0.5 ? (loaded ? 0.72 : 0.35) : (loaded ? 0.48 : 0.22);
  rate += static_cast<float>((targetRate - rate) * smoothing(dt, 0.28));
  volume += static_cast<float>((targetVolume - volume) * smoothing(dt, 0.12));
}

// Swells in quickly and dies away more slowly.
void RallyBoostTone::approach(double goal, double dt) {
  const double timeConstant = goal > volume ? 0.045 : 0.11;
  volume += static_cast<float>((goal - volume) * smoothing(dt, timeConstant));
}

RallyAudio::RallyAudio(std::shared_ptr<Clock> clock, GameVoiceMixer::Output output)
    : clock_(std::move(clock)), mixer_(mixerOptions(output)) {}

// Defaulted here because ClockTimer is only forward declared in the header, and destroying quiet_
// needs the complete type.
RallyAudio::~RallyAudio() = default;

// Full gain up to 8 units, half at 32 (near is 24, so 1 / (1 + 1)), and a linear fade from 100
// units to silence at 140. `right` must have unit length for the pan to be a plain sideways share.
// The floor of 12 avoids dividing by zero and draws close sources to the middle: 3 units to the
// right pans 0.25, not hard over.
std::pair<float, float> RallyAudio::gainAndPan(Vec3 source, Vec3 listener, Vec3 right) {
  const Vec3 d = source - listener;
  const double r = length(d);
  const double fade = clamp((140 - r) / 40, 0, 1);
  const double near = std::max(r - 8, 0.0);
  const double gain = fade / (1 + (near / 24) * (near / 24));
  const double pan = clamp(dot(d, right) / std::max(r, 12.0), -0.85, 0.85);
  return {static_cast<float>(gain), static_cast<float>(pan)};
}

// True means the start was asked for, not that the stream has connected. A failed connection shows
// up later, which is why the entry points read isUnavailable() again.
bool RallyAudio::startEngineIfNeeded() {
  if (mixer_.isUnavailable()) unavailable_ = true;
  if (unavailable_) return false;
  if (!mixer_.isRunning()) mixer_.start();
  return true;
}

double RallyAudio::latestEnd() const { return *std::max_element(ends_.begin(), ends_.end()); }

// Looks at one-shots alone, so callers check first that the other loop is not running.
void RallyAudio::pauseIfSilent(double now) {
  if (latestEnd() <= now) mixer_.pause();
}

// The variant is part of the key, as in "skid.0" and "skid.1", because the two differ in samples;
// synthesis itself only tells zero from non-zero.
GameSound RallyAudio::buffer(const std::string& name, int variant) {
  return bank_.sound(name + "." + std::to_string(variant),
                     [&] { return makeGameSound(rallyEffectBuffer(name, variant != 0)); });
}

void RallyAudio::playNamed(const std::string& name, int variant, float gain, float pan) {
  if (mixer_.isUnavailable()) unavailable_ = true;
  // Written as a negation so that a NaN gain is refused too.
  if (unavailable_ || !(gain > audibleGain)) return;
  if (!startEngineIfNeeded()) return;
  const double now = clock_->uptime();
  // The boost loop plays on the last one-shot voice. The "boost" cue stays off it as well, or the
  // loop starting there would cut the cue short.
  const int candidates = boostRunning_ || name == "boost" ? oneShotVoices - 1 : oneShotVoices;
  // Takes the voice whose sound ends first: a silent one if there is any, else the one nearest its
  // end. Ties go to the lowest index.
  int chosen = 0;
  for (int voice = 1; voice < candidates; ++voice) {
    if (ends_[static_cast<std::size_t>(voice)] < ends_[static_cast<std::size_t>(chosen)]) chosen = voice;
  }
  const GameSound sound = buffer(name, variant);
  if (!sound) return;
  mixer_.play(chosen, sound, std::min(gain, 1.0f), std::clamp(pan, -1.0f, 1.0f));
  ends_[static_cast<std::size_t>(chosen)] = now + sound->seconds();
  // Waits for the longest cue still sounding, not just this one, plus a small margin.
  const double delay = std::max(latestEnd() - now, 0.0) + 0.05;
  // Replacing the timer cancels the older pause.
  quiet_ = clock_->startTimer(delay, [this] {
    // If a loop is running now, stopMotor() or stopBoost() makes the pause later.
    if (!motorRunning_ && !boostRunning_) mixer_.pause();
    quiet_.reset();
  });
}

void RallyAudio::play(const RallyEvent& event, float gain, float pan) {
  std::string name;
  if (event.kind == RallyEventKind::bump) {
    name = "bump-" + std::string(rawValue(event.material.value_or(RallyEventMaterial::gravel)));
  } else {
    name = std::string(rawValue(event.kind));
  }
  int variant = 0;
  switch (event.kind) {
    case RallyEventKind::bump:
    case RallyEventKind::recover:
    case RallyEventKind::rustle:
    case RallyEventKind::rabbit:
    case RallyEventKind::tumble:
    case RallyEventKind::fall:
    case RallyEventKind::boost:
    // Mixes bits 0 and 2 of the id, so ids 0 to 7 give 0, 1, 0, 1, 1, 0, 1, 0: less regular than
    // plain alternation, yet the same for the same event.
    case RallyEventKind::splash: variant = static_cast<int>((event.id & 1) ^ ((event.id >> 2) & 1)); break;
    default: break;
  }
  // A peer's frame may carry any number: a level from below zero or from
  // something not finite stays at a quarter.
  const double intensity = event.intensity ? *event.intensity : 1.0;
  // The root lifts weak events: intensity 0.25 gives level 0.5 and a factor of 0.625. A missing
  // intensity counts as full.
  const double level = std::isfinite(intensity) ? std::sqrt(std::max(intensity, 0.0)) : 0.0;
  playNamed(name, variant, static_cast<float>(gain * (0.25 + 0.75 * level)), pan);
}

void RallyAudio::updateMotor(const RallyBody& body, bool loaded, const RallySetup& setup, bool suppressSkid,
                             RallyStage stage) {
  if (body.fallen) {
    stopMotor();
    return;
  }
  // Sounds on the change into reverse, not while reversing goes on.
  if (body.reversing && !reversing_) playNamed("reverse", 0, 0.6f, 0);
  reversing_ = body.reversing;
  const double now = clock_->uptime();
  if (mixer_.isUnavailable()) unavailable_ = true;
  if (unavailable_) return;
  // Zero marks no earlier update, so the first step assumes a thirtieth of a second.
  const double dt = lastDrive_ > 0 ? now - lastDrive_ : 1.0 / 30;
  tone_.update(loaded, length(body.velocity), dt);
  lastDrive_ = now;
  mixer_.setRate(motorVoice, tone_.rate);
  mixer_.setGain(motorVoice, tone_.volume);
  if (!motorRunning_) {
    if (!startEngineIfNeeded()) return;
    if (!motorBuffer_) motorBuffer_ = makeGameSound(rallyMotorBuffer());
    mixer_.play(motorVoice, motorBuffer_, tone_.volume, 0, true, tone_.rate);
    motorRunning_ = true;
  }
  // Cues last 0.3 s and may repeat after 0.26 s, so a long skid overlaps itself without a gap.
  if (isSkidding(body, setup, suppressSkid) && now - lastSkid_ > 0.26) {
    lastSkid_ = now;
    // Flips every seventh of a second: 10.0 gives 70 and variant 0, 10.2 gives 71 and variant 1.
    const int variant = static_cast<int>(static_cast<long long>(std::floor(now * 7)) % 2);
    playNamed(stage == RallyStage::alpine ? "skid-ice" : "skid", std::abs(variant), 0.35f, 0);
  }
}

// Resetting the tone makes the next start swell up from silence at the idle rate.
void RallyAudio::stopMotor() {
  mixer_.stop(motorVoice);
  motorRunning_ = false;
  tone_ = {};
  lastDrive_ = 0;
  reversing_ = false;
  if (!boostRunning_) pauseIfSilent(clock_->uptime());
}

bool RallyAudio::isSkidding(const RallyBody& body, const RallySetup& setup, bool suppress) {
  if (body.fallen || suppress) return false;
  const Quat q = body.rotation;
  // For a unit quaternion this is the height of the body's own up axis: 1 upright, 0 on its side,
  // -1 on its roof. The limit of 0.15 allows a tilt of roughly 81 degrees.
  const double upright = q.w * q.w - q.x * q.x + q.y * q.y - q.z * q.z;
  if (!(upright > 0.15)) return false;
  const bool compressed =
      std::any_of(body.wheels.begin(), body.wheels.end(), [&](double wheel) { return wheel < setup.rideHeight - 0.005; });
  // Steering and speed trade off: at half steering the speed must exceed 14.
  return compressed && std::fabs(body.steering) * length(body.velocity) > 7;
}

std::optional<RallyAudio::BoostTarget> RallyAudio::boostTarget(const std::vector<RallyBody>& bodies,
                                                               const std::vector<RallySetup>& setups, Vec3 listener,
                                                               Vec3 right) {
  // Bodies and setups are paired by index, so unequal lengths give no target.
  if (bodies.empty() || bodies.size() != setups.size()) return std::nullopt;
  std::optional<BoostTarget> best;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const RallyBody& body = bodies[i];
    const int boosters = setups[i].boosterCount();
    if (body.boostActive != true || body.fallen || boosters < 1) continue;
    auto [gain, pan] = gainAndPan(body.position, listener, right);
    gain *= boosters == 2 ? 0.85f : 0.68f;
    if (gain > audibleGain && (!best || gain > best->gain)) best = BoostTarget{i, gain, pan};
  }
  return best;
}

void RallyAudio::updateBoost(Vec3 listener, Vec3 right, const std::vector<RallyBody>& bodies,
                             const std::vector<RallySetup>& setups) {
  if (mixer_.isUnavailable()) unavailable_ = true;
  if (unavailable_) return;
  const auto target = boostTarget(bodies, setups, listener, right);
  const double now = clock_->uptime();
  if (target) {
    lastBoostPan_ = target->pan;
    lastBoostGain_ = target->gain;
  } else if (boostRequested_) {
    // Runs once, on the update where the target vanishes; the stored gain and pan stand in for the
    // target that is gone.
    playNamed("boostRelease", 0, lastBoostGain_ * 0.65f, lastBoostPan_);
  }
  boostRequested_ = target.has_value();
  const double dt = lastBoostTime_ > 0 ? now - lastBoostTime_ : 1.0 / 30;
  boostTone_.approach(target ? target->gain : 0.0, dt);
  lastBoostTime_ = now;
  if (!target && !boostRunning_) return;
  if (target && !boostRunning_) {
    if (!startEngineIfNeeded()) return;
    if (!boostBuffer_) boostBuffer_ = makeGameSound(rallyBoostBuffer());
    // The loop replaces whatever cue had this voice, so its old end time must not delay a pause.
    ends_[boostVoice] = 0;
    mixer_.play(boostVoice, boostBuffer_, boostTone_.volume, lastBoostPan_, true);
    boostRunning_ = true;
  }
  mixer_.setGain(boostVoice, boostTone_.volume);
  mixer_.setPan(boostVoice, lastBoostPan_);
  // The loop outlives its target until the fade is inaudible: from 0.5 down to 0.005 takes about
  // half a second.
  if (!target && boostTone_.volume < audibleGain) stopBoost();
}

void RallyAudio::stopBoost() {
  // Without the loop this voice may be carrying an ordinary cue, which must play on.
  if (boostRunning_) {
    mixer_.stop(boostVoice);
    ends_[boostVoice] = 0;
  }
  boostRequested_ = boostRunning_ = false;
  boostTone_.volume = 0;
  lastBoostTime_ = 0;
  lastBoostGain_ = 0;
  if (!motorRunning_) pauseIfSilent(clock_->uptime());
}

void RallyAudio::stop() {
  // Drops the pending pause first, so it cannot hit a stream started again after this call.
  quiet_.reset();
  mixer_.stopAll();
  motorRunning_ = false;
  mixer_.pause();
  ends_.fill(0);
  tone_ = {};
  lastDrive_ = 0;
  reversing_ = false;
  boostRequested_ = boostRunning_ = false;
  boostTone_.volume = 0;
  lastBoostTime_ = 0;
  lastBoostGain_ = 0;
}

}  // namespace Orvanta
