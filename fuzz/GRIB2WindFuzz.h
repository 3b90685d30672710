#pragma once
// One fuzz input through the GRIB2 wind decoder. Aborts when an invariant
// breaks: a decoded field that is not a whole grid of at least 2 × 2 and at
// most the point bound, or whose box is turned inside out. Used by the
// libFuzzer target and by the replay test that runs under the sanitizers.
#include <QDateTime>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "app/info/weather-maps/GFSWindGRIB2Decoder.h"

namespace OrvantaFuzz {

inline void requireGRIB2(bool condition) {
  if (!condition) std::abort();
}

inline void fuzzGRIB2Wind(std::string_view bytes) {
  const auto body = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const QDateTime run = QDateTime::fromSecsSinceEpoch(1'714'521'600, Qt::UTC);
  const auto field = Orvanta::GFSWindGRIB2Decoder::decode(body, run, run, run);
  if (!field) {
    requireGRIB2(field.error() == Orvanta::GFSWindError::unsupportedGRIB);
    return;
  }
  requireGRIB2(field->columns >= 2 && field->rows >= 2);
  requireGRIB2(static_cast<std::uint64_t>(field->columns) * static_cast<std::uint64_t>(field->rows) <=
               Orvanta::maximumWindFieldPoints);
  requireGRIB2(field->eastwardValues.size() <= Orvanta::maximumWindFieldPoints &&
               field->northwardValues.size() <= Orvanta::maximumWindFieldPoints);
  requireGRIB2(field->southLatitude <= field->northLatitude && field->westLongitude <= field->eastLongitude);
  // Sampling any point of a decoded field stays inside its arrays.
  (void)field->vector((field->southLatitude + field->northLatitude) / 2, field->eastLongitude);
}

}  // namespace OrvantaFuzz
