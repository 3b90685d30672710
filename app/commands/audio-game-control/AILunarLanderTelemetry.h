#pragma once
// The lander's telemetry document for the assistant: vehicle and world, the
// craft's position, speed, attitude, fuel and engine, the constants and
// safe-arrival limits, the controls and their world directions, the ship's
// and the booster's sections, and while the game is presented the ground
// clearances of the craft and its contact points; on request also a survey
// of the terrain (heights around the landing area and candidate sites).
// Compact JSON with sorted keys.
//
// Thread: main thread. Failures: a value JSON cannot hold gives the text
// "Lunar Lander telemetry unavailable".
#include <QString>

#include "core/Date.h"

namespace Orvanta {

class LanderGameSession;

QString lunarLanderTelemetryJSON(const LanderGameSession& session, bool includeTerrain, KestrelwoodCore::Date now);

}  // namespace Orvanta
