#pragma once
// What both tide sources do alike: the nearest station by great-circle
// distance within 200 km (the earlier on a tie), the current level from the
// sample nearest to the request time (the earlier on a tie), its trend with
// a dead band of 0.005 m, and at most six upcoming events. Pure; any thread.
#include <cmath>
#include <optional>
#include <vector>

#include "app/interfaces/info/EarthquakeFeed.h"

namespace Orvanta {

inline constexpr double tideStationReachKilometres = 200.0;
inline constexpr std::size_t maximumTideEvents = 6;

// Haversine on a sphere 12,742 km across.
double greatCircleKilometres(double latitude, double longitude, double otherLatitude, double otherLongitude);

// The index of the nearest station within reach; a distance that is not a
// number never counts.
template <typename Station, typename Latitude, typename Longitude>
std::optional<std::size_t> nearestTideStation(const std::vector<Station>& stations, double latitude, double longitude,
                                              Latitude latitudeOf, Longitude longitudeOf) {
  std::optional<std::size_t> best;
  double bestDistance = 0;
  for (std::size_t index = 0; index < stations.size(); ++index) {
    const double distance =
        greatCircleKilometres(latitude, longitude, latitudeOf(stations[index]), longitudeOf(stations[index]));
    if (std::isnan(distance) || distance > tideStationReachKilometres) continue;
    if (!best || distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

// Fills the current level and trend from `samples` (at least one) and cuts
// the events to six.
void finishTideForecast(TideForecast& forecast, KestrelwoodCore::Date now);

}  // namespace Orvanta
