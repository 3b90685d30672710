#pragma once
// The world the moon lander flies in, with its gravity. Stored and spoken
// by its raw value ("moon", "earth", "mars"); the terrain's valley takes
// its index. Plain value; any thread.
#include <array>
#include <optional>
#include <string_view>

namespace Orvanta {

enum class LanderEnvironment { moon, earth, mars };

inline constexpr std::array<LanderEnvironment, 3> allLanderEnvironments{
    LanderEnvironment::moon, LanderEnvironment::earth, LanderEnvironment::mars};

constexpr std::string_view rawValue(LanderEnvironment environment) {
  switch (environment) {
    case LanderEnvironment::moon: return "moon";
    case LanderEnvironment::earth: return "earth";
    case LanderEnvironment::mars: return "mars";
  }
  return "moon";
}

// Exact, case-sensitive; any other text is no environment.
constexpr std::optional<LanderEnvironment> landerEnvironment(std::string_view raw) {
  for (const auto environment : allLanderEnvironments) {
    if (rawValue(environment) == raw) return environment;
  }
  return std::nullopt;
}

// m/s².
constexpr double gravity(LanderEnvironment environment) {
  switch (environment) {
    case LanderEnvironment::moon: return 1.62;
    case LanderEnvironment::earth: return 9.80665;
    case LanderEnvironment::mars: return 3.71;
  }
  return 1.62;
}

}  // namespace Orvanta
