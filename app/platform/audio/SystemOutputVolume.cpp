#include "app/platform/audio/SystemOutputVolume.h"

#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

#include "app/platform/audio/PulseControl.h"

namespace Orvanta {

namespace {

double clampedOutputVolume(double volume) { return std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 1.0); }

}  // namespace

std::optional<double> averagedOutputVolume(std::span<const std::uint32_t> channels) {
  if (channels.empty()) return std::nullopt;
  float sum = 0;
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

}  // namespace Orvanta
