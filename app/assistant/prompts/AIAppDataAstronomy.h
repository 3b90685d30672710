#pragma once
// The astronomy lines of the moon scope, calculated locally by the core's
// routines; the orbital atlas's command handler answers with the Mars block
// too. Pure; any thread.
#include <QString>
#include <QTimeZone>

#include "core/Date.h"
#include "core/LunarCalculator.h"
#include "core/PlanetaryEphemeris.h"

namespace Orvanta::AIAppData {

// "Moonrise at <timestamp>" or "Moonset at <timestamp>".
QString moonHorizonEventText(const KestrelwoodCore::LunarHorizonEvent& event, const QTimeZone& zone);
// "- Mars: longitude ...; Sun distance ... AU; Earth distance ... AU; ecliptic height ... AU".
QString planetPositionLine(const KestrelwoodCore::PlanetaryPosition& position,
                           const KestrelwoodCore::HeliocentricPosition& earth);
// The idealised Mars mission geometry after `date`.
QString marsMissionGeometryText(KestrelwoodCore::Date date, const QTimeZone& zone);

}  // namespace Orvanta::AIAppData
