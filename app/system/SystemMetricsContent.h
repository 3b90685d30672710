#pragma once
// What the system metrics module shows: its three tiles in their fixed
// order, the texts of percentages and byte counts, the alert rules and the
// application's own usage rows. Pure; main thread for localised texts.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "app/model/TessarineResourceUsage.h"
#include "core/SystemMetrics.h"

namespace Orvanta {

struct DesktopSystemMetricsLayout {
  enum class Metric { memoryPressure, cpu, disk };
  static constexpr std::array<Metric, 3> allCases{Metric::memoryPressure, Metric::cpu, Metric::disk};
  // The row's spacing between tiles.
  static constexpr int spacing = 14;
};

// A whole percentage, halves away from zero ("42%"); "—" when absent.
QString percentText(std::optional<double> fraction);
// The byte-count formatter's memory style (multiples of 1024) in the user's
// locale: "Zero KB", "512 bytes", "1 KB", "1.5 MB", "15.75 GB".
QString memoryByteCountText(std::uint64_t bytes);
// "%@ free" of the available bytes; "reading…" before the first reading.
QString diskFreeText(const std::optional<KestrelwoodCore::SystemMetrics>& metrics);

struct MetricTileContent {
  QString title;
  std::optional<double> fraction;
  QString caption;
  bool isAlert = false;
  bool operator==(const MetricTileContent&) const = default;
};
MetricTileContent metricTileContent(DesktopSystemMetricsLayout::Metric metric,
                                    const std::optional<KestrelwoodCore::SystemMetrics>& metrics);
// The memory tile's accessibility value: "—", or "42%, Normal".
QString memoryPressureAccessibilityValue(const std::optional<KestrelwoodCore::SystemMetrics>& metrics);

enum class ResourceUsageKind { cpu, memory, storage };
// The share of the machine; none when it cannot be worked out.
std::optional<double> resourceUsageShare(ResourceUsageKind kind, const TessarineResourceUsage& usage,
                                         const std::optional<KestrelwoodCore::SystemMetrics>& metrics);
// The byte text with " · " and the share as "%.2f%%" (or "—").
QString resourceUsageText(std::optional<std::int64_t> bytes, std::optional<double> share);

}  // namespace Orvanta
