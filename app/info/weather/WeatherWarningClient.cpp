/*
 * Answers which weather warnings are in force at a coordinate. A request is served from the one
 * cached report, joins the fetch in flight for the same key, or replaces that fetch with a new
 * one. The fetch picks its source by whether a JMA forecast area is found, and one of two parsers
 * turns the body into a common report. Cache, pending fetch and collaborators sit in a shared
 * state that running coroutines hold as well. A fetch must store its result and free the pending
 * slot before it wakes those waiting.
 */
#include "app/info/weather/WeatherWarningClient.h"

#include <QCoreApplication>


#include <set>

#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Json = nlohmann::json;

struct WarningName {
  const char* code;
  const char* name;
};

// Codes are compared as text, so the leading zero counts: "03" is found, "3" is not. The names are
// also the translation keys for the titles.
constexpr WarningName warningNames[] = {
    {"02", "Blizzard warning"},           {"03", "Heavy rain warning"},
    {"04", "Flood warning"},              {"05", "Storm warning"},
    {"06", "Heavy snow warning"},         {"07", "High wave warning"},
    {"08", "Storm surge warning"},        {"09", "Landslide warning"},
    {"10", "Heavy rain advisory"},        {"12", "Heavy snow advisory"},
    {"13", "Snowstorm advisory"},         {"14", "Thunderstorm advisory"},
    {"15", "Strong wind advisory"},       {"16", "High wave advisory"},
    {"17", "Snowmelt advisory"},          {"18", "Flood advisory"},
    {"19", "Storm surge advisory"},       {"20", "Dense fog advisory"},
    {"21", "Dry air advisory"},           {"22", "Avalanche advisory"},
    {"23", "Low temperature advisory"},   {"24", "Frost advisory"},
    {"25", "Ice accretion advisory"},     {"26", "Snow accretion advisory"},
    {"27", "Weather advisory"},           {"29", "Landslide advisory"},
    {"32", "Blizzard emergency warning"}, {"33", "Heavy rain emergency warning"},
    {"35", "Storm emergency warning"},    {"36", "Heavy snow emergency warning"},
    {"37", "High wave emergency warning"}, {"38", "Storm surge emergency warning"},
    {"39", "Landslide emergency warning"}, {"43", "Heavy rain danger warning"},
    {"48", "Storm surge danger warning"}, {"49", "Landslide danger warning"},
};

// The single failure both parsers return for a body whose shape they cannot read.
const WeatherWarningResult unreadableWarnings =
    std::unexpected(WeatherKitFailure(WeatherFailure(WeatherResponseError::cannotParseResponse)));

// A missing key and a value that is not a string both give a null QString, so callers need no
// check of their own.
QString stringOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

}  // namespace

std::optional<std::string_view> jmaWarningName(const QString& code) {
  for (const auto& entry : warningNames) {
    if (code == QLatin1String(entry.code)) return entry.name;
  }
  return std::nullopt;
}

WeatherWarningResult makeWeatherWarningReport(const QByteArray& document, const JMAForecastArea& area,
                                              const QUrl& webOrigin, const QDateTime& checkedAt) {
  // Parses into a value that must outlive `entry`, which points into it until the report is built.
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(document.constData(), document.size()));
  if (!parsed || !parsed->is_object()) return unreadableWarnings;
  const auto issued = parsed->find("reportDatetime");
  const auto types = parsed->find("areaTypes");
  if (issued == parsed->end() || !issued->is_string() || types == parsed->end() || !types->is_array()) {
    return unreadableWarnings;
  }
  const QDateTime issuedAt = QDateTime::fromString(QString::fromStdString(issued->get<std::string>()), Qt::ISODate);
  if (!issuedAt.isValid()) return unreadableWarnings;
  // The whole document is checked before the area is looked for.
  const Json* entry = nullptr;
  for (const auto& type : *types) {
    // The contains() checks come first because operator[] on a const JSON object requires the key
    // to exist.
    if (!type.is_object() || !type.contains("areas") || !type["areas"].is_array()) return unreadableWarnings;
    for (const auto& candidate : type["areas"]) {
      if (!candidate.is_object() || !candidate.contains("code") || !candidate["code"].is_string() ||
          !candidate.contains("warnings") || !candidate["warnings"].is_array()) {
        return unreadableWarnings;
      }
      for (const auto& warning : candidate["warnings"]) {
        if (!warning.is_object() || !warning.contains("status") || !warning["status"].is_string()) return unreadableWarnings;
        // A warning may lack a code or have a null one; it passes here and is dropped when the
        // report is built. A code of another type, such as a number, rejects the document.
        if (warning.contains("code") && !warning["code"].is_string() && !warning["code"].is_null()) return unreadableWarnings;
      }
      // The first entry with the area's code wins, and the loops run on, so a malformed later area
      // still fails the whole document.
      if (!entry && QString::fromStdString(candidate["code"].get<std::string>()) == area.code) entry = &candidate;
    }
  }
  if (!entry) return std::unexpected(WeatherKitFailure(WeatherFailure(WeatherServiceError::forecastAreaMissing)));
  QUrl link = webOrigin;
  link.setPath(QStringLiteral("/bosai/"));
  link.setFragment(QStringLiteral("area_type=class10s&area_code=%1&pattern=warning").arg(area.code));
  WeatherWarningReport report{{}, issuedAt, checkedAt};
  // Codes already listed, so that each appears once: "03", "14", "03" gives two warnings.
  std::set<QString> taken;
  for (const auto& warning : (*entry)["warnings"]) {
    const QString code = stringOf(warning, "code");
    const QString status = stringOf(warning, "status");
    // The two Japanese statuses mean cancelled and that no warning or advisory is issued. A
    // skipped entry is not put in `taken`, so a cancelled "14" does not hide an active "14" after
    // it.
    if (!warning.contains("code") || warning["code"].is_null() || code == u"00" ||
        status == QStringLiteral("解除") || status == QStringLiteral("発表警報・注意報はなし") || taken.contains(code)) {
      continue;
    }
    taken.insert(code);
    const auto name = jmaWarningName(code);
    QString title = localizedWeatherText(name ? *name : std::string_view("Weather warning"));
    // An unknown code is still shown, with the code to tell it apart: "99" becomes the localized
    // "Weather warning" followed by " (99)".
    if (!name) title += QStringLiteral(" (%1)").arg(code);
    report.warnings.push_back({code, title, area.name, QStringLiteral("JMA"), link});
  }
  return report;
}

// Turns a WeatherKit answer into a report without an issue time. A missing alerts data set is an
// empty report and counts as success, while an alert list that is not an array, or an alert that
// is not an object, makes the answer unreadable.
WeatherWarningResult weatherKitWarningReport(const QByteArray& answer, const QDateTime& checkedAt) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(answer.constData(), answer.size()));
  if (!parsed || !parsed->is_object()) return unreadableWarnings;
  WeatherWarningReport report{{}, std::nullopt, checkedAt};
  const auto alerts = parsed->find("weatherAlerts");
  // No alerts in force: WeatherKit leaves the data set out or empty.
  if (alerts == parsed->end() || !alerts->is_object() || !alerts->contains("alerts")) return report;
  const auto& list = (*alerts)["alerts"];
  if (!list.is_array()) return unreadableWarnings;
  // Every alert, in the service's order: one shared by several zones is
  // listed for each of them.
  for (const auto& alert : list) {
    if (!alert.is_object()) return unreadableWarnings;
    const QUrl details(stringOf(alert, "detailsUrl"));
    // The absolute details URL serves as the id. With no "detailsUrl" the QUrl is empty and
    // therefore not valid, and the alert's own "id" is used.
    const QString id = details.isValid() && !details.isRelative() ? details.toString() : stringOf(alert, "id");
    report.warnings.push_back(
        {id, stringOf(alert, "description"), stringOf(alert, "areaName"), stringOf(alert, "source"), details});
  }
  return report;
}

// Shared by the client and its coroutines through a shared_ptr. There is one cached report and one
// pending slot for all coordinates, so a new coordinate displaces the previous one in each.
struct WeatherWarningClient::State {
  QPointer<QNetworkAccessManager> session;
  ServiceHosts hosts;
  std::shared_ptr<JMAForecastAreaMap> areas;
  std::shared_ptr<WeatherKitClient> weatherKit;
  std::shared_ptr<Clock> clock;
  struct Cached {
    QString key;
    WeatherWarningReport report;
    double uptime;
  };
  std::optional<Cached> cached;
  std::shared_ptr<SharedWeatherFetch<WeatherWarningResult>> pending;

  // Wall time in UTC for a report's check time, with fractions of a millisecond cut off. The age
  // of the cache is measured by uptime instead, which changes to the wall clock do not disturb.
  QDateTime now() const {
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(KestrelwoodCore::unixSeconds(clock->wallNow()) * 1000), QTimeZone::utc());
  }
};

namespace {

QCoro::Task<WeatherWarningResult> fetchWarnings(std::shared_ptr<WeatherWarningClient::State> state, double latitude,
                                                double longitude, std::optional<QString> countryCode,
                                                std::stop_token stop) {
  auto loading = state->areas->areas();
  const JMAForecastAreaList areas = co_await loading;
  // A failed load of the area map and a coordinate with no forecast area both leave this empty,
  // and both go on to WeatherKit.
  const auto area = areas ? nearestJMAForecastArea(*areas, latitude, longitude) : std::nullopt;
  if (!area) {
    auto asking = state->weatherKit->weatherAlerts(latitude, longitude, countryCode, stop);
    const auto answer = co_await asking;
    if (!answer) co_return std::unexpected(answer.error());
    co_return weatherKitWarningReport(answer->body, state->now());
  }
  // The office code becomes part of the request path, so it must have the form of a JMA code
  // before the URL is built.
  if (!isJMACode(area->officeCode)) {
    co_return std::unexpected(WeatherKitFailure(WeatherFailure(WeatherResponseError::badServerResponse)));
  }
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(
      state->hosts.url(ServiceHost::jmaWarnings, QStringLiteral("/bosai/warning/data/warning/%1.json").arg(area->officeCode)));
  exchange.maximumBodyBytes = JMAForecastClient::maximumBodyBytes;
  exchange.transferTimeout = std::chrono::milliseconds(30'000);
  auto exchanging = performExchange(state->session, std::move(exchange), stop);
  const auto result = co_await exchanging;
  if (!result) co_return std::unexpected(WeatherKitFailure(WeatherFailure(result.error().error)));
  // An answer outside 200–299, such as a 404, is a server failure; its body is never parsed as a
  // warning document.
  if (result->statusCode < 200 || result->statusCode > 299) {
    co_return std::unexpected(WeatherKitFailure(WeatherFailure(WeatherResponseError::badServerResponse)));
  }
  co_return makeWeatherWarningReport(result->body, *area, state->hosts.origin(ServiceHost::jmaWarnings), state->now());
}

QCoro::Task<void> runWarningFetch(std::shared_ptr<WeatherWarningClient::State> state,
                                  std::shared_ptr<SharedWeatherFetch<WeatherWarningResult>> pending, double latitude, double longitude,
                                  std::optional<QString> countryCode) {
  auto fetching = fetchWarnings(state, latitude, longitude, countryCode, pending->stop.get_token());
  auto result = co_await fetching;
  // Only a success replaces the cache, so after a failure the next request fetches again. The key
  // is stored with the report, so a lookup for another coordinate does not match it.
  if (result) state->cached = WeatherWarningClient::State::Cached{pending->key, *result, state->clock->uptime()};
  // Another coordinate may have put its own fetch in the slot meanwhile; clearing it without this
  // test would stop later requests from joining that one.
  if (state->pending == pending) state->pending.reset();
  // Comes last, so a caller resumed by the signal that asks again meets the updated cache and a
  // free slot, not a finished fetch.
  pending->finish(std::move(result));
}

}  // namespace

WeatherWarningClient::WeatherWarningClient(QNetworkAccessManager* session, ServiceHosts hosts,
                                           std::shared_ptr<JMAForecastAreaMap> areas,
                                           std::shared_ptr<WeatherKitClient> weatherKit, std::shared_ptr<Clock> clock)
    : state_(std::make_shared<State>()) {
  state_->session = session;
  state_->hosts = std::move(hosts);
  state_->areas = std::move(areas);
  state_->weatherKit = std::move(weatherKit);
  state_->clock = std::move(clock);
}

QCoro::Task<WeatherWarningResult> WeatherWarningClient::report(double latitude, double longitude,
                                                               std::optional<QString> countryCode) {
  // A local copy keeps the state alive across the await even if the client is destroyed.
  const std::shared_ptr<State> state = state_;
  const QString key = weatherCoordinateKey(latitude, longitude);
  if (state->cached && state->cached->key == key) {
    // A negative age (a clock set back) counts as stale.
    const double age = state->clock->uptime() - state->cached->uptime;
    // A report stored at uptime 1000 is served up to, but not including, 1300.
    if (age >= 0 && age < freshSeconds) co_return WeatherWarningResult(state->cached->report);
  }
  std::shared_ptr<SharedWeatherFetch<WeatherWarningResult>> pending = state->pending;
  if (!pending || pending->key != key) {
    // Callers already waiting on the old fetch hold it through their own pointer and still get its
    // outcome when it finishes.
    if (pending) pending->stop.request_stop();
    pending = std::make_shared<SharedWeatherFetch<WeatherWarningResult>>();
    pending->key = key;
    // The slot is filled before the fetch starts. If the fetch ended without suspending, filling
    // it afterwards would leave a finished fetch there.
    state->pending = pending;
    // A QCoro task starts at once and runs on after its handle is destroyed, so nothing awaits it
    // here; the result arrives through `pending`.
    [[maybe_unused]] auto running = runWarningFetch(state, pending, latitude, longitude, countryCode);
  }
  // Also right when the fetch has already finished, since the join looks for a stored result
  // before waiting for the signal.
  auto joining = joinedWeatherFetch(pending);
  co_return co_await joining;
}

}  // namespace Orvanta

