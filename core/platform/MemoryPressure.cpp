/*
 * Turns the kernel's memory stall figures into a level, once on request or repeatedly on a watcher
 * thread. Each reading goes from the file's text through parsePressureStall to
 * memoryPressureLevel. The watcher's loop delivers a reading and then sleeps in poll until the
 * interval ends, the kernel trigger fires or the stop event is written. The trigger only shortens
 * the wait; the level itself comes from a fresh reading each time.
 */
#include "core/platform/MemoryPressure.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "core/NumberFormat.h"
#include "core/platform/ProcFS.h"

namespace KestrelwoodCore {

namespace {

// A stall of 200 ms within 2 s (10 %, the warning line); 2 s is the smallest
// window the kernel grants to an unprivileged trigger.
constexpr std::string_view triggerRequest = "some 200000 2000000";

// Closes its descriptor on every way out of run(). reset() leaves -1, so a second call does
// nothing.
class ScopedDescriptor {
 public:
  ScopedDescriptor() = default;
  explicit ScopedDescriptor(int fd) : fd_(fd) {}
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
  ~ScopedDescriptor() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Only a real procfs file takes a trigger: on anything else the request would
// just be written into the file.
int openPressureTrigger(const std::filesystem::path& pressureFile) {
  const int fd = ::open(pressureFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  struct statfs fileSystem {};
  // The size includes the literal's terminating zero byte. The kernel puts its own terminator over
  // the last byte it receives, which would otherwise cut the final digit off the window.
  if (::fstatfs(fd, &fileSystem) != 0 || fileSystem.f_type != PROC_SUPER_MAGIC ||
      ::write(fd, triggerRequest.data(), triggerRequest.size() + 1) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<double> avg10(std::string_view line) {
  constexpr std::string_view key = "avg10=";
  const auto start = line.find(key);
  if (start == std::string_view::npos) return std::nullopt;
  auto value = line.substr(start + key.size());
  // Without a space find gives npos and the rest of the line is kept. "some avg10=12.50
  // avg60=3.00" yields 12.5.
  value = value.substr(0, value.find(' '));
  const auto percent = parseDouble(value);
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!percent || !(*percent >= 0 && *percent <= 100)) return std::nullopt;
  return percent;
}

}  // namespace

std::optional<PressureStall> parsePressureStall(std::string_view text) {
  std::optional<double> some, full;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    if (line.starts_with("some ")) some = avg10(line);
    if (line.starts_with("full ")) full = avg10(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (!some) return std::nullopt;
  return PressureStall{.someAvg10Percent = *some, .fullAvg10Percent = full.value_or(0)};
}

SystemMemoryPressure memoryPressureLevel(const std::optional<PressureStall>& stall) {
  if (!stall) return SystemMemoryPressure::normal;
  // Full is tested first: some 30 with full 12 is critical, while some 30 with full 3 is a
  // warning.
  if (stall->fullAvg10Percent >= memoryPressureCriticalFullPercent) return SystemMemoryPressure::critical;
  if (stall->someAvg10Percent >= memoryPressureWarningSomePercent) return SystemMemoryPressure::warning;
  return SystemMemoryPressure::normal;
}

SystemMemoryPressure readMemoryPressure(const std::filesystem::path& procRoot) {
  const auto text = readKernelText(procRoot / "pressure" / "memory");
  return memoryPressureLevel(text ? parsePressureStall(*text) : std::nullopt);
}

// The handler may already run before the constructor returns. If the event or the thread cannot be
// made, the object stays valid but idle.
MemoryPressureWatcher::MemoryPressureWatcher(std::filesystem::path procRoot, std::chrono::milliseconds refreshInterval,
                                             Handler handler)
    : procRoot_(std::move(procRoot)), refreshInterval_(refreshInterval), handler_(std::move(handler)) {
  stopEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopEvent_ < 0) return;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    ::close(stopEvent_);
    stopEvent_ = -1;
  }
}

MemoryPressureWatcher::~MemoryPressureWatcher() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    while (::write(stopEvent_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // Waits for a handler call in progress, so the handler must not destroy the watcher. The event
    // is closed only afterwards, because the thread polls it until it ends.
    thread_.join();
  }
  if (stopEvent_ >= 0) ::close(stopEvent_);
}

void MemoryPressureWatcher::run() {
  ::pthread_setname_np(::pthread_self(), std::string(queueLabel.substr(queueLabel.size() - 15)).c_str());
  const auto pressureFile = procRoot_ / "pressure" / "memory";
  ScopedDescriptor trigger(openPressureTrigger(pressureFile));
  // Zero would make the loop spin and a negative timeout would make poll wait without limit, so at
  // least 1 ms is used.
  const int timeoutMs = static_cast<int>(std::clamp<std::int64_t>(refreshInterval_.count(), 1, INT_MAX));
  for (;;) {
    handler_(readMemoryPressure(procRoot_));
    pollfd watched[2] = {{.fd = stopEvent_, .events = POLLIN, .revents = 0},
                         {.fd = trigger.get(), .events = POLLPRI, .revents = 0}};
    // Without a trigger only the stop event is passed, and the second entry's revents stays 0 for
    // the test below.
    const int ready = ::poll(watched, trigger.get() >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0 && errno != EINTR) return;
    // Stop is checked before the next reading, so no further handler call follows once it is seen.
    if (watched[0].revents != 0) return;
    // The trigger went away (its group was removed): carry on by the clock.
    if (watched[1].revents & (POLLERR | POLLNVAL)) trigger.reset();
  }
}

}  // namespace KestrelwoodCore
