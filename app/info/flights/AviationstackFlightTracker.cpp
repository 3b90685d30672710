/*
 * Adapts the flights client and the key store to the tracker interface, reducing their typed
 * errors to plain results. A caller loads the key, then passes it to fetch, which builds the
 * request, sends it and returns either the flight or a translated error text.
 */
#include "app/info/flights/AviationstackFlightTracker.h"

namespace Orvanta {

AviationstackFlightTracker::AviationstackFlightTracker(QNetworkAccessManager* session, ServiceHosts hosts,
                                                       AviationstackAPIKeyStore keys, std::shared_ptr<Clock> clock)
    : client_(session, std::move(hosts)), keys_(std::move(keys)), clock_(std::move(clock)) {}

QCoro::Task<std::optional<QString>> AviationstackFlightTracker::loadAPIKey() {
  auto reading = keys_.apiKey();
  const auto key = co_await reading;
  // A keyring failure counts as no key.
  if (!key) co_return std::optional<QString>();
  co_return std::optional<QString>(*key);
}

QCoro::Task<FlightFetch> AviationstackFlightTracker::fetch(QString identifier, QString apiKey,
                                                           std::optional<QString> flightDate) {
  // A bad flight number or a blank key ends here, before any network traffic.
  const auto request = client_.makeRequest(identifier, apiKey, flightDate);
  if (!request) co_return std::unexpected(localizedDescription(request.error()));
  // This single clock reading both ranks the returned flights and stamps the chosen one's
  // fetchedAt.
  auto fetching = client_.fetchFlight(*request, identifier, clock_->wallNow());
  const auto flight = co_await fetching;
  if (!flight) co_return std::unexpected(localizedDescription(flight.error()));
  co_return FlightFetch(*flight);
}

bool AviationstackFlightTracker::isCurrent(const TrackedFlight& flight, KestrelwoodCore::Date at) const {
  return flight.isCurrent(at);
}

}  // namespace Orvanta
