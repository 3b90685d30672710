#pragma once
// The desktop's screensaver inhibition (org.freedesktop.ScreenSaver on the
// session bus): keeps the display awake while a cookie is held. The desktop
// drops a caller's cookies when its connection closes, so the connection stays
// open for this object's lifetime. Owned by the power backend; not thread-safe.
#include <cstdint>
#include <expected>
#include <string>

#include "core/platform/SdBus.h"

namespace KestrelwoodCore {

class ScreenSaverInhibitor {
 public:
  // The cookie; `serviceMissing` in the failure when the session has no
  // screensaver service, or one that did not answer in time (the connection
  // is then closed, which ends its cookies).
  std::expected<std::uint32_t, BusCallFailure> inhibit(const std::string& application, const std::string& reason);
  // `serviceMissing` in the failure when the cookie is already gone with its
  // connection or with the service, or the service did not answer in time.
  std::expected<void, BusCallFailure> uninhibit(std::uint32_t cookie);

 private:
  BusCallFailure unanswered(BusCallFailure failure);

  SdBusPtr bus_;
};

}  // namespace KestrelwoodCore
