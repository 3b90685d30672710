/*
 * Builds the projection matrix, turning a horizontal measure into the vertical one through the
 * aspect ratio.
 */
#include "app/platform/scene/SceneCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

QMatrix4x4 SceneCamera::projection(double aspect) const {
  // Keeps the divisions below away from zero.
  aspect = std::max(aspect, 1e-6);
  const bool vertical = projectionDirection == SceneProjectionDirection::vertical;
  QMatrix4x4 matrix;
  if (usesOrthographicProjection) {
    // A horizontal scale of 4 at aspect 2 gives half-height 2 and half-width 4.
    const double halfHeight = vertical ? orthographicScale : orthographicScale / aspect;
    const double halfWidth = halfHeight * aspect;
    matrix.ortho(static_cast<float>(-halfWidth), static_cast<float>(halfWidth), static_cast<float>(-halfHeight),
                 static_cast<float>(halfHeight), static_cast<float>(zNear), static_cast<float>(zFar));
    return matrix;
  }
  double verticalDegrees = fieldOfView;
  if (!vertical) {
    const double halfWidth = std::tan(fieldOfView * std::numbers::pi / 360.0);
    // A horizontal 90° at aspect 2 has half-width 1, so the vertical angle is 2·atan(0.5), about
    // 53.1°.
    verticalDegrees = 2.0 * std::atan(halfWidth / aspect) * 180.0 / std::numbers::pi;
  }
  matrix.perspective(static_cast<float>(verticalDegrees), static_cast<float>(aspect), static_cast<float>(zNear),
                     static_cast<float>(zFar));
  return matrix;
}

}  // namespace Orvanta
