#pragma once
// A numeric setting's range and the clamping that turns any stored number
// into a value inside it. Pure; any thread.
#include <cstdint>
#include <optional>

namespace Orvanta::Settings {

struct DoubleRange {
  double lower;
  double upper;
  // What a NaN or infinite value becomes; without it NaN becomes the lower
  // bound and infinities their bound.
  std::optional<double> nonFinite;
};

struct IntegerRange {
  int lower;
  int upper;
};

double clamped(double value, const DoubleRange& range);
int clamped(std::int64_t value, IntegerRange range);
// An integer setting without a range, saturated to int.
int saturatedInt(std::int64_t value);

}  // namespace Orvanta::Settings
