/*
 * Turns a metrics snapshot and the application's own usage into the texts, fractions and alert
 * flags that the module displays. Nothing is kept between calls: a missing snapshot or value
 * passes through as an empty optional and ends as a dash or the "reading" text. For a usage row,
 * resourceUsageShare works out the fraction first and resourceUsageText then formats it beside the
 * byte count.
 */
#include "app/system/SystemMetricsContent.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>
#include <limits>

#include "core/NumberFormat.h"

namespace Orvanta {

using KestrelwoodCore::SystemMetrics;
using Metric = DesktopSystemMetricsLayout::Metric;

namespace {
const QString emDash = QStringLiteral("\u2014");
constexpr std::uint64_t lowDiskBytes = 10'000'000'000ULL;
constexpr double alertFraction = 0.9;

QString tr(const char* text) { return QCoreApplication::translate("Orvanta::SystemMetricsModule", text); }

QString readingText() { return tr("reading\u2026"); }

// Larger counts are cut to the signed 64-bit maximum, which reads "8 EB".
std::uint64_t clampedToInt64(std::uint64_t bytes) {
  return std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

QString pressureName(KestrelwoodCore::SystemMemoryPressure pressure) {
  return QCoreApplication::translate("Orvanta::SystemMemoryPressure", KestrelwoodCore::displayName(pressure).data());
}
}  // namespace

QString percentText(std::optional<double> fraction) {
  // Converting NaN or infinity to an integer is undefined, so both read as absent. Finite values
  // are not limited: 1.2 gives "120%", and 0.125 gives "13%".
  if (!fraction || !std::isfinite(*fraction)) return emDash;
  // std::round rounds halves away from zero.
  const double percent = std::round(*fraction * 100);
  return QString::number(static_cast<long long>(percent)) + QLatin1Char('%');
}

QString memoryByteCountText(std::uint64_t bytes) {
  bytes = clampedToInt64(bytes);
  if (bytes == 0) return tr("Zero KB");
  if (bytes == 1) return tr("1 byte");
  if (bytes < 1024) return tr("%1 bytes").arg(QLocale().toString(static_cast<qulonglong>(bytes)));
  static const std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Stops at the last unit, so the index stays inside the table. 1,572,864 bytes start as 1536 KB
  // and leave the loop as 1.5 MB.
  while (value >= 1024 && unit + 1 < units.size()) {
    value /= 1024;
    ++unit;
  }
  // Kilobytes whole, megabytes to one digit, larger units to two; no trailing zeros.
  const int digits = unit == 0 ? 0 : unit == 1 ? 1 : 2;
  const double factor = std::pow(10.0, digits);
  value = std::round(value * factor) / factor;
  QString number = QLocale().toString(value, 'f', digits);
  // Whole kilobytes must skip this step, or "100" would lose its zeros and read "1". With digits,
  // "2.0" becomes "2." and then "2".
  if (digits > 0) {
    const QString point = QLocale().decimalPoint();
    while (number.endsWith(QLatin1Char('0'))) number.chop(1);
    if (number.endsWith(point)) number.chop(point.size());
  }
  return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString diskFreeText(const std::optional<SystemMetrics>& metrics) {
  if (!metrics) return readingText();
  return tr("%1 free").arg(memoryByteCountText(metrics->availableDiskBytes));
}

MetricTileContent metricTileContent(Metric metric, const std::optional<SystemMetrics>& metrics) {
  switch (metric) {
    case Metric::memoryPressure:
      return {tr("MEMORY PRESSURE"), metrics ? std::optional(metrics->memoryPressureScore) : std::nullopt,
              metrics ? pressureName(metrics->memoryPressure) : readingText(),
              metrics && metrics->memoryPressureScore > alertFraction};
    case Metric::cpu: {
      // The processor reading is optional within the snapshot too, so this tile can lack a value
      // while the others have one.
      const auto usage = metrics ? metrics->cpuUsage : std::nullopt;
      return {tr("CPU"), usage, tr("usage"), usage && *usage > alertFraction};
    }
    case Metric::disk:
      // The alert follows the free bytes, not the fraction: it starts below 10,000,000,000 bytes,
      // which the caption shows as "9.31 GB free". A total of zero raises no alert, even though
      // the free bytes may then be zero as well.
      return {tr("DISK"), metrics ? std::optional(metrics->diskUsage) : std::nullopt, diskFreeText(metrics),
              metrics && metrics->totalDiskBytes != 0 && metrics->availableDiskBytes < lowDiskBytes};
  }
  return {};
}

QString memoryPressureAccessibilityValue(const std::optional<SystemMetrics>& metrics) {
  if (!metrics) return emDash;
  return percentText(metrics->memoryPressureScore) + QStringLiteral(", ") + pressureName(metrics->memoryPressure);
}

std::optional<double> resourceUsageShare(ResourceUsageKind kind, const TessarineResourceUsage& usage,
                                         const std::optional<SystemMetrics>& metrics) {
  // The processor share is passed on as it is and needs no snapshot. The other two divide by the
  // machine's total, so a total of zero gives no share. 256 MB used of 16 GB is 0.015625, shown as
  // "256 MB · 1.56%".
  switch (kind) {
    case ResourceUsageKind::cpu: return usage.cpu;
    case ResourceUsageKind::memory:
      if (!usage.memoryBytes || !metrics || metrics->totalMemoryBytes == 0) return std::nullopt;
      return static_cast<double>(*usage.memoryBytes) / static_cast<double>(metrics->totalMemoryBytes);
    case ResourceUsageKind::storage:
      if (!usage.storageBytes || !metrics || metrics->totalDiskBytes == 0) return std::nullopt;
      return static_cast<double>(*usage.storageBytes) / static_cast<double>(metrics->totalDiskBytes);
  }
  return std::nullopt;
}

QString resourceUsageText(std::optional<std::int64_t> bytes, std::optional<double> share) {
  QString text;
  if (bytes) {
    // A negative count is raised to zero first; cast directly to unsigned it would become a huge
    // number.
    text = memoryByteCountText(static_cast<std::uint64_t>(std::max<std::int64_t>(*bytes, 0))) +
           QStringLiteral(" \u00B7 ");
  }
  text += share ? QString::fromStdString(KestrelwoodCore::formatFixed(*share * 100, 2)) + QLatin1Char('%') : emDash;
  return text;
}

}  // namespace Orvanta
