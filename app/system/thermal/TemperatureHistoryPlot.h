#pragma once
// One sensor's recorded temperatures over the shown range, as the history
// chart draws them: points into the caller's samples, split into line
// series at gaps over 90 s and at changes of the recording mode (where the
// last point is repeated so the line runs on), with the lowest and highest
// plotted reading. An immutable value; built and read on the main thread.
#include <QString>

#include <optional>
#include <span>
#include <vector>

#include "core/Date.h"
#include "core/TemperatureSample.h"

namespace Orvanta {

enum class TemperatureHistorySensor { battery, cpu, gpu };
inline constexpr TemperatureHistorySensor allTemperatureHistorySensors[] = {
    TemperatureHistorySensor::battery, TemperatureHistorySensor::cpu, TemperatureHistorySensor::gpu};
// "Battery", "CPU", "GPU".
QString rawValue(TemperatureHistorySensor sensor);
std::optional<double> reading(const KestrelwoodCore::TemperatureSample& sample, TemperatureHistorySensor sensor);

enum class TemperatureHistoryMode { monitoring, sessionLidOpen, sessionLidClosed };
// The legend's labels: "Monitoring", "Session · Lid open", "Session · Lid closed".
QString rawValue(TemperatureHistoryMode mode);
std::optional<TemperatureHistoryMode> temperatureHistoryModeFromRawValue(const QString& raw);
TemperatureHistoryMode recordingMode(const KestrelwoodCore::TemperatureSample& sample);
// A sample's time as the plot measures it: seconds since the reference date.
inline double recordedSeconds(const KestrelwoodCore::TemperatureSample& sample) {
  return KestrelwoodCore::secondsSinceReferenceDate(sample.recordedAt);
}

class TemperatureHistoryPlot {
 public:
  struct Point {
    struct ID {
      KestrelwoodCore::UUID sample;
      int segment = 0;
      friend bool operator==(const ID&, const ID&) = default;
    };
    ID id;
    std::size_t sampleIndex = 0;
    TemperatureHistoryMode mode = TemperatureHistoryMode::monitoring;
    int segment = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  // Samples at or after `since` with a reading of `sensor` are plotted; the
  // span is kept, not copied, so it must outlive the plot.
  TemperatureHistoryPlot(std::span<const KestrelwoodCore::TemperatureSample> samples, KestrelwoodCore::Date since,
                         TemperatureHistorySensor sensor);

  std::span<const KestrelwoodCore::TemperatureSample> samples() const { return samples_; }
  const std::vector<Point>& points() const { return points_; }
  std::optional<double> low() const { return low_; }
  std::optional<double> high() const { return high_; }
  bool chronological() const { return chronological_; }
  TemperatureHistorySensor sensor() const { return sensor_; }

  // The index in samples() of the plotted sample nearest to `date`, when one
  // lies within 45 s of it. Logarithmic while chronological; otherwise a
  // scan whose ties go to the later point.
  std::optional<std::size_t> nearestSampleIndex(double referenceSeconds) const;

  static constexpr double gapSeconds = 90;
  static constexpr double catchmentSeconds = 45;

 private:
  std::span<const KestrelwoodCore::TemperatureSample> samples_;
  std::vector<Point> points_;
  std::optional<double> low_;
  std::optional<double> high_;
  bool chronological_ = true;
  TemperatureHistorySensor sensor_;
};

}  // namespace Orvanta
