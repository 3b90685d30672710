#pragma once
// The one owner of the keep-awake assertions and of the closed-lid override.
// The application model owns one controller; every operation takes the
// controller's own (non-recursive) lock for its whole run, platform calls
// included, so any thread may call it. Failures come back as
// PowerControlError; the controller logs and retries nothing itself.
#include <cerrno>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/PowerControlError.h"

namespace KestrelwoodCore {

enum class PowerAssertionType { preventUserIdleSystemSleep, preventUserIdleDisplaySleep };

inline constexpr std::string_view systemAssertionName = "Orvanta active session";
inline constexpr std::string_view displayAssertionName = "Orvanta active session display";

// What a release answers for an assertion the platform no longer knows; the
// controller counts it as released.
inline constexpr std::int32_t assertionNotFoundStatus = -ENOENT;

// The platform calls the controller makes, in the order it fixes. Tests pass
// their own; the default is the logind backend (core/platform). All three
// must be set; they are called only with the controller's lock held.
struct PowerControllerBackend {
  // true: sleep on lid close disabled; false: restored.
  std::function<std::expected<void, PowerControlError>(bool disabled)> clamshellSetter;
  // The new assertion's id, or the platform's (non-zero) status.
  std::function<std::expected<std::uint32_t, std::int32_t>(PowerAssertionType type, std::string_view name)>
      assertionCreator;
  // 0, assertionNotFoundStatus, or another status that leaves the assertion held.
  std::function<std::int32_t(std::uint32_t id)> assertionReleaser;
};

// How the application model holds its controller, so that its tests can give it another.
class PowerControlling {
 public:
  virtual ~PowerControlling() = default;
  virtual std::expected<void, PowerControlError> start(bool allowsDisplaySleep, bool closedLidEnabled) = 0;
  virtual std::expected<void, PowerControlError> stop() = 0;
  virtual std::expected<void, PowerControlError> reassertClosedLidSession() = 0;
  virtual std::expected<void, PowerControlError> restoreClosedLidSleep() = 0;
};

class PowerController final : public PowerControlling {
 public:
  PowerController();
  explicit PowerController(PowerControllerBackend backend);
  // Performs stop() and drops its error.
  ~PowerController() override;

  PowerController(const PowerController&) = delete;
  PowerController& operator=(const PowerController&) = delete;

  // Undoes what a previous session left, then takes the system assertion,
  // the display assertion unless display sleep is allowed, and the closed-lid
  // override when asked. A failure part-way releases what it took.
  std::expected<void, PowerControlError> start(bool allowsDisplaySleep, bool closedLidEnabled) override;
  // Restores closed-lid sleep and releases both assertions; the closed-lid
  // error wins over a release error.
  std::expected<void, PowerControlError> stop() override;
  // Applies the override again, only while a closed-lid session runs.
  std::expected<void, PowerControlError> reassertClosedLidSession() override;
  // Undoes the override whatever this instance believes; after a failure a
  // later stop() or retry tries again.
  std::expected<void, PowerControlError> restoreClosedLidSleep() override;

 private:
  std::expected<void, PowerControlError> releaseAssertions();  // lock held
  std::expected<void, PowerControlError> stopLocked();

  std::mutex lock_;
  const std::function<std::expected<void, PowerControlError>(bool)> clamshellSetter_;
  const std::function<std::int32_t(std::uint32_t)> assertionReleaser_;
  const std::function<std::expected<std::uint32_t, std::int32_t>(PowerAssertionType, std::string_view)>
      assertionCreator_;
  std::optional<std::uint32_t> systemAssertionID_;
  std::optional<std::uint32_t> displayAssertionID_;
  bool closedLidSleepDisabled_ = false;  // the override is, or may still be, in force
};

}  // namespace KestrelwoodCore
