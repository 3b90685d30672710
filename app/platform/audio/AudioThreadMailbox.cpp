#include "app/platform/audio/AudioThreadMailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace Orvanta {

AudioThreadWakeup::AudioThreadWakeup(std::function<void()> onWake) : onWake_(std::move(onWake)) {
  fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd_ < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    std::uint64_t count = 0;
    // Read before delivering: a post after this read wakes again.
    (void)!::read(fd_, &count, sizeof count);
    onWake_();
  });
}

AudioThreadWakeup::~AudioThreadWakeup() {
  // Possibly from inside the notifier's own signal: it goes later, switched
  // off before its descriptor closes.
  if (notifier_) {
    notifier_->setEnabled(false);
    QObject::disconnect(notifier_.get(), nullptr, nullptr, nullptr);
    notifier_.release()->deleteLater();
  }
  if (fd_ >= 0) ::close(fd_);
}

void AudioThreadWakeup::wake() noexcept {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  (void)!::write(fd_, &one, sizeof one);
}

}  // namespace Orvanta
