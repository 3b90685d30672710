#pragma once
// One download from an official data service (USGS, JMA, NOAA) for the
// earthquake and tide clients, and the failures those clients share: the
// exchange's, an answer outside 200–299, a body of another form, and the
// tide sources' own.
//
// Thread: the session's (main) thread. Failures are fixed texts that never
// hold the address.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <stop_token>
#include <string_view>
#include <variant>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/platform/http/HTTPExchange.h"

namespace Orvanta {

enum class OfficialDataError { badServerResponse, cannotParseResponse };

std::string_view message(OfficialDataError error);

using OfficialDataFailure = std::variant<HTTPExchangeError, OfficialDataError, TideServiceError>;

QString localizedDescription(const OfficialDataFailure& failure);
bool isCancellation(const OfficialDataFailure& failure);

template <typename T>
using OfficialDataResult = std::expected<T, OfficialDataFailure>;

// Wrapped: GCC 12 cannot compare an expected QByteArray inside a task.
struct OfficialBody {
  QByteArray bytes;
};

// A GET of `url` held to `maximumBytes`; badServerResponse outside 200–299.
QCoro::Task<OfficialDataResult<OfficialBody>> downloadOfficialData(QNetworkAccessManager* session, QUrl url,
                                                                   qint64 maximumBytes, std::stop_token stop);

// Stable newest-first order, cut to the feed's 12 events.
void finishEarthquakeEvents(std::vector<EarthquakeEvent>& events);

}  // namespace Orvanta
