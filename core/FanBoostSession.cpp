/*
 * Runs one fan boost at a time for one owner, from begin through heartbeats and ticks to a stop,
 * an expired lease or a failure. A tick passes the chip reading and thermal state to the policy,
 * and one of the two hold methods carries out the chosen action and reads the fans back. A boost
 * ends through endBoost and then restore, which goes by the journal flag, so a restoration left
 * over at construction is finished the same way. While that flag is set, no new boost begins.
 */
#include "core/FanBoostSession.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace KestrelwoodCore {

namespace {

// Exactly the two fans, each plausible and in the wanted state.
template <typename Predicate>
bool fansAre(const std::vector<FanSpeed>& fans, Predicate wanted) {
  return fans.size() == 2 && std::ranges::all_of(fans, [&](const FanSpeed& fan) {
           return (fan.id == 0 || fan.id == 1) && fan.isValid() && std::invoke(wanted, fan);
         });
}

bool isAutomatic(const FanSpeed& fan) { return !fan.manual; }

FanBoostStatus activeStatus(bool boosting, std::vector<FanSpeed> fans) {
  FanBoostStatus status;
  status.enabled = true;
  status.boosting = boosting;
  status.fans = std::move(fans);
  return status;
}

}  // namespace

FanBoostSession::FanBoostSession(FanBoostControlling& hardware, FanBoostRecoveryJournal& journal,
                                 std::function<SystemThermalState()> thermalState, std::function<Date()> wallClock,
                                 double leaseLengthSeconds)
    : hardware_(hardware),
      journal_(journal),
      thermalState_(std::move(thermalState)),
      wallClock_(std::move(wallClock)),
      leaseLengthSeconds_(leaseLengthSeconds) {
  if (journal_.needsRestoration()) restore(std::string(FanBoostMessage::recovering));
}

// True without an owner as well, since tick also retries a failed restoration.
bool FanBoostSession::needsTick() const { return owner_.has_value() || journal_.needsRestoration(); }

// With a heartbeat at 100 and a lease of 10 seconds, 100 up to just under 110 holds; 110 does not,
// nor does a time before 100.
bool FanBoostSession::leaseHolds(double uptime) const {
  return std::isfinite(uptime) && uptime >= heartbeatAt_ && uptime < heartbeatAt_ + leaseLengthSeconds_;
}

void FanBoostSession::endBoost() {
  owner_.reset();
  configuration_.reset();
}

// The message is taken by value because tick passes status_.error, which is overwritten here
// before the message is stored.
void FanBoostSession::restore(std::optional<std::string> message) {
  bool failed = false;
  if (journal_.needsRestoration()) {
    // The journal is cleared only once the fans are confirmed automatic.
    failed = !hardware_.restoreAutomatic() || !journal_.setNeedsRestoration(false);
  }
  if (failed) {
    status_ = FanBoostStatus::inactive(FanBoostMessage::restorationRetrying, true);
    // The fans may still be forced, so the status goes on reporting a boost although it has no
    // owner.
    status_.boosting = true;
  } else {
    status_ = FanBoostStatus::inactive();
    status_.error = std::move(message);
  }
}

FanBoostStatus FanBoostSession::begin(const FanBoostConfiguration& configuration, const UUID& owner, double uptime) {
  if (!configuration.isValid() || !std::isfinite(uptime)) {
    return FanBoostStatus::inactive(FanBoostMessage::invalidThresholds);
  }
  if (owner_ || journal_.needsRestoration()) {
    return FanBoostStatus::inactive(FanBoostMessage::busy, journal_.needsRestoration());
  }
  auto fans = hardware_.readFans();
  // A fan already under manual control means another controller is active.
  if (!fans || !fansAre(*fans, isAutomatic)) {
    status_ = FanBoostStatus::inactive(FanBoostMessage::unavailable);
    return status_;
  }
  owner_ = owner;
  configuration_ = configuration;
  heartbeatAt_ = uptime;
  policy_.boosting = false;
  status_ = activeStatus(false, std::move(*fans));
  // Deciding at once lets the reply show the outcome; this tick may already have ended the boost
  // again.
  tick(uptime);
  return status_;
}

FanBoostStatus FanBoostSession::heartbeat(const UUID& owner, double uptime) {
  if (owner_ == owner) {
    if (leaseHolds(uptime)) {
      heartbeatAt_ = uptime;
    } else {
      // A late heartbeat cannot renew the lease; it ends the boost just as the owner's own stop
      // would.
      stop(owner);
    }
  }
  return status_;
}

void FanBoostSession::stop(const UUID& owner) {
  if (owner_ != owner) return;
  endBoost();
  policy_.boosting = false;
  restore(std::nullopt);
}

void FanBoostSession::tick(double uptime) {
  if (!owner_ || !configuration_) {
    if (journal_.needsRestoration()) restore(status_.error);
    return;
  }
  if (!leaseHolds(uptime)) {
    endBoost();
    restore(std::string(FanBoostMessage::leaseExpired));
    return;
  }
  const auto reading = hardware_.readChips();
  const auto state = thermalState_();
  const auto now = wallClock_();
  bool held = false;
  switch (policy_.action(*configuration_, reading, state, now)) {
    case FanBoostPolicy::Action::stop:
      endBoost();
      restore(std::string(FanBoostMessage::readingsUnavailable));
      return;
    case FanBoostPolicy::Action::maximum: held = holdAtMaximum(); break;
    case FanBoostPolicy::Action::automatic: held = holdAutomatic(); break;
  }
  if (!held) {
    // The journal is set whenever the fans may be forced, so this hands them
    // back whenever they might still be.
    endBoost();
    restore(std::string(FanBoostMessage::controlRejected));
  }
}

bool FanBoostSession::holdAtMaximum() {
  // Once the flag is set the command is not repeated, and later ticks just read the fans back. If
  // setMaximum fails the flag stays set, so the restore that follows in tick acts on the fans.
  if (!journal_.needsRestoration()) {
    // Recorded before any fan is touched.
    if (!journal_.setNeedsRestoration(true) || !hardware_.setMaximum()) return false;
  }
  auto fans = hardware_.readFans();
  if (!fans || !fansAre(*fans, &FanSpeed::isForcedToMaximum)) return false;
  status_ = activeStatus(true, std::move(*fans));
  return true;
}

bool FanBoostSession::holdAutomatic() {
  if (journal_.needsRestoration()) {
    // Fans first, flag second: if the fans cannot be restored, the flag stays set and the
    // restoration is tried again.
    if (!hardware_.restoreAutomatic() || !journal_.setNeedsRestoration(false)) return false;
  }
  auto fans = hardware_.readFans();
  if (!fans || !fansAre(*fans, isAutomatic)) return false;
  status_ = activeStatus(false, std::move(*fans));
  return true;
}

}  // namespace KestrelwoodCore
