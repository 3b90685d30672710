// The star map of the moon module's astronomy workspace: its view, its
// selection, the observing date, and a search over the computed sky. The
// sky is the star map's own to compute; commands that need it ask for the
// current date and place and check that what loaded is still that.
#include <QPointer>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/interfaces/info/AstronomyWorkspace.h"
#include "app/platform/text/GraphemeText.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::Date;
using KestrelwoodCore::TimeInterval;

// The limits quoted here (zoom 1...4, x and y -1...1) repeat the ones configureStarMap enforces,
// and the command names repeat the branches of controlStarMap. Change them together, since the
// assistant works from this text.
const QString starMapHelp = QStringLiteral(
    "Star Map (module starMap, scope star_map): status {}, search {query}, select {kind:star|constellation,id}, "
    "clear_selection {}, configure {lines?:bool,labels?:bool,zoom?:1...4,x?:-1...1,y?:-1...1}, reset_view {}, "
    "set_date {date:ISO-8601}, now {}, open {}. Uses the Weather location and Moon observing date; "
    "selecting/opening switches Moon to Star Map. Search returns exact IDs; do not guess.");

// Reads all five settings before the first setter runs, so one bad value leaves the map exactly as
// it was. Each read has two layers: the outer result carries an error, the inner optional says
// whether the field was given at all, hence the double dereference below.
AIAppControlResult<void> configureStarMap(StarMapStateControlling& map, const AIControlArguments& arguments) {
  if (const auto known = rejectUnknownFields(arguments, {"lines", "labels", "zoom", "x", "y"}); !known) {
    return std::unexpected(known.error());
  }
  const auto lines = optionalBoolArgument("lines", arguments);
  if (!lines) return std::unexpected(lines.error());
  const auto labels = optionalBoolArgument("labels", arguments);
  if (!labels) return std::unexpected(labels.error());
  const auto zoom = boundedNumberArgument("zoom", arguments, 1, 4);
  if (!zoom) return std::unexpected(zoom.error());
  const auto x = boundedNumberArgument("x", arguments, -1, 1);
  if (!x) return std::unexpected(x.error());
  const auto y = boundedNumberArgument("y", arguments, -1, 1);
  if (!y) return std::unexpected(y.error());
  if (*lines) map.setShowsLines(**lines);
  if (*labels) map.setShowsLabels(**labels);
  if (*zoom) map.setZoom(**zoom);
  // Each axis is set by itself and takes the other from the map's current center, so giving only x
  // keeps y. With a center of (0.2, 0.3), x=0.5 and y=-0.1 ask first for (0.5, 0.3) and then for
  // (0.5, -0.1).
  if (*x) map.setCenter(QPointF(**x, map.center().y()));
  if (*y) map.setCenter(QPointF(map.center().x(), **y));
  return {};
}

// Stores the query on the map as well as answering it, then lists matching stars, matching
// constellations and the map status. Without a match the reply is an empty line followed by the
// status.
QString searchReply(const AppModel& model, StarMapStateControlling& map, const StarMapSnapshot& sky,
                    const QString& query) {
  map.setQuery(query);
  // The cap holds for stars and constellations separately, so a flood of star hits cannot crowd
  // out the constellations. A reply lists at most 24 matches.
  constexpr std::size_t limit = 12;
  QStringList lines;
  std::size_t stars = 0;
  for (const SkyStar& star : sky.stars) {
    if (stars == limit) break;
    // A name matches on any part, ignoring case, while an id must match whole: "32" finds the star
    // with id 32 but not the one with id 132, unless that star's name contains "32".
    if (displayName(star.catalog).contains(query, Qt::CaseInsensitive) || QString::number(star.catalog.id) == query) {
      lines.append(starSearchLine(star));
      ++stars;
    }
  }
  std::size_t constellations = 0;
  for (const SkyConstellation& constellation : sky.constellations) {
    if (constellations == limit) break;
    // The id is compared without case here, but selectInSky compares it exactly. The line below
    // prints the catalog's own spelling, which is the one select accepts.
    if (constellation.catalog.name.contains(query, Qt::CaseInsensitive) ||
        constellation.catalog.id.compare(query, Qt::CaseInsensitive) == 0) {
      lines.append(QStringLiteral("constellation id=") + constellation.catalog.id + QStringLiteral(", name=") +
                   constellation.catalog.name + QStringLiteral(", visible=") +
                   AIAppData::trueFalse(!constellation.paths.empty()));
      ++constellations;
    }
  }
  // The status is empty only when the model has no astronomy workspace. The caller took this map
  // from that workspace, so the dereference holds.
  return lines.join(u'\n') + u'\n' + *starMapStatusText(model);
}

// Selects by exact id within the loaded sky. An unknown kind and an unknown id both fall through
// to the same error at the end, with the map untouched.
AIAppControlResult<void> selectInSky(StarMapStateControlling& map, const StarMapSnapshot& sky,
                                     const AIControlArguments& arguments) {
  const auto kind = requiredStringArgument("kind", arguments);
  if (!kind) return std::unexpected(kind.error());
  const auto id = requiredStringArgument("id", arguments);
  if (!id) return std::unexpected(id.error());
  if (*kind == QLatin1String("star")) {
    for (const SkyStar& star : sky.stars) {
      // Ids are compared as text, so a star with id 7 is found by "7" and not by "007".
      if (QString::number(star.catalog.id) == *id) {
        map.select(star);
        return {};
      }
    }
  } else if (*kind == QLatin1String("constellation")) {
    for (const SkyConstellation& constellation : sky.constellations) {
      if (constellation.catalog.id == *id) {
        map.setSelectedConstellation(constellation.catalog.id);
        // The map keeps star and constellation as two separate selections, so the star is cleared
        // by hand; otherwise the status could name an old star beside the new constellation.
        map.setSelectedStar(std::nullopt);
        map.resetView();
        return {};
      }
    }
  }
  return std::unexpected(
      AIAppControlError::invalid(QStringLiteral("Unknown selection; search for an exact star/constellation ID")));
}

}  // namespace

// An altitude of exactly 0 counts as above the horizon.
QString starSearchLine(const SkyStar& star) {
  return QStringLiteral("star id=") + QString::number(star.catalog.id) + QStringLiteral(", name=") +
         displayName(star.catalog) + QStringLiteral(", above_horizon=") +
         AIAppData::trueFalse(star.position.altitude >= 0);
}

// Describes the map as it stands and loads nothing, so the date given is that of the last loaded
// sky, which may differ from the observing date. Gives nothing when there is no astronomy
// workspace.
std::optional<QString> starMapStatusText(const AppModel& model) {
  const AstronomyWorkspaceControlling* atlas = model.astronomyWorkspace();
  if (!atlas) return std::nullopt;
  const StarMapStateControlling& map = atlas->starMap();
  const auto star = map.selectedStar();
  const auto constellation = map.selectedConstellation();
  const auto loaded = map.loadedRequest();
  // The date is a fractional count of seconds, rounded to the nearest millisecond and not cut off.
  // A stored 9.9999999 becomes 10000 ms and prints as second 10, where cutting would give 9999 ms
  // and print 09. The "+0000" is fixed text and is right only because the time is built in UTC.
  const QString loadedDate =
      loaded ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(loaded->date.time_since_epoch().count() *
                                                                                 1000.0)),
                                             QTimeZone::utc())
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))
             : QStringLiteral("not loaded");
  return QStringLiteral("Star Map: selected_star=") + (star ? QString::number(*star) : QStringLiteral("none")) +
         QStringLiteral(", selected_constellation=") + constellation.value_or(QStringLiteral("none")) +
         QStringLiteral(", lines=") + AIAppData::trueFalse(map.showsLines()) + QStringLiteral(", labels=") +
         AIAppData::trueFalse(map.showsLabels()) + QStringLiteral(", zoom=") + assistantNumberText(map.zoom()) +
         QStringLiteral(", center=(") + assistantNumberText(map.center().x()) + QStringLiteral(", ") +
         assistantNumberText(map.center().y()) + QStringLiteral("). Loaded date=") + loadedDate +
         QStringLiteral(". Use starMap status/search to load the current sky.");
}

// Works in two stages. The first applies what needs no sky; configure, reset_view and
// clear_selection end there. The others then load the sky for the current date and place, and
// search and select work on that snapshot. What set_date, now and open changed in the first stage
// stays changed if the load fails or the turn is stopped.
QCoro::Task<AIAppControlResult<QString>> controlStarMap(AppModel& model, QString command,
                                                        AIControlArguments arguments, std::stop_token stop) {
  // Answered before the workspace is looked up, so help works even while the star map is not
  // available.
  if (command == QLatin1String("help")) co_return starMapHelp;
  AstronomyWorkspaceControlling* atlas = model.astronomyWorkspace();
  if (!atlas) co_return std::unexpected(controlNotAvailableYet(QStringLiteral("Star Map")));
  StarMapStateControlling& map = atlas->starMap();
  if (command == QLatin1String("configure")) {
    if (const auto configured = configureStarMap(map, arguments); !configured) {
      co_return std::unexpected(configured.error());
    }
  } else if (command == QLatin1String("reset_view")) {
    map.resetView();
  } else if (command == QLatin1String("clear_selection")) {
    map.setSelectedStar(std::nullopt);
    map.setSelectedConstellation(std::nullopt);
  } else if (command == QLatin1String("set_date")) {
    const auto date = requiredTimestampArgument("date", arguments);
    if (!date) co_return std::unexpected(date.error());
    const double seconds = static_cast<double>(date->toMSecsSinceEpoch()) / 1000.0;
    // Checked before the atlas is paused or moved, so a refused date changes nothing. Both ends of
    // the range are accepted.
    if (seconds < astronomySupportedFirstSeconds || seconds > astronomySupportedLastSeconds) {
      co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("Date outside supported astronomy range")));
    }
    atlas->pause();
    atlas->showDate(Date(TimeInterval(seconds)));
  } else if (command == QLatin1String("now")) {
    atlas->pause();
    atlas->followCurrentDate(model.now());
  } else if (command == QLatin1String("open")) {
    model.setModule(DesktopModule::moon, true);
    atlas->setShowsStarMap(true);
    atlas->pause();
    model.showFullDesktop(DesktopModule::moon);
  } else if (!isOneOf(command, {"status", "search", "select"})) {
    co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("Unsupported Star Map command; use help")));
  }
  // What is left out of this list has finished its work and replies without waiting for a load.
  if (!isOneOf(command, {"status", "search", "select", "set_date", "now", "open"})) co_return *starMapStatusText(model);

  // Built after the branches above, so that set_date and now load the sky for the new date and not
  // the one before.
  const StarMapRequest request{atlas->observingDate(), model.weatherLatitude(), model.weatherLongitude()};
  // The model can be destroyed while the load is awaited, and model, atlas and map are plain
  // references or pointers that would then dangle. None of them may be used after the wait until
  // this pointer has been checked.
  QPointer<AppModel> held(&model);
  auto loading = map.load(request);
  co_await loading;
  if (!held) co_return std::unexpected(applicationGone());
  // A turn stopped while the sky loaded searches and selects nothing.
  if (stop.stop_requested()) co_return std::unexpected(controlCancelled());
  const StarMapSnapshot* sky = map.snapshot();
  // Another date or place may have been loaded during the wait, so the snapshot counts only if it
  // belongs to this very request. An empty loadedRequest also compares unequal, which covers a
  // load that left nothing. The map's own error message is preferred over the general one.
  if (map.loadedRequest() != request || !sky) {
    co_return std::unexpected(AIAppControlError::unavailable(
        map.errorMessage().value_or(QStringLiteral("Observing time/location changed; read the Star Map again"))));
  }
  if (command == QLatin1String("search")) {
    const auto query = requiredStringArgument("query", arguments);
    if (!query) co_return std::unexpected(query.error());
    // The length is counted in graphemes, so an "e" followed by a combining accent takes one of
    // the 120 places, not two.
    if (graphemeCount(*query) > 120) {
      co_return std::unexpected(AIAppControlError::invalid(QStringLiteral("query requires 1...120 characters")));
    }
    co_return searchReply(model, map, *sky, *query);
  }
  if (command == QLatin1String("select")) {
    // A failed selection returns here, so the star map is brought forward only for a selection
    // that was made.
    if (const auto selected = selectInSky(map, *sky, arguments); !selected) co_return std::unexpected(selected.error());
    atlas->setShowsStarMap(true);
    atlas->pause();
  }
  co_return *starMapStatusText(model);
}

}  // namespace Orvanta
