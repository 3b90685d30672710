#pragma once
// The astronomy workspace's part of the update restart snapshot, and the
// workspace as the model hands it back. The astronomy module implements the
// interface; the model skips it while absent.
//
// Owner: the model, through PendingWorkServices.
// Thread: main thread only. Neither call fails.
#include <array>

#include "app/platform/settings/RawValueEnum.h"
#include "core/Date.h"

namespace Orvanta {

class AstronomyWorkspaceControlling;

enum class AstronomySpeed { day, month, year };

template <>
struct RawValues<AstronomySpeed> {
  static constexpr std::array<std::string_view, 3> values{"day", "month", "year"};
};

enum class AstronomyBody { mercury, venus, earth, mars, jupiter, saturn, uranus, neptune };

template <>
struct RawValues<AstronomyBody> {
  static constexpr std::array<std::string_view, 8> values{"Mercury", "Venus",  "Earth",  "Mars",
                                                          "Jupiter", "Saturn", "Uranus", "Neptune"};
};

struct AstronomyRestartState {
  KestrelwoodCore::Date referenceDate{};
  bool followsCurrentDate = true;
  double offsetDays = 0;
  AstronomySpeed speed = AstronomySpeed::day;
  AstronomyBody selectedBody = AstronomyBody::earth;
  // The orbital view: zoom, and yaw and tilt in degrees.
  double zoom = 1;
  double yaw = 0;
  double tilt = 0;
  bool wasPlaying = false;

  friend bool operator==(const AstronomyRestartState&, const AstronomyRestartState&) = default;
};

class AstronomyRestartControlling {
 public:
  virtual ~AstronomyRestartControlling() = default;
  virtual AstronomyRestartState restartState() const = 0;
  virtual void restore(const AstronomyRestartState& state) = 0;
  // The workspace the assistant drives (AstronomyWorkspace.h); the
  // astronomy module answers itself.
  virtual AstronomyWorkspaceControlling* workspace() { return nullptr; }
};

}  // namespace Orvanta
