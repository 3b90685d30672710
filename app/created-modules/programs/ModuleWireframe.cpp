/*
 * Turns a solid entity into line strokes on a 1000-unit canvas, without perspective. Each shape is
 * a list of edges with coordinates from -1 to 1, built on first use and kept for the life of the
 * process, so the spans that edges returns stay valid. project scales, turns and places these
 * edges, applies the camera and gives each one an opacity by depth; draw passes the strokes on to
 * a painter.
 */
#include "app/created-modules/programs/ModuleWireframe.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Orvanta::ModuleWireframe {

namespace {

using Vertex = std::array<double, 3>;

// Indices are not checked, so each pair must name an existing vertex.
std::vector<Edge> byIndex(const std::vector<Vertex>& vertices, std::initializer_list<std::pair<int, int>> pairs) {
  std::vector<Edge> out;
  for (const auto& [a, b] : pairs) out.push_back({vertices[std::size_t(a)], vertices[std::size_t(b)]});
  return out;
}

const std::vector<Edge>& cube() {
  static const std::vector<Edge> list = byIndex(
      {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
      {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}});
  return list;
}

const std::vector<Edge>& pyramid() {
  // Local y = -1 is the top: the apex points up.
  static const std::vector<Edge> list = byIndex({{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {0, -1, 0}},
                                                {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}});
  return list;
}

// Three circles of 16 segments, one in each coordinate plane, make 48 edges.
const std::vector<Edge>& sphere() {
  static const std::vector<Edge> list = [] {
    std::vector<Edge> out;
    for (int i = 0; i < 16; ++i) {
      const double a = i * std::numbers::pi / 8, b = (i + 1) * std::numbers::pi / 8;
      out.push_back({{std::cos(a), std::sin(a), 0}, {std::cos(b), std::sin(b), 0}});
      out.push_back({{std::cos(a), 0, std::sin(a)}, {std::cos(b), 0, std::sin(b)}});
      out.push_back({{0, std::cos(a), std::sin(a)}, {0, std::cos(b), std::sin(b)}});
    }
    return out;
  }();
  return list;
}

// Two rings of 12 segments and an upright at every second corner make 30 edges.
const std::vector<Edge>& cylinder() {
  static const std::vector<Edge> list = [] {
    std::vector<Edge> out;
    for (int i = 0; i < 12; ++i) {
      const double a = i * std::numbers::pi / 6, b = (i + 1) * std::numbers::pi / 6;
      out.push_back({{std::cos(a), -1, std::sin(a)}, {std::cos(b), -1, std::sin(b)}});
      out.push_back({{std::cos(a), 1, std::sin(a)}, {std::cos(b), 1, std::sin(b)}});
      if (i % 2 == 0) out.push_back({{std::cos(a), -1, std::sin(a)}, {std::cos(a), 1, std::sin(a)}});
    }
    return out;
  }();
  return list;
}

}  // namespace

std::span<const Edge> edges(std::string_view shape) {
  if (shape == "wireCube") return cube();
  if (shape == "wirePyramid") return pyramid();
  if (shape == "wireSphere") return sphere();
  if (shape == "wireCylinder") return cylinder();
  return {};
}

void project(const ModuleProgram::Entity& entity, const ModuleProgramMachine& machine, std::int64_t phase, bool still,
             const std::function<void(const Stroke&)>& stroke) {
  const auto& camera = machine.program.camera;
  if (!camera || !entity.z || !entity.depth || !entity.rotation) return;
  const auto list = edges(entity.shape);
  if (list.empty()) return;

  const double x = std::clamp(machine.resolve(entity.x), -1000.0, 2000.0);
  const double y = std::clamp(machine.resolve(entity.y), -1000.0, 2000.0);
  const double w = entity.width, h = entity.height, d = *entity.depth;
  const double cx = x + w / 2, cy = y + h / 2;
  const double zRaw = machine.resolve(*entity.z);
  // std::clamp would let a NaN through, so it is replaced by the far limit first.
  const double zc = std::isnan(zRaw) ? -1000.0 : std::clamp(zRaw, -1000.0, 1000.0);
  const double twoPi = 2 * std::numbers::pi;
  const double r = std::fmod(machine.resolve(*entity.rotation), twoPi);
  const double yaw = std::fmod(machine.resolve(camera->yaw), twoPi);
  double e = machine.resolve(camera->elevation);
  // A NaN fails both comparisons, hence its own test.
  if (std::isnan(e) || e < 0.15) e = 0.15;
  else if (e > 1.2) e = 1.2;

  const double cR = std::cos(r), sR = std::sin(r), cY = std::cos(yaw), sY = std::sin(yaw);
  const double cE = std::cos(e), sE = std::sin(e);
  // Half the depth that the turned box covers along the view, so a vertex lies between -ext and
  // ext from the centre's depth d0.
  const double ext = d / 2 * std::abs(std::cos(r + yaw) * cE) + w / 2 * std::abs(std::sin(r + yaw) * cE) +
                     h / 2 * std::abs(sE);
  const auto depthOf = [&](double X, double Y, double Z) { return (X * sY + Z * cY) * cE + Y * sE; };
  // World space has its origin at canvas point 500, 500 with y pointing up, while entity y points
  // down.
  const double px = cx - 500, py = 500 - cy;
  const double d0 = depthOf(px, py, zc);

  struct Projected {
    QPointF screen;
    double depth;
  };
  const auto place = [&](const Vertex& v) {
    const double lx = v[0] * w / 2, ly = v[1] * h / 2, lz = v[2] * d / 2;
    // The entity turns about its vertical axis only; ly is subtracted below because local y points
    // down.
    const double X = px + lx * cR - lz * sR;
    const double Z = zc + lx * sR + lz * cR;
    const double Y = py - ly;
    return Projected{{X * cY - Z * sY + 500, (X * sY + Z * cY) * sE - Y * cE + 500}, depthOf(X, Y, Z)};
  };

  const auto n = double(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto a = place(list[i].a);
    const auto b = place(list[i].b);
    // Maps the depth of the edge's midpoint to 0 at the far side and 1 at the near side. An edge
    // level with the centre gets 0.5 and so an alpha of 0.525. The lower bound on ext avoids
    // dividing by zero for an entity without size.
    const double t = (ext + ((a.depth - d0) + (b.depth - d0)) / 2) / (2 * std::max(ext, 0.001));
    double alpha = t >= 0 ? 0.2 + 0.65 * std::min(t, 1.0) : 0.2;  // a NaN fails t >= 0
    if (!still) {
      // A highlight runs through the edge list once every 90 phases. Distance wraps around the
      // ends: u 0.95 and p 0.05 are 0.1 apart, not 0.9. The boost is at most 12 percent and fades
      // out at a distance of 1/14.
      const double u = double(i) / n;
      const double p = double(phase % 90) / 90;
      const double dist = std::abs(u - p);
      const double c = std::min(dist, 1 - dist);
      alpha += alpha * 0.12 * std::max(1 - 14 * c, 0.0);
    }
    stroke({a.screen, b.screen, std::min(alpha, 1.0)});
  }
}

void draw(const ModuleProgram::Entity& entity, const ModuleProgramMachine& machine, std::int64_t phase, bool still,
          QPainter& painter) {
  // Colour and width come from the caller's pen, and the painter keeps the last stroke's opacity
  // afterwards.
  project(entity, machine, phase, still, [&painter](const Stroke& s) {
    painter.setOpacity(s.alpha);
    painter.drawLine(s.from, s.to);
  });
}

}  // namespace Orvanta::ModuleWireframe
