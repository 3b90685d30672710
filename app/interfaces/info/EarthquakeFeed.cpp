/*
 * Turns the tide and earthquake enums into their display texts and back. One switch per enum holds
 * the texts, and the reverse lookups scan the cases and compare against those same texts, so both
 * directions agree. Tide errors have a text but no way back.
 */
#include "app/interfaces/info/EarthquakeFeed.h"

namespace Orvanta {

std::string_view text(TideEventKind kind) {
  switch (kind) {
    case TideEventKind::high: return "High tide";
    case TideEventKind::low: return "Low tide";
  }
  // Reached for a value that matches no case; the empty view stands in for a label.
  return {};
}

std::string_view text(TideTrend trend) {
  switch (trend) {
    case TideTrend::rising: return "Rising";
    case TideTrend::falling: return "Falling";
    case TideTrend::steady: return "Steady";
  }
  return {};
}

std::optional<TideEventKind> tideEventKindForText(std::string_view value) {
  // A new case must be added to this list as well as to the switch, or its text would not convert
  // back.
  for (const auto kind : {TideEventKind::high, TideEventKind::low}) {
    if (text(kind) == value) return kind;
  }
  return std::nullopt;
}

std::optional<TideTrend> tideTrendForText(std::string_view value) {
  for (const auto trend : {TideTrend::rising, TideTrend::falling, TideTrend::steady}) {
    if (text(trend) == value) return trend;
  }
  return std::nullopt;
}

std::string_view message(TideServiceError error) {
  switch (error) {
    case TideServiceError::unavailableForLocation: return "No free official tide data is available near this location.";
    case TideServiceError::invalidOfficialData: return "The official tide data could not be read.";
  }
  return {};
}

std::string_view displayName(EarthquakeFeed::Provider provider) {
  switch (provider) {
    case EarthquakeFeed::Provider::jma: return "Japan Meteorological Agency";
    case EarthquakeFeed::Provider::usgs: return "U.S. Geological Survey";
  }
  return {};
}

std::optional<EarthquakeFeed::Provider> earthquakeProviderForName(std::string_view name) {
  // "U.S. Geological Survey" gives usgs, while the short "USGS" matches nothing and gives none.
  for (const auto provider : {EarthquakeFeed::Provider::jma, EarthquakeFeed::Provider::usgs}) {
    if (displayName(provider) == name) return provider;
  }
  return std::nullopt;
}

}  // namespace Orvanta
