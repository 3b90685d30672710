#include "app/platform/clocks/Clock.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

namespace Orvanta {

namespace {

// Beyond any wait the application makes (about 31,700 years), and within
// time_t's range.
constexpr double longestClockWaitSeconds = 1e12;

timespec clockWait(double delaySeconds) {
  if (!(delaySeconds > 0)) return {0, 1};  // a zero it_value would disarm the timer
  const double seconds = std::min(delaySeconds, longestClockWaitSeconds);
  const double whole = std::floor(seconds);
  timespec wait{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
  if (wait.tv_sec == 0 && wait.tv_nsec == 0) wait.tv_nsec = 1;
  return wait;
}

// A one-shot timerfd on CLOCK_BOOTTIME, read by a notifier on the arming
// thread's event loop.
class BootClockTimer final : public ClockTimer {
 public:
  BootClockTimer(int descriptor, std::function<void()> fire)
      : descriptor_(descriptor), notifier_(descriptor, QSocketNotifier::Read) {
    // `fire` lives in the connection: it may destroy this timer while it runs.
    QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_,
                     [descriptor, notifier = &notifier_, fire = std::move(fire)] {
                       std::uint64_t expirations = 0;
                       if (::read(descriptor, &expirations, sizeof expirations) < 0 && errno == EAGAIN) return;
                       notifier->setEnabled(false);
                       fire();
                     });
  }
  ~BootClockTimer() override {
    notifier_.setEnabled(false);
    ::close(descriptor_);
  }

 private:
  int descriptor_;
  QSocketNotifier notifier_;
};

// Without a descriptor to spare: a monotonic wait that does not count sleep,
// rather than no wait at all.
class FallbackClockTimer final : public ClockTimer {
 public:
  FallbackClockTimer(double delaySeconds, std::function<void()> fire) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    const double milliseconds = delaySeconds > 0 ? delaySeconds * 1000.0 : 0.0;
    timer_.setInterval(milliseconds > 2e9 ? 2000000000 : static_cast<int>(milliseconds));
    QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fire));
    timer_.start();
  }

 private:
  QTimer timer_;
};

}  // namespace

std::unique_ptr<ClockTimer> SystemClock::startTimer(double delaySeconds, std::function<void()> fire) {
  const int descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (descriptor >= 0) {
    itimerspec due{};
    due.it_value = clockWait(delaySeconds);
    if (::timerfd_settime(descriptor, 0, &due, nullptr) == 0) {
      return std::make_unique<BootClockTimer>(descriptor, std::move(fire));
    }
    ::close(descriptor);
  }
  return std::make_unique<FallbackClockTimer>(delaySeconds, std::move(fire));
}

}  // namespace Orvanta
