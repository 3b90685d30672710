/*
 * Builds the node for one mounted module out of simple coloured shapes. The fixed parts are
 * gathered in a group at the mount point and flattened into one node; actuated kinds then get a
 * flap as a separate named child, so it can be turned without rebuilding the rest.
 */
#include "app/games/rally-scene/RallyModuleNode.h"

#include <QQuaternion>

#include <cmath>

#include "app/games/rally-engine/RallyRecords.h"
#include "app/games/rally-scene/RallyArt.h"
#include "app/games/rally-scene/RallyEffectMesh.h"
#include "app/games/rally-scene/RallySceneParts.h"
#include "app/platform/scene/SceneMaterial.h"
#include "app/platform/scene/SceneNode.h"
#include "app/platform/scene/SceneShapes.h"

namespace Orvanta::Rally {

namespace {

std::shared_ptr<SceneNode> moduleBox(QVector3D size, QVector3D position, const QColor& color) {
  return rallyBox(size, position, rallyMaterial(color));
}

// Qt takes degrees. A positive angle lowers the +z end, so the wings pass -basePitch to raise it.
QQuaternion pitched(double radians) {
  return QQuaternion::fromAxisAndAngle(1, 0, 0, float(radians * 180 / pi));
}

}  // namespace

std::shared_ptr<SceneNode> rallyModuleNode(const RallyModule& module, const RallySetup& setup) {
  using RallyArt::SystemColor;
  using RallyArt::systemColor;
  const QString name = QStringLiteral("rallyMount%1").arg(module.id);
  const QColor dark = rallyWhite(0.3), plate = rallyWhite(0.15), wingPlane = rallyWhite(0.17);
  const Vec3 s = size(module.kind);
  const float A = float(s.x), H = float(s.y), L = float(s.z);
  const float top = float(setup.bodyHeight / 2);

  auto group = SceneNode::make();
  group->name = name;
  group->position = singlePrecision(setup.mountPoint(module.x, module.z, module.kind));
  const bool actuated = isActuated(module.kind);
  const double basePitch = incidence(module.kind);
  // An actuated wing splits its length between fixed plate and flap: for L = 1, 0.64 and 0.36.
  // Otherwise f is 1 and chord is 0.
  const float f = actuated ? 0.64f : 1.0f;
  const float chord = L * (1 - f);
  QColor kindColor = systemColor(SystemColor::teal);
  if (module.kind == RallyModuleKind::activeWing) kindColor = systemColor(SystemColor::cyan);
  if (module.kind == RallyModuleKind::activeSpoiler) kindColor = systemColor(SystemColor::orange);

  switch (module.kind) {
    case RallyModuleKind::compact:
    case RallyModuleKind::standard:
    case RallyModuleKind::torque:
      group->addChild(moduleBox({A, H, L}, {}, dark));
      for (const float z : {-0.22f, 0.0f, 0.22f})
        group->addChild(moduleBox({0.46f, 0.05f, 0.065f}, {0, top + 0.025f, z}, systemColor(SystemColor::orange)));
      group->addChild(moduleBox({0.23f, 0.16f, 0.24f}, {0, top + 0.09f, 0}, dark));
      break;
    case RallyModuleKind::booster: {
      auto canister = rallyShapeNode(SceneShapes::cylinder(0.14, 0.65, 8), rallyMaterial(dark));
      canister->setOrientation(pitched(pi / 2));
      group->addChild(canister);
      group->addChild(moduleBox({0.3f, 0.06f, 0.18f}, {}, systemColor(SystemColor::cyan)));
      break;
    }
    case RallyModuleKind::wing:
    case RallyModuleKind::splitter:
    case RallyModuleKind::fin:
      group->addChild(moduleBox({A, H, L}, {}, plate));
      if (module.kind == RallyModuleKind::wing) {
        group->addChild(moduleBox({0.045f, 0.28f, 0.08f}, {-0.45f, -0.19f, 0}, dark));
        group->addChild(moduleBox({0.045f, 0.28f, 0.08f}, {0.45f, -0.19f, 0}, dark));
      }
      // Slightly wider than the plate and half sunk into its top, so their faces do not coincide
      // and flicker.
      group->addChild(moduleBox({A + 0.01f, 0.035f, 0.06f}, {0, H / 2, 0.1f}, systemColor(SystemColor::mint)));
      break;
    case RallyModuleKind::liftWing:
    case RallyModuleKind::activeWing:
    case RallyModuleKind::activeSpoiler: {
      auto pivot = SceneNode::make();
      pivot->setOrientation(pitched(-basePitch));
      // The shift keeps the +z edge at L / 2 and ends the plate at L * (0.5 - f), the flap's hinge
      // line.
      pivot->addChild(moduleBox({A, 0.055f, L * f}, {0, 0, chord / 2}, wingPlane));
      pivot->addChild(moduleBox({0.035f, 0.12f, L * 0.9f}, {-A / 2, 0, 0}, kindColor));
      pivot->addChild(moduleBox({0.035f, 0.12f, L * 0.9f}, {A / 2, 0, 0}, kindColor));
      group->addChild(pivot);
      // The struts run from y = -0.0275, the underside of the level plate, down to -H / 2 - 0.28.
      // They hang on the group and not the pivot, so they stay upright.
      const float strutHeight = H / 2 + 0.2525f, strutY = -(H / 2 + 0.3075f) / 2;
      group->addChild(moduleBox({0.05f, strutHeight, 0.1f}, {-0.28f * A, strutY, 0}, dark));
      group->addChild(moduleBox({0.05f, strutHeight, 0.1f}, {0.28f * A, strutY, 0}, dark));
      break;
    }
  }

  // Flattening has to come before the flap is added, or the flap would be merged in and lose the
  // node that turns it.
  auto node = group->flattenedClone();
  node->name = name;
  if (actuated) {
    auto flap = SceneNode::make();
    flap->name = QStringLiteral("rallyAeroFlap");
    // Outside the pivot, the flap needs the pitch on its hinge point as well as on its
    // orientation. For L = 1 the hinge is at z = -0.14 before pitching. The box sits chord / 2
    // behind it, so turning the node swings the flap about its edge.
    flap->position = pitched(-basePitch).rotatedVector(QVector3D(0, 0, L * (0.5f - f)));
    flap->setOrientation(pitched(-basePitch));
    flap->addChild(moduleBox({A, 0.045f, chord}, {0, 0, -chord / 2}, kindColor));
    node->addChild(flap);
  }
  return node;
}

}  // namespace Orvanta::Rally
