#pragma once
// JMA's forecast files for Tokyo as the service writes them, timed around
// `now`: the office's near-term forecast with the next 12 hours' chances,
// and the distribution forecast's 3-hour steps.
#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <string>

namespace OrvantaTest {

inline const QTimeZone& japanZone() {
  static const QTimeZone zone("Asia/Tokyo");
  return zone;
}

inline std::string japanISOTime(const QDateTime& at) {
  return at.toTimeZone(japanZone()).toString(Qt::ISODate).toStdString();
}

// Today and the next days near-term, chances over the next 12 hours.
inline QByteArray jmaOfficeForecast(const QDateTime& now) {
  using Json = nlohmann::json;
  const QDateTime today(now.toTimeZone(japanZone()).date(), QTime(0, 0), japanZone());
  Json days = Json::array();
  for (int day = 0; day < 3; ++day) days.push_back(japanISOTime(today.addDays(day)));
  Json area = {{"area", {{"name", "東京地方"}, {"code", "130010"}}},
               {"weatherCodes", {"300", "100", "200"}},
               {"weathers", {"くもり　夜　雨", "晴れ", "くもり"}}};
  Json nearTerm = {{"timeDefines", days}, {"areas", {area}}};
  Json chances = {{"timeDefines", {japanISOTime(now.addSecs(-3600)), japanISOTime(now.addSecs(6 * 3600))}},
                  {"areas", {{{"area", {{"name", "東京地方"}, {"code", "130010"}}}, {"pops", {"60", "30"}}}}}};
  return QByteArray::fromStdString(Json::array({{{"publishingOffice", "気象庁"},
                                                 {"reportDatetime", japanISOTime(now.addSecs(-3600))},
                                                 {"timeSeries", {nearTerm, chances}}}})
                                       .dump());
}

inline QByteArray jmaDistributionForecast(const QDateTime& now) {
  using Json = nlohmann::json;
  const QDateTime local = now.toTimeZone(japanZone());
  QDateTime step(local.date(), QTime(local.time().hour() / 3 * 3, 0), japanZone());
  Json times = Json::array();
  Json weathers = Json::array();
  Json temperatures = Json::array();
  for (int i = 0; i < 6; ++i) {
    times.push_back({{"dateTime", japanISOTime(step.addSecs(3 * 3600LL * i))}});
    weathers.push_back(i % 2 ? "雨" : "くもり");
    temperatures.push_back(12 + i);
  }
  return QByteArray::fromStdString(Json({{"areaTimeSeries", {{"timeDefines", times}, {"weather", weathers}}},
                                         {"pointTimeSeries", {{"timeDefines", times}, {"temperature", temperatures}}}})
                                       .dump());
}

}  // namespace OrvantaTest
