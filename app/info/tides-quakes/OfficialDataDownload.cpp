/*
 * Runs one GET and folds its failures into a single type, which localizedDescription turns into
 * text for display. downloadOfficialData passes on the exchange's own error or rejects the status;
 * it does not look into the body, so checking its form is left to the caller. The event helper is
 * separate and works on a list already decoded.
 */
#include "app/info/tides-quakes/OfficialDataDownload.h"

#include <QCoreApplication>

#include <algorithm>

namespace Orvanta {

std::string_view message(OfficialDataError error) {
  switch (error) {
    case OfficialDataError::badServerResponse: return "The official data service answered with an error.";
    case OfficialDataError::cannotParseResponse: return "The official data service's answer could not be read.";
  }
  return {};
}

QString localizedDescription(const OfficialDataFailure& failure) {
  // Each alternative picks its own message overload. The English text is also the translation key,
  // so rewording it loses existing translations; the std::string copy supplies the terminating
  // null that a string_view does not promise.
  const std::string_view text = std::visit([](auto error) { return message(error); }, failure);
  return QCoreApplication::translate("Orvanta", std::string(text).c_str());
}

bool isCancellation(const OfficialDataFailure& failure) {
  const auto* exchange = std::get_if<HTTPExchangeError>(&failure);
  return exchange && *exchange == HTTPExchangeError::cancelled;
}

QCoro::Task<OfficialDataResult<OfficialBody>> downloadOfficialData(QNetworkAccessManager* session, QUrl url,
                                                                   qint64 maximumBytes, std::stop_token stop) {
  HTTPExchange exchange;
  exchange.request = QNetworkRequest(url);
  exchange.maximumBodyBytes = maximumBytes;
  auto exchanging = performExchange(session, std::move(exchange), stop);
  auto result = co_await exchanging;
  if (!result) co_return std::unexpected(OfficialDataFailure(result.error().error));
  if (result->statusCode < 200 || result->statusCode > 299) {
    co_return std::unexpected(OfficialDataFailure(OfficialDataError::badServerResponse));
  }
  co_return OfficialBody{std::move(result->body)};
}

void finishEarthquakeEvents(std::vector<EarthquakeEvent>& events) {
  // Sorting before the cut makes the oldest events the ones dropped: 15 events lose their last
  // three.
  std::stable_sort(events.begin(), events.end(),
                   [](const EarthquakeEvent& a, const EarthquakeEvent& b) { return a.occurredAt > b.occurredAt; });
  if (events.size() > 12) events.resize(12);
}

}  // namespace Orvanta
