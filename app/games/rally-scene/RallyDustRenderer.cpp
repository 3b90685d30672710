/*
 * Each call to update() takes the step in race time since the last one, moves and ages the living
 * puffs, lets contacts() pick the wheels that spawn new ones, and rebuilds the mesh to face the
 * camera. Puffs sit in a ring written at cursor_, where a new puff replaces whatever its slot
 * holds. The first call after construction or reset() only records the time.
 */
#include "app/games/rally-scene/RallyDustRenderer.h"

#include <QColor>

#include <algorithm>
#include <cmath>

#include "app/games/rally-engine/RallyEngine.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyEffectMesh.h"
#include "app/platform/scene/SceneGeometry.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"

namespace Orvanta::Rally {

namespace {

constexpr double dustEmissionInterval = 0.085;
// Keeps cursor_ * 37 inside int: the largest product is 99999 * 37 = 3699963.
constexpr int cursorWrap = 100000;

}  // namespace

RallyDustRenderer::RallyDustRenderer() : node_(SceneNode::make()), material_(std::make_shared<SceneMaterial>()) {
  node_->name = QStringLiteral("rallyDust");
  node_->hidden = true;
  material_->lightingModel = SceneLightingModel::constant;
  material_->diffuseImage = RallyArt::glowImage();
  // Without depth writes, overlapping puffs blend instead of cutting each other out. One material
  // serves the whole mesh, so each puff's fade travels in its vertex alpha.
  material_->writesToDepthBuffer = false;
  material_->doubleSided = true;
  material_->blendsVertexAlpha = true;
}

// Needed before a race whose clock starts again: with an old lastEmission_ nothing would spawn
// until the new time had passed it. At -1 even time 0 clears the interval test.
void RallyDustRenderer::reset() {
  puffs_.fill(std::nullopt);
  cursor_ = 0;
  lastTime_.reset();
  lastEmission_ = -1;
  node_->hidden = true;
  node_->geometry.reset();
}

std::vector<RallyDustContact> RallyDustRenderer::contacts(const RallyEngine& engine,
                                                          const std::vector<RallyBody>& bodies) {
  std::vector<RallyDustContact> found;
  const std::size_t count = std::min(bodies.size(), engine.setups.size());
  for (std::size_t i = 0; i < count; ++i) {
    const RallyBody& body = bodies[i];
    if (body.fallen) continue;
    const RallySetup& setup = engine.setups[i];
    const std::vector<Vec3> mounts = setup.wheelMounts();
    for (std::size_t w = 0; w < std::min(mounts.size(), body.wheels.size()); ++w) {
      const Vec3 m = mounts[w];
      const Vec3 r = rotate(body.rotation, {m.x, m.y - body.wheels[w], m.z});
      const Vec3 p = body.position + r;
      const auto h = engine.groundHeight(p.x, p.z);
      if (!h) continue;
      const auto height = [&](double x, double z) { return engine.groundHeight(x, z).value_or(*h); };
      // Ground heights 0.2 m to either side give the normal. Across the course the samples stop at
      // its edge and the slope is divided by the distance left: at x = courseHalfWidth that is
      // 0.2, not 0.4. A sample without ground takes the centre height.
      const double xp = std::min(p.x + 0.2, courseHalfWidth), xm = std::max(p.x - 0.2, -courseHalfWidth);
      const Vec3 n = normalized(Vec3{-(height(xp, p.z) - height(xm, p.z)) / std::max(xp - xm, 0.01), 1,
                                     -(height(p.x, p.z + 0.2) - height(p.x, p.z - 0.2)) / 0.4});
      // The last of each run of setup.axles wheels steers: with two axles, wheels 1 and 3.
      const bool steered = int(w) % setup.axles == setup.axles - 1;
      const Quat axle = steered ? body.rotation * axisAngle({0, 1, 0}, body.steering) : body.rotation;
      const Vec3 a = rotate(axle, {1, 0, 0});
      const double tilt = dot(n, a);
      // The tilted wheel's lowest point within 0.22 m of the ground.
      const double reach =
          std::abs(tilt) * setup.wheelWidth / 2 + setup.wheelRadius * std::sqrt(std::max(1 - tilt * tilt, 0.0));
      // On level ground an upright wheel has tilt 0 and a reach of its radius; lying flat it has
      // tilt 1 and a reach of half its width. The test is two-sided, so a wheel sunk 0.22 m or
      // more raises nothing either.
      if (std::abs((p.y - *h) - reach) >= 0.22) continue;
      const Vec3 v = body.velocity + cross(body.angular, r);
      const double speed = length(v);
      if (speed <= 2.5) continue;
      const auto level = engine.canyon ? engine.waterLevel(p.x, p.z) : std::nullopt;
      // Slip along the axle weighs more than plain speed: 3 m/s of slip at 26 m/s gives 0.25 + 0.4
      // + 0.18 = 0.83.
      found.push_back({{p.x, level.value_or(*h) + 0.06, p.z}, v,
                       std::min(std::abs(dot(a, v)) / 12 + speed / 65 + 0.18, 1.0), level.has_value()});
    }
  }
  return found;
}

void RallyDustRenderer::update(const RallyEngine& engine, const std::vector<RallyBody>& bodies,
                               const SceneNode& camera, bool emit) {
  const double now = engine.elapsed;
  // Time running backwards counts as no step and a long gap as 0.1 s, so a stall cannot fling the
  // puffs.
  double dt = now - lastTime_.value_or(now);
  dt = dt < 0 ? 0 : std::min(dt, 0.1);
  lastTime_ = now;
  // A paused race keeps its puffs as they are.
  if (!(dt > 0)) return;

  for (auto& slot : puffs_) {
    if (!slot) continue;
    Puff& puff = *slot;
    puff.age += dt;
    if (puff.age >= (puff.water ? waterLife : dustLife)) {
      slot.reset();
      continue;
    }
    const double drag = puff.water ? 1.5 : 5.0;
    const double lift = puff.water ? -9.81 : 0.35;
    // Exponential damping decays alike at any frame rate: 0.1 s of dust drag leaves exp(-0.5),
    // about 61 percent.
    const float e = float(std::exp(-drag * dt));
    puff.position += puff.velocity * float(dt);
    puff.velocity = {puff.velocity.x() * e, puff.velocity.y() * e + float(lift * dt), puff.velocity.z() * e};
  }

  if (emit && now - lastEmission_ >= dustEmissionInterval) {
    lastEmission_ = now;
    const QVector3D eye = camera.position;
    for (const RallyDustContact& contact : contacts(engine, bodies)) {
      if (!withinEffectReach(contact.position, eye)) continue;
      const Vec3 v = contact.velocity;
      const double s = contact.strength;
      for (int k = 0; k < (contact.water ? 3 : 1); ++k) {
        // A repeatable spread instead of random numbers: cursors 0, 1 and 2 give -0.5, -0.32 and
        // -0.15.
        const double j = double((cursor_ * 37) % 17) / 17 - 0.5;
        const Vec3 velocity =
            contact.water ? Vec3{0.12 * v.x + 4 * j, 0.12 * v.y + 1.4 * s + 2.2 + k / 4.0, 0.12 * v.z - 0.4 * k - 1.0}
                          : Vec3{0.06 * v.x + 0.5 * j, 0.06 * v.y + 0.3 * s + 0.35, 0.06 * v.z - 0.2};
        puffs_[std::size_t(cursor_) % poolSize] =
            Puff{singlePrecision(contact.position), singlePrecision(velocity), 0, s, contact.water};
        cursor_ = (cursor_ + 1) % cursorWrap;
      }
    }
  }

  // Snow on the alpine stage, the stage's earth lightened elsewhere.
  const QVector3D dust =
      RallyArt::rgb(engine.stage == RallyStage::alpine
                        ? QColor(220, 236, 244)
                        : RallyArt::blend(RallyArt::Palette(engine.stage).earth, QColor(239, 205, 160), 0.3));
  const QVector3D spray(0.62f, 0.88f, 1.0f);
  const QVector3D right = camera.orientation().rotatedVector({1, 0, 0});
  const QVector3D up = camera.orientation().rotatedVector({0, 1, 0});
  auto geometry = SceneGeometry::make();
  geometry->positions.reserve(poolSize * 4);
  geometry->textureCoordinates.reserve(poolSize * 4);
  geometry->colors.reserve(poolSize * 4);
  std::vector<std::uint32_t> indices;
  indices.reserve(poolSize * 6);
  for (const auto& slot : puffs_) {
    if (!slot) continue;
    const Puff& puff = *slot;
    const double life = puff.age / (puff.water ? waterLife : dustLife);
    const double s = puff.strength;
    // Dust swells with age while spray keeps its size. At strength 1 dust opacity peaks an eighth
    // of the way through its life, at 0.48 * 0.875 = 0.42, and nears 0 as the puff expires.
    const float size = float(puff.water ? 0.07 * s + 0.1 : 0.22 * life + 0.12 * s + 0.13);
    // A quick fade-in, then out.
    const float alpha = float(std::min(8 * life, 1.0) * (puff.water ? 0.95 : 0.48) * s * (1 - life));
    const QVector3D rgb = puff.water ? spray : dust;
    const auto n = std::uint32_t(geometry->positions.size());
    for (const auto& [cx, cy] :
         {std::pair{-1.0f, -1.0f}, std::pair{1.0f, -1.0f}, std::pair{1.0f, 1.0f}, std::pair{-1.0f, 1.0f}}) {
      geometry->positions.push_back(puff.position + right * (cx * size) + up * (cy * size * 0.65f));
      geometry->textureCoordinates.emplace_back((cx + 1) / 2, (cy + 1) / 2);
      geometry->colors.emplace_back(rgb, alpha);
    }
    indices.insert(indices.end(), {n, n + 1, n + 2, n, n + 2, n + 3});
  }
  showEffectMesh(*node_, geometry, indices, material_);
}

}  // namespace Orvanta::Rally
