/*
 * Takes and gives back the platform's keep-awake holds through three injected functions, and
 * records in two optional ids and one flag what is still held. Each public operation locks once;
 * the private helpers run under that lock and must not lock again, because the mutex is not
 * recursive. A hold is forgotten only once the platform reports it undone or unknown, so a failed
 * release stays recorded for the next start() or stop() to try again.
 */
#include "core/PowerController.h"

#include <utility>

#include "core/platform/InhibitorPowerAssertions.h"

namespace KestrelwoodCore {

PowerController::PowerController() : PowerController(makeInhibitorPowerControllerBackend()) {}

PowerController::PowerController(PowerControllerBackend backend)
    : clamshellSetter_(std::move(backend.clamshellSetter)),
      assertionReleaser_(std::move(backend.assertionReleaser)),
      assertionCreator_(std::move(backend.assertionCreator)) {}

PowerController::~PowerController() {
  std::lock_guard guard(lock_);
  (void)stopLocked();
}

std::expected<void, PowerControlError> PowerController::releaseAssertions() {
  std::optional<std::int32_t> firstFailure;
  // One failure does not end the loop. If the system id answers -13 and the display id 0, the
  // display id is cleared, the system id is kept and the error carries -13.
  for (auto* id : {&systemAssertionID_, &displayAssertionID_}) {
    if (!*id) continue;
    const std::int32_t status = assertionReleaser_(**id);
    if (status == 0 || status == assertionNotFoundStatus) {
      id->reset();
    } else if (!firstFailure) {
      firstFailure = status;
    }
  }
  if (firstFailure) return std::unexpected(PowerControlError::assertionReleaseFailed(*firstFailure));
  return {};
}

std::expected<void, PowerControlError> PowerController::start(bool allowsDisplaySleep, bool closedLidEnabled) {
  std::lock_guard guard(lock_);
  // Leftovers go first: overwriting an id that is still held would lose the only handle for
  // releasing it.
  if (closedLidSleepDisabled_) {
    auto restored = clamshellSetter_(false);
    if (!restored) return restored;
    closedLidSleepDisabled_ = false;
  }
  auto released = releaseAssertions();
  if (!released) return released;

  auto systemID = assertionCreator_(PowerAssertionType::preventUserIdleSystemSleep, systemAssertionName);
  if (!systemID) return std::unexpected(PowerControlError::assertionFailed(systemID.error()));
  systemAssertionID_ = *systemID;

  if (!allowsDisplaySleep) {
    auto displayID = assertionCreator_(PowerAssertionType::preventUserIdleDisplaySleep, displayAssertionName);
    if (!displayID) {
      (void)releaseAssertions();
      return std::unexpected(PowerControlError::assertionFailed(displayID.error()));
    }
    displayAssertionID_ = *displayID;
  }

  if (closedLidEnabled) {
    auto disabled = clamshellSetter_(true);
    if (!disabled) {
      (void)releaseAssertions();
      return disabled;
    }
    closedLidSleepDisabled_ = true;
  }
  return {};
}

std::expected<void, PowerControlError> PowerController::stopLocked() {
  std::expected<void, PowerControlError> restored;
  if (closedLidSleepDisabled_) {
    // A failed restore must not keep the assertions held, so its error waits until they have been
    // released.
    restored = clamshellSetter_(false);
    if (restored) closedLidSleepDisabled_ = false;
  }
  auto released = releaseAssertions();
  if (!restored) return restored;
  return released;
}

std::expected<void, PowerControlError> PowerController::stop() {
  std::lock_guard guard(lock_);
  return stopLocked();
}

std::expected<void, PowerControlError> PowerController::reassertClosedLidSession() {
  std::lock_guard guard(lock_);
  if (!closedLidSleepDisabled_ || !systemAssertionID_) return {};
  return clamshellSetter_(true);
}

std::expected<void, PowerControlError> PowerController::restoreClosedLidSleep() {
  std::lock_guard guard(lock_);
  // Set before the call, so that a failure leaves it set even on an instance that never took the
  // override.
  closedLidSleepDisabled_ = true;
  auto restored = clamshellSetter_(false);
  if (restored) closedLidSleepDisabled_ = false;
  return restored;
}

}  // namespace KestrelwoodCore
