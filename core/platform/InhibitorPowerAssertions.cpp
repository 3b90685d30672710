#include "core/platform/InhibitorPowerAssertions.h"

#include <memory>
#include <string>
#include <utility>

namespace KestrelwoodCore {

namespace {

const std::string inhibitorOwner = "Orvanta";
const std::string closedLidReason = "Orvanta closed-lid session";

std::expected<LogindInhibitorLock, BusCallFailure> takeIdleLock(const std::string& why) {
  return LogindInhibitorLock::take("idle", inhibitorOwner, why);
}

}  // namespace

std::expected<InhibitorPowerAssertions::Held, std::int32_t> InhibitorPowerAssertions::takeDisplayInhibition(
    const std::string& name) {
  auto cookie = screenSaver_.inhibit(inhibitorOwner, name);
  if (cookie) return Held(*cookie);
  if (!cookie.error().serviceMissing) return std::unexpected(cookie.error().status);
  // No screensaver in this session: an idle lock named for the display stands in.
  auto lock = takeIdleLock(name);
  if (!lock) return std::unexpected(lock.error().status);
  return Held(std::move(*lock));
}

std::expected<std::uint32_t, std::int32_t> InhibitorPowerAssertions::create(PowerAssertionType type,
                                                                             std::string_view name) {
  const std::string why(name);
  if (type == PowerAssertionType::preventUserIdleDisplaySleep) {
    auto held = takeDisplayInhibition(why);
    if (!held) return std::unexpected(held.error());
    return store(std::move(*held));
  }
  auto lock = takeIdleLock(why);
  if (!lock) return std::unexpected(lock.error().status);
  return store(std::move(*lock));
}

std::uint32_t InhibitorPowerAssertions::store(Held held) {
  // 0 is never an id, and a live id is never handed out twice.
  do {
    ++lastID_;
  } while (lastID_ == 0 || held_.contains(lastID_));
  held_.emplace(lastID_, std::move(held));
  return lastID_;
}

std::int32_t InhibitorPowerAssertions::release(std::uint32_t id) {
  auto entry = held_.find(id);
  if (entry == held_.end()) return assertionNotFoundStatus;
  if (const auto* cookie = std::get_if<ScreenSaverCookie>(&entry->second)) {
    auto released = screenSaver_.uninhibit(*cookie);
    if (!released) {
      if (!released.error().serviceMissing) return released.error().status;  // kept for another try
      held_.erase(entry);
      return assertionNotFoundStatus;
    }
  }
  held_.erase(entry);  // closing a lock's descriptor releases it
  return 0;
}

std::expected<void, PowerControlError> InhibitorPowerAssertions::setClosedLidSleepDisabled(bool disabled) {
  if (!disabled) {
    // Without a lock of ours there is nothing to undo: a lock taken by another
    // process (the application, seen from the watchdog) ended with that process.
    lidLock_.reset();
    return {};
  }
  if (lidLock_ && !lidLock_->isBroken()) return {};
  lidLock_.reset();
  auto lock = LogindInhibitorLock::take("handle-lid-switch", inhibitorOwner, closedLidReason);
  if (!lock) {
    if (lock.error().serviceMissing) return std::unexpected(PowerControlError::rootDomainUnavailable());
    return std::unexpected(PowerControlError::clamshellUpdateFailed(lock.error().status));
  }
  lidLock_ = std::move(*lock);
  return {};
}

PowerControllerBackend makeInhibitorPowerControllerBackend() {
  auto assertions = std::make_shared<InhibitorPowerAssertions>();
  return {
      .clamshellSetter = [assertions](bool disabled) { return assertions->setClosedLidSleepDisabled(disabled); },
      .assertionCreator = [assertions](PowerAssertionType type,
                                       std::string_view name) { return assertions->create(type, name); },
      .assertionReleaser = [assertions](std::uint32_t id) { return assertions->release(id); },
  };
}

}  // namespace KestrelwoodCore
