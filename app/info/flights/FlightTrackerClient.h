#pragma once
// One followed flight from the aviationstack flights API: the flight-number
// rule, the request (the user's key travels in the query, as the provider
// requires, and nowhere else), the choice among the returned flights, the
// airports' wall-clock times and the live position, and the feature's
// errors with their fixed texts.
//
// Safe form: errors hold fixed texts, the provider's own error object, or
// our reason phrase for the status; never the address. Log lines of the
// exchange name host and path only.
//
// Owner: the flight tracker (card and module control). Thread: the
// session's (main) thread for requests; the pure steps any thread.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimeZone>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>
#include <stop_token>
#include <tuple>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/interfaces/info/TrackedFlight.h"
#include "app/platform/http/HTTPExchange.h"
#include "app/platform/http/ServiceHosts.h"

namespace Orvanta {

struct FlightTrackerServiceError {
  enum class Kind { apiError, missingAPIKey, invalidFlightIdentifier, flightNotFound, invalidResponse };
  Kind kind = Kind::invalidResponse;
  std::optional<QString> code;  // apiError only
  QString message;              // apiError only

  static FlightTrackerServiceError of(Kind kind) { return {kind, std::nullopt, {}}; }
  friend bool operator==(const FlightTrackerServiceError&, const FlightTrackerServiceError&) = default;
};

// "aviationstack error C: M", the message alone without a code, or the
// case's fixed text.
QString localizedDescription(const FlightTrackerServiceError& error);

using FlightTrackerFailure = std::variant<FlightTrackerServiceError, HTTPExchangeError>;
QString localizedDescription(const FlightTrackerFailure& failure);

template <typename T>
using FlightTrackerResult = std::expected<T, FlightTrackerFailure>;

// Our table of HTTP reason phrases ("Service Unavailable"); "Unknown Status"
// for a code it lacks.
QString httpReasonPhrase(int statusCode);

class FlightTrackerClient {
 public:
  static constexpr qint64 maximumBodyBytes = 1024 * 1024;
  static constexpr std::chrono::milliseconds requestTimeout{30'000};

  FlightTrackerClient(QNetworkAccessManager* session, ServiceHosts hosts);

  // Upper case, then letters and digits only (in the Unicode sense).
  static QString normalizedIdentifier(const QString& text);
  // Two letters or digits, one to four digits, an optional letter.
  static bool isValidIdentifier(const QString& normalized);
  // The request's address; the number's check comes before the key's.
  std::expected<QUrl, FlightTrackerServiceError> makeRequest(const QString& identifier, const QString& apiKey,
                                                             const std::optional<QString>& flightDate) const;
  QCoro::Task<FlightTrackerResult<TrackedFlight>> fetchFlight(QUrl request, QString requestedIdentifier,
                                                             KestrelwoodCore::Date now, std::stop_token stop = {});
  // At most two requests: a dated second one when the first answer is not
  // current and names its departure zone.
  QCoro::Task<FlightTrackerResult<TrackedFlight>> lookUpCurrentFlight(QString identifier, QString apiKey,
                                                                     KestrelwoodCore::Date now,
                                                                     std::stop_token stop = {});

  // The pool an answer is decoded on (up to 1 MiB, never on the caller's
  // thread); the global one unless set.
  void setDecodePool(QThreadPool* pool) { decodePool_ = pool; }

  // An answer with a status: the provider's error object wins on any status.
  static std::expected<TrackedFlight, FlightTrackerServiceError> trackedFlight(int statusCode, const QByteArray& body,
                                                                              const QString& requestedIdentifier,
                                                                              KestrelwoodCore::Date now);
  // "yyyy-MM-dd" of the instant in the zone.
  static QString flightDateString(KestrelwoodCore::Date at, const QTimeZone& zone);
  // A provider time: the first 19 characters as the airport's wall clock
  // when its zone is known (a time in a change's gap is taken forward, one
  // in an overlap the earlier), else the text's own offset.
  static std::optional<KestrelwoodCore::Date> endpointDate(const std::optional<QString>& text,
                                                           const std::optional<QString>& timeZoneIdentifier);

 private:
  QPointer<QNetworkAccessManager> session_;
  ServiceHosts hosts_;
  QPointer<QThreadPool> decodePool_;
};

}  // namespace Orvanta
