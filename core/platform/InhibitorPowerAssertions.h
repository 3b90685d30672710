#pragma once
// The Linux form of the power controller's platform calls. The keep-awake
// assertions are logind "idle" locks, the display one the desktop
// screensaver's inhibition where the session has one; the closed-lid
// override is a logind "handle-lid-switch" lock. Every lock belongs to this
// process and ends with it. Owned by the backend's callables; not
// thread-safe: the controller calls it under its own lock.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string_view>
#include <variant>

#include "core/PowerController.h"
#include "core/platform/LogindInhibitor.h"
#include "core/platform/ScreenSaverInhibitor.h"

namespace KestrelwoodCore {

class InhibitorPowerAssertions {
 public:
  // The new assertion's id, or a negative errno.
  std::expected<std::uint32_t, std::int32_t> create(PowerAssertionType type, std::string_view name);
  // 0, assertionNotFoundStatus for an unknown or vanished assertion, or a negative errno.
  std::int32_t release(std::uint32_t id);
  // Logind out of reach: rootDomainUnavailable; logind refusing: clamshellUpdateFailed.
  std::expected<void, PowerControlError> setClosedLidSleepDisabled(bool disabled);

 private:
  using ScreenSaverCookie = std::uint32_t;
  using Held = std::variant<LogindInhibitorLock, ScreenSaverCookie>;

  std::expected<Held, std::int32_t> takeDisplayInhibition(const std::string& name);
  std::uint32_t store(Held held);

  std::map<std::uint32_t, Held> held_;
  std::uint32_t lastID_ = 0;
  std::optional<LogindInhibitorLock> lidLock_;
  ScreenSaverInhibitor screenSaver_;
};

// Callables that share one InhibitorPowerAssertions.
PowerControllerBackend makeInhibitorPowerControllerBackend();

}  // namespace KestrelwoodCore
