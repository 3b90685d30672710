#pragma once
// A logind inhibitor lock ("idle", "handle-lid-switch", ...) in block mode,
// held for as long as its descriptor is open. Move-only; owned by whoever took
// it, used on that owner's thread. The descriptor is close-on-exec, so a child
// process never inherits (and never prolongs) the lock; a process that dies
// releases every lock it held.
#include <expected>
#include <string>

#include "core/platform/SdBus.h"

namespace KestrelwoodCore {

class LogindInhibitorLock {
 public:
  // Inhibit(what, who, why, "block") on org.freedesktop.login1 over the system bus.
  static std::expected<LogindInhibitorLock, BusCallFailure> take(const std::string& what, const std::string& who,
                                                                 const std::string& why);

  LogindInhibitorLock(LogindInhibitorLock&& other) noexcept;
  LogindInhibitorLock& operator=(LogindInhibitorLock&& other) noexcept;
  LogindInhibitorLock(const LogindInhibitorLock&) = delete;
  LogindInhibitorLock& operator=(const LogindInhibitorLock&) = delete;
  ~LogindInhibitorLock();

  // logind has closed its end (it restarted or dropped the lock): nothing is held any more.
  bool isBroken() const;

 private:
  explicit LogindInhibitorLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace KestrelwoodCore
