#pragma once
// The fan helper's state machine: at most one boost, held by one owner under
// a lease; every tick asks the policy whether the fans run at forced maximum
// or automatic; whatever may leave the fans forced is recorded in the
// recovery journal first, and automatic control is always handed back.
//
// Not thread-safe: the helper creates it before serving and then calls it
// from its one loop only. It borrows the hardware and the journal, which must
// outlive it. Uptimes are seconds of a monotonic clock that counts sleep.
// Nothing fails out of it: every error of the fans or the journal ends in one
// of the statuses of FanBoostStatus.
#include <functional>
#include <optional>

#include "core/Date.h"
#include "core/FanBoostHardware.h"
#include "core/FanBoostPolicy.h"
#include "core/FanBoostRecords.h"
#include "core/FanBoostRecoveryJournal.h"
#include "core/TemperatureSample.h"
#include "core/UUID.h"

namespace KestrelwoodCore {

class FanBoostSession {
 public:
  static constexpr double leaseSeconds = 15.0;

  // Restores automatic control at once when the journal asks for it. The
  // lease length is for tests; the helper's default is `leaseSeconds`.
  FanBoostSession(FanBoostControlling& hardware, FanBoostRecoveryJournal& journal,
                  std::function<SystemThermalState()> thermalState, std::function<Date()> wallClock,
                  double leaseLengthSeconds = leaseSeconds);
  FanBoostSession(const FanBoostSession&) = delete;
  FanBoostSession& operator=(const FanBoostSession&) = delete;

  // Refusals for bad thresholds or a busy session are returned only; the
  // held boost or pending restoration is left as it is.
  FanBoostStatus begin(const FanBoostConfiguration& configuration, const UUID& owner, double uptime);
  // Renews the owner's lease; a late one ends the boost like stop(). Anyone
  // else's changes nothing. The current status either way.
  FanBoostStatus heartbeat(const UUID& owner, double uptime);
  // Only the owner's has an effect.
  void stop(const UUID& owner);
  // One periodic step; also retries a pending restoration.
  void tick(double uptime);

  const FanBoostStatus& status() const { return status_; }
  // While true the helper keeps its timer running.
  bool needsTick() const;

 private:
  void restore(std::optional<std::string> message);
  void endBoost();
  bool leaseHolds(double uptime) const;
  bool holdAtMaximum();
  bool holdAutomatic();

  FanBoostControlling& hardware_;
  FanBoostRecoveryJournal& journal_;
  std::function<SystemThermalState()> thermalState_;
  std::function<Date()> wallClock_;
  double leaseLengthSeconds_;
  std::optional<UUID> owner_;
  std::optional<FanBoostConfiguration> configuration_;
  double heartbeatAt_ = 0;
  FanBoostPolicy policy_;
  FanBoostStatus status_;
};

}  // namespace KestrelwoodCore
