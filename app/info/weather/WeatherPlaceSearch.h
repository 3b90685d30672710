#pragma once
// The weather client's place search: a typed place name to a WeatherLocation
// over the gazetteer (GeoNames towns), the most populous match first.
//
// Owner: the application (installed on the model as its weather client).
// Thread: main thread; the search reads on the thread pool and resumes here.
// Failures: no match is WeatherServiceError::locationNotFound's text; the
// gazetteer's data missing is its own message.
#include "app/platform/location/Gazetteer.h"
#include "app/model/settings-store/WeatherLocation.h"

namespace Orvanta {

// "Place, Region, Country" with empty and repeated parts dropped ("Kyoto,
// Japan"), the query itself when nothing is left; the place's coordinates,
// zone and country code.
WeatherLocation weatherLocation(const GazetteerPlace& place, const QString& query);

class GazetteerWeatherLocationSearch final : public WeatherLocationSearching {
 public:
  QCoro::Task<WeatherLocationLookup> searchLocation(QString query) override;
};

}  // namespace Orvanta
