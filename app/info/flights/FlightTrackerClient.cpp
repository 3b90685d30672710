/*
 * Looks up a flight number with the aviationstack API and reduces the reply to one TrackedFlight.
 * A request is built and checked first, then sent by fetchFlight, which hands the body to a thread
 * pool where trackedFlight parses it. Parsing goes through strict intermediate records: a field of
 * the wrong type rejects the whole reply, while a missing optional one stays empty. Among the
 * records with the requested number the smallest selection key wins, and only that record is
 * converted. lookUpCurrentFlight runs this path once, or twice when the first answer is out of
 * date.
 */
#include "app/info/flights/FlightTrackerClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>
#include <limits>

#include "app/interfaces/info/StrictTextReaders.h"
#include "app/platform/threads/ThreadPoolWork.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

using Json = nlohmann::json;
using ServiceError = FlightTrackerServiceError;
using Kind = FlightTrackerServiceError::Kind;

QString flightText(const char* english) { return QCoreApplication::translate("Orvanta::FlightTracker", english); }

// A member's value: absent (missing or null), or present of the right type;
// `ok` turns false on a wrong type.
struct FlightFields {
  // Held by reference, so the parsed document must outlive the reader and the pointers it returns.
  const Json& object;
  // Failures accumulate here: a reader returns an empty value both for an absent member and for a
  // wrong type, so callers must check ok after their last read to tell the two apart.
  bool ok = true;

  const Json* present(const char* key) const {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
  }
  std::optional<QString> text(const char* key) {
    const Json* value = present(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) {
      ok = false;
      return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
  }
  std::optional<double> number(const char* key) {
    const Json* value = present(key);
    if (!value) return std::nullopt;
    // No record holds an infinity (a JSON number past the double range).
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
      ok = false;
      return std::nullopt;
    }
    return value->get<double>();
  }
  std::optional<std::int64_t> integer(const char* key) {
    const Json* value = present(key);
    if (!value) return std::nullopt;
    // Unsigned values above the signed 64-bit maximum are refused because the conversion would
    // wrap to a negative number: 9223372036854775807 is accepted, 9223372036854775808 is not. A
    // number written with a fraction, such as 15.0, is not an integer either and fails.
    if (value->is_number_integer() && !(value->is_number_unsigned() &&
                                        value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))) {
      return value->get<std::int64_t>();
    }
    ok = false;
    return std::nullopt;
  }
  std::optional<bool> boolean(const char* key) {
    const Json* value = present(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) {
      ok = false;
      return std::nullopt;
    }
    return value->get<bool>();
  }
  // A null result is an error only when ok has turned false; an absent optional object also gives
  // null but leaves ok as it was.
  const Json* nested(const char* key, bool required) {
    const Json* value = present(key);
    if ((!value && required) || (value && !value->is_object())) {
      ok = false;
      return nullptr;
    }
    return value;
  }
};

// The provider's values as sent, before any trimming or date parsing; airportStatus does both for
// the chosen record only. The member order matters, as providerEndpoint fills the struct by
// position.
struct ProviderEndpoint {
  std::optional<QString> airport, timezone, iata, terminal, gate, scheduled, estimated, actual;
  std::optional<std::int64_t> delay;
};

struct ProviderLive {
  std::optional<QString> updated;
  std::optional<double> latitude, longitude, altitude, direction, speedHorizontal;
  std::optional<bool> isGround;
};

struct ProviderRecord {
  std::optional<QString> flightStatus;
  ProviderEndpoint departure, arrival;
  std::optional<QString> airlineName, flightIATA, flightICAO;
  // Kept apart from the two texts below, since an aircraft object may be present with both of them
  // absent.
  bool hasAircraft = false;
  std::optional<QString> registration, icao24;
  std::optional<ProviderLive> live;
};

std::optional<ProviderEndpoint> providerEndpoint(const Json& object) {
  FlightFields fields{object};
  // Braced initialisation evaluates left to right and fills by position, so this list must follow
  // the declaration order of ProviderEndpoint; two swapped texts would still compile.
  ProviderEndpoint endpoint{fields.text("airport"),  fields.text("timezone"),  fields.text("iata"),
                            fields.text("terminal"), fields.text("gate"),      fields.text("scheduled"),
                            fields.text("estimated"), fields.text("actual"),   fields.integer("delay")};
  if (!fields.ok) return std::nullopt;
  return endpoint;
}

// Decodes one element of the data array, or nothing if any part is malformed. The four required
// objects must be present, though the members read from them may be absent.
std::optional<ProviderRecord> providerRecord(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  FlightFields fields{object};
  ProviderRecord record;
  record.flightStatus = fields.text("flight_status");
  const Json* departure = fields.nested("departure", true);
  const Json* arrival = fields.nested("arrival", true);
  const Json* airline = fields.nested("airline", true);
  const Json* flight = fields.nested("flight", true);
  const Json* aircraft = fields.nested("aircraft", false);
  const Json* live = fields.nested("live", false);
  // This check must come before the dereferences below: a required object that is missing leaves a
  // null pointer and ok false.
  if (!fields.ok) return std::nullopt;
  auto departureEnd = providerEndpoint(*departure);
  auto arrivalEnd = providerEndpoint(*arrival);
  if (!departureEnd || !arrivalEnd) return std::nullopt;
  record.departure = std::move(*departureEnd);
  record.arrival = std::move(*arrivalEnd);
  FlightFields airlineFields{*airline};
  record.airlineName = airlineFields.text("name");
  FlightFields flightFields{*flight};
  record.flightIATA = flightFields.text("iata");
  record.flightICAO = flightFields.text("icao");
  if (!airlineFields.ok || !flightFields.ok) return std::nullopt;
  if (aircraft) {
    FlightFields aircraftFields{*aircraft};
    record.hasAircraft = true;
    record.registration = aircraftFields.text("registration");
    record.icao24 = aircraftFields.text("icao24");
    if (!aircraftFields.ok) return std::nullopt;
  }
  if (live) {
    FlightFields liveFields{*live};
    record.live = ProviderLive{liveFields.text("updated"),   liveFields.number("latitude"),
                               liveFields.number("longitude"), liveFields.number("altitude"),
                               liveFields.number("direction"), liveFields.number("speed_horizontal"),
                               liveFields.boolean("is_ground")};
    // A wrong type in the optional live object rejects the whole record, not just the position.
    if (!liveFields.ok) return std::nullopt;
  }
  return record;
}

// All or nothing: one malformed record discards the list, which trackedFlight reports as
// invalidResponse. An empty data array is valid and gives an empty list, which ends as
// flightNotFound instead.
std::optional<std::vector<ProviderRecord>> decodeFlights(const std::optional<Json>& parsed) {
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto data = parsed->find("data");
  if (data == parsed->end() || !data->is_array()) return std::nullopt;
  std::vector<ProviderRecord> records;
  for (const auto& element : *data) {
    auto record = providerRecord(element);
    if (!record) return std::nullopt;
    records.push_back(std::move(*record));
  }
  return records;
}

// The provider's error object, when the body holds a readable one.
std::optional<ServiceError> providerError(const std::optional<Json>& parsed) {
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto error = parsed->find("error");
  if (error == parsed->end() || error->is_null()) return std::nullopt;
  if (!error->is_object()) return std::nullopt;
  FlightFields fields{*error};
  const auto code = fields.text("code");
  const auto message = fields.text("message");
  // The message is required and the code is not, but a code that is present must be text. An error
  // object that breaks this counts as unreadable, and the caller goes on to judge the reply by its
  // status.
  if (!fields.ok || !message) return std::nullopt;
  return ServiceError{Kind::apiError, code, *message};
}

// Blank text becomes absent, so later code need only test for a value: " 2B " gives "2B" and "  "
// gives nothing.
std::optional<QString> cleaned(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// A lower rank is preferred. The argument must already be lower case, and a status outside the
// table ranks last with 6.
int statusRank(const QString& lowered) {
  static const char* const order[] = {"active", "scheduled", "landed", "diverted", "cancelled", "incident"};
  for (int rank = 0; rank < 6; ++rank) {
    if (lowered == QLatin1String(order[rank])) return rank;
  }
  return 6;
}

// Builds a key that compares left to right, smallest best: active before everything else, then
// nearness of the departure to now, then status rank. A landed flight that left two hours ago
// beats a scheduled one leaving in five, and an active one beats both; the rank matters only when
// the distances are equal.
std::tuple<int, double, int> selectionKey(const ProviderRecord& record, KestrelwoodCore::Date now) {
  const QString status = record.flightStatus.value_or(QString()).toLower();
  std::optional<KestrelwoodCore::Date> reference;
  // The first departure time that can be read wins, so an actual time that does not parse falls
  // back to the estimate and then to the schedule.
  for (const auto& time : {record.departure.actual, record.departure.estimated, record.departure.scheduled}) {
    if ((reference = FlightTrackerClient::endpointDate(time, record.departure.timezone))) break;
  }
  // Without a readable time the distance is measured from distantPast, which puts the record
  // behind the dated ones in its group but keeps it selectable.
  const double distance = std::abs((now - reference.value_or(KestrelwoodCore::distantPast())).count());
  return {status == u"active" ? 0 : 1, distance, statusRank(status)};
}

FlightAirportStatus airportStatus(const ProviderEndpoint& endpoint) {
  FlightAirportStatus status;
  status.airportName = cleaned(endpoint.airport);
  status.iataCode = cleaned(endpoint.iata);
  status.timeZoneIdentifier = cleaned(endpoint.timezone);
  status.terminal = cleaned(endpoint.terminal);
  status.gate = cleaned(endpoint.gate);
  status.delayMinutes = endpoint.delay;
  status.scheduledAt = FlightTrackerClient::endpointDate(endpoint.scheduled, endpoint.timezone);
  status.estimatedAt = FlightTrackerClient::endpointDate(endpoint.estimated, endpoint.timezone);
  status.actualAt = FlightTrackerClient::endpointDate(endpoint.actual, endpoint.timezone);
  return status;
}

std::optional<FlightLivePosition> livePosition(const ProviderLive& live) {
  // A position is worth keeping only with a readable update time; without one the coordinates are
  // dropped as well.
  if (!live.updated) return std::nullopt;
  auto updated = internetDateTime(*live.updated, true);
  if (!updated) updated = internetDateTime(*live.updated, false);
  if (!updated) return std::nullopt;
  // An absent ground flag is taken as airborne.
  return FlightLivePosition{*updated,         live.latitude,        live.longitude, live.altitude,
                            live.direction,   live.speedHorizontal, live.isGround.value_or(false)};
}

// Reads exactly count ASCII digits without checking the length, so the caller must ensure that
// from + count does not pass the end of the text.
std::optional<int> digitsAt(const QString& text, int from, int count) {
  int value = 0;
  for (int index = from; index < from + count; ++index) {
    const QChar c = text[index];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

// The instant of a wall-clock time in `zone`: in a gap the time moves
// forward by the gap, in an overlap the earlier instant wins.
std::optional<KestrelwoodCore::Date> wallClockInstant(QDate date, QTime time, const QTimeZone& zone) {
  // The wall clock is first counted as if it were UTC; subtracting the zone's offset then gives
  // the real instant. The offset depends on that instant, so the offsets in force a day earlier
  // and a day later serve as the two candidates, one for each side of a nearby change.
  const qint64 local = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
  const int before = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(local - 86'400, QTimeZone::utc()));
  const int after = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(local + 86'400, QTimeZone::utc()));
  std::optional<qint64> chosen;
  for (const int offset : {before, after}) {
    const qint64 candidate = local - offset;
    // A candidate counts only if the zone really has that offset at the resulting instant. In New
    // York on 3 November 2024, 01:30 occurs twice: offsets of -4 and -5 hours give 05:30 and 06:30
    // UTC, both fit, and 05:30 is kept.
    const bool fits = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(candidate, QTimeZone::utc())) == offset;
    if (fits && (!chosen || candidate < *chosen)) chosen = candidate;
  }
  // In a gap neither fits: the offset before the change carries it forward.
  return KestrelwoodCore::dateFromUnixSeconds(static_cast<double>(chosen.value_or(local - before)));
}

}  // namespace

QString localizedDescription(const FlightTrackerServiceError& error) {
  switch (error.kind) {
    case Kind::apiError:
      if (!error.code || error.code->isEmpty()) return error.message;
      // The two-argument arg() replaces both markers in one pass, so a "%2" inside the provider's
      // code is not itself substituted.
      return flightText("aviationstack error %1: %2").arg(*error.code, error.message);
    case Kind::missingAPIKey: return flightText("Add an aviationstack API key in Settings first.");
    case Kind::invalidFlightIdentifier: return flightText("Enter an IATA flight number such as NH105.");
    case Kind::flightNotFound: return flightText("No current flight matched that flight number.");
    case Kind::invalidResponse: return flightText("aviationstack returned an invalid response.");
  }
  // Reached only for a kind outside the enumerators; with no default case, the compiler can warn
  // when a new one lacks a text.
  return {};
}

QString localizedDescription(const FlightTrackerFailure& failure) {
  if (const auto* service = std::get_if<FlightTrackerServiceError>(&failure)) return localizedDescription(*service);
  // The variant has just two alternatives, so std::get cannot throw here; a third would need its
  // own branch.
  return QCoreApplication::translate("Orvanta", std::string(message(std::get<HTTPExchangeError>(failure))).c_str());
}

QString httpReasonPhrase(int statusCode) {
  static const std::pair<int, const char*> phrases[] = {
      {400, "Bad Request"},         {401, "Unauthorized"},          {402, "Payment Required"},
      {403, "Forbidden"},           {404, "Not Found"},             {405, "Method Not Allowed"},
      {406, "Not Acceptable"},      {408, "Request Timeout"},       {409, "Conflict"},
      {410, "Gone"},                {413, "Payload Too Large"},     {415, "Unsupported Media Type"},
      {422, "Unprocessable Content"}, {429, "Too Many Requests"},   {500, "Internal Server Error"},
      {501, "Not Implemented"},     {502, "Bad Gateway"},           {503, "Service Unavailable"},
      {504, "Gateway Timeout"},     {300, "Multiple Choices"},      {301, "Moved Permanently"},
      {302, "Found"},               {303, "See Other"},             {304, "Not Modified"},
      {307, "Temporary Redirect"},  {308, "Permanent Redirect"},
  };
  for (const auto& [code, phrase] : phrases) {
    if (code == statusCode) return QString::fromLatin1(phrase);
  }
  return QStringLiteral("Unknown Status");
}

FlightTrackerClient::FlightTrackerClient(QNetworkAccessManager* session, ServiceHosts hosts)
    : session_(session), hosts_(std::move(hosts)) {}

// Drops spaces, hyphens and other punctuation, so "nh 105" and "NH-105" both become "NH105".
// Requested and returned numbers pass through this same step before they are compared.
QString FlightTrackerClient::normalizedIdentifier(const QString& text) {
  QString normalized;
  for (const QChar c : text.toUpper()) {
    if (c.isLetterOrNumber()) normalized += c;
  }
  return normalized;
}

bool FlightTrackerClient::isValidIdentifier(const QString& normalized) {
  // NH105 and NH105A match; NH12345 has too many digits, and ANA105 fails because its third
  // character must be a digit. Lower case fails too, so the text must be normalized first.
  static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{2}[0-9]{1,4}[A-Z]?$"));
  // ASCII only: the pattern's classes would take other scripts' digits.
  for (const QChar c : normalized) {
    if (c.unicode() > 0x7f) return false;
  }
  return pattern.match(normalized).hasMatch();
}

std::expected<QUrl, FlightTrackerServiceError> FlightTrackerClient::makeRequest(
    const QString& identifier, const QString& apiKey, const std::optional<QString>& flightDate) const {
  const QString normalized = normalizedIdentifier(identifier);
  if (!isValidIdentifier(normalized)) return std::unexpected(ServiceError::of(Kind::invalidFlightIdentifier));
  const QString key = apiKey.trimmed();
  if (key.isEmpty()) return std::unexpected(ServiceError::of(Kind::missingAPIKey));
  QUrlQuery query;
  // QUrlQuery expects values that are already percent-encoded. Raw, an "&" in a key would start a
  // new query item and a "+" could be read as a space; encoded, "a+b" travels as "a%2Bb".
  const auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
  query.addQueryItem(QStringLiteral("access_key"), encoded(key));
  query.addQueryItem(QStringLiteral("flight_iata"), encoded(normalized));
  // Several records may share one flight number, so up to ten are requested for trackedFlight to
  // choose from.
  query.addQueryItem(QStringLiteral("limit"), QStringLiteral("10"));
  if (flightDate) query.addQueryItem(QStringLiteral("flight_date"), encoded(*flightDate));
  return hosts_.url(ServiceHost::aviationstack, QStringLiteral("/v1/flights"), query);
}

// The checks run in a fixed order: the provider's own error, the HTTP status, the shape of the
// data, then a matching flight. Moving the status test first would replace the provider's message
// with a bare reason phrase.
std::expected<TrackedFlight, FlightTrackerServiceError> FlightTrackerClient::trackedFlight(
    int statusCode, const QByteArray& body, const QString& requestedIdentifier, KestrelwoodCore::Date now) {
  const auto parsed = KestrelwoodCore::parseJSON(std::string_view(body.constData(), body.size()));
  if (auto error = providerError(parsed)) return std::unexpected(*error);
  if (statusCode < 200 || statusCode > 299) {
    // The status stands in for the provider's code, so a 503 without a readable error object reads
    // "aviationstack error 503: Service Unavailable".
    return std::unexpected(ServiceError{Kind::apiError, QString::number(statusCode), httpReasonPhrase(statusCode)});
  }
  const auto records = decodeFlights(parsed);
  if (!records) return std::unexpected(ServiceError::of(Kind::invalidResponse));
  const QString requested = normalizedIdentifier(requestedIdentifier);
  // Points into records, which is const and outlives its last use below.
  const ProviderRecord* chosen = nullptr;
  std::tuple<int, double, int> chosenKey;
  for (const auto& record : *records) {
    // The reply may hold other numbers; a record without an IATA number compares as empty text and
    // is passed over.
    if (normalizedIdentifier(record.flightIATA.value_or(QString())) != requested) continue;
    const auto key = selectionKey(record, now);
    // The strict comparison keeps the earlier record when two keys are equal.
    if (!chosen || key < chosenKey) {
      chosen = &record;
      chosenKey = key;
    }
  }
  if (!chosen) return std::unexpected(ServiceError::of(Kind::flightNotFound));
  TrackedFlight flight;
  flight.requestedIdentifier = requested;
  flight.flightIATA = normalizedIdentifier(chosen->flightIATA.value_or(QString()));
  flight.flightICAO = cleaned(chosen->flightICAO);
  flight.airlineName = cleaned(chosen->airlineName);
  flight.status = chosen->flightStatus ? chosen->flightStatus->toLower() : QStringLiteral("unknown");
  flight.departure = airportStatus(chosen->departure);
  flight.arrival = airportStatus(chosen->arrival);
  if (chosen->hasAircraft) {
    flight.aircraftRegistration = cleaned(chosen->registration);
    flight.aircraftICAO24 = cleaned(chosen->icao24);
  }
  // May still end up empty, as livePosition refuses a position without a readable time.
  if (chosen->live) flight.livePosition = livePosition(*chosen->live);
  flight.fetchedAt = now;
  return flight;
}

QString FlightTrackerClient::flightDateString(KestrelwoodCore::Date at, const QTimeZone& zone) {
  // floor keeps instants before 1970 on the right side of midnight: half a millisecond before the
  // epoch becomes -1, where truncation would give 0 and so the next day in UTC.
  const auto milliseconds = static_cast<qint64>(std::floor(KestrelwoodCore::unixSeconds(at) * 1000));
  return QDateTime::fromMSecsSinceEpoch(milliseconds, zone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<KestrelwoodCore::Date> FlightTrackerClient::endpointDate(
    const std::optional<QString>& text, const std::optional<QString>& timeZoneIdentifier) {
  if (!text) return std::nullopt;
  const QByteArray zoneID = timeZoneIdentifier.value_or(QString()).toUtf8();
  // The length test protects the fixed positions read below, the last of which is index 18.
  if (!zoneID.isEmpty() && QTimeZone::isTimeZoneIdAvailable(zoneID) && text->size() >= 19) {
    const QString& t = *text;
    const auto year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    const auto hour = digitsAt(t, 11, 2), minute = digitsAt(t, 14, 2), second = digitsAt(t, 17, 2);
    // The offset written in the text is ignored on this path: "2024-05-01T09:30:00+00:00" with
    // Asia/Tokyo means 09:30 in Tokyo, which is 00:30 UTC.
    const bool separators = t[4] == u'-' && t[7] == u'-' && t[10] == u'T' && t[13] == u':' && t[16] == u':';
    if (separators && year && month && day && hour && minute && second) {
      const QDate date(*year, *month, *day);
      const QTime time(*hour, *minute, *second);
      // Digits that form no real date or time, such as 30 February, fall through to the parsers
      // below.
      if (date.isValid() && time.isValid()) return wallClockInstant(date, time, QTimeZone(zoneID));
    }
  }
  if (auto withFraction = internetDateTime(*text, true)) return withFraction;
  return internetDateTime(*text, false);
}

QCoro::Task<FlightTrackerResult<TrackedFlight>> FlightTrackerClient::fetchFlight(QUrl request,
                                                                                QString requestedIdentifier,
                                                                                KestrelwoodCore::Date now,
                                                                                std::stop_token stop) {
  // Sends one request with the size and time limits of this class, then decodes the body away from
  // the calling thread. Exchange errors and service errors both come back in the one failure
  // variant.
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(request);
  exchange.maximumBodyBytes = maximumBodyBytes;
  exchange.transferTimeout = requestTimeout;
  auto exchanging = performExchange(session_, std::move(exchange), stop);
  const auto response = co_await exchanging;
  if (!response) co_return std::unexpected(FlightTrackerFailure(response.error().error));
  ThreadPoolWork<std::expected<TrackedFlight, FlightTrackerServiceError>> decoding{
      [status = response->statusCode, body = response->body, requestedIdentifier, now] {
        return trackedFlight(status, body, requestedIdentifier, now);
      },
      std::make_shared<std::optional<std::expected<TrackedFlight, FlightTrackerServiceError>>>(), decodePool_.data()};
  auto flight = co_await decoding;
  if (!flight) co_return std::unexpected(FlightTrackerFailure(flight.error()));
  co_return std::move(*flight);
}

QCoro::Task<FlightTrackerResult<TrackedFlight>> FlightTrackerClient::lookUpCurrentFlight(QString identifier,
                                                                                        QString apiKey,
                                                                                        KestrelwoodCore::Date now,
                                                                                        std::stop_token stop) {
  const auto first = makeRequest(identifier, apiKey, std::nullopt);
  if (!first) co_return std::unexpected(FlightTrackerFailure(first.error()));
  auto fetching = fetchFlight(*first, identifier, now, stop);
  auto flight = co_await fetching;
  // A failure is returned as it stands, without a second attempt; only a flight that was found but
  // is out of date goes on.
  if (!flight || flight->isCurrent(now)) co_return flight;
  const QByteArray zoneID = flight->departure.timeZoneIdentifier.value_or(QString()).toUtf8();
  // Without a usable zone the departure airport's date cannot be worked out, so the older flight
  // is returned rather than an error.
  if (zoneID.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(zoneID)) co_return flight;
  // An older completed occurrence: ask for the departure airport's today.
  const auto dated = makeRequest(identifier, apiKey, flightDateString(now, QTimeZone(zoneID)));
  if (!dated) co_return std::unexpected(FlightTrackerFailure(dated.error()));
  auto refetching = fetchFlight(*dated, identifier, now, stop);
  // The second answer replaces the first whatever it is, so a flightNotFound here hides the older
  // flight. It is not tested with isCurrent again, which keeps the lookup to two requests.
  co_return co_await refetching;
}

}  // namespace Orvanta
