// The tides, earthquakes and podcasts scopes: the cached official data of
// the weather location and the podcast catcher's state. Nothing is fetched;
// every field that came from outside is bounded.
#include <QStringList>

#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/interfaces/info/PodcastCatcher.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using namespace AIAppData;

// "%+.2f": the sign always written, so a level below the datum stands out.
QString signedLevel(double meters) {
  // A formatted number that already starts with a minus is kept and anything else gains a plus, so
  // 0.35 reads "+0.35" and -0.2 reads "-0.20". The test is made on the text, after rounding.
  const QString digits = fixed(meters, 2);
  return digits.startsWith(u'-') ? digits : u'+' + digits;
}

// Steady leaves the switch for the shared return, which also gives any value outside the
// enumerators a word.
QString trendWord(TideTrend trend) {
  switch (trend) {
    case TideTrend::rising: return QStringLiteral("Rising");
    case TideTrend::falling: return QStringLiteral("Falling");
    case TideTrend::steady: break;
  }
  return QStringLiteral("Steady");
}

// Turns the first `limit` elements into lines, in the order the vector holds them, and gives the
// placeholder when there are none. `line` is called just for the elements shown, so the work stays
// bounded however long the list is: 80 episodes under a limit of 100 give 80 lines, 150 give 100.
template <typename Element, typename Line>
QString listed(const std::vector<Element>& elements, std::size_t limit, const QString& empty, Line&& line) {
  QStringList lines;
  for (std::size_t index = 0; index < std::min(limit, elements.size()); ++index) lines.append(line(elements[index]));
  return lines.isEmpty() ? empty : lines.join(u'\n');
}

}  // namespace

// The forecast must be present before anything else is read, because the station, datum, level and
// events all come out of it. Without it the text names the location and the possible reasons.
QString tidesAppDataText(const AppModel& model, const QTimeZone& zone) {
  const auto& forecast = model.cachedTideForecast;
  if (!forecast) {
    return QStringLiteral("No successful official tide prediction is cached for ") + model.weatherLocationName() +
           QStringLiteral(". The tides module may be disabled, loading, or unsupported at this location.");
  }
  // Takes the first six events as the forecast holds them. Nothing here sorts them or compares
  // them with the present, so "Upcoming" depends on the order and age of the cached forecast.
  const QString events = listed(forecast->events, 6, QStringLiteral("- unavailable"), [&](const TideEvent& event) {
    return QStringLiteral("- ") + (event.kind == TideEventKind::high ? QStringLiteral("High tide") : QStringLiteral("Low tide")) +
           QStringLiteral(": ") + timestampText(event.date, zone) + QStringLiteral("; ") + signedLevel(event.levelMeters) +
           QStringLiteral(" m");
  });
  // The fetch time is kept beside the forecast rather than inside it, so it can be missing while a
  // forecast exists, and then reads "unknown".
  const auto& fetched = model.cachedTideFetchedAt;
  return QStringLiteral("Location: ") + model.weatherLocationName() + QStringLiteral("\nProvider: ") +
         boundedText(forecast->providerName, 300) + QStringLiteral("\nStation: ") +
         boundedText(forecast->stationName, 300) + QStringLiteral("\nDatum: ") +
         boundedText(forecast->datumDescription, 300) + QStringLiteral("\nCache fetched: ") +
         (fetched ? timestampText(*fetched, zone) : QStringLiteral("unknown")) +
         QStringLiteral("\nCurrent predicted level: ") + signedLevel(forecast->currentLevelMeters) +
         QStringLiteral(" m\nTrend: ") + trendWord(forecast->trend) + QStringLiteral("\nUpcoming events:\n") + events +
         QStringLiteral("\nAstronomical prediction; not for navigation.");
}

// Identifier, time, magnitude and place are written for each event; depth and intensity are added
// when the event has them, so a line can end after the place. Magnitude has one decimal and depth
// is given in whole kilometers.
QString earthquakeEventLine(const EarthquakeEvent& event, const QTimeZone& zone) {
  QString line = QStringLiteral("- id ") + boundedText(event.id, 200) + QStringLiteral("; ") +
                 timestampText(event.occurredAt, zone) + QStringLiteral(": M") + fixed(event.magnitude, 1) +
                 QStringLiteral("; ") + boundedText(event.place, 300);
  if (event.depthKilometers) line += QStringLiteral("; depth ") + fixed(*event.depthKilometers, 0) + QStringLiteral(" km");
  // The intensity is text rather than a number, so it gets a length limit like the other outside
  // fields, a short one of 20.
  if (event.maximumIntensity) {
    line += QStringLiteral("; maximum JMA intensity ") + boundedText(*event.maximumIntensity, 20);
  }
  return line;
}

QString earthquakesAppDataText(const AppModel& model, const QTimeZone& zone) {
  const auto& feed = model.cachedEarthquakeFeed;
  // No cached feed and a cached feed without events are different answers: the first returns this
  // explanation, the second goes on and lists "- none found" under the region and fetch time.
  if (!feed) {
    return QStringLiteral(
        "No successful official earthquake feed is cached. The earthquakes module may be disabled, loading, or "
        "unavailable.");
  }
  const QString events = listed(feed->events, 12, QStringLiteral("- none found"),
                                [&](const EarthquakeEvent& event) { return earthquakeEventLine(event, zone); });
  // Every provider other than usgs is given the Japanese agency's name, so a further enumerator
  // would need its own branch here.
  return QStringLiteral("Region: ") + boundedText(feed->regionName, 300) + QStringLiteral("\nProvider: ") +
         (feed->provider == EarthquakeFeed::Provider::usgs ? QStringLiteral("U.S. Geological Survey")
                                                           : QStringLiteral("Japan Meteorological Agency")) +
         QStringLiteral("\nCache fetched: ") + timestampText(feed->fetchedAt, zone) +
         QStringLiteral("\nLatest events:\n") + events +
         QStringLiteral(
             "\nPreliminary earthquake information may be revised. Do not treat Orvanta as an emergency-warning "
             "service.");
}

// Unlike the tides and earthquakes texts, this one can be absent: without a catcher it returns
// nullopt instead of an explanation.
std::optional<QString> podcastsAppDataText(const AppModel& model) {
  const PodcastCatcherControlling* catcher = model.podcastCatcher();
  if (!catcher) return std::nullopt;
  // No zone is passed in, so episode dates are rendered in the weather location's zone, with
  // zoneOrSystem turning the identifier into a usable one.
  const QTimeZone zone = zoneOrSystem(model.weatherTimeZoneIdentifier());
  // The three lists have separate limits of 50 subscriptions, 100 episodes and 20 search results,
  // and an empty one reads "- none". Each line starts with the identifier, which keeps entries
  // with equal titles distinguishable.
  const QString subscriptions =
      listed(catcher->subscriptions(), 50, QStringLiteral("- none"), [](const PodcastSubscription& subscription) {
        return QStringLiteral("- id ") + boundedLineText(subscription.id, 500) + QStringLiteral("; ") +
               boundedLineText(subscription.title, 300) + QStringLiteral("; ") + boundedLineText(subscription.author, 300);
      });
  // The publication date and the duration are both optional, and each falls back to "unknown" on
  // its own. This lambda captures by reference because it needs `zone`.
  const QString episodes = listed(catcher->episodes(), 100, QStringLiteral("- none"), [&](const PodcastEpisode& episode) {
    return QStringLiteral("- id ") + boundedLineText(episode.id, 500) + QStringLiteral("; ") +
           boundedLineText(episode.title, 500) + QStringLiteral("; published ") +
           (episode.publishedAt ? timestampText(*episode.publishedAt, zone) : QStringLiteral("unknown")) +
           QStringLiteral("; duration ") +
           (episode.duration ? fixed(*episode.duration, 2) + QStringLiteral(" seconds") : QStringLiteral("unknown"));
  });
  // A result's identifier is numeric and needs no length limit, unlike the text identifiers of
  // subscriptions and episodes.
  const QString results =
      listed(catcher->searchResults(), 20, QStringLiteral("- none"), [](const PodcastSearchResult& result) {
        return QStringLiteral("- id ") + QString::number(result.id) + QStringLiteral("; ") +
               boundedLineText(result.title, 300) + QStringLiteral("; ") + boundedLineText(result.author, 300);
      });
  const auto current = catcher->currentEpisode();
  // Position and length are asked of the catcher even when no episode is current, so "nothing
  // loaded" is still followed by a time pair and the playing state.
  return QStringLiteral("Selected subscription: ") +
         (catcher->selectedSubscriptionID() ? boundedLineText(*catcher->selectedSubscriptionID(), 500)
                                            : QStringLiteral("none")) +
         QStringLiteral("\nPlayback: ") + (current ? boundedLineText(current->title, 500) : QStringLiteral("nothing loaded")) +
         QStringLiteral("; ") + fixed(catcher->currentTime(), 2) + u'/' + fixed(catcher->duration(), 2) +
         QStringLiteral(" seconds; playing: ") + yesNo(catcher->isPlaying()) + QStringLiteral("\nSubscriptions:\n") +
         subscriptions + QStringLiteral("\nEpisodes:\n") + episodes + QStringLiteral("\nSearch results:\n") + results;
}

}  // namespace Orvanta
