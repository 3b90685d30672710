#pragma once
// Comma-separated export of temperature samples, one line per sample after a
// fixed header. Pure and thread-safe; it cannot fail.
#include <span>
#include <string>

#include "core/TemperatureSample.h"

namespace KestrelwoodCore::TemperatureCSV {

// Dates in UTC with whole seconds, temperatures with two decimals (empty when
// absent), lines joined by LF with none after the last. No field needs quoting.
std::string encode(std::span<const TemperatureSample> samples);

}  // namespace KestrelwoodCore::TemperatureCSV
