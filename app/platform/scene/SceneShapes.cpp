#include "app/platform/scene/SceneShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace Orvanta::SceneShapes {

namespace {

constexpr double shapeTurn = 2.0 * std::numbers::pi;

struct ShapeBuilder {
  std::shared_ptr<SceneGeometry> geometry = SceneGeometry::make();
  std::vector<std::uint32_t> indices;

  std::uint32_t vertex(const QVector3D& position, const QVector3D& normal, const QVector2D& uv) {
    geometry->positions.push_back(position);
    geometry->normals.push_back(normal);
    geometry->textureCoordinates.push_back(uv);
    return static_cast<std::uint32_t>(geometry->positions.size() - 1);
  }
  // Two triangles a-b-c and a-c-d, counter-clockwise seen from outside.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    indices.insert(indices.end(), {a, b, c, a, c, d});
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
  void closeElement() {
    geometry->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, indices));
    indices.clear();
  }
};

// Grid positions along one box edge from −half to +half: one step across
// the flat part, `steps` across each chamfer.
std::vector<float> boxTicks(float half, float radius, int steps) {
  std::vector<float> ticks;
  if (radius <= 0.0F) return {-half, half};
  for (int i = 0; i <= steps; ++i) ticks.push_back(-half + radius * static_cast<float>(i) / static_cast<float>(steps));
  if (half - radius > -half + radius) ticks.push_back(half - radius);
  for (int i = 1; i <= steps; ++i)
    ticks.push_back(half - radius + radius * static_cast<float>(i) / static_cast<float>(steps));
  return ticks;
}

// A circle's point at `step` of `count` in the xz plane, starting at +z and
// turning toward +x.
QVector3D ringDirection(int step, int count) {
  const double angle = shapeTurn * step / count;
  return {static_cast<float>(std::sin(angle)), 0.0F, static_cast<float>(std::cos(angle))};
}

// A side of a cylinder or cone from radius `bottom` at −h/2 to `top` at +h/2.
void appendSide(ShapeBuilder& builder, double top, double bottom, double height, int count) {
  const auto half = static_cast<float>(height / 2.0);
  // The normal leans toward the narrow end.
  const double slope = (bottom - top) / height;
  for (int i = 0; i <= count; ++i) {
    const QVector3D direction = ringDirection(i % count, count);
    const QVector3D normal = (direction + QVector3D(0, static_cast<float>(slope), 0)).normalized();
    const float u = static_cast<float>(i) / static_cast<float>(count);
    builder.vertex(direction * static_cast<float>(top) + QVector3D(0, half, 0), normal, {u, 0.0F});
    builder.vertex(direction * static_cast<float>(bottom) + QVector3D(0, -half, 0), normal, {u, 1.0F});
  }
  const auto first = static_cast<std::uint32_t>(builder.geometry->positions.size() - 2 * (count + 1));
  for (int i = 0; i < count; ++i) {
    const std::uint32_t a = first + 2 * static_cast<std::uint32_t>(i);
    builder.quad(a + 1, a + 3, a + 2, a);
  }
  builder.closeElement();
}

// A flat disc at height y facing up (+1) or down (−1).
void appendCap(ShapeBuilder& builder, double radius, double y, float facing, int count) {
  if (radius > 0.0) {
    const QVector3D normal(0, facing, 0);
    const std::uint32_t centre =
        builder.vertex(QVector3D(0, static_cast<float>(y), 0), normal, {0.5F, 0.5F});
    std::vector<std::uint32_t> rim;
    for (int i = 0; i < count; ++i) {
      const QVector3D direction = ringDirection(i, count);
      rim.push_back(builder.vertex(direction * static_cast<float>(radius) + QVector3D(0, static_cast<float>(y), 0),
                                   normal, {0.5F + direction.x() / 2.0F, 0.5F - facing * direction.z() / 2.0F}));
    }
    for (int i = 0; i < count; ++i) {
      const std::uint32_t a = rim[static_cast<std::size_t>(i)];
      const std::uint32_t b = rim[static_cast<std::size_t>((i + 1) % count)];
      if (facing > 0) {
        builder.triangle(centre, a, b);
      } else {
        builder.triangle(centre, b, a);
      }
    }
  }
  builder.closeElement();
}

}  // namespace

std::shared_ptr<SceneGeometry> box(double width, double height, double length, double chamferRadius,
                                   int chamferSegmentCount) {
  ShapeBuilder builder;
  const QVector3D half(static_cast<float>(width / 2), static_cast<float>(height / 2), static_cast<float>(length / 2));
  const auto radius =
      static_cast<float>(std::clamp(chamferRadius, 0.0, std::min({width, height, length}) / 2.0));
  // Each face takes half of every chamfer around it.
  const int steps = std::max(1, (chamferSegmentCount + 1) / 2);
  const QVector3D inner = half - QVector3D(radius, radius, radius);
  // Face normal, then the axes its u (rightward) and v (downward) run along.
  struct Face {
    QVector3D normal, u, v;
  };
  const Face faces[6] = {
      {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   // front
      {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},  // right
      {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}, // back
      {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // left
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // top
      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // bottom
  };
  const auto extent = [&](const QVector3D& axis) {
    return std::fabs(QVector3D::dotProduct(axis, half));
  };
  for (const Face& face : faces) {
    const std::vector<float> us = boxTicks(extent(face.u), radius, steps);
    const std::vector<float> vs = boxTicks(extent(face.v), radius, steps);
    const float depth = extent(face.normal);
    const auto first = static_cast<std::uint32_t>(builder.geometry->positions.size());
    for (const float v : vs) {
      for (const float u : us) {
        const QVector3D flat = face.normal * depth + face.u * u + face.v * v;
        // Points past the inner box move onto the chamfer's rounding.
        QVector3D clamped;
        for (int axis = 0; axis < 3; ++axis) clamped[axis] = std::clamp(flat[axis], -inner[axis], inner[axis]);
        const QVector3D outward = flat - clamped;
        QVector3D position = flat;
        QVector3D normal = face.normal;
        if (radius > 0.0F && outward.lengthSquared() > 0.0F) {
          normal = outward.normalized();
          position = clamped + normal * radius;
        }
        builder.vertex(position, normal,
                       {(u / extent(face.u) + 1.0F) / 2.0F, (v / extent(face.v) + 1.0F) / 2.0F});
      }
    }
    const auto columns = static_cast<std::uint32_t>(us.size());
    for (std::uint32_t row = 0; row + 1 < vs.size(); ++row) {
      for (std::uint32_t column = 0; column + 1 < columns; ++column) {
        const std::uint32_t a = first + row * columns + column;
        // Rows run downward: a (top left), a + 1, below them the next row.
        builder.quad(a + columns, a + columns + 1, a + 1, a);
      }
    }
    builder.closeElement();
  }
  return builder.geometry;
}

std::shared_ptr<SceneGeometry> sphere(double radius, int segmentCount) {
  ShapeBuilder builder;
  const int around = std::max(segmentCount, 3);
  const int rings = std::max(around / 2, 2);
  for (int ring = 0; ring <= rings; ++ring) {
    const double polar = std::numbers::pi * ring / rings;
    for (int i = 0; i <= around; ++i) {
      const QVector3D flat = ringDirection(i % around, around);
      const QVector3D normal(flat.x() * static_cast<float>(std::sin(polar)), static_cast<float>(std::cos(polar)),
                             flat.z() * static_cast<float>(std::sin(polar)));
      builder.vertex(normal * static_cast<float>(radius), normal,
                     {static_cast<float>(i) / static_cast<float>(around),
                      static_cast<float>(ring) / static_cast<float>(rings)});
    }
  }
  const auto columns = static_cast<std::uint32_t>(around + 1);
  for (std::uint32_t ring = 0; ring < static_cast<std::uint32_t>(rings); ++ring) {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(around); ++i) {
      const std::uint32_t a = ring * columns + i;
      if (ring != 0) builder.triangle(a, a + columns, a + 1);
      if (ring + 1 != static_cast<std::uint32_t>(rings)) builder.triangle(a + 1, a + columns, a + columns + 1);
    }
  }
  builder.closeElement();
  return builder.geometry;
}

std::shared_ptr<SceneGeometry> cylinder(double radius, double height, int radialSegmentCount) {
  return cone(radius, radius, height, radialSegmentCount);
}

std::shared_ptr<SceneGeometry> cone(double topRadius, double bottomRadius, double height, int radialSegmentCount) {
  ShapeBuilder builder;
  const int count = std::max(radialSegmentCount, 3);
  appendSide(builder, topRadius, bottomRadius, height, count);
  appendCap(builder, topRadius, height / 2.0, 1.0F, count);
  appendCap(builder, bottomRadius, -height / 2.0, -1.0F, count);
  return builder.geometry;
}

std::shared_ptr<SceneGeometry> plane(double width, double height) {
  ShapeBuilder builder;
  const auto w = static_cast<float>(width / 2.0);
  const auto h = static_cast<float>(height / 2.0);
  const QVector3D normal(0, 0, 1);
  const std::uint32_t topLeft = builder.vertex({-w, h, 0}, normal, {0, 0});
  const std::uint32_t topRight = builder.vertex({w, h, 0}, normal, {1, 0});
  const std::uint32_t bottomRight = builder.vertex({w, -h, 0}, normal, {1, 1});
  const std::uint32_t bottomLeft = builder.vertex({-w, -h, 0}, normal, {0, 1});
  builder.quad(bottomLeft, bottomRight, topRight, topLeft);
  builder.closeElement();
  return builder.geometry;
}

std::shared_ptr<SceneGeometry> pyramid(double width, double height, double length) {
  ShapeBuilder builder;
  const auto w = static_cast<float>(width / 2.0);
  const auto l = static_cast<float>(length / 2.0);
  const QVector3D apex(0, static_cast<float>(height), 0);
  const std::array<QVector3D, 4> base{QVector3D(-w, 0, l), QVector3D(w, 0, l), QVector3D(w, 0, -l),
                                      QVector3D(-w, 0, -l)};
  // Flat faces: each side has vertices of its own.
  for (std::size_t i = 0; i < 4; ++i) {
    const QVector3D a = base[i], b = base[(i + 1) % 4];
    const QVector3D normal = QVector3D::crossProduct(b - a, apex - a).normalized();
    builder.triangle(builder.vertex(a, normal, {0, 1}), builder.vertex(b, normal, {1, 1}),
                     builder.vertex(apex, normal, {0.5F, 0}));
  }
  const QVector3D down(0, -1, 0);
  const std::uint32_t first = builder.vertex(base[0], down, {0, 0});
  builder.vertex(base[1], down, {1, 0});
  builder.vertex(base[2], down, {1, 1});
  builder.vertex(base[3], down, {0, 1});
  builder.quad(first + 3, first + 2, first + 1, first);
  builder.closeElement();
  return builder.geometry;
}

std::shared_ptr<SceneGeometry> torus(double ringRadius, double pipeRadius, int ringSegmentCount,
                                     int pipeSegmentCount) {
  ShapeBuilder builder;
  const int around = std::max(ringSegmentCount, 3);
  const int pipe = std::max(pipeSegmentCount, 3);
  for (int i = 0; i <= around; ++i) {
    const QVector3D outward = ringDirection(i % around, around);
    for (int j = 0; j <= pipe; ++j) {
      const double angle = shapeTurn * j / pipe;
      const QVector3D normal =
          outward * static_cast<float>(std::cos(angle)) + QVector3D(0, static_cast<float>(std::sin(angle)), 0);
      builder.vertex(outward * static_cast<float>(ringRadius) + normal * static_cast<float>(pipeRadius), normal,
                     {static_cast<float>(i) / static_cast<float>(around),
                      static_cast<float>(j) / static_cast<float>(pipe)});
    }
  }
  const auto columns = static_cast<std::uint32_t>(pipe + 1);
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(around); ++i) {
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(pipe); ++j) {
      const std::uint32_t a = i * columns + j;
      // i runs rightward and j upward seen from outside.
      builder.quad(a, a + columns, a + columns + 1, a + 1);
    }
  }
  builder.closeElement();
  return builder.geometry;
}

}  // namespace Orvanta::SceneShapes
