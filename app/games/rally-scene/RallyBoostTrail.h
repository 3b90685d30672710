#pragma once
// The boosters' effects: a flickering flame cone behind every booster, and
// one trail of glowing exhaust puffs of every buggy that drift back, rise,
// grow, cool from blue to grey and fade, in a ring of 96. Race time drives
// both, so a paused race freezes them. Main thread only.
#include <QVector3D>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace Orvanta {
class SceneNode;
struct SceneGeometry;
struct SceneMaterial;
}  // namespace Orvanta

namespace Orvanta::Rally {

class RallyEngine;
struct RallyBody;
struct RallyModule;
struct RallySetup;

class RallyBoostTrail {
 public:
  static constexpr std::size_t poolSize = 96;
  static constexpr double puffLife = 0.26;

  struct Puff {
    QVector3D position;
    QVector3D velocity;
    double age = 0;
  };

  RallyBoostTrail();

  // `bodies` parallel the engine's setups; `emit` lets this frame emit.
  void update(const RallyEngine& engine, const std::vector<RallyBody>& bodies, const SceneNode& camera, bool emit);
  void reset();

  // A hidden flame behind `booster`, a module of `setup`; every flame shares one mesh.
  static std::shared_ptr<SceneNode> makeFlame(const RallyModule& booster, const RallySetup& setup);
  // Shown while the body boosts, flickering with `time`; `index` offsets the phase.
  static void updateFlame(SceneNode& flame, const RallyBody& body, int index, double time);

  // Named "rallyBoostTrail".
  const std::shared_ptr<SceneNode>& node() const { return node_; }
  int alive() const { return alive_; }

 private:
  void rebuild(const SceneNode& camera);

  std::shared_ptr<SceneNode> node_;
  std::array<std::optional<Puff>, poolSize> puffs_;
  int cursor_ = 0;
  int alive_ = 0;
  std::optional<double> lastTime_;
  double lastEmission_ = -1;
  std::shared_ptr<SceneMaterial> material_;
};

}  // namespace Orvanta::Rally
