#pragma once
// The outside services the information modules call, and the origin each is
// reached at: the setting "serviceHost.<name>" where it holds a usable https
// origin ("https://host" or "https://host:port", nothing else), else the
// service's public host. Tests point a service at their loopback server by
// writing that setting.
//
// A plain value read once from the settings; any thread once made. A
// setting that is not a usable origin is ignored (logged with its key, never
// its value) and the public host is used.
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <cstddef>
#include <string_view>

namespace Orvanta {

class UserDefaults;

enum class ServiceHost {
  jmaForecast,             // forecasts and distribution forecasts
  jmaWarnings,             // warning data and the warning page linked from each
  jmaNowcast,              // the radar's target times and tiles
  noaaNOMADS,              // the GFS GRIB filter
  usgsEarthquakes,         // the week's earthquake feed
  jmaDisasterInformation,  // the earthquake list
  jmaMultilingual,         // earthquake detail pages
  jmaData,                 // tide stations and tide tables
  noaaTidesAPI,            // CO-OPS station inventory and predictions
  aviationstack,           // flight lookups
  xAPI,                    // recent-search posts
  podcastDirectory,        // the podcast directory's search
};

inline constexpr std::size_t serviceHostCount = 12;

// The name in the setting's key ("usgsEarthquakes").
std::string_view serviceHostName(ServiceHost host);
// "serviceHost.<name>".
QString serviceHostSettingsKey(ServiceHost host);
// The service's own public https origin.
QUrl publicServiceOrigin(ServiceHost host);

class ServiceHosts {
 public:
  // Every service at its public host.
  ServiceHosts();
  static ServiceHosts fromSettings(const UserDefaults& defaults);

  QUrl origin(ServiceHost host) const { return origins_[static_cast<std::size_t>(host)]; }
  // The origin with `path` (which starts with "/") and the query, in order.
  QUrl url(ServiceHost host, const QString& path, const QUrlQuery& query = {}) const;

 private:
  std::array<QUrl, serviceHostCount> origins_;
};

}  // namespace Orvanta
