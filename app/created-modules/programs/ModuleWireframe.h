#pragma once
// The four wire solids of programs with a camera: unit edge lists, and the
// drawing of one entity's solid with an orthographic projection turned by
// the camera's yaw and elevation. Each edge's opacity follows its depth
// against the solid's centre (the far side is fainter); while playing, a
// soft band of light sweeps along the edge list once every 90 ticks.
//
// The edge lists are built once, on first use, and shared. Main thread for
// drawing; the geometry is pure.
#include <QPointF>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "app/created-modules/programs/ModuleProgramMachine.h"

class QPainter;

namespace Orvanta::ModuleWireframe {

struct Edge {
  std::array<double, 3> a;
  std::array<double, 3> b;
};

// The unit solid of a shape; empty for any other shape.
std::span<const Edge> edges(std::string_view shape);

// One projected edge in scene coordinates (1000 x 1000, y down).
struct Stroke {
  QPointF from;
  QPointF to;
  double alpha = 0;
};

// Calls `stroke` for each edge of the entity's solid, in edge order; nothing
// for an entity or program that does not describe a solid.
void project(const ModuleProgram::Entity& entity, const ModuleProgramMachine& machine, std::int64_t phase, bool still,
             const std::function<void(const Stroke&)>& stroke);

// Strokes each edge with its own opacity; the caller sets the pen (width 3,
// round caps, the ink). Changes the painter's opacity.
void draw(const ModuleProgram::Entity& entity, const ModuleProgramMachine& machine, std::int64_t phase, bool still,
          QPainter& painter);

}  // namespace Orvanta::ModuleWireframe
