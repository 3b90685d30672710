#pragma once
// The surface dust the lunar lander's plume blows sideways near the
// ground: where the plume meets the terrain, the particles it emits there
// and their ballistic flight with bounces and ground friction. Advanced
// once a displayed frame; a fixed ring of 32 particles. Plain value.
#include <array>
#include <optional>
#include <vector>

#include "app/games/moon-lander/flight/LanderFlight.h"
#include "app/games/moon-lander/flight/LanderVector.h"

namespace Orvanta {


struct LunarLanderDust {
  struct Impact {
    LanderVector nozzle, position, normal, direction;
    double distance = 0;
    double clearance = 0;
    friend bool operator==(const Impact&, const Impact&) = default;
  };
  struct Particle {
    std::array<float, 3> position{}, velocity{};
    float age = 0, lifetime = 0, intensity = 0;
    bool alive() const { return age < lifetime; }
    friend bool operator==(const Particle&, const Particle&) = default;
  };
  static constexpr std::size_t capacity = 32;

  std::vector<Particle> particles;
  std::optional<Impact> impact;
  double emission = 0;
  int sequence = 0;
  int next = 0;

  // `ground` answers none off the terrain; `gravity` is positive.
  void update(const LunarLanderFrame& frame, double dt, double gravity, LanderGround ground);
  static std::optional<Impact> plumeImpact(const LunarLanderFrame& frame, LanderGround ground);
  // Central differences over 0.5 m; a missing centre is `fallback`.
  static LanderVector surfaceNormal(double x, double z, double fallback, LanderGround ground);

 private:
  void spawn(const Impact& impact, double strength, const LanderGround& ground);
};

}  // namespace Orvanta
