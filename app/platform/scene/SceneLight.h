#pragma once
// A light a node carries: it shines along the node's −z axis (directional,
// spot) from the node's position (spot). Intensity is in the platform's
// lumen-like unit: 1000 is the colour at full strength.
#include <QColor>
#include <QVector3D>

namespace Orvanta {

enum class SceneLightType { ambient, directional, spot };

struct SceneLight {
  SceneLightType type = SceneLightType::directional;
  QColor color = Qt::white;
  double intensity = 1000.0;
  // Full cone angles in degrees: full strength inside the inner cone,
  // falling to none at the outer.
  double spotInnerAngle = 0.0;
  double spotOuterAngle = 45.0;
  // Distance falloff of a spot light; none while the end is not past the start.
  double attenuationStartDistance = 0.0;
  double attenuationEndDistance = 0.0;
  double attenuationFalloffExponent = 2.0;

  // The colour the shader adds at full exposure: colour × intensity / 1000.
  QVector3D radiance() const {
    const float strength = static_cast<float>(intensity / 1000.0);
    return QVector3D(color.redF(), color.greenF(), color.blueF()) * strength;
  }
};

}  // namespace Orvanta
