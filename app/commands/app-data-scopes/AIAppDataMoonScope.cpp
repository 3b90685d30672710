// The moon scope: the Moon at the weather location now, then the orbital
// atlas at its own selected date.
#include <QStringList>

#include <algorithm>

#include "app/assistant/prompts/AIAppData.h"
#include "app/assistant/prompts/AIAppDataAstronomy.h"
#include "app/commands/app-data-scopes/AIAppDataScopeTexts.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

using namespace AIAppData;
using KestrelwoodCore::Date;
using KestrelwoodCore::TimeInterval;

QString phaseText(std::string_view view) {
  return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// Qt counts milliseconds and the core date counts seconds from the same epoch; dividing as a
// double keeps the part below a second.
Date coreDate(const QDateTime& date) {
  return Date(TimeInterval(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0));
}

// The workspace's supported range: 1800-01-01 00:00:00 to 2050-12-31 23:59:59 UTC.
Date clampedToSupportedRange(Date date) {
  // Both ends are inclusive, so a date outside the range becomes the nearest end instead of being
  // refused.
  const Date start(TimeInterval(-5364662400.0));
  const Date end(TimeInterval(2556143999.0));
  return std::clamp(date, start, end);
}

}  // namespace

std::optional<QString> moonAppDataText(const AppModel& model, const QDateTime& now, const QTimeZone& zone) {
  const auto atlas = model.astronomyWorkspaceState();
  // Without a workspace state the whole section is left out, including the part about the Moon at
  // the present, which does not itself use the atlas.
  if (!atlas) return std::nullopt;
  // The Moon is computed for `now` at the weather location. The atlas date, which may be far from
  // the present, affects only the second half of the text.
  const auto moon = KestrelwoodCore::LunarCalculator::snapshot(coreDate(now), model.weatherLatitude(),
                                                              model.weatherLongitude());
  const QString horizon = moon.nextHorizonEvent ? moonHorizonEventText(*moon.nextHorizonEvent, zone)
                                                : QStringLiteral("unavailable");
  // The atlas keeps a reference date and an offset in days; 1.5 days adds 129600 seconds. Clamping
  // comes after the addition, and the clamped date is used for the positions, the Mars text and
  // the printed date, so the three agree.
  const Date selected = clampedToSupportedRange(atlas->referenceDate + TimeInterval(atlas->offsetDays * 86400.0));
  const auto positions = KestrelwoodCore::PlanetaryEphemeris::positions(selected);
  // Each planet's line needs Earth's position, and Earth may come after other planets in the list.
  // It is therefore found in a pass of its own before any line is written; merging the loops would
  // give earlier planets a default position.
  KestrelwoodCore::HeliocentricPosition earth;
  for (const auto& position : positions) {
    if (position.body == KestrelwoodCore::SolarSystemBody::earth) earth = position.position;
  }
  QStringList planetLines;
  for (const auto& position : positions) planetLines.append(planetPositionLine(position, earth));
  // The mission geometry is added when Mars is the selected body. Its leading newline, after the
  // one that ends the planet list, leaves a blank line between them; for another body the string
  // is empty.
  const QString mars = atlas->selectedBody == AstronomyBody::mars
                           ? u'\n' + marsMissionGeometryText(selected, zone)
                           : QString();
  // A phase fraction below 0.5 is waxing and 0.5 itself counts as waning, so 0.25 reads "Waxing"
  // and 0.75 "Waning". Illumination is a fraction and is scaled to a percentage before rounding.
  return QStringLiteral("Calculated locally for ") + model.weatherLocationName() + QStringLiteral(" at ") +
         timestampText(now, zone) + QStringLiteral("\nPhase: ") + phaseText(KestrelwoodCore::rawValue(moon.phase)) +
         QStringLiteral(" (") + (moon.phaseFraction < 0.5 ? QStringLiteral("Waxing") : QStringLiteral("Waning")) +
         QStringLiteral(")\nIllumination: ") + rounded(moon.illumination * 100) + QStringLiteral("%\nLunar age: ") +
         fixed(moon.ageDays, 1) + QStringLiteral(" days\nAltitude: ") + fixed(moon.altitudeDegrees, 1) +
         QStringLiteral(" degrees\nAzimuth: ") + fixed(moon.azimuthDegrees, 1) +
         QStringLiteral(" degrees\nDistance: ") + rounded(moon.distanceKilometers) +
         QStringLiteral(" km\nNext horizon event: ") + horizon +
         QStringLiteral("\nNext new moon: ") + timestampText(moon.nextNewMoon, zone) +
         QStringLiteral("\nNext full moon: ") + timestampText(moon.nextFullMoon, zone) +
         QStringLiteral("\n\nOrbital atlas state:\nSelected date: ") + timestampText(selected, zone) +
         QStringLiteral("\nPlayback: ") + (atlas->wasPlaying ? QStringLiteral("playing") : QStringLiteral("paused")) +
         QStringLiteral(" at ") + rawValueString(atlas->speed) + QStringLiteral(" rate\nSelected planet: ") +
         rawValueString(atlas->selectedBody) + QStringLiteral("\nView: zoom ") + fixed(atlas->zoom, 2) +
         QStringLiteral("; yaw ") + fixed(atlas->yaw, 2) + QStringLiteral("\u00B0; tilt ") + fixed(atlas->tilt, 2) +
         QStringLiteral("\u00B0\nPlanet positions at the selected date:\n") + planetLines.join(u'\n') + u'\n' + mars;
}

}  // namespace Orvanta
