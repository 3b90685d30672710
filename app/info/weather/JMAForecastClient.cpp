/*
 * Turns two downloaded JSON files into one forecast for a coordinate. JMAForecastClient::forecast
 * finds the area, downloads the office's file for makeForecast, then downloads the area's file for
 * hourlyPeriods and copies the precipitation chances onto the hours. The decoding helpers refuse a
 * file when a field they read has the wrong form, whereas parallel lists of unequal length are cut
 * to the shortest. The client's methods change none of its members, so what one call learns stays
 * in its own locals.
 */
#include "app/info/weather/JMAForecastClient.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>
#include <map>

#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Json = nlohmann::json;

// The zone that decides which calendar day a period belongs to. It is built on first use and then
// shared by all later calls.
const QTimeZone& forecastZone() {
  static const QTimeZone zone("Asia/Tokyo");
  return zone;
}

// An offset in the text is honoured, so 17:00+09:00 is the same instant as 08:00 UTC.
std::optional<QDateTime> instant(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QDateTime date = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODate);
  if (!date.isValid()) return std::nullopt;
  return date;
}

// One bad time refuses the list. The values beside it are matched by index, so skipping an entry
// would shift every later value to the wrong time.
std::optional<std::vector<QDateTime>> instants(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<QDateTime> dates;
  for (const auto& item : value) {
    auto date = instant(item);
    if (!date) return std::nullopt;
    dates.push_back(*date);
  }
  return dates;
}

std::optional<std::vector<QString>> texts(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<QString> result;
  for (const auto& item : value) {
    if (!item.is_string()) return std::nullopt;
    result.push_back(QString::fromStdString(item.get<std::string>()));
  }
  return result;
}

// One area entry of a time series: its identity and whichever of the
// optional arrays it has.
struct AreaEntry {
  QString name;
  QString code;
  // In these three lists, position i belongs to position i of the series' timeDefines. A missing
  // list differs from an empty one: findEntry asks only whether it is present.
  std::optional<std::vector<QString>> weatherCodes;
  std::optional<std::vector<QString>> weathers;
  std::optional<std::vector<QString>> pops;
};

// The times are stored once and shared by all areas of the series.
struct TimeSeries {
  std::vector<QDateTime> timeDefines;
  std::vector<AreaEntry> areas;
};

struct Report {
  QString publishingOffice;
  QDateTime reportDatetime;
  std::vector<TimeSeries> timeSeries;
};

std::optional<QString> requiredText(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// An optional array present with the wrong form refuses the file, as a
// strict decoder would.
bool optionalTexts(const Json& object, const char* key, std::optional<std::vector<QString>>& into) {
  const auto found = object.find(key);
  // Absent and null both succeed and leave the target without a value.
  if (found == object.end() || found->is_null()) return true;
  into = texts(*found);
  return into.has_value();
}

// Decodes only the fields used later and ignores other keys. An empty array succeeds with no
// reports, which makeForecast answers with forecastAreaMissing rather than cannotParseResponse.
std::optional<std::vector<Report>> decodeReports(const QByteArray& data) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(data.constData(), data.size()));
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<Report> reports;
  for (const auto& item : *parsed) {
    if (!item.is_object()) return std::nullopt;
    Report report;
    const auto office = requiredText(item, "publishingOffice");
    // The presence test has to come first, because operator[] on a const JSON object must not be
    // given a missing key.
    const auto issued = item.contains("reportDatetime") ? instant(item["reportDatetime"]) : std::nullopt;
    const auto series = item.find("timeSeries");
    if (!office || !issued || series == item.end() || !series->is_array()) return std::nullopt;
    report.publishingOffice = *office;
    report.reportDatetime = *issued;
    for (const auto& seriesItem : *series) {
      if (!seriesItem.is_object() || !seriesItem.contains("timeDefines") || !seriesItem.contains("areas")) {
        return std::nullopt;
      }
      TimeSeries decoded;
      auto times = instants(seriesItem["timeDefines"]);
      const auto& areas = seriesItem["areas"];
      if (!times || !areas.is_array()) return std::nullopt;
      decoded.timeDefines = std::move(*times);
      for (const auto& areaItem : areas) {
        if (!areaItem.is_object() || !areaItem.contains("area") || !areaItem["area"].is_object()) return std::nullopt;
        AreaEntry entry;
        const auto name = requiredText(areaItem["area"], "name");
        const auto code = requiredText(areaItem["area"], "code");
        if (!name || !code) return std::nullopt;
        entry.name = *name;
        entry.code = *code;
        if (!optionalTexts(areaItem, "weatherCodes", entry.weatherCodes) ||
            !optionalTexts(areaItem, "weathers", entry.weathers) || !optionalTexts(areaItem, "pops", entry.pops)) {
          return std::nullopt;
        }
        decoded.areas.push_back(std::move(entry));
      }
      report.timeSeries.push_back(std::move(decoded));
    }
    reports.push_back(std::move(report));
  }
  return reports;
}

// The first series holding an entry of the area with `field` present, and
// that entry.
std::optional<std::pair<const TimeSeries*, const AreaEntry*>> findEntry(
    const Report& report, const QString& code, std::optional<std::vector<QString>> AreaEntry::*field) {
  // Searches in file order and stops at the first match. The pointers returned refer into the
  // report, so it has to outlive them.
  for (const auto& series : report.timeSeries) {
    for (const auto& entry : series.areas) {
      if (entry.code == code && (entry.*field).has_value()) return std::pair{&series, &entry};
    }
  }
  return std::nullopt;
}

std::optional<int> percent(const QString& text) {
  bool ok = false;
  if (text.isEmpty()) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A sign counts only in first place with something after it: "+5" gives 5, while "-" alone and
    // "5-" give none.
    const bool sign = i == 0 && (c == u'+' || c == u'-') && text.size() > 1;
    if (!sign && (c < u'0' || c > u'9')) return std::nullopt;
  }
  const int value = text.toInt(&ok);
  // Reached with digits too large for an int, which give none rather than a cut-off number.
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

std::string_view message(WeatherResponseError error) {
  switch (error) {
    case WeatherResponseError::badServerResponse:
      return "The weather service answered with an error.";
    case WeatherResponseError::cannotParseResponse:
      return "The weather service's answer could not be read.";
  }
  // Reached only by a value outside the enum. With no default case, the compiler can warn when a
  // new value has no text.
  return {};
}

QString localizedDescription(const WeatherFailure& failure) {
  // Picks the message overload for whichever error type is held, so a type added to WeatherFailure
  // needs an overload of its own or this will not compile.
  const std::string_view text = std::visit([](auto error) { return message(error); }, failure);
  return localizedWeatherText(text);
}

// Takes the URL by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<WeatherResult<JMAFile>> downloadJMAFile(QNetworkAccessManager* session, QUrl url) {
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(url);
  exchange.maximumBodyBytes = JMAForecastClient::maximumBodyBytes;
  auto exchanging = performExchange(session, std::move(exchange));
  const auto result = co_await exchanging;
  if (!result) co_return std::unexpected(WeatherFailure(result.error().error));
  // A completed exchange can still carry an HTTP error status, so the code is tested separately.
  if (result->statusCode < 200 || result->statusCode > 299) {
    co_return std::unexpected(WeatherFailure(WeatherResponseError::badServerResponse));
  }
  co_return JMAFile{result->body};
}

JMAForecastClient::JMAForecastClient(QNetworkAccessManager* session, ServiceHosts hosts,
                                     std::shared_ptr<JMAForecastAreaMap> areas)
    : session_(session), hosts_(std::move(hosts)), areas_(std::move(areas)) {}

// Collects the near-term periods, adds the weekly ones, sorts them by start and keeps one for each
// day in Tokyo. The steps depend on each other: the sort relies on the order of collection, and
// the choice per day relies on the sort.
WeatherResult<JMAForecast> JMAForecastClient::makeForecast(const QByteArray& data, const JMAForecastArea& area) {
  const auto reports = decodeReports(data);
  if (!reports) return std::unexpected(WeatherFailure(WeatherResponseError::cannotParseResponse));
  const auto missing = std::unexpected(WeatherFailure(WeatherServiceError::forecastAreaMissing));
  if (reports->empty()) return missing;
  const Report& first = reports->front();
  const auto nearTerm = findEntry(first, area.code, &AreaEntry::weathers);
  // Texts and codes have to come from the same entry because the loop below reads both at one
  // index.
  if (!nearTerm || !nearTerm->second->weatherCodes) return missing;

  std::vector<JMAForecastPeriod> periods;
  {
    const auto& [series, entry] = *nearTerm;
    // Three times, three texts and two codes give two periods, so no index runs past a list.
    const std::size_t count =
        std::min({series->timeDefines.size(), entry->weathers->size(), entry->weatherCodes->size()});
    for (std::size_t i = 0; i < count; ++i) {
      periods.push_back({series->timeDefines[i], (*entry->weatherCodes)[i], (*entry->weathers)[i]});
    }
  }
  // The first report was used above. A later one without this area is skipped, as the weekly
  // outlook is not required.
  for (std::size_t r = 1; r < reports->size(); ++r) {
    const auto weekly = findEntry((*reports)[r], area.code, &AreaEntry::weatherCodes);
    if (!weekly) continue;
    const auto& [series, entry] = *weekly;
    const std::size_t count = std::min(series->timeDefines.size(), entry->weatherCodes->size());
    for (std::size_t i = 0; i < count; ++i) {
      const QString& code = (*entry->weatherCodes)[i];
      // Only the codes are sure to be present in this entry, so the text is made from the code's
      // category.
      periods.push_back({series->timeDefines[i], code, localizedLabel(weatherCategoryForCode(code))});
    }
  }
  // The sort must be stable: near-term periods were added first, so on equal starts they stay
  // ahead of the weekly ones and win the day below.
  std::stable_sort(periods.begin(), periods.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  std::vector<JMAForecastPeriod> daily;
  for (auto& period : periods) {
    // Days are compared in Tokyo time. Starts at 17:00 and at the following midnight there are
    // 08:00 and 15:00 on one UTC date, so comparing in UTC would lose the second day.
    const QDate day = period.start.toTimeZone(forecastZone()).date();
    const bool seen = std::any_of(daily.begin(), daily.end(), [&](const auto& kept) {
      return kept.start.toTimeZone(forecastZone()).date() == day;
    });
    // The list is sorted, so the period kept is the day's earliest.
    if (!seen) daily.push_back(std::move(period));
  }

  std::vector<JMAPrecipitationPeriod> precipitation;
  // Precipitation is optional; without it the list stays empty and the forecast still succeeds.
  if (const auto chances = findEntry(first, area.code, &AreaEntry::pops)) {
    const auto& [series, entry] = *chances;
    const std::size_t count = std::min(series->timeDefines.size(), entry->pops->size());
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = percent((*entry->pops)[i]);
      // Only the unreadable chance is dropped. The others keep their times, because i still counts
      // every position.
      if (!value) continue;
      const QDateTime start = series->timeDefines[i];
      // A chance lasts until the next time listed, and the last one gets 21,600 seconds, or six
      // hours. Starts of 12:00 and 18:00 give 12:00 to 18:00 and 18:00 to 24:00. The test uses the
      // full list of times, not count, so a shorter list of chances still ends correctly.
      const QDateTime end = i + 1 < series->timeDefines.size() ? series->timeDefines[i + 1] : start.addSecs(21'600);
      precipitation.push_back({start, end, *value});
    }
  }
  // The local name comes from the file and the English one from the area map. The empty braces are
  // the hourly list, which forecast fills in later.
  return JMAForecast{nearTerm->second->name, area.englishName, first.publishingOffice, first.reportDatetime,
                     std::move(daily), {}, std::move(precipitation)};
}

// Joins two series that each have their own times: weather for the area and temperature for a
// point. The weather times decide which hours exist, and temperatures are looked up by instant.
std::optional<std::vector<JMAHourlyPeriod>> JMAForecastClient::hourlyPeriods(const QByteArray& data) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(data.constData(), data.size()));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto area = parsed->find("areaTimeSeries");
  const auto point = parsed->find("pointTimeSeries");
  if (area == parsed->end() || point == parsed->end() || !area->is_object() || !point->is_object()) return std::nullopt;
  // Here each time is an object with a "dateTime" key, not a plain string as in the office file,
  // so instants cannot read it.
  auto dates = [](const Json& series) -> std::optional<std::vector<QDateTime>> {
    const auto defines = series.find("timeDefines");
    if (defines == series.end() || !defines->is_array()) return std::nullopt;
    std::vector<QDateTime> result;
    for (const auto& item : *defines) {
      if (!item.is_object() || !item.contains("dateTime")) return std::nullopt;
      auto date = instant(item["dateTime"]);
      if (!date) return std::nullopt;
      result.push_back(*date);
    }
    return result;
  };
  const auto areaDates = dates(*area);
  const auto pointDates = dates(*point);
  const auto weather = area->contains("weather") ? texts((*area)["weather"]) : std::nullopt;
  const auto temperatures = point->find("temperature");
  if (!areaDates || !pointDates || !weather || temperatures == point->end() || !temperatures->is_array()) {
    return std::nullopt;
  }
  // A repeated instant keeps its first temperature.
  std::map<qint64, double> temperatureAt;
  // Temperatures beyond the last point time are still checked for type but not stored, so a null
  // or a decimal at any position refuses the file.
  const std::size_t paired = std::min(pointDates->size(), temperatures->size());
  for (std::size_t i = 0; i < temperatures->size(); ++i) {
    const auto& value = (*temperatures)[i];
    if (!value.is_number_integer()) return std::nullopt;
    if (i < paired) temperatureAt.emplace((*pointDates)[i].toMSecsSinceEpoch(), value.get<double>());
  }
  std::vector<JMAHourlyPeriod> hours;
  const std::size_t count = std::min(areaDates->size(), weather->size());
  for (std::size_t i = 0; i < count; ++i) {
    JMAHourlyPeriod hour{(*areaDates)[i], (*weather)[i], std::nullopt, std::nullopt};
    // Only an exactly equal instant matches, whatever offset it was written with. Other hours keep
    // no temperature; nothing is interpolated.
    if (const auto found = temperatureAt.find(hour.date.toMSecsSinceEpoch()); found != temperatureAt.end()) {
      hour.temperatureCelsius = found->second;
    }
    hours.push_back(std::move(hour));
  }
  return hours;
}

// Reads members again after each suspension, so the client has to stay alive until the task ends.
// ServerlessWeatherClient::forecast holds a shared pointer for that time.
QCoro::Task<WeatherResult<JMAForecast>> JMAForecastClient::forecast(double latitude, double longitude) {
  auto loading = areas_->areas();
  const JMAForecastAreaList areas = co_await loading;
  // Without a map every place is outside the areas.
  const auto area = areas ? nearestJMAForecastArea(*areas, latitude, longitude) : std::nullopt;
  if (!area) co_return std::unexpected(WeatherFailure(WeatherServiceError::outsideJMAForecastArea));
  // Codes reach a path only as plain digits.
  if (!isJMACode(area->officeCode) || !isJMACode(area->code)) {
    co_return std::unexpected(WeatherFailure(WeatherResponseError::badServerResponse));
  }
  const QUrl officeURL =
      hosts_.url(ServiceHost::jmaForecast, QStringLiteral("/bosai/forecast/data/forecast/%1.json").arg(area->officeCode));
  // session_ is a QPointer and reads as null once the manager has been destroyed, so it is read
  // afresh for each download.
  auto officeDownload = downloadJMAFile(session_, officeURL);
  const auto office = co_await officeDownload;
  if (!office) co_return std::unexpected(office.error());
  auto made = makeForecast(office->bytes, *area);
  if (!made) co_return std::unexpected(made.error());
  JMAForecast forecast = std::move(*made);

  // This file is named by the area's own code, the one above by its office's code.
  const QUrl distributionURL =
      hosts_.url(ServiceHost::jmaForecast, QStringLiteral("/bosai/jmatile/data/wdist/VPFD/%1.json").arg(area->code));
  auto distributionDownload = downloadJMAFile(session_, distributionURL);
  const auto distribution = co_await distributionDownload;
  if (!distribution) co_return forecast;
  auto hours = hourlyPeriods(distribution->bytes);
  // The hourly list is still empty at this point, so callers get the daily periods alone.
  if (!hours) co_return forecast;
  for (auto& hour : *hours) {
    for (const auto& period : forecast.precipitationPeriods) {
      // The end is exclusive, so an hour at 18:00 takes the chance of the period starting then,
      // not of the one ending then. Hours in no period keep no chance.
      if (period.start <= hour.date && hour.date < period.end) {
        hour.precipitationProbability = period.probability;
        break;
      }
    }
  }
  forecast.hourly = std::move(*hours);
  co_return forecast;
}

}  // namespace Orvanta
