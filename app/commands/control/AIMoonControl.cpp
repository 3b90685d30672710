// The moon module's orbital atlas: the shown date, playback and its rate,
// the selected planet, the orbital camera, and its status text.
#include <cmath>

#include "app/commands/control/AIModuleControl.h"
#include "app/commands/control/AIModuleHandlers.h"
#include "app/assistant/prompts/AIAppData.h"
#include "app/assistant/prompts/AIAppDataAstronomy.h"
#include "app/interfaces/info/AstronomyWorkspace.h"
#include "app/model/AppModel.h"
#include "core/PlanetaryEphemeris.h"

namespace Orvanta {

namespace {

using KestrelwoodCore::Date;
using KestrelwoodCore::TimeInterval;

// Converting to double before dividing keeps the milliseconds: 1500 ms becomes 1.5 s, where
// integer division would give 1.
Date coreDate(const QDateTime& date) {
  return Date(TimeInterval(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0));
}

// "%.2f", with no "-0.00".
QString twoDecimals(double value) { return AIAppData::fixed(std::abs(value) < 0.005 ? 0.0 : value, 2); }

// Euclidean length of the vector, in the unit of its components; orbitalAtlasStatus prints the
// result as AU.
double length(const KestrelwoodCore::HeliocentricPosition& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// "zoom", "yaw" and "tilt", each optional; all read before any is applied.
AIAppControlResult<void> applyView(AstronomyWorkspaceControlling& atlas, const AIControlArguments& arguments) {
  const auto zoom = optionalNumberArgument("zoom", arguments);
  if (!zoom) return std::unexpected(zoom.error());
  const auto yaw = optionalNumberArgument("yaw", arguments);
  if (!yaw) return std::unexpected(yaw.error());
  const auto tilt = optionalNumberArgument("tilt", arguments);
  if (!tilt) return std::unexpected(tilt.error());
  // All three values go in one call, an absent one as an empty optional. A request naming none of
  // them still makes the call and succeeds.
  atlas.setView(*zoom, *yaw, *tilt);
  return {};
}

// The rate, planet and date of the moon's commands.
AIAppControlResult<void> applyDate(const AppModel& model, AstronomyWorkspaceControlling& atlas,
                                   const AIControlArguments& arguments) {
  // planetaryDateArgument requires "date" and checks its range, so the atlas never receives a date
  // outside the supported years from here.
  const auto date = planetaryDateArgument(model, arguments);
  if (!date) return std::unexpected(date.error());
  atlas.showDate(coreDate(*date));
  return {};
}

// Applies the given settings in a fixed order: date, rate, planet, view, then playback. The first
// three are guarded by contains() because their readers treat a missing value as an error; without
// the guards, a request that sets only "zoom" would be refused. The view and playback readers
// accept absence themselves.
AIAppControlResult<QString> configureMoon(AppModel& model, AstronomyWorkspaceControlling& atlas,
                                          const AIControlArguments& arguments) {
  // The configure check has read every value already, so nothing below
  // fails after the first change.
  if (arguments.contains("date")) {
    if (const auto applied = applyDate(model, atlas, arguments); !applied) return std::unexpected(applied.error());
  }
  if (arguments.contains("rate") || arguments.contains("speed")) {
    const auto speed = astronomyRateArgument(arguments);
    if (!speed) return std::unexpected(speed.error());
    atlas.setSpeed(*speed);
  }
  if (arguments.contains("planet") || arguments.contains("body")) {
    const auto body = astronomyBodyArgument(arguments);
    if (!body) return std::unexpected(body.error());
    atlas.selectBody(*body);
  }
  if (const auto viewed = applyView(atlas, arguments); !viewed) return std::unexpected(viewed.error());
  const auto playing = optionalBoolArgument("playing", arguments);
  if (!playing) return std::unexpected(playing.error());
  // The outer optional tells whether "playing" was given, the inner bool what it asks for. When it
  // is absent, playback is left as it was, so false and absent are different requests.
  if (*playing) {
    if (**playing) {
      atlas.play();
    } else {
      atlas.pause();
    }
  }
  return orbitalAtlasStatus(model, atlas, atlas.selectedBody() == AstronomyBody::mars);
}

}  // namespace

// Accepts the rate under "rate" or "speed"; when both are sent, "rate" is read and "speed" is
// ignored.
AIAppControlResult<AstronomySpeed> astronomyRateArgument(const AIControlArguments& arguments) {
  const auto text = optionalStringArgument(arguments.contains("rate") ? "rate" : "speed", arguments);
  if (!text) return std::unexpected(text.error());
  // A missing argument has no error of its own: it goes through the same matching as an empty
  // text, so the caller learns the accepted names instead.
  const QString key = normalizedControlName(text->value_or(QString()));
  if (isOneOf(key, {"day", "daily", "1_day_per_second"})) return AstronomySpeed::day;
  if (isOneOf(key, {"month", "monthly", "30_days_per_second"})) return AstronomySpeed::month;
  if (isOneOf(key, {"year", "yearly", "365_days_per_second"})) return AstronomySpeed::year;
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("rate must be day, month, or year")));
}

// Reads "planet" in preference to "body". The body's raw name is compared in lower case with the
// normalized key, so the table's capitalization does not matter.
AIAppControlResult<AstronomyBody> astronomyBodyArgument(const AIControlArguments& arguments) {
  const auto text = optionalStringArgument(arguments.contains("planet") ? "planet" : "body", arguments);
  if (!text) return std::unexpected(text.error());
  const QString key = normalizedControlName(text->value_or(QString()));
  for (const auto name : RawValues<AstronomyBody>::values) {
    if (key == QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())).toLower()) {
      // The name comes from the very table that fromRawValue looks up, so the result holds a value
      // and can be dereferenced.
      return *fromRawValue<AstronomyBody>(name);
    }
  }
  return std::unexpected(AIAppControlError::invalid(
      QStringLiteral("planet must be Mercury, Venus, Earth, Mars, Jupiter, Saturn, Uranus, or Neptune")));
}

// Builds the reply from the atlas's current state, so callers must apply their changes first.
// Positions are computed anew for the displayed date rather than taken from the atlas.
QString orbitalAtlasStatus(const AppModel& model, const AstronomyWorkspaceControlling& workspace,
                           bool includingMissionGeometry) {
  const AstronomyWorkspaceControlling* atlas = &workspace;
  const QTimeZone zone = weatherTimeZone(model);
  const Date date = atlas->displayDate();
  // The cast carries over the number alone, so AstronomyBody and SolarSystemBody must give each
  // planet the same value. Reordering one enum without the other would report the wrong planet's
  // position.
  const auto body = static_cast<KestrelwoodCore::SolarSystemBody>(atlas->selectedBody());
  const auto planet = KestrelwoodCore::PlanetaryEphemeris::position(body, date);
  const auto earth = KestrelwoodCore::PlanetaryEphemeris::position(KestrelwoodCore::SolarSystemBody::earth, date);
  // Both positions are heliocentric, so their difference is the vector from Earth to the planet
  // and its length is the Earth distance. With Earth selected, the difference is zero.
  const KestrelwoodCore::HeliocentricPosition fromEarth{planet.position.x - earth.position.x,
                                                       planet.position.y - earth.position.y,
                                                       planet.position.z - earth.position.z};
  QString text = QStringLiteral("Moon Orbital Atlas: date ") + AIAppData::timestampText(date, zone) +
                 QStringLiteral("; ") + (atlas->isPlaying() ? QStringLiteral("playing") : QStringLiteral("paused")) +
                 QStringLiteral(" at ") + rawValueString(atlas->speed()) + QStringLiteral(" rate; selected ") +
                 rawValueString(atlas->selectedBody()) + QStringLiteral("; view zoom ") +
                 twoDecimals(atlas->orbitalZoom()) + QStringLiteral(", yaw ") +
                 twoDecimals(atlas->orbitalYawDegrees()) + QStringLiteral("\u00B0, tilt ") +
                 twoDecimals(atlas->orbitalTiltDegrees()) +
                 QStringLiteral("\u00B0.\nSelected planet position: ecliptic longitude ") +
                 AIAppData::fixed(planet.eclipticLongitudeDegrees, 3) + QStringLiteral("\u00B0; Sun distance ") +
                 AIAppData::fixed(length(planet.position), 4) + QStringLiteral(" AU; Earth distance ") +
                 AIAppData::fixed(length(fromEarth), 4) + QStringLiteral(" AU; ecliptic height ") +
                 (std::signbit(planet.position.z) ? QString() : QStringLiteral("+")) +
                 AIAppData::fixed(planet.position.z, 4) + QStringLiteral(" AU.");
  // The callers in this file pass true exactly when Mars is the selected body, so any command's
  // reply grows by this text while Mars is selected.
  if (includingMissionGeometry) text += u'\n' + AIAppData::marsMissionGeometryText(date, zone);
  return text;
}

// Runs one command against the atlas and answers with its status afterwards. Aliases share a
// branch, and a name that matches none ends in the invalid-command error.
AIAppControlResult<QString> controlMoon(AppModel& model, const QString& command, const AIControlArguments& arguments) {
  AstronomyWorkspaceControlling* atlas = model.astronomyWorkspace();
  if (!atlas) return std::unexpected(controlNotAvailableYet(title(DesktopModule::moon)));
  // The atlas moves its date only while shown; an atlas following the
  // current date answers for now, not for when it last drew.
  atlas->syncWithCurrentDate(model.now());
  // Evaluated when called, not here, so each branch must make its change before calling it. The
  // Mars flag is also taken from the selection at that moment.
  const auto reply = [&]() -> AIAppControlResult<QString> {
    return orbitalAtlasStatus(model, *atlas, atlas->selectedBody() == AstronomyBody::mars);
  };
  if (command == QLatin1String("status")) return reply();
  if (isOneOf(command, {"set_date", "go_to_date", "date"})) {
    if (const auto applied = applyDate(model, *atlas, arguments); !applied) return std::unexpected(applied.error());
    return reply();
  }
  if (isOneOf(command, {"now", "reset_date"})) {
    atlas->followCurrentDate(model.now());
    return reply();
  }
  if (command == QLatin1String("play")) {
    atlas->play();
    return reply();
  }
  if (command == QLatin1String("pause")) {
    atlas->pause();
    return reply();
  }
  if (command == QLatin1String("toggle_playback")) {
    if (atlas->isPlaying()) {
      atlas->pause();
    } else {
      atlas->play();
    }
    return reply();
  }
  if (isOneOf(command, {"set_rate", "playback_rate", "rate"})) {
    const auto speed = astronomyRateArgument(arguments);
    if (!speed) return std::unexpected(speed.error());
    atlas->setSpeed(*speed);
    return reply();
  }
  if (isOneOf(command, {"select", "select_planet"})) {
    const auto body = astronomyBodyArgument(arguments);
    if (!body) return std::unexpected(body.error());
    atlas->selectBody(*body);
    return reply();
  }
  if (command == QLatin1String("step")) {
    // Two levels to check: the outer result fails on a malformed value, the inner optional is
    // empty when "days" was not sent. Only after both can the number be read.
    const auto days = optionalNumberArgument("days", arguments);
    if (!days) return std::unexpected(days.error());
    if (!*days) return std::unexpected(AIAppControlError::missing(QStringLiteral("days")));
    // The bound applies to a single step, in either direction, not to the total offset, which
    // repeated steps can carry further.
    if (std::abs(**days) > 3652.5) {
      return std::unexpected(AIAppControlError::invalid(QStringLiteral("days must be between -3652.5 and 3652.5")));
    }
    // Relative to the offset already in place: at offset 10, a step of -3 gives 7.
    atlas->setOffsetDays(atlas->offsetDays() + **days);
    return reply();
  }
  if (isOneOf(command, {"set_view", "view"})) {
    if (const auto viewed = applyView(*atlas, arguments); !viewed) return std::unexpected(viewed.error());
    return reply();
  }
  if (command == QLatin1String("reset_view")) {
    atlas->resetView();
    return reply();
  }
  if (command == QLatin1String("configure")) return configureMoon(model, *atlas, arguments);
  if (isOneOf(command, {"mars_info", "mars_mission"})) {
    // Selecting Mars before replying is what makes the reply include the mission geometry. Pausing
    // leaves the atlas stopped on the date being described.
    atlas->selectBody(AstronomyBody::mars);
    atlas->pause();
    return reply();
  }
  return std::unexpected(AIAppControlError::invalid(QStringLiteral("unsupported Moon command '%1'").arg(command)));
}

}  // namespace Orvanta
