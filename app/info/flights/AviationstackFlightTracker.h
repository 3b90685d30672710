#pragma once
// The flight tracker's client as the model holds it
// (`AppModel::flightTrackerClient`): the stored key and one flights request,
// shared by the Flight card and module control.
//
// Owner: the application. Thread: main thread. Failures: the client's and
// the exchange's fixed texts.
#include <memory>

#include "app/interfaces/info/FlightTrackerFetching.h"
#include "app/info/flights/AviationstackAPIKeyStore.h"
#include "app/info/flights/FlightTrackerClient.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class AviationstackFlightTracker final : public FlightTrackerFetching {
 public:
  AviationstackFlightTracker(QNetworkAccessManager* session, ServiceHosts hosts, AviationstackAPIKeyStore keys,
                             std::shared_ptr<Clock> clock);

  FlightTrackerClient& client() { return client_; }
  const AviationstackAPIKeyStore& keys() const { return keys_; }
  const std::shared_ptr<Clock>& clock() const { return clock_; }

  QCoro::Task<std::optional<QString>> loadAPIKey() override;
  QCoro::Task<FlightFetch> fetch(QString identifier, QString apiKey, std::optional<QString> flightDate) override;
  bool isCurrent(const TrackedFlight& flight, KestrelwoodCore::Date at) const override;

 private:
  FlightTrackerClient client_;
  AviationstackAPIKeyStore keys_;
  std::shared_ptr<Clock> clock_;
};

}  // namespace Orvanta
