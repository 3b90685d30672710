// The flight tracker and the X feed: what each follows, how often the module
// refreshes itself, a fetch at once through the module's client, and
// clearing the selection.
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <climits>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/interfaces/info/XPostFeed.h"
#include "app/platform/settings/SettingsJSON.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

// Answers the assistant's commands for two feeds built alike: a plain function handles status,
// configure and clear at once, and a coroutine handles refresh. Configure reads all its arguments
// before it changes the model, so a refused one leaves the settings untouched. Refresh waits for
// the stored key or token, then for the fetch, checks after each wait that the model still exists
// and the request was not stopped, and saves only a successful result. Successful commands answer
// with a status line read back from the model.
QString flightStatusLine(const AppModel& model) {
  const QString identifier = model.flightTrackerIdentifier();
  return QStringLiteral("Flight Tracker: ") + (identifier.isEmpty() ? QStringLiteral("no flight selected") : identifier) +
         QStringLiteral("; cached status ") +
         // The status word is the service's.
         (model.cachedTrackedFlight ? AIAppData::boundedText(model.cachedTrackedFlight->status, 300)
                                    : QStringLiteral("unavailable")) +
         QLatin1Char('.');
}

// The count is filled into the last piece of text only, so a percent sign in a search term is not
// taken for a placeholder.
QString xFeedStatusLine(const AppModel& model) {
  const QStringList labels = xFeedSearchTerms({model.xFeedHashtag(), model.xFeedMentionUsername()});
  const auto posts = model.cachedXPostFeed ? model.cachedXPostFeed->posts.size() : 0;
  return QStringLiteral("X Feed: ") +
         (labels.isEmpty() ? QStringLiteral("no source selected") : labels.join(QStringLiteral(" \u00B7 "))) +
         QStringLiteral("; %1 cached post(s).").arg(posts);
}

// Tells three cases apart: an error for an unusable value, an empty optional when refresh_minutes
// is absent, and an interval otherwise. Callers change the setting only in the last case.
template <typename Interval>
AIAppControlResult<std::optional<Interval>> refreshInterval(const AIControlArguments& arguments) {
  const auto minutes = optionalIntegerArgument("refresh_minutes", arguments);
  if (!minutes) return std::unexpected(minutes.error());
  if (!*minutes) return std::optional<Interval>{};
  return std::optional<Interval>{refreshIntervalFromMinutes<Interval>(**minutes)};
}

AIAppControlResult<QString> configureFlightTracker(AppModel& model, const AIControlArguments& arguments) {
  const auto identifier = optionalStringArgument("identifier", arguments);
  if (!identifier) return std::unexpected(identifier.error());
  const auto interval = refreshInterval<FlightTrackerRefreshInterval>(arguments);
  if (!interval) return std::unexpected(interval.error());
  // Stays empty when no identifier was sent, so a call with only refresh_minutes keeps both the
  // flight and its cached data.
  std::optional<QString> normalized;
  if (*identifier) {
    // Upper case comes first, since the pattern would otherwise strip small letters: "nh-105"
    // becomes "NH-105" and then "NH105".
    normalized = (*identifier)->toUpper().remove(QRegularExpression(QStringLiteral("[^A-Z0-9]")));
    // Two letters or digits, one to four digits, then perhaps one letter. "NH105" passes; "ANA105"
    // fails because its third character is no digit, and so does text that became empty above.
    static const QRegularExpression iata(QStringLiteral("^[A-Z0-9]{2}[0-9]{1,4}[A-Z]?$"));
    if (!iata.match(*normalized).hasMatch()) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("use an IATA flight number such as NH105")));
    }
  }
  if (normalized) {
    model.setFlightTrackerIdentifier(*normalized);
    // The cached flight belongs to the number it was fetched for.
    model.clearCachedTrackedFlight();
  }
  if (*interval) model.setFlightTrackerRefreshInterval(**interval);
  return flightStatusLine(model);
}

// All four arguments are read before the first setter runs, so a bad refresh_minutes does not
// leave a new hashtag behind. Absent ones keep their present value.
AIAppControlResult<QString> configureXFeed(AppModel& model, const AIControlArguments& arguments) {
  const auto hashtag = optionalStringArgument("hashtag", arguments);
  if (!hashtag) return std::unexpected(hashtag.error());
  const auto mention = optionalStringArgument("mention", arguments);
  if (!mention) return std::unexpected(mention.error());
  const auto count = optionalIntegerArgument("display_count", arguments);
  if (!count) return std::unexpected(count.error());
  const auto interval = refreshInterval<XFeedRefreshInterval>(arguments);
  if (!interval) return std::unexpected(interval.error());
  if (*hashtag) model.setXFeedHashtag(**hashtag);
  if (*mention) model.setXFeedMentionUsername(**mention);
  if (*count) {
    // The model clamps; a count far outside int still reads as the bound.
    model.setXFeedDisplayCount(static_cast<int>(std::clamp<std::int64_t>(**count, INT_MIN, INT_MAX)));
  }
  if (*interval) model.setXFeedRefreshInterval(**interval);
  return xFeedStatusLine(model);
}

// Makes one fetch, or two when the first answer is not the current flight. Errors leave the cached
// flight in place, because the model is written only at the end.
QCoro::Task<AIAppControlResult<QString>> refreshFlight(AppModel& model, std::stop_token stop) {
  const std::shared_ptr<FlightTrackerFetching> client = model.flightTrackerClient;
  // Never asks for a key: the user stores it in Settings.
  const auto missingKey =
      AIAppControlError::unavailable(QStringLiteral("Add an aviationstack API key in Settings first."));
  // Without a client there are two answers: a missing key is something the user can put right, so
  // it is named first; with a key present, refresh is simply not available.
  if (!client) {
    if (!model.hasAviationstackAPIKey()) co_return std::unexpected(missingKey);
    co_return std::unexpected(controlNotAvailableYet(QStringLiteral("Flight refresh")));
  }
  QPointer<AppModel> held(&model);
  auto loading = client->loadAPIKey();
  const std::optional<QString> key = co_await loading;
  if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
  if (!key || key->isEmpty()) co_return std::unexpected(missingKey);
  // Cleaned the same way as in configure, so the request does not depend on how the stored
  // identifier was written. It is read after the key has arrived and therefore reflects a change
  // made during that wait.
  const QString identifier =
      model.flightTrackerIdentifier().toUpper().remove(QRegularExpression(QStringLiteral("[^A-Z0-9]")));
  // One moment serves both the check for a current flight and the day worked out below, so
  // midnight passing during a fetch cannot make the two disagree.
  const KestrelwoodCore::Date now = model.now();
  auto fetching = client->fetch(identifier, *key, std::nullopt);
  FlightFetch flight = co_await fetching;
  if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
  if (flight && !client->isCurrent(*flight, now)) {
    // Not today's flight where it departs: ask for the flight of the
    // departure airport's current day.
    const QByteArray zoneID = flight->departure.timeZoneIdentifier.value_or(QString()).toUtf8();
    // With no zone, or one Qt does not know, the local day cannot be worked out, and the first
    // answer is kept.
    if (!zoneID.isEmpty() && QTimeZone::isTimeZoneIdAvailable(zoneID)) {
      // The day is that of the departure airport, not of this computer: at 20:00 UTC it is already
      // 05:00 the next day in Asia/Tokyo, so the later date is asked for.
      const std::optional<QString> day =
          qtDateTime(now).toTimeZone(QTimeZone(zoneID)).toString(QStringLiteral("yyyy-MM-dd"));
      auto refetching = client->fetch(identifier, *key, day);
      // The second answer replaces the first even when it is an error; the error is then reported
      // and the first flight is not saved.
      flight = co_await refetching;
      if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
    }
  }
  if (!flight) co_return std::unexpected(AIAppControlError::unavailable(flight.error()));
  model.saveCachedTrackedFlight(*flight);
  co_return flightStatusLine(model);
}

// Follows the same course as the flight refresh, with a bearer token and a single fetch.
QCoro::Task<AIAppControlResult<QString>> refreshXFeed(AppModel& model, std::stop_token stop) {
  const std::shared_ptr<XPostFetching> client = model.xPostClient;
  const auto missingToken =
      AIAppControlError::unavailable(QStringLiteral("Add an X API bearer token in Settings first."));
  if (!client) {
    if (!model.hasXAPIToken()) co_return std::unexpected(missingToken);
    co_return std::unexpected(controlNotAvailableYet(QStringLiteral("X feed refresh")));
  }
  QPointer<AppModel> held(&model);
  auto loading = client->loadBearerToken();
  const std::optional<QString> token = co_await loading;
  if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
  if (!token || token->isEmpty()) co_return std::unexpected(missingToken);
  // The search terms are read after the token wait, so the fetch uses the sources set at this
  // moment.
  auto fetching = client->fetchFeed(model.xFeedHashtag(), model.xFeedMentionUsername(), *token, model.now());
  XPostFetch feed = co_await fetching;
  if (const auto ended = endedWhileWaiting(held, stop)) co_return std::unexpected(*ended);
  // A failed fetch keeps the cached feed.
  if (!feed) co_return std::unexpected(AIAppControlError::unavailable(feed.error()));
  model.saveCachedXPostFeed(*feed);
  co_return xFeedStatusLine(model);
}

AIAppControlResult<QString> controlFlightTrackerAtOnce(AppModel& model, const QString& command,
                                                       const AIControlArguments& arguments) {
  if (command == QLatin1String("status")) return flightStatusLine(model);
  if (command == QLatin1String("configure")) return configureFlightTracker(model, arguments);
  // The identifier and the cached flight go together; otherwise the status line would report no
  // flight beside the old one's status.
  if (command == QLatin1String("clear")) {
    model.setFlightTrackerIdentifier(QString());
    model.clearCachedTrackedFlight();
    return flightStatusLine(model);
  }
  return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("unsupported flight tracker command '%1'").arg(command)));
}

AIAppControlResult<QString> controlXFeedAtOnce(AppModel& model, const QString& command,
                                              const AIControlArguments& arguments) {
  if (command == QLatin1String("status")) return xFeedStatusLine(model);
  if (command == QLatin1String("configure")) return configureXFeed(model, arguments);
  if (command == QLatin1String("clear")) {
    // Both sources are emptied along with the posts, since the feed may follow either or both.
    model.setXFeedHashtag(QString());
    model.setXFeedMentionUsername(QString());
    model.clearCachedXPostFeed();
    return xFeedStatusLine(model);
  }
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported X feed command '%1'").arg(command)));
}

}  // namespace

QCoro::Task<AIAppControlResult<QString>> controlFlightTracker(AppModel& model, QString command,
                                                              AIControlArguments arguments, std::stop_token stop) {
  // Refresh is the only command that waits, so it is taken out here; the rest, unknown commands
  // included, are answered by the plain function.
  if (command == QLatin1String("refresh")) {
    auto refreshing = refreshFlight(model, std::move(stop));
    co_return co_await refreshing;
  }
  co_return controlFlightTrackerAtOnce(model, command, arguments);
}

QCoro::Task<AIAppControlResult<QString>> controlXFeed(AppModel& model, QString command,
                                                      AIControlArguments arguments, std::stop_token stop) {
  // Same split as for the flight tracker: only refresh needs the stop token.
  if (command == QLatin1String("refresh")) {
    auto refreshing = refreshXFeed(model, std::move(stop));
    co_return co_await refreshing;
  }
  co_return controlXFeedAtOnce(model, command, arguments);
}

}  // namespace Orvanta
