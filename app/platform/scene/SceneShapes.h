#pragma once
// The built-in shapes, centred on their node's origin, with normals and
// texture coordinates (v grows downward). Segment counts default to those of
// the platform's framework; callers pass the counts their drawing names.
#include <memory>

#include "app/platform/scene/SceneGeometry.h"

namespace Orvanta::SceneShapes {

// Six elements, one per face, in the order front (+z), right (+x), back,
// left, top (+y), bottom; a chamfer rounds every edge and corner.
std::shared_ptr<SceneGeometry> box(double width, double height, double length, double chamferRadius = 0.0,
                                   int chamferSegmentCount = 5);
// A latitude-longitude sphere: segmentCount around, half as many from pole to pole.
std::shared_ptr<SceneGeometry> sphere(double radius, int segmentCount = 48);
// Along y. Three elements: side, top, bottom.
std::shared_ptr<SceneGeometry> cylinder(double radius, double height, int radialSegmentCount = 48);
// Along y. Three elements: side, top, bottom (a cap of radius 0 holds no triangles).
std::shared_ptr<SceneGeometry> cone(double topRadius, double bottomRadius, double height,
                                    int radialSegmentCount = 48);
// In the xy plane, facing +z; one element.
std::shared_ptr<SceneGeometry> plane(double width, double height);
// A square-based pyramid standing on the xz plane, apex up; one element.
std::shared_ptr<SceneGeometry> pyramid(double width, double height, double length);
// Its ring in the xz plane around y; one element.
std::shared_ptr<SceneGeometry> torus(double ringRadius, double pipeRadius, int ringSegmentCount = 48,
                                     int pipeSegmentCount = 24);

}  // namespace Orvanta::SceneShapes
