#pragma once
// The 3D scene of one rally view (the race canvas, the garage preview): its
// camera, lights, sun, sky and skyline, the terrain strip, the scenery
// cloned from one prototype per obstacle kind, the cars with their wheels,
// suspension, lamps, modules, badges and shadows, the salvage crates, and the
// effect renderers. `render` poses everything for one frame of an engine;
// what did not change is not rebuilt.
//
// Owner: its view. Thread: main thread only. A frame whose focus or bodies
// do not fit the engine changes nothing.
#include <QByteArray>
#include <QImage>
#include <QQuaternion>
#include <QRectF>
#include <QString>
#include <QVector3D>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/games/rally-engine/RallyMath.h"
#include "app/games/rally-engine/RallyRecords.h"
#include "app/games/rally-scene/RallyBoostTrail.h"
#include "app/games/rally-scene/RallyCamera.h"
#include "app/games/rally-scene/RallyDustRenderer.h"
#include "app/games/rally-scene/RallyFallRenderer.h"
#include "app/games/rally-scene/RallyTerrainStrip.h"
#include "app/games/rally-scene/RallyWaterRenderer.h"

namespace Orvanta {
class SceneNode;
struct Scene;
struct SceneMaterial;
}  // namespace Orvanta

namespace Orvanta::Rally {

class RallyEngine;

// What a car's floating badge shows.
struct RallyBadge {
  QString name;
  std::optional<QByteArray> thumbnail;  // PNG or JPEG bytes
  friend bool operator==(const RallyBadge&, const RallyBadge&) = default;
};

class RallyScene {
 public:
  using Pose = std::pair<Vec3, Vec3>;  // eye, target

  // One car's nodes, posed every frame.
  struct Car {
    std::shared_ptr<SceneNode> node;
    std::vector<std::shared_ptr<SceneNode>> wheels, springs, links;  // two links per wheel
    std::shared_ptr<SceneNode> shadow, badge;
    std::vector<std::shared_ptr<SceneNode>> reverseLights;
    std::vector<std::shared_ptr<SceneNode>> headLights;  // lamp, glow, lamp, glow
    std::vector<std::shared_ptr<SceneNode>> boostFlames;
    std::vector<std::pair<std::shared_ptr<SceneNode>, RallyModuleKind>> aeroFlaps;
    std::shared_ptr<SceneNode> leaningWeight, leaningArm;
    std::optional<std::vector<double>> displayedDents;
  };

  RallyScene();
  RallyScene(const RallyScene&) = delete;
  RallyScene& operator=(const RallyScene&) = delete;
  ~RallyScene();

  // One frame. `racing` eases the cameras and lets the effects emit;
  // `shared` frames both local cars; bit i of `hiddenBadges` hides car i's
  // badge; the effects run on `clock`, or on the race clock with
  // `useEngineClock`; `pose` is a fixed camera (the pre-race orbit);
  // `aspect` is width over height; `covered` are the parts of the view the
  // view's own cards lie over (fractions of its width and height from the
  // top left), and a badge that would fall under one is hidden.
  void render(const RallyEngine& engine, int focus, const std::vector<RallyBody>& bodies, bool racing,
              const std::vector<RallyBadge>& profiles, bool shared, bool spectating, std::uint64_t hiddenBadges,
              double clock, bool useEngineClock, bool hood, const std::optional<Pose>& pose, double aspect,
              const std::vector<QRectF>& covered = {});

  // The landscape; nothing while it is unchanged.
  void apply(RallyStage stage);
  // Replaces every car.
  void rebuild(const std::vector<RallySetup>& setups);

  const std::shared_ptr<Scene>& scene() const { return scene_; }
  const std::shared_ptr<SceneNode>& camera() const { return camera_; }
  // Moves the camera between frame updates (the garage preview's orbit),
  // the skyline and the sky's shape along with it, as a frame update does.
  void placeCamera(QVector3D eye, QQuaternion orientation);
  RallyStage stage() const { return stage_; }
  const std::vector<Car>& cars() const { return cars_; }
  const std::vector<RallySetup>& setups() const { return setups_; }
  const RallyTerrainStrip& terrain() const { return strip_; }
  const std::map<RallyObstacleKind, std::shared_ptr<SceneNode>>& prototypes() const { return prototypes_; }
  const std::map<std::int64_t, std::shared_ptr<SceneNode>>& objectNodes() const { return objectNodes_; }
  const std::map<int, std::shared_ptr<SceneNode>>& salvageNodes() const { return salvageNodes_; }
  const RallyCamera& chase() const { return chase_; }
  const QString& cameraMode() const { return cameraMode_; }
  const std::vector<RallyBadge>& profiles() const { return profiles_; }
  const SceneMaterial& foliage() const { return *green_; }
  const SceneNode& headBeam() const { return *headBeam_; }
  const RallyDustRenderer& dust() const { return dust_; }
  const RallyWaterRenderer& water() const { return water_; }

  // Car `index`'s badge: a 256 x 64 plate with its colour chip, thumbnail and name.
  QImage badgeImage(int index) const;
  // Where car `index`'s badge plate lies in the last frame's view, as
  // fractions of its width and height from the top left; nothing when it
  // is not wholly in front of the camera.
  std::optional<QRectF> badgeArea(int index, double aspect) const;
  // The body box with its eight corners pulled in by `dents` (at least eight values).
  static std::shared_ptr<SceneGeometry> dentedShell(const RallySetup& setup, const std::vector<double>& dents);

 private:
  void poseCar(std::size_t index, const RallyEngine& engine, const RallyBody& body, std::uint64_t hiddenBadges);
  void placeObstacles(const RallyEngine& engine, const std::vector<RallyBody>& live, const RallyBody& focus,
                      bool shared);
  void placeSalvage(const RallyEngine& engine, const std::vector<RallyBody>& viewBodies);
  void buildCar(std::size_t index, const RallySetup& setup);
  void redrawBadges();
  std::shared_ptr<SceneNode> prototype(RallyObstacleKind kind) const;
  std::shared_ptr<SceneNode> lightGlow(const QColor& color, double size, bool rear) const;
  // The skyline and the sky's shape at the eye, with the ground's cut.
  void keepSkylineAt(QVector3D eye);

  std::shared_ptr<Scene> scene_;
  std::shared_ptr<SceneNode> camera_;
  std::shared_ptr<SceneNode> scenery_;
  std::shared_ptr<SceneNode> sun_;
  std::shared_ptr<SceneNode> skyline_;
  std::shared_ptr<SceneNode> headBeam_;
  std::shared_ptr<SceneMaterial> sand_, green_, wood_, dry_, rubber_, steel_;
  std::array<QImage, 6> paintImages_;
  QImage glowImage_, contactImage_, cliffImage_;
  RallyTerrainStrip strip_;
  RallyDustRenderer dust_;
  RallyWaterRenderer water_;
  RallyBoostTrail boostTrail_;
  RallyFallRenderer fallEffects_;
  std::vector<Car> cars_;
  std::vector<RallySetup> setups_;
  std::vector<RallyBadge> profiles_;
  std::map<int, std::shared_ptr<SceneNode>> salvageNodes_;
  std::map<std::int64_t, std::shared_ptr<SceneNode>> objectNodes_;
  std::map<RallyObstacleKind, std::shared_ptr<SceneNode>> prototypes_;
  RallyCamera chase_;
  QString cameraMode_;
  RallyStage stage_ = RallyStage::desert;
};

}  // namespace Orvanta::Rally
