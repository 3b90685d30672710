/*
 * Downloads one fixed earthquake feed and keeps the events whose place text fits the requested
 * region. recentEarthquakes fetches the body and hands it to feed on the pool; feed turns each
 * feature into an event through usgsEvent, filters it with placeIsInRegion, then leaves sorting
 * and the cut to finishEarthquakeEvents. A feature can be malformed, which fails the whole answer,
 * or merely incomplete, which drops that feature alone. No events are kept between requests.
 */
#include "app/info/tides-quakes/USGSEarthquakeClient.h"

#include <QLocale>
#include <QRegularExpression>

#include "app/platform/threads/ThreadPoolWork.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Json = nlohmann::json;

// Optional members may be absent or null; present, they must be of their type.
bool optionalOfType(const Json& object, const char* key, bool (Json::*is)() const noexcept) {
  // With is_number as the test, a missing key, null and 5.1 pass, while the string "5.1" does not.
  const auto found = object.find(key);
  return found == object.end() || found->is_null() || ((*found).*is)();
}

bool hasValue(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && !found->is_null();
}

std::optional<QUrl> webLink(const Json& properties) {
  // The check must come first: on a const object, operator[] with an absent key is undefined in
  // nlohmann::json. That a present value is a string was settled by usgsEvent before this call.
  if (!hasValue(properties, "url")) return std::nullopt;
  const QUrl url(QString::fromStdString(properties["url"].get<std::string>()), QUrl::StrictMode);
  // Only a web page becomes a link; another scheme could open anything.
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  if (url.scheme() != u"https" && url.scheme() != u"http") return std::nullopt;
  return url;
}

// One feature, or none when it lacks what an event needs; false in `readable`
// when the feature breaks the response's form.
std::optional<EarthquakeEvent> usgsEvent(const Json& feature, bool& readable) {
  // Set early so that every return before the assignment of true below reports a broken form.
  readable = false;
  if (!feature.is_object()) return std::nullopt;
  const auto id = feature.find("id");
  const auto properties = feature.find("properties");
  const auto geometry = feature.find("geometry");
  if (id == feature.end() || !id->is_string()) return std::nullopt;
  if (properties == feature.end() || !properties->is_object()) return std::nullopt;
  if (geometry == feature.end() || !geometry->is_object()) return std::nullopt;
  const auto coordinates = geometry->find("coordinates");
  if (coordinates == geometry->end() || !coordinates->is_array()) return std::nullopt;
  for (const auto& number : *coordinates) {
    if (!number.is_number()) return std::nullopt;
  }
  if (!optionalOfType(*properties, "mag", &Json::is_number) ||
      !optionalOfType(*properties, "place", &Json::is_string) ||
      !optionalOfType(*properties, "time", &Json::is_number_integer) ||
      !optionalOfType(*properties, "url", &Json::is_string)) {
    return std::nullopt;
  }
  // From here a missing value costs only this feature, not the response. The check below also
  // guards the operator[] reads that follow, including the first three coordinates.
  readable = true;
  if (!hasValue(*properties, "mag") || !hasValue(*properties, "time") || !hasValue(*properties, "place") ||
      coordinates->size() < 3) {
    return std::nullopt;
  }
  EarthquakeEvent event;
  event.id = QString::fromStdString(id->get<std::string>());
  event.place = QString::fromStdString((*properties)["place"].get<std::string>());
  event.magnitude = (*properties)["mag"].get<double>();
  // The parser stores a non-negative integer as unsigned and a negative one, a time before 1970,
  // as signed, so each is read in its own type. 1,700,000,000,500 ms becomes 1,700,000,000.5 s.
  const double milliseconds = (*properties)["time"].is_number_unsigned()
                                  ? static_cast<double>((*properties)["time"].get<std::uint64_t>())
                                  : static_cast<double>((*properties)["time"].get<std::int64_t>());
  event.occurredAt = KestrelwoodCore::dateFromUnixSeconds(milliseconds / 1000.0);
  // GeoJSON puts longitude before latitude; depth is third.
  event.longitude = (*coordinates)[0].get<double>();
  event.latitude = (*coordinates)[1].get<double>();
  event.depthKilometers = (*coordinates)[2].get<double>();
  event.detailURL = webLink(*properties);
  return event;
}

QString lastCommaPiece(const QString& text) {
  // "10 km SSW of Idyllwild, CA" gives "CA"; a text without a comma comes back whole but trimmed,
  // and an empty one gives an empty string.
  const QStringList pieces = text.split(u',', Qt::SkipEmptyParts);
  return pieces.isEmpty() ? QString() : pieces.last().trimmed();
}

// A place's last piece with USGS's regional wording taken off ("Off the
// coast of Northern California", "Puerto Rico region", "southern Alaska"),
// so that what remains can be compared with a name as a whole.
QString regionCore(QString piece) {
  static const QRegularExpression suffix(QStringLiteral("\\s+(region|peninsula)$"),
                                         QRegularExpression::CaseInsensitiveOption);
  // A leading compass word counts only with "ern" or "of" behind it, so "South Carolina" and "West
  // Virginia" keep their first word.
  static const QRegularExpression prefix(
      QStringLiteral("^(off the (west |east |north |south )?coast of|near the (west |east |north |south )?coast "
                     "of|offshore|gulf of|(north|south|east|west)(east|west)? of|(north|south)?(east|west)?ern|central)\\s+"),
      QRegularExpression::CaseInsensitiveOption);
  piece = piece.trimmed();
  // Each pass takes off at most one suffix and one prefix. "Off the coast of Northern California"
  // becomes "Northern California", then "California"; the third pass changes nothing and ends the
  // loop.
  for (int pass = 0; pass < 3; ++pass) {
    const QString before = piece;
    piece.remove(suffix);
    const auto match = prefix.match(piece);
    if (match.hasMatch() && match.capturedLength() < piece.size()) piece = piece.mid(match.capturedLength());
    if (piece == before) break;
  }
  return piece.trimmed();
}

}  // namespace

// Pairs of full name and postal code. The size is part of the type and must match the rows: with
// too few, the remaining pairs would hold null pointers.
const std::array<std::pair<const char*, const char*>, 55>& USGSEarthquakeClient::unitedStatesPlaceNames() {
  static const std::array<std::pair<const char*, const char*>, 55> names{{
      {"United States", "US"},  {"Alabama", "AL"},       {"Alaska", "AK"},         {"Arizona", "AZ"},
      {"Arkansas", "AR"},       {"California", "CA"},    {"Colorado", "CO"},       {"Connecticut", "CT"},
      {"Delaware", "DE"},       {"Florida", "FL"},       {"Georgia", "GA"},        {"Hawaii", "HI"},
      {"Idaho", "ID"},          {"Illinois", "IL"},      {"Indiana", "IN"},        {"Iowa", "IA"},
      {"Kansas", "KS"},         {"Kentucky", "KY"},      {"Louisiana", "LA"},      {"Maine", "ME"},
      {"Maryland", "MD"},       {"Massachusetts", "MA"}, {"Michigan", "MI"},       {"Minnesota", "MN"},
      {"Mississippi", "MS"},    {"Missouri", "MO"},      {"Montana", "MT"},        {"Nebraska", "NE"},
      {"Nevada", "NV"},         {"New Hampshire", "NH"}, {"New Jersey", "NJ"},     {"New Mexico", "NM"},
      {"New York", "NY"},       {"North Carolina", "NC"}, {"North Dakota", "ND"},  {"Ohio", "OH"},
      {"Oklahoma", "OK"},       {"Oregon", "OR"},        {"Pennsylvania", "PA"},   {"Rhode Island", "RI"},
      {"South Carolina", "SC"}, {"South Dakota", "SD"},  {"Tennessee", "TN"},      {"Texas", "TX"},
      {"Utah", "UT"},           {"Vermont", "VT"},       {"Virginia", "VA"},       {"Washington", "WA"},
      {"West Virginia", "WV"},  {"Wisconsin", "WI"},     {"Wyoming", "WY"},        {"Puerto Rico", "PR"},
      {"Guam", "GU"},           {"Northern Mariana Islands", "MP"}, {"U.S. Virgin Islands", "VI"},
  }};
  return names;
}

USGSEarthquakeClient::USGSEarthquakeClient(QNetworkAccessManager* session, ServiceHosts hosts)
    : session_(session), hosts_(std::move(hosts)) {}

// A country code, when given, decides without locationName; the name counts only when there is no
// code. Longitude matters for Georgia only.
bool USGSEarthquakeClient::placeIsInRegion(const QString& place, const QString& locationName,
                                           const QString& countryCode, std::optional<double> longitude) {
  if (!countryCode.trimmed().isEmpty()) {
    const QString code = countryCode.toUpper();
    if (code == u"US") {
      // The place's last piece names the state ("…, CA", "…, Alaska", "Off
      // the coast of Oregon", "Puerto Rico region") as a whole; a name inside
      // another country's place ("Baja California, Mexico") does not.
      const QString last = lastCommaPiece(place);
      const QString region = regionCore(last);
      for (const auto& [name, postal] : unitedStatesPlaceNames()) {
        const QLatin1String stateName(name);
        if (last.compare(stateName, Qt::CaseInsensitive) != 0 && region.compare(stateName, Qt::CaseInsensitive) != 0 &&
            last.compare(QLatin1String(postal), Qt::CaseInsensitive) != 0) {
          continue;
        }
        // The country of Georgia lies east of Greenwich, the state far west.
        if (stateName == QLatin1String("Georgia") && longitude && *longitude > 0) return false;
        // Without a longitude, Georgia is taken as the state.
        return true;
      }
      return false;
    }
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    // An unknown code, or one not two characters long, matches no place, so the feed comes out
    // empty rather than unfiltered.
    if (code.size() != 2 || territory == QLocale::AnyTerritory) return false;
    // Other countries are found by QLocale's English name anywhere in the place: "JP" looks for
    // "Japan".
    return place.contains(QLocale::territoryToString(territory), Qt::CaseInsensitive);
  }
  const QString last = lastCommaPiece(locationName);
  // For "Lyon, France" this looks for "France"; an empty name lets every event through.
  return last.isEmpty() || place.contains(last, Qt::CaseInsensitive);
}

OfficialDataResult<EarthquakeFeed> USGSEarthquakeClient::feed(const QByteArray& body, const QString& locationName,
                                                              const QString& countryCode, KestrelwoodCore::Date now) {
  const auto unreadable = std::unexpected(OfficialDataFailure(OfficialDataError::cannotParseResponse));
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), body.size()));
  if (!parsed || !parsed->is_object()) return unreadable;
  const auto features = parsed->find("features");
  if (features == parsed->end() || !features->is_array()) return unreadable;
  EarthquakeFeed result;
  result.provider = EarthquakeFeed::Provider::usgs;
  result.regionName = locationName;
  result.fetchedAt = now;
  for (const auto& feature : *features) {
    bool readable = false;
    auto event = usgsEvent(feature, readable);
    if (!readable) return unreadable;
    if (event && placeIsInRegion(event->place, locationName, countryCode, event->longitude)) result.events.push_back(std::move(*event));
  }
  // Runs after the filter, so the limit counts events of this region and not of the whole feed.
  finishEarthquakeEvents(result.events);
  return result;
}

QCoro::Task<OfficialDataResult<EarthquakeFeed>> USGSEarthquakeClient::recentEarthquakes(QString locationName,
                                                                                        QString countryCode,
                                                                                        KestrelwoodCore::Date now,
                                                                                        std::stop_token stop) {
  // The region does not enter the address, which is why feed has to filter.
  const QUrl url = hosts_.url(ServiceHost::usgsEarthquakes, QString::fromLatin1(feedPath));
  auto downloading = downloadOfficialData(session_, url, maximumBodyBytes, stop);
  const auto body = co_await downloading;
  if (!body) co_return std::unexpected(body.error());
  // The coroutine takes its parameters by value, so they are still valid after the download's
  // suspension, and the lambda copies them for the pool thread. The stop token reaches the
  // download only.
  ThreadPoolWork<OfficialDataResult<EarthquakeFeed>> decoding{
      [bytes = body->bytes, locationName, countryCode, now] { return feed(bytes, locationName, countryCode, now); }};
  co_return co_await decoding;
}

}  // namespace Orvanta
