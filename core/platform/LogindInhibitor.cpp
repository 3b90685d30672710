/*
 * Obtains a logind lock as a file descriptor and ties it to a move-only object. The bus connection
 * and the reply end with take(), while the duplicated descriptor lives on in the object. Moving
 * hands the descriptor over and leaves -1 behind, so it is closed once.
 */
#include "core/platform/LogindInhibitor.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace KestrelwoodCore {

namespace {

constexpr BusMethod inhibitMethod{"org.freedesktop.login1", "/org/freedesktop/login1",
                                  "org.freedesktop.login1.Manager", "Inhibit"};

}  // namespace

std::expected<LogindInhibitorLock, BusCallFailure> LogindInhibitorLock::take(const std::string& what,
                                                                             const std::string& who,
                                                                             const std::string& why) {
  // A connection per lock: the lock lives in the descriptor, not in the connection.
  auto bus = openBus(BusKind::system);
  if (!bus) return std::unexpected(bus.error());
  auto reply = callMethod(bus->get(), inhibitMethod, "ssss", what.c_str(), who.c_str(), why.c_str(), "block");
  if (!reply) return std::unexpected(reply.error());
  int received = -1;
  const int status = sd_bus_message_read(reply->get(), "h", &received);
  if (status < 0) return std::unexpected(BusCallFailure{status, false});
  // The received descriptor belongs to the message; keep a close-on-exec copy.
  const int fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return std::unexpected(BusCallFailure{-errno, false});
  return LogindInhibitorLock(fd);
}

LogindInhibitorLock::LogindInhibitorLock(LogindInhibitorLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LogindInhibitorLock& LogindInhibitorLock::operator=(LogindInhibitorLock&& other) noexcept {
  if (this != &other) {
    // Assigning over a held lock releases that lock first.
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LogindInhibitorLock::~LogindInhibitorLock() {
  if (fd_ >= 0) close(fd_);
}

bool LogindInhibitorLock::isBroken() const {
  if (fd_ < 0) return true;
  // No events are requested, because poll reports errors and hang-ups regardless. The zero timeout
  // makes this a check that does not wait.
  pollfd entry{fd_, 0, 0};
  // A failed poll proves nothing about the lock, so it still counts as held.
  if (poll(&entry, 1, 0) < 0) return false;
  return (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace KestrelwoodCore
