#include "core/platform/ScreenSaverInhibitor.h"

#include <cerrno>

namespace KestrelwoodCore {

namespace {

constexpr const char* screenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* screenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr BusMethod screenSaverInhibitMethod{screenSaverService, screenSaverPath, screenSaverService, "Inhibit"};
constexpr BusMethod screenSaverUninhibitMethod{screenSaverService, screenSaverPath, screenSaverService, "UnInhibit"};

}  // namespace

BusCallFailure ScreenSaverInhibitor::unanswered(BusCallFailure failure) {
  if (failure.status != -ETIMEDOUT) return failure;
  // A screensaver that does not answer is treated as none. Closing the
  // connection takes every cookie it holds with it, including one a late
  // answer would still hand out.
  bus_.reset();
  failure.serviceMissing = true;
  return failure;
}

std::expected<std::uint32_t, BusCallFailure> ScreenSaverInhibitor::inhibit(const std::string& application,
                                                                           const std::string& reason) {
  if (!bus_ || sd_bus_is_open(bus_.get()) <= 0) {
    auto bus = openBus(BusKind::session);
    if (!bus) return std::unexpected(bus.error());
    bus_ = std::move(*bus);
  }
  auto reply = callMethod(bus_.get(), screenSaverInhibitMethod, "ss", application.c_str(), reason.c_str());
  if (!reply) return std::unexpected(unanswered(reply.error()));
  std::uint32_t cookie = 0;
  const int status = sd_bus_message_read(reply->get(), "u", &cookie);
  if (status < 0) return std::unexpected(BusCallFailure{status, false});
  return cookie;
}

std::expected<void, BusCallFailure> ScreenSaverInhibitor::uninhibit(std::uint32_t cookie) {
  // Cookies belong to the connection that took them; a closed one took its cookies with it.
  if (!bus_ || sd_bus_is_open(bus_.get()) <= 0) return std::unexpected(BusCallFailure{-ENOTCONN, true});
  auto reply = callMethod(bus_.get(), screenSaverUninhibitMethod, "u", cookie);
  if (!reply) return std::unexpected(unanswered(reply.error()));
  return {};
}

}  // namespace KestrelwoodCore
