/*
 * Turns a list of samples into the points of one sensor's chart and finds the point nearest to a
 * time. The constructor makes a single pass that filters the samples, tracks the lowest and
 * highest reading and cuts the series into numbered segments. It also notes whether time ever runs
 * backwards, which decides how nearestSampleIndex searches later. Points refer to samples by
 * index, so the list must stay unchanged while the plot is in use.
 */
#include "app/system/thermal/TemperatureHistoryPlot.h"

#include <cmath>

namespace Orvanta {

using KestrelwoodCore::TemperatureSample;

QString rawValue(TemperatureHistorySensor sensor) {
  switch (sensor) {
    case TemperatureHistorySensor::battery: return QStringLiteral("Battery");
    case TemperatureHistorySensor::cpu: return QStringLiteral("CPU");
    case TemperatureHistorySensor::gpu: return QStringLiteral("GPU");
  }
  return {};
}

std::optional<double> reading(const TemperatureSample& sample, TemperatureHistorySensor sensor) {
  switch (sensor) {
    case TemperatureHistorySensor::battery: return sample.batteryCelsius;
    case TemperatureHistorySensor::cpu: return sample.cpuCelsius;
    case TemperatureHistorySensor::gpu: return sample.gpuCelsius;
  }
  return std::nullopt;
}

QString rawValue(TemperatureHistoryMode mode) {
  switch (mode) {
    case TemperatureHistoryMode::monitoring: return QStringLiteral("Monitoring");
    case TemperatureHistoryMode::sessionLidOpen: return QStringLiteral("Session \u00B7 Lid open");
    case TemperatureHistoryMode::sessionLidClosed: return QStringLiteral("Session \u00B7 Lid closed");
  }
  return {};
}

// Compares with rawValue's own texts, so the two directions cannot drift apart; the match is
// exact.
std::optional<TemperatureHistoryMode> temperatureHistoryModeFromRawValue(const QString& raw) {
  for (const auto mode : {TemperatureHistoryMode::monitoring, TemperatureHistoryMode::sessionLidOpen,
                          TemperatureHistoryMode::sessionLidClosed}) {
    if (rawValue(mode) == raw) return mode;
  }
  return std::nullopt;
}

// The lid counts only during a session.
TemperatureHistoryMode recordingMode(const TemperatureSample& sample) {
  if (!sample.sessionActive) return TemperatureHistoryMode::monitoring;
  return sample.lidClosed ? TemperatureHistoryMode::sessionLidClosed : TemperatureHistoryMode::sessionLidOpen;
}

TemperatureHistoryPlot::TemperatureHistoryPlot(std::span<const TemperatureSample> samples, KestrelwoodCore::Date since,
                                               TemperatureHistorySensor sensor)
    : samples_(samples), sensor_(sensor) {
  int segment = 0;
  std::optional<std::size_t> previous;
  for (std::size_t index = 0; index < samples.size(); ++index) {
    const TemperatureSample& sample = samples[index];
    const auto value = reading(sample, sensor);
    // Skipped samples do not become `previous`, so a missing reading breaks the line only when its
    // neighbours lie too far apart.
    if (sample.recordedAt < since || !value) continue;
    if (!low_ || *value < *low_) low_ = *value;
    if (!high_ || *value > *high_) high_ = *value;
    const TemperatureHistoryMode mode = recordingMode(sample);
    if (previous) {
      const TemperatureSample& before = samples[*previous];
      // One step backwards rules out the binary search for the whole plot.
      if (sample.recordedAt < before.recordedAt) chronological_ = false;
      // A long gap leaves the line open. A change of mode repeats the previous sample as the new
      // segment's first point, so the two colours meet: A and B monitored, then C in a session,
      // give A0, B0, B1, C1. Pairing the id with the segment keeps both copies of B distinct.
      if (recordedSeconds(sample) - recordedSeconds(before) > gapSeconds) {
        ++segment;
      } else if (mode != recordingMode(before)) {
        ++segment;
        points_.push_back({{before.id, segment}, *previous, mode, segment});
      }
    }
    points_.push_back({{sample.id, segment}, index, mode, segment});
    previous = index;
  }
}

std::optional<std::size_t> TemperatureHistoryPlot::nearestSampleIndex(double referenceSeconds) const {
  if (!std::isfinite(referenceSeconds) || points_.empty()) return std::nullopt;
  const auto at = [&](std::size_t point) { return recordedSeconds(samples_[points_[point].sampleIndex]); };
  std::size_t candidate = 0;
  if (chronological_) {
    std::size_t lower = 0;
    std::size_t upper = points_.size();
    // Finds the first point later than the given time. With points at 10, 20 and 30, a time of 24
    // stops at 30; 20 is closer and wins. A tie goes to the earlier one.
    while (lower < upper) {
      const std::size_t middle = lower + (upper - lower) / 2;
      if (at(middle) > referenceSeconds) {
        upper = middle;
      } else {
        lower = middle + 1;
      }
    }
    if (lower == 0) {
      candidate = 0;
    } else if (lower == points_.size()) {
      candidate = points_.size() - 1;
    } else {
      candidate = std::abs(at(lower) - referenceSeconds) < std::abs(at(lower - 1) - referenceSeconds) ? lower : lower - 1;
    }
  } else {
    // Out of order, every point must be compared; on a tie the later entry wins.
    for (std::size_t point = 1; point < points_.size(); ++point) {
      if (std::abs(at(point) - referenceSeconds) <= std::abs(at(candidate) - referenceSeconds)) candidate = point;
    }
  }
  // Keeps a pointer in a wide gap from selecting a distant sample.
  if (std::abs(at(candidate) - referenceSeconds) > catchmentSeconds) return std::nullopt;
  return points_[candidate].sampleIndex;
}

}  // namespace Orvanta
