#pragma once
// What the weather module's views fetch through: the forecast, the hourly
// forecast of a JMA place, the warnings, the newest radar frame, the map
// pictures and the wind, each as one call, so that the program wires the
// real clients once and tests script the answers.
//
// Owner: the lifecycle makes one set for the process and every weather view
// copies it. Thread: main thread.
#include <QPointer>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <stop_token>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/HourlyWeatherForecastCache.h"
#include "app/info/weather/JMAForecastAreaMap.h"
#include "app/info/weather/JMAForecastClient.h"
#include "app/info/weather/WeatherKitClient.h"
#include "app/info/weather/views/WeatherWarningsView.h"
#include "app/info/weather-maps/GFSWindClient.h"
#include "app/info/weather-maps/RadarSnapshotRenderer.h"
#include "app/platform/clocks/Clock.h"

class QNetworkAccessManager;

namespace Orvanta {

class RemoteImageLoader;

using WeatherForecastResult = std::expected<ServerlessWeatherForecast, WeatherKitFailure>;

struct WeatherModuleServices {
  std::shared_ptr<Clock> clock;
  // The place's zone (IANA) makes WeatherKit's days the place's.
  std::function<QCoro::Task<WeatherForecastResult>(double latitude, double longitude, QString timeZone)> forecast;
  HourlyWeatherForecastCache::Fetch hourlyForecast;
  WeatherWarningFetch warnings;
  std::function<QCoro::Task<WeatherResult<JMARadarFrame>>()> latestRadarFrame;
  std::function<QCoro::Task<WeatherMapPictureResult>(JMARadarFrame frame, MapCoordinateRegion region, int zoom,
                                                     QSizeF size, BaseMapAppearance appearance, bool windAligned,
                                                     std::stop_token stop)>
      radarPicture;
  std::function<QCoro::Task<WeatherMapPictureResult>(MapCoordinateRegion region, QSizeF size,
                                                     BaseMapAppearance appearance)>
      windBaseMap;
  std::function<QCoro::Task<GFSWindResult>(WindRegion region, QDateTime now, std::stop_token stop)> windField;
  // The wall clock the views read for "now" (the forecast windows, the
  // fetch times they report).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  // Tells the views when the area map arrives, so that a forecast chosen
  // without it is asked again; none in tests that script the answers.
  QPointer<JMAForecastAreaNotices> areaMapNotices;
  // The Apple Weather mark; none draws its name.
  RemoteImageLoader* attributionLoader = nullptr;
};

// The real clients over `session`, sharing the lifecycle's one area map;
// WeatherKit at `weatherKitOrigin` with the user's credentials; its alerts
// for the place's country when `countryCode` names one.
WeatherModuleServices makeWeatherModuleServices(QNetworkAccessManager* session, const ServiceHosts& hosts,
                                                std::shared_ptr<JMAForecastAreaMap> areas,
                                                WeatherKitClient::CredentialLoader credentials,
                                                std::shared_ptr<Clock> clock,
                                                QUrl weatherKitOrigin = QUrl(QString::fromLatin1(
                                                    WeatherKitClient::publicOrigin)),
                                                std::function<std::optional<QString>()> countryCode = {});

}  // namespace Orvanta
