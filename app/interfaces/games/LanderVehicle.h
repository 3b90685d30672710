#pragma once
// The vehicle the moon lander flies: the lunar lander, the booster the
// tower's arms catch, or the ship that lands on its legs. Named by its raw
// value in the assistant's commands and reports; its title shows in the
// game's views. Plain value; any thread.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "app/interfaces/games/LanderEnvironment.h"

namespace Orvanta {

enum class LanderVehicle { lunar, starship, ship };

inline constexpr std::array<LanderVehicle, 3> allLanderVehicles{LanderVehicle::lunar, LanderVehicle::starship,
                                                                LanderVehicle::ship};

constexpr std::string_view rawValue(LanderVehicle vehicle) {
  switch (vehicle) {
    case LanderVehicle::lunar: return "lunar";
    case LanderVehicle::starship: return "starship";
    case LanderVehicle::ship: return "ship";
  }
  return "lunar";
}

// Exact, case-sensitive; any other text is no vehicle.
constexpr std::optional<LanderVehicle> landerVehicle(std::string_view raw) {
  for (const auto vehicle : allLanderVehicles) {
    if (rawValue(vehicle) == raw) return vehicle;
  }
  return std::nullopt;
}

constexpr std::string_view title(LanderVehicle vehicle) {
  switch (vehicle) {
    case LanderVehicle::lunar: return "LUNAR LANDER";
    case LanderVehicle::starship: return "STARSHIP CATCH";
    case LanderVehicle::ship: return "STARSHIP SHIP";
  }
  return "LUNAR LANDER";
}

// The lunar lander has no heat shield for Earth's air.
inline std::span<const LanderEnvironment> supportedEnvironments(LanderVehicle vehicle) {
  static constexpr std::array<LanderEnvironment, 2> lunar{LanderEnvironment::moon, LanderEnvironment::mars};
  if (vehicle == LanderVehicle::lunar) return lunar;
  return allLanderEnvironments;
}

// Main-engine acceleration, m/s² (the booster's: one group of three engines).
constexpr double engineAcceleration(LanderVehicle vehicle) {
  switch (vehicle) {
    case LanderVehicle::lunar: return 4.4;
    case LanderVehicle::starship: return 28;
    case LanderVehicle::ship: return 32;
  }
  return 4.4;
}

// Attitude-thruster angular acceleration per unit of control, rad/s².
constexpr double rcsAcceleration(LanderVehicle vehicle) {
  switch (vehicle) {
    case LanderVehicle::lunar: return 0.65;
    case LanderVehicle::starship: return 0.12;
    case LanderVehicle::ship: return 0.9;
  }
  return 0.65;
}

}  // namespace Orvanta
