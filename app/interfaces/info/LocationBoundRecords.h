#pragma once
// The records of the weather, radar, tides and earthquake modules that the
// application model caches for the current weather location. Their areas
// define them; the model only holds and drops them, so a declaration is all
// it needs.
namespace Orvanta {

struct ServerlessWeatherForecast;
struct JMARadarFrame;
struct TideForecast;
struct EarthquakeFeed;

}  // namespace Orvanta
