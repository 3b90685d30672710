#pragma once
// A native world: a strip of procedural terrain along z, one to four
// vehicles, the scenery beside the track and the objective that ends a run.
// The recipe holds it (schema version 7 on) as JSON under "world".
//
// decodeFields() is the strict key check on the raw JSON ("Unsupported
// native world fields.", "Use at most four vehicles."); validate() checks
// every range ("Invalid native world or exceeded world budget."). Neither
// repairs anything. Plain values; any thread.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct ModuleWorld {
  struct Terrain {
    std::int64_t seed = 0;  // 0: the engine's fallback seed
    double width = 0;       // metres; ground for |x| <= width / 2
    double relief = 0;
    double smoothness = 0;
    friend bool operator==(const Terrain&, const Terrain&) = default;
  };

  struct Vehicle {
    std::string id;
    std::string label;
    std::string controller;  // "arrows", "wasd" or "ai"
    double x = 0;
    double maximumSpeed = 0;
    double acceleration = 0;
    double rideHeight = 0;
    double wheelbase = 0;
    double trackWidth = 0;
    double spring = 0;
    double damping = 0;
    friend bool operator==(const Vehicle&, const Vehicle&) = default;
  };

  struct Scenery {
    std::vector<std::string> kinds;
    double spacing = 0;
    bool collidable = false;
    friend bool operator==(const Scenery&, const Scenery&) = default;
  };

  struct Objective {
    std::string kind;  // "leadGap", "distance", "survival", "explore"
    double target = 0;
    bool elimination = false;
    friend bool operator==(const Objective&, const Objective&) = default;
  };

  Terrain terrain;
  std::vector<Vehicle> vehicles;
  Scenery scenery;
  Objective objective;
  friend bool operator==(const ModuleWorld&, const ModuleWorld&) = default;

  static std::expected<void, ModuleCreatorError> decodeFields(const nlohmann::json& raw);
  std::expected<void, ModuleCreatorError> validate() const;
};

inline constexpr std::string_view unsupportedWorldFieldsMessage = "Unsupported native world fields.";
inline constexpr std::string_view tooManyVehiclesMessage = "Use at most four vehicles.";
inline constexpr std::string_view invalidWorldMessage = "Invalid native world or exceeded world budget.";

// The keys in declaration order; decoding takes them in any order.
nlohmann::ordered_json encodeJSON(const ModuleWorld& world);
std::expected<ModuleWorld, KestrelwoodCore::DecodingError> decodeModuleWorld(const nlohmann::json& value);
// A raw world (read back from a parser that sorted its keys) with the keys
// of each of its tables in declaration order, as encodeJSON writes them;
// the values, and any key of no table, are kept as they are.
nlohmann::ordered_json worldInDeclarationOrder(const nlohmann::json& raw);

// "Terrain rivals": two local players racing for a 65 m lead.
ModuleRecipe worldSampleRecipe();

}  // namespace Orvanta
