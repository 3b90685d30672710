#pragma once
// A camera a node carries: it looks along the node's −z axis with +y up.
#include <QMatrix4x4>

namespace Orvanta {

// Which side of the view the field of view or orthographic scale measures.
enum class SceneProjectionDirection { vertical, horizontal };

struct SceneCamera {
  bool usesOrthographicProjection = false;
  // Degrees, across the projection direction.
  double fieldOfView = 60.0;
  SceneProjectionDirection projectionDirection = SceneProjectionDirection::vertical;
  // Half the visible height (vertical) or width (horizontal), in scene units.
  double orthographicScale = 1.0;
  double zNear = 1.0;
  double zFar = 100.0;
  // Drawn in floating point, then what is brighter than the threshold is
  // blurred over `bloomBlurRadius` pixels and added back at the intensity;
  // the result is clamped into the view. No exposure adaptation.
  bool wantsHDR = false;
  double bloomIntensity = 0.0;
  double bloomThreshold = 1.0;
  double bloomBlurRadius = 4.0;

  bool blooms() const { return wantsHDR && bloomIntensity > 0; }

  // `aspect` is width ÷ height of the viewport (kept at least 1e-6).
  QMatrix4x4 projection(double aspect) const;
};

}  // namespace Orvanta
