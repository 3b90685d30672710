/*
 * Reads and writes the default output's volume over the shared sound server connection, and keeps
 * a published copy of it for the slider. Reading averages the raw channel volumes; writing reads
 * them again first, because the new ones are computed from their current ratio. The service's
 * refreshes and finished writes both end in publish(), which tells the handler only of a real
 * change. Slider moves pass through a single pending slot, emptied by one coroutine at a time.
 */
#include "app/platform/audio/SystemOutputVolume.h"

#include <pulse/volume.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/platform/threads/ThreadPoolWork.h"
#include "app/platform/audio/PulseControl.h"

namespace Orvanta {

namespace {

// NaN is caught first because std::clamp would return it unchanged.
double clampedOutputVolume(double volume) { return std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 1.0); }

}  // namespace

std::optional<double> averagedOutputVolume(std::span<const std::uint32_t> channels) {
  if (channels.empty()) return std::nullopt;
  float sum = 0;
  // A full and a half channel, 65536 and 32768, give 1.5 here and 0.75 as the mean. Channels
  // amplified past the norm can take the mean above 1, hence the clamp below.
  for (const auto channel : channels) sum += static_cast<float>(channel) / static_cast<float>(PA_VOLUME_NORM);
  return std::clamp(static_cast<double>(sum / static_cast<float>(channels.size())), 0.0, 1.0);
}

std::vector<std::uint32_t> scaledOutputVolume(std::span<const std::uint32_t> channels, double volume) {
  const double target = clampedOutputVolume(volume) * PA_VOLUME_NORM;
  double mean = 0;
  for (const auto channel : channels) mean += channel;
  if (!channels.empty()) mean /= static_cast<double>(channels.size());
  std::vector<std::uint32_t> scaled;
  scaled.reserve(channels.size());
  for (const auto channel : channels) {
    // For 65536 and 32768 at volume 0.5 the mean is 49152 and the target 32768, so the factor of
    // 2/3 gives 43691 and 21845. With a mean of zero there is no ratio to keep and nothing to
    // divide by.
    const double value = mean > 0 ? channel * (target / mean) : target;
    scaled.push_back(static_cast<std::uint32_t>(std::lround(std::min(value, static_cast<double>(PA_VOLUME_MAX)))));
  }
  return scaled;
}

std::optional<SystemOutputVolumeReading> PulseSystemOutputVolumeClient::readVolume() {
  const auto control = audio::PulseControl::shared();
  if (!control) return std::nullopt;
  const auto heard = (*control)->outputVolume();
  if (!heard) return std::nullopt;
  const auto volume = averagedOutputVolume(heard->channels);
  if (!volume) return std::nullopt;
  // The server scales any sink in software when its device cannot.
  return SystemOutputVolumeReading{*volume, true};
}

bool PulseSystemOutputVolumeClient::setVolume(double volume) {
  const auto control = audio::PulseControl::shared();
  if (!control) return false;
  const auto heard = (*control)->outputVolume();
  if (!heard || heard->channels.empty()) return false;
  return (*control)->setOutputVolume(scaledOutputVolume(heard->channels, volume));
}

SystemOutputVolumeService::SystemOutputVolumeService(std::unique_ptr<SystemOutputVolumeControlling> client)
    : client_(std::move(client)) {
  poll_.setInterval(2'000);
  QObject::connect(&poll_, &QTimer::timeout, [this] { refresh(); });
}

void SystemOutputVolumeService::publish(std::optional<double> volume, bool canSetVolume) {
  // Compared before the fields are overwritten; the handler runs after both are stored, so it can
  // read the new state.
  const bool changed = volume != volume_ || canSetVolume != canSetVolume_;
  volume_ = volume;
  canSetVolume_ = canSetVolume;
  if (changed && didChange_) didChange_();
}

void SystemOutputVolumeService::refresh() {
  const auto reading = client_->readVolume();
  publish(reading ? std::optional(reading->volume) : std::nullopt, reading && reading->isSettable);
}

void SystemOutputVolumeService::monitor() {
  refresh();
  poll_.start();
}

void SystemOutputVolumeService::stopMonitoring() { poll_.stop(); }

void SystemOutputVolumeService::setVolume(double volume) {
  volume = std::max(volume, 0.0);
  // Without a control the slider springs back to the device's value.
  if (!canSetVolume_) {
    refresh();
    return;
  }
  pendingWrite_ = std::min(volume, 1.0);
  if (!writing_) writePending();
}

// If 0.5 and then 0.7 arrive while 0.3 is being written, 0.5 is overwritten in the slot, 0.7 is
// written next and only 0.7 is published.
void SystemOutputVolumeService::writePending() {
  writing_ = true;
  // The server's answer is awaited off the GUI thread; moves made meanwhile
  // collapse into the newest, written next.
  [](SystemOutputVolumeService* service, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
    while (service->pendingWrite_) {
      // Emptying the slot before the wait means that a value found there afterwards is a newer
      // move.
      const double volume = *std::exchange(service->pendingWrite_, std::nullopt);
      // The worker holds its own share of the client, which therefore outlives a service destroyed
      // during the write.
      ThreadPoolWork<bool> writing{[client = service->client_, volume] { return client->setVolume(volume); }};
      const bool written = co_await writing;
      // This check comes before any use of service, whose pointer may dangle after the wait.
      if (alive.expired()) co_return;
      // A newer move publishes once it is written: a slider being dragged
      // is not pulled back to a value it has already left.
      if (service->pendingWrite_) continue;
      if (written) {
        service->publish(volume, service->canSetVolume_);
      } else {
        service->refresh();
      }
    }
    service->writing_ = false;
  }(this, alive_);
}

}  // namespace Orvanta
