#include "core/ProcessExitWatcher.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace KestrelwoodCore::ProcessExitWatcher {

void waitForExit(std::int32_t pid) {
  if (pid < 2) return;
  // A pidfd is close-on-exec and becomes readable once the process has exited.
  // The raw call: glibc 2.36's <sys/pidfd.h> declares pidfd_open without C linkage.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return;
  pollfd entry{fd, POLLIN, 0};
  while (poll(&entry, 1, -1) < 0 && errno == EINTR) {
  }
  close(fd);
}

}  // namespace KestrelwoodCore::ProcessExitWatcher
