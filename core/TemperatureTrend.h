#pragma once
// Whether the battery temperature rises, holds or falls over a recent window.
// Pure and thread-safe.
#include <optional>
#include <span>
#include <string_view>

#include "core/Date.h"
#include "core/TemperatureSample.h"

namespace KestrelwoodCore {

enum class TemperatureTrend { rising, steady, falling, unavailable };

std::string_view rawValue(TemperatureTrend trend);
// Exact, case-sensitive.
std::optional<TemperatureTrend> temperatureTrendFromRawValue(std::string_view raw);

// Compares the latest battery temperature with the earliest one no older than
// `window` before it. Samples may come in any order; those without a battery
// temperature are skipped. Fewer than two instants give `unavailable`; a
// change of at least `minimumChangeCelsius` either way is rising or falling.
TemperatureTrend detectTemperatureTrend(std::span<const TemperatureSample> samples, TimeInterval window,
                                        double minimumChangeCelsius);

}  // namespace KestrelwoodCore
