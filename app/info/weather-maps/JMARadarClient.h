#pragma once
// The newest frame of JMA's high-resolution precipitation nowcast ("hrpns")
// from its target-times list, and the addresses of that frame's tiles. One
// request per call; nothing is kept.
//
// Safe form: a frame's two times reach a tile address only as exactly 14
// ASCII digits; any other chosen entry is cannotParseResponse. The list is
// capped at 2 MiB.
//
// Thread: main thread (the session's). Failures: WeatherFailure (the
// exchange's, badServerResponse outside 200–299, cannotParseResponse).
#include <QByteArray>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/info/weather/JMAForecastClient.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

bool operator==(const JMARadarFrame& a, const JMARadarFrame& b);

class JMARadarClient {
 public:
  static constexpr const char* targetTimesPath = "/bosai/jmatile/data/nowc/targetTimes_N1.json";

  JMARadarClient(QNetworkAccessManager* session, ServiceHosts hosts);

  QCoro::Task<WeatherResult<JMARadarFrame>> latestFrame();

  QUrl targetTimesURL() const;
  // The frame's tile (x from the west, y from the north, 2^z per axis).
  QUrl tileURL(const JMARadarFrame& frame, int x, int y, int z) const;

  // The list's newest "hrpns" entry as a frame.
  static WeatherResult<JMARadarFrame> frameFromTargetTimes(const QByteArray& body);
  // "yyyyMMddHHmmss" in UTC; none unless exactly 14 ASCII digits naming a
  // real instant.
  static std::optional<QDateTime> dateFromTimestamp(const QString& text);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
};

}  // namespace Orvanta
