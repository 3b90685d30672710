#pragma once
// The rally's value records: stages, tires and parts, assembly modules, the
// buggy setup, one racer's input and body, fall records, events, reactions
// and obstacles, with their JSON forms and validity rules. Setups, bodies,
// events and parts cross the relay, so every receiver checks them with these
// rules before use; decoding never throws.
//
// Plain values; any thread.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/games/rally-engine/RallyMath.h"
#include "core/JSONCoding.h"

namespace Orvanta::Rally {

using KestrelwoodCore::DecodingError;

template <typename T>
std::expected<T, DecodingError> decode(const nlohmann::json& json);

// Stages ------------------------------------------------------------------

enum class RallyStage { desert, canyon, forest, alpine, savanna };
inline constexpr std::array allRallyStages{RallyStage::desert, RallyStage::canyon, RallyStage::forest,
                                           RallyStage::alpine, RallyStage::savanna};
std::string_view rawValue(RallyStage stage);
std::optional<RallyStage> rallyStageFromRawValue(std::string_view text);
double relief(RallyStage stage);
std::string_view title(RallyStage stage);
std::string_view description(RallyStage stage);

// Tires and parts ---------------------------------------------------------

enum class RallyTire { allTerrain, sand, trail, studded };
inline constexpr std::array allRallyTires{RallyTire::allTerrain, RallyTire::sand, RallyTire::trail, RallyTire::studded};
std::string_view rawValue(RallyTire tire);
std::optional<RallyTire> rallyTireFromRawValue(std::string_view text);
double grip(RallyTire tire, RallyStage stage);

enum class RallyPartSlot { engine, suspension, tires, paint, trim };
enum class RallyPartModifier { responsive, supple, planted, satin, contrast, numbered };
inline constexpr std::array allRallyPartSlots{RallyPartSlot::engine, RallyPartSlot::suspension, RallyPartSlot::tires,
                                              RallyPartSlot::paint, RallyPartSlot::trim};
std::string_view rawValue(RallyPartSlot slot);
std::string_view rawValue(RallyPartModifier modifier);
std::optional<RallyPartSlot> rallyPartSlotFromRawValue(std::string_view text);
std::optional<RallyPartModifier> rallyPartModifierFromRawValue(std::string_view text);
bool isCosmetic(RallyPartSlot slot);
std::array<RallyPartModifier, 3> modifiers(RallyPartSlot slot);
std::string_view partName(RallyPartSlot slot);

struct RallyPart {
  std::string id;
  RallyPartSlot slot = RallyPartSlot::engine;
  double roll = 0;
  RallyPartModifier modifier = RallyPartModifier::responsive;
  int variant = 0;

  bool isValid() const;
  // The title ("Planted Tread compound") and the effect line.
  std::string handlingSummary() const;
  std::string effectSummary() const;
  // The part a collected crate yields: the same for every peer of a race.
  // `crate` and `player` are non-negative (crates 0...49, racers 0...5).
  static RallyPart salvage(std::int64_t seed, std::int64_t crate, std::int64_t player, std::string id);
  friend bool operator==(const RallyPart&, const RallyPart&) = default;
};

// Every part valid; an empty list is. Distinct slots are not tested here.
bool partsAreValid(const std::vector<RallyPart>& parts);

struct RallyTuning {
  double engine = 1, grip = 1, damping = 1, steering = 1;
  friend bool operator==(const RallyTuning&, const RallyTuning&) = default;
};
// Invalid parts contribute nothing; each factor is capped.
RallyTuning tuning(const std::vector<RallyPart>& parts);

// Assembly modules --------------------------------------------------------

enum class RallyModuleKind { compact, standard, torque, booster, wing, splitter, fin, liftWing, activeWing, activeSpoiler };
inline constexpr std::array allRallyModuleKinds{
    RallyModuleKind::compact, RallyModuleKind::standard,  RallyModuleKind::torque,  RallyModuleKind::booster,
    RallyModuleKind::wing,    RallyModuleKind::splitter,  RallyModuleKind::fin,     RallyModuleKind::liftWing,
    RallyModuleKind::activeWing, RallyModuleKind::activeSpoiler};
std::string_view rawValue(RallyModuleKind kind);
std::optional<RallyModuleKind> rallyModuleKindFromRawValue(std::string_view text);
std::string_view title(RallyModuleKind kind);
std::string_view summary(RallyModuleKind kind);
double mass(RallyModuleKind kind);
Vec3 size(RallyModuleKind kind);
bool isEngine(RallyModuleKind kind);
bool isActuated(RallyModuleKind kind);
bool isLiftingWing(RallyModuleKind kind);
bool isElevated(RallyModuleKind kind);
double incidence(RallyModuleKind kind);
// Only engines have one; others give 0.
double driveFactor(RallyModuleKind kind);

struct RallyModule {
  int id = 0;
  RallyModuleKind kind = RallyModuleKind::standard;
  double x = 0;
  double z = 0;
  friend bool operator==(const RallyModule&, const RallyModule&) = default;
};

// Setup --------------------------------------------------------------------

enum class RallyDriveLayout { front, rear, four };
inline constexpr std::array allRallyDriveLayouts{RallyDriveLayout::front, RallyDriveLayout::rear, RallyDriveLayout::four};
std::string_view rawValue(RallyDriveLayout layout);
std::optional<RallyDriveLayout> rallyDriveLayoutFromRawValue(std::string_view text);

struct RallySetup;
// One slider of the garage: its label, the field, its closed range, its unit.
struct RallyParameter {
  std::string_view label;
  double RallySetup::*field;
  double minimum;
  double maximum;
  std::string_view unit;
};

struct RallySetup {
  double rideHeight = 0.85;
  double trackWidth = 2.1;
  double wheelbase = 3.0;
  double wheelRadius = 0.48;
  double wheelWidth = 0.32;
  double mass = 850;
  double stiffness = 24000;
  double bodyWidth = 1.65;
  double bodyLength = 3.4;
  double bodyHeight = 0.65;
  double maximumSteeringAngle = 24.637185190625402;
  double steeringSensitivity = 1.0;
  RallyDriveLayout driveLayout = RallyDriveLayout::four;
  int axles = 2;
  bool leaningUnit = false;
  std::vector<RallyModule> modules{RallyModule{}};
  RallyTire tire = RallyTire::allTerrain;
  std::vector<RallyPart> parts;

  static const std::array<RallyParameter, 12>& parameters();

  bool isValid() const;
  // Puts values that lie outside a bound only by rounding (8 machine
  // epsilons at their scale) exactly on it; clearly outside ones stay.
  void settleParameters();
  // The garage's sliders: clamps into the range, then keeps the wheels
  // fitting along the wheelbase. A field outside the table or a value that
  // is not finite is ignored.
  void set(double RallySetup::*field, double value);
  // A computer opponent's buggy; index mod 5 in 1...4 picks a row, anything
  // else the default.
  static RallySetup preset(int index);

  int wheelsPerAxle() const { return trackWidth < wheelWidth ? 1 : 2; }
  int wheelCount() const { return axles * wheelsPerAxle(); }
  std::vector<Vec3> wheelMounts() const;
  // Mount `wheel` of wheelMounts() (one side's axles, rear to front, then
  // the other side's), without building the list.
  Vec3 wheelMount(int wheel) const;
  // Where wheel `wheel`'s suspension meets the body: the spring's upper
  // mount, then the rear and front lower links' (body coordinates).
  std::array<Vec3, 3> suspensionMounts(int wheel) const;
  bool isSteered(int wheel) const;
  double driveShare(int wheel) const;
  double effectiveMass() const;
  Vec3 inertia() const;
  // The rest length during a jump, s seconds after its trigger.
  double jumpRideHeight(double s) const;

  bool modulesAreValid() const;
  double engineDriveFactor() const;
  int boosterCount() const;
  std::optional<int> addModule(RallyModuleKind kind);
  void moveModule(int id, double x, double z);
  Vec3 mountPoint(double x, double z, RallyModuleKind kind) const;
  Vec3 moduleInertia() const;

  friend bool operator==(const RallySetup&, const RallySetup&) = default;
};

// Input, body and its records ---------------------------------------------

struct RallyInput {
  double throttle = 0;
  double steering = 0;
  bool brake = false;
  std::int64_t action = 0;
  std::int64_t lights = 0;
  std::optional<bool> boost;
  std::optional<std::int64_t> horn;
  friend bool operator==(const RallyInput&, const RallyInput&) = default;
};

struct RallyFall {
  double time = 0;
  Vec3 position;
  Quat rotation;
  Vec3 velocity;
  bool isValid() const;
  friend bool operator==(const RallyFall&, const RallyFall&) = default;
};

struct RallyPlanar {
  double x = 0, z = 0;
  friend bool operator==(const RallyPlanar&, const RallyPlanar&) = default;
};

struct RallyBody {
  Vec3 position;
  Vec3 velocity;
  Quat rotation;
  Vec3 angular;
  std::vector<double> wheels{0.7, 0.7, 0.7, 0.7};
  double travel = 0;
  bool fallen = false;
  std::optional<RallyPlanar> leaningOffset;
  std::optional<double> boostCharge;
  std::optional<bool> boostActive;
  std::optional<double> motorLoad;
  std::optional<double> aeroFlap;
  double steering = 0;
  std::optional<RallyFall> fall;
  std::optional<std::vector<double>> dents;
  std::optional<std::vector<int>> salvage;
  bool reversing = false;
  bool headlights = false;

  bool isValid() const;
  // Dents the eight corners near a world point hit faster than 3 m/s.
  void dent(Vec3 point, double speed, const RallySetup& setup);
  Vec3 up() const { return rotate(rotation, {0, 1, 0}); }
  Vec3 forward() const { return rotate(rotation, {0, 0, 1}); }
  friend bool operator==(const RallyBody&, const RallyBody&) = default;
};

enum class RallyEventKind { horn, recover, light, bump, rustle, rabbit, tumble, countdown, go, win, fall, salvage, boost, splash };
enum class RallyEventMaterial { gravel, rock, metal, wood, ice };
std::string_view rawValue(RallyEventKind kind);
std::string_view rawValue(RallyEventMaterial material);
std::optional<RallyEventKind> rallyEventKindFromRawValue(std::string_view text);
std::optional<RallyEventMaterial> rallyEventMaterialFromRawValue(std::string_view text);

struct RallyEvent {
  std::int64_t id = 0;
  RallyEventKind kind = RallyEventKind::horn;
  int player = 0;
  std::optional<double> intensity;
  std::optional<RallyEventMaterial> material;
  friend bool operator==(const RallyEvent&, const RallyEvent&) = default;
};

struct RallyReaction {
  std::int64_t id = 0;
  double time = 0;
  RallyPlanar origin;
  Vec3 velocity;
  Vec3 position(double at, double ground) const;
  friend bool operator==(const RallyReaction&, const RallyReaction&) = default;
};

enum class RallyObstacleKind { tree = 0, cactus = 1, bush = 2, tumbleweed = 3, jackrabbit = 4 };

struct RallyObstacle {
  std::int64_t id = 0;
  RallyObstacleKind kind = RallyObstacleKind::tree;
  double x = 0;
  double z = 0;
  double size = 1;
  RallyPlanar position(double time) const;
  friend bool operator==(const RallyObstacle&, const RallyObstacle&) = default;
};

// JSON forms: keys in the records' order, optional ones only when present.
nlohmann::ordered_json encodeJSON(const RallyPart& part);
nlohmann::ordered_json encodeJSON(const RallyModule& module);
nlohmann::ordered_json encodeJSON(const RallySetup& setup);
nlohmann::ordered_json encodeJSON(const RallyInput& input);
nlohmann::ordered_json encodeJSON(const RallyFall& fall);
nlohmann::ordered_json encodeJSON(const RallyBody& body);
nlohmann::ordered_json encodeJSON(const RallyEvent& event);
nlohmann::ordered_json encodeJSON(const RallyReaction& reaction);

template <> std::expected<RallyStage, DecodingError> decode<RallyStage>(const nlohmann::json& json);
template <> std::expected<RallyPart, DecodingError> decode<RallyPart>(const nlohmann::json& json);
template <> std::expected<RallyModule, DecodingError> decode<RallyModule>(const nlohmann::json& json);
template <> std::expected<RallySetup, DecodingError> decode<RallySetup>(const nlohmann::json& json);
template <> std::expected<RallyInput, DecodingError> decode<RallyInput>(const nlohmann::json& json);
template <> std::expected<RallyFall, DecodingError> decode<RallyFall>(const nlohmann::json& json);
template <> std::expected<RallyBody, DecodingError> decode<RallyBody>(const nlohmann::json& json);
template <> std::expected<RallyEvent, DecodingError> decode<RallyEvent>(const nlohmann::json& json);
template <> std::expected<RallyReaction, DecodingError> decode<RallyReaction>(const nlohmann::json& json);

}  // namespace Orvanta::Rally
