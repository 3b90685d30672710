// The fetched-data scopes: weather, radar, the flight tracker and the X
// feed. They only read the model's caches.
#include <QStringList>

#include <algorithm>

#include "app/assistant/prompts/AIAppData.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/interfaces/info/XPostFeed.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using namespace AIAppData;

// Prints the interval's underlying number. Callers put " minutes" after it, so the types passed
// here must hold their value in minutes.
template <typename Interval>
QString refreshMinutes(Interval interval) {
  return QString::number(static_cast<int>(interval));
}

}  // namespace

// A missing forecast still yields a section, naming the configured location, so the reader can
// tell an empty cache from a scope that is absent.
std::optional<QString> weatherAppDataText(const AppModel& model, const QDateTime& now, const QTimeZone& zone) {
  if (model.cachedWeatherForecast) return cachedWeatherAppDataText(model, now, zone);
  return QStringLiteral("No successful forecast is cached for ") + model.weatherLocationName() +
         QStringLiteral(". The weather module may be disabled, loading, or unavailable.");
}

// The cached frame is dereferenced only after the presence test. Without one, the text explains
// where radar is offered instead of leaving the section out.
std::optional<QString> radarAppDataText(const AppModel& model, const QTimeZone& zone) {
  if (model.cachedRadarFrame) return cachedRadarAppDataText(model, *model.cachedRadarFrame, zone);
  return QStringLiteral(
      "No JMA precipitation-radar frame is cached. Radar is available only for supported Japanese locations when "
      "the weather module is loaded.");
}

// The configured identifier and the cached flight are separate pieces of model state. An
// identifier may be set before any status has been cached, and the first return covers that case,
// writing "none" when the identifier is empty as well.
QString flightTrackerAppDataText(const AppModel& model, const QTimeZone& zone) {
  const QString& identifier = model.flightTrackerIdentifier();
  const auto& flight = model.cachedTrackedFlight;
  if (!flight) {
    return QStringLiteral("Configured flight: ") + (identifier.isEmpty() ? QStringLiteral("none") : identifier) +
           QStringLiteral(". No flight status is cached.");
  }
  // The identifier shown first is the user's setting; the flight number further on comes from the
  // cached status. A missing airport code is replaced by "unknown" before the length limit is
  // applied.
  return QStringLiteral("Configured flight: ") + identifier + QStringLiteral("; refresh: ") +
         refreshMinutes(model.flightTrackerRefreshInterval()) + QStringLiteral(" minutes\nCached: ") +
         timestampText(flight->fetchedAt, zone) + QStringLiteral("\nFlight: ") +
         boundedLineText(flight->flightIATA, 100) + QStringLiteral("; status: ") +
         boundedLineText(flight->status, 300) + QStringLiteral("; departure: ") +
         boundedLineText(flight->departure.iataCode.value_or(QStringLiteral("unknown")), 100) +
         QStringLiteral("; arrival: ") +
         boundedLineText(flight->arrival.iataCode.value_or(QStringLiteral("unknown")), 100);
}

QString xFeedAppDataText(const AppModel& model, const QTimeZone& zone) {
  const QStringList labels = xFeedSearchTerms({model.xFeedHashtag(), model.xFeedMentionUsername()});
  // A negative count must become zero before it is compared as std::size_t below. Converted
  // directly, -1 would turn into the largest unsigned value, and the minimum would then select the
  // whole feed.
  const int count = std::max(model.xFeedDisplayCount(), 0);
  // The placeholder stands for a missing cache; once a feed is cached, its joined lines take over.
  QString posts = QStringLiteral("- none cached");
  if (const auto& feed = model.cachedXPostFeed) {
    QStringList lines;
    // The smaller of the two numbers wins: with 10 cached posts and a display count of 5, the
    // first five are listed in the feed's own order.
    for (std::size_t index = 0; index < std::min<std::size_t>(feed->posts.size(), count); ++index) {
      const auto& post = feed->posts[index];
      // Everything of a post comes from the service, so each field is bounded.
      lines.append(QStringLiteral("- id ") + boundedLineText(post.id, 500) + QStringLiteral("; @") +
                   boundedLineText(post.authorUsername, 300) +
                   QStringLiteral("; ") + timestampText(post.createdAt, zone) + QStringLiteral("; ") +
                   boundedLineText(post.text, 1000));
    }
    posts = lines.join(u'\n');
  }
  // The count printed here is the setting as stored, not the clamped value used for the loop.
  return QStringLiteral("Sources: ") +
         (labels.isEmpty() ? QStringLiteral("none") : labels.join(QStringLiteral(" \u00B7 "))) +
         QStringLiteral("; refresh: ") + refreshMinutes(model.xFeedRefreshInterval()) +
         QStringLiteral(" minutes; display count: ") + QString::number(model.xFeedDisplayCount()) +
         QStringLiteral("\nPosts:\n") + posts;
}

}  // namespace Orvanta
