// The triangles of the OpenGL drawing cover what Qt's painter would: a
// round stroke every point within half the width of the path and nothing
// farther, up to the flattening tolerance; flat-capped and mitred strokes
// and non-zero fills what Qt's own stroker and fill rule cover.
#include <gtest/gtest.h>

#include <QLineF>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "app/shell/wallpapers/views/WallpaperTriangles.h"
#include "app/shell/wallpapers/wallpaperscenes/WallpaperTestShapes.h"

using namespace Orvanta;

namespace {

// Each triangle's corners written out, `stride` floats a vertex, as the
// checks read them.
std::vector<float> flattened(const IndexedTriangles& mesh, int stride) {
  std::vector<float> out;
  for (const std::uint32_t index : mesh.indices) {
    const auto* corner = mesh.vertices.data() + static_cast<std::size_t>(stride) * index;
    out.insert(out.end(), corner, corner + stride);
  }
  return out;
}

std::vector<float> strokeTriangles(const QPainterPath& path, double width, WallpaperPrimitive::Ends ends,
                                   const QTransform& transform) {
  return flattened(indexedStrokeTriangles(path, width, ends, transform, false, 0), 2);
}

std::vector<float> roundStrokeTriangles(const QPainterPath& path, double width, const QTransform& transform) {
  return strokeTriangles(path, width, WallpaperPrimitive::Ends::round, transform);
}

std::vector<float> smoothedStrokeTriangles(const QPainterPath& path, double width, WallpaperPrimitive::Ends ends,
                                           const QTransform& transform, double fringe) {
  return flattened(indexedStrokeTriangles(path, width, ends, transform, true, fringe), 3);
}

struct FillTriangles {
  std::vector<float> triangles;
  bool overlaps = false;
};

std::optional<FillTriangles> flattenedFill(const QPainterPath& path, const QTransform& transform, bool smoothed) {
  auto made = indexedFillTriangles(path, transform, smoothed);
  if (!made) return std::nullopt;
  return FillTriangles{flattened(made->mesh, smoothed ? 3 : 2), made->overlaps};
}

std::optional<FillTriangles> fillTriangles(const QPainterPath& path, const QTransform& transform) {
  return flattenedFill(path, transform, false);
}

std::optional<FillTriangles> smoothedFillTriangles(const QPainterPath& path, const QTransform& transform) {
  return flattenedFill(path, transform, true);
}

bool insideTriangle(QPointF p, QPointF a, QPointF b, QPointF c) {
  const auto side = [](QPointF o, QPointF u, QPointF v) {
    return (u.x() - o.x()) * (v.y() - o.y()) - (u.y() - o.y()) * (v.x() - o.x());
  };
  const double d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
  return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double length2 = d.x() * d.x() + d.y() * d.y();
  const double t = length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0);
  const QPointF nearest = a + t * d;
  return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

TEST(WallpaperTriangles, TrianglesCoverTheRoundStrokeAndNothingBeyondIt) {
  QPainterPath line;
  line.moveTo(10, 30);
  line.lineTo(70, 30);
  QPainterPath bend;  // a sharp turn and a gentle one
  bend.moveTo(10, 10);
  bend.lineTo(60, 10);
  bend.lineTo(20, 50);
  bend.lineTo(25, 70);
  QPainterPath square;
  square.addRect(20, 20, 40, 30);
  const struct {
    const char* name;
    QPainterPath path;
    double width;
    QTransform transform;
  } cases[] = {
      {"line", line, 10, {}},
      {"bend", bend, 9, {}},
      {"closed square", square, 6, {}},
      {"scaled by two", bend, 4, QTransform::fromScale(2, 2)},
  };
  constexpr double tolerance = 0.25;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> triangles = roundStrokeTriangles(c.path, c.width, c.transform);
    ASSERT_FALSE(triangles.empty());
    ASSERT_EQ(triangles.size() % 6, 0u);
    const double radius = c.width * std::sqrt(std::abs(c.transform.determinant())) / 2;
    std::vector<QPointF> corners;
    for (const QPolygonF& polygon : c.path.toSubpathPolygons(c.transform)) {
      for (const QPointF& p : polygon) corners.push_back(p);
      corners.push_back(QPointF(NAN, NAN));  // a break between subpaths
    }
    int wrong = 0;
    for (double y = -10; y <= 170; y += 0.7) {
      for (double x = -10; x <= 170; x += 0.7) {
        const QPointF p(x, y);
        double distance = INFINITY;
        for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
          if (std::isnan(corners[i].x())) continue;
          const QPointF next = std::isnan(corners[i + 1].x()) ? corners[i] : corners[i + 1];
          distance = std::min(distance, distanceToSegment(p, corners[i], next));
        }
        if (std::abs(distance - radius) < tolerance) continue;
        bool covered = false;
        for (std::size_t t = 0; t + 5 < triangles.size() && !covered; t += 6) {
          covered = insideTriangle(p, {triangles[t], triangles[t + 1]}, {triangles[t + 2], triangles[t + 3]},
                                   {triangles[t + 4], triangles[t + 5]});
        }
        if (covered != (distance < radius)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// As Qt's stroker, a path that never leaves its start draws nothing.
TEST(WallpaperTriangles, NoWidthOrNoLengthGivesNoTriangles) {
  QPainterPath start;
  start.moveTo(40, 40);
  start.lineTo(40, 40);
  EXPECT_TRUE(roundStrokeTriangles(start, 12, {}).empty());
  QPainterPath line;
  line.moveTo(0, 0);
  line.lineTo(10, 0);
  EXPECT_TRUE(roundStrokeTriangles(line, 0, {}).empty());
  EXPECT_TRUE(roundStrokeTriangles(line, NAN, {}).empty());
  EXPECT_TRUE(roundStrokeTriangles(QPainterPath(), 4, {}).empty());
}

int coverage(const std::vector<float>& triangles, QPointF p) {
  int count = 0;
  for (std::size_t t = 0; t + 5 < triangles.size(); t += 6) {
    if (insideTriangle(p, {triangles[t], triangles[t + 1]}, {triangles[t + 2], triangles[t + 3]},
                       {triangles[t + 4], triangles[t + 5]}))
      ++count;
  }
  return count;
}

// Points of a grid over `area` whose answer from `inside` does not change
// within `margin`: away from the outline, where flattening may differ.
template <typename Inside>
std::vector<std::pair<QPointF, bool>> clearSamples(QRectF area, double margin, Inside inside) {
  std::vector<std::pair<QPointF, bool>> samples;
  for (double y = area.top(); y <= area.bottom(); y += 0.9) {
    for (double x = area.left(); x <= area.right(); x += 0.9) {
      const QPointF p(x, y);
      const bool here = inside(p);
      bool settled = true;
      for (const QPointF d : {QPointF(margin, 0), QPointF(-margin, 0), QPointF(0, margin), QPointF(0, -margin)})
        settled = settled && inside(p + d) == here;
      if (settled) samples.push_back({p, here});
    }
  }
  return samples;
}

TEST(WallpaperTriangles, MitredAndFlatStrokesCoverWhatQtsStrokerCovers) {
  QPainterPath bend;
  bend.moveTo(10, 10);
  bend.lineTo(60, 12);
  bend.lineTo(25, 45);
  bend.lineTo(35, 70);
  QPainterPath ring;
  ring.addEllipse(QPointF(50, 40), 30, 22);
  QPainterPath hairpin;  // a turn past the mitre limit: the mitre cut short
  hairpin.moveTo(10, 40);
  hairpin.lineTo(80, 42);
  hairpin.lineTo(10, 44);
  QPainterPath reversal;  // straight back on itself
  reversal.moveTo(10, 40);
  reversal.lineTo(50, 40);
  reversal.lineTo(20, 40);
  const struct {
    const char* name;
    QPainterPath path;
    double width;
    WallpaperPrimitive::Ends ends;
  } cases[] = {
      {"bend, plain", bend, 8, WallpaperPrimitive::Ends::plain},
      {"bend, round caps and mitres", bend, 8, WallpaperPrimitive::Ends::roundCapsMitreJoins},
      {"closed ring, plain", ring, 3, WallpaperPrimitive::Ends::plain},
      {"hairpin, plain", hairpin, 2, WallpaperPrimitive::Ends::plain},
      {"reversal, plain", reversal, 2, WallpaperPrimitive::Ends::plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QPainterPathStroker stroker;
    stroker.setWidth(c.width);
    stroker.setMiterLimit(wallpaperMiterLimit);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(c.ends == WallpaperPrimitive::Ends::plain ? Qt::FlatCap : Qt::RoundCap);
    const QPainterPath outline = stroker.createStroke(c.path);
    const std::vector<float> triangles = strokeTriangles(c.path, c.width, c.ends, {});
    ASSERT_FALSE(triangles.empty());
    int wrong = 0;
    for (const auto& [p, inside] :
         clearSamples(QRectF(-5, -5, 100, 90), 0.4, [&](QPointF q) { return outline.contains(q); }))
      if ((coverage(triangles, p) > 0) != inside) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

TEST(WallpaperTriangles, FansFillAsTheFillRuleOrDecline) {
  const QPainterPath star = OrvantaTest::starPath({50, 50}, 40, 12);
  QPainterPath dots;  // two overlapping circles wound alike
  dots.addEllipse(QPointF(40, 50), 20, 20);
  dots.addEllipse(QPointF(60, 50), 20, 20);
  const QPainterPath hook = OrvantaTest::hookPath(QRectF(10, 10, 80, 80), 10);
  QPainterPath hole;  // an inner square wound against the outer
  hole.moveTo(10, 10);
  hole.lineTo(90, 10);
  hole.lineTo(90, 90);
  hole.lineTo(10, 90);
  hole.closeSubpath();
  hole.moveTo(30, 30);
  hole.lineTo(30, 70);
  hole.lineTo(70, 70);
  hole.lineTo(70, 30);
  hole.closeSubpath();
  const struct {
    const char* name;
    QPainterPath path;
    bool taken;
    bool overlaps;
  } cases[] = {
      {"star", star, true, false},
      {"overlapping dots", dots, true, true},
      {"hook", hook, false, false},
      {"square with a hole", hole, false, false},
  };
  const QTransform scaled = QTransform::fromTranslate(3, -2).scale(1.5, 1.5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QPainterPath path = c.path;
    path.setFillRule(Qt::WindingFill);
    const auto fill = fillTriangles(path, scaled);
    ASSERT_EQ(fill.has_value(), c.taken);
    if (!fill) continue;
    EXPECT_EQ(fill->overlaps, c.overlaps);
    const QPainterPath mapped = scaled.map(path);
    int wrong = 0, doubled = 0;
    for (const auto& [p, inside] :
         clearSamples(QRectF(0, 0, 160, 160), 0.3, [&](QPointF q) { return mapped.contains(q); })) {
      const int count = coverage(fill->triangles, p);
      if ((count > 0) != inside) ++wrong;
      if (count > 1) ++doubled;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(doubled > 0, c.overlaps);
  }
  QPainterPath evenOdd = dots;
  evenOdd.setFillRule(Qt::OddEvenFill);
  EXPECT_FALSE(fillTriangles(evenOdd, {}));
  EXPECT_TRUE(fillTriangles(QPainterPath(), {})->triangles.empty());
}

// The quads of a thin round stroke, as the pass's fragments read them: the
// corners' data interpolated over a quad's triangles gives the fragment's
// place beside its own segment and its neighbours, and the fragment is
// drawn unless a neighbour lies nearer. Every point within the half width
// and the cover's reach of the path is drawn, and every quad that draws a
// point finds its true distance from the path (the joins round, no seam);
// a circle filled is one such quad, a dot.
TEST(WallpaperTriangles, RoundStrokeQuadsLetTheNearestSegmentDrawEachPoint) {
  QPainterPath bend;  // a sharp turn, a gentle one and a short segment
  bend.moveTo(10, 10);
  bend.lineTo(60, 10);
  bend.lineTo(20, 40);
  bend.lineTo(21, 43);
  bend.lineTo(30, 70);
  QPainterPath hairpin;
  hairpin.moveTo(10, 40);
  hairpin.lineTo(80, 42);
  hairpin.lineTo(10, 44);
  QPainterPath square;
  square.addRect(20, 20, 40, 30);
  QPainterPath circle;
  circle.addEllipse(QPointF(40, 30), 6, 6);
  circle.setFillRule(Qt::WindingFill);
  const struct {
    const char* name;
    QPainterPath path;
    double width;  // the dot's: its diameter
    QTransform transform;
    bool dot;
  } cases[] = {
      {"bend", bend, 3, {}, false},
      {"hairpin", hairpin, 2, {}, false},
      {"closed square", square, 4, {}, false},
      {"scaled by two", bend, 2, QTransform::fromTranslate(5, 3).scale(2, 2), false},
      {"dot", circle, 12, QTransform::fromScale(1.5, 1.5), true},
  };
  constexpr double reach = 0.5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double halfWidth = strokeHalfWidth(c.width, c.transform);
    IndexedTriangles quads;
    if (c.dot) {
      const auto made = circleQuad(c.path, c.transform, reach);
      ASSERT_TRUE(made);
      EXPECT_NEAR(made->radius, halfWidth, 1e-9);
      quads = made->mesh;
      EXPECT_EQ(quads.indices.size(), 6u);
    } else {
      quads = roundStrokeQuads(c.path, c.width, c.transform, reach);
    }
    ASSERT_FALSE(quads.indices.empty());
    ASSERT_EQ(quads.indices.size() % 6, 0u);
    std::vector<std::pair<QPointF, QPointF>> segments;
    for (const QPolygonF& polygon : c.path.toSubpathPolygons(c.transform)) {
      for (qsizetype i = 0; i + 1 < polygon.size(); ++i) segments.push_back({polygon[i], polygon[i + 1]});
    }
    if (c.dot) segments = {{c.transform.map(QPointF(40, 30)), c.transform.map(QPointF(40, 30))}};
    const auto corner = [&](std::uint32_t index) { return quads.vertices.data() + lineQuadStride * index; };
    int holes = 0, wrong = 0;
    for (double y = -10; y <= 170; y += 0.45) {
      for (double x = -10; x <= 170; x += 0.45) {
        const QPointF p(x, y);
        double distance = INFINITY;
        for (const auto& [a, b] : segments) distance = std::min(distance, distanceToSegment(p, a, b));
        bool drawn = false;
        for (std::size_t t = 0; t + 2 < quads.indices.size(); t += 3) {
          const float* u = corner(quads.indices[t]);
          const float* v = corner(quads.indices[t + 1]);
          const float* w = corner(quads.indices[t + 2]);
          const QPointF pu(u[0], u[1]), pv(v[0], v[1]), pw(w[0], w[1]);
          if (!insideTriangle(p, pu, pv, pw)) continue;
          const auto cross = [](QPointF o, QPointF m, QPointF n) {
            return (m.x() - o.x()) * (n.y() - o.y()) - (m.y() - o.y()) * (n.x() - o.x());
          };
          const double area = cross(pu, pv, pw);
          const double wu = cross(p, pv, pw) / area, wv = cross(pu, p, pw) / area, ww = 1 - wu - wv;
          std::array<double, 7> at{};
          for (std::size_t k = 0; k < at.size(); ++k) at[k] = wu * u[2 + k] + wv * v[2 + k] + ww * w[2 + k];
          const QPointF place(at[0], at[1]);
          const double own = distanceToSegment(place, {0, 0}, {at[2], 0});
          const double near = std::min(distanceToSegment(place, {at[3], at[4]}, {0, 0}),
                                       distanceToSegment(place, {at[2], 0}, {at[5], at[6]}));
          if (near < own - 0.02 || own >= halfWidth + smoothedCoverReach) continue;
          drawn = true;
          if (std::abs(own - distance) > 0.03) ++wrong;
        }
        if (!drawn && distance < halfWidth + smoothedCoverReach - 0.03) ++holes;
      }
    }
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(wrong, 0);
  }
  // A circle whose bounds' sides differ in their last digits, as one far
  // from the origin has them, is a dot all the same.
  QPainterPath far;
  far.addEllipse(QPointF(1234.567, 89.1), 1.37, 1.37);
  const auto farDot = circleQuad(far, {}, reach);
  ASSERT_TRUE(farDot);
  EXPECT_NEAR(farDot->radius, 1.37, 1e-9);
  // Only a single circle makes a dot.
  QPainterPath ellipse;
  ellipse.addEllipse(QPointF(40, 30), 6, 4);
  QPainterPath two = circle;
  two.addEllipse(QPointF(60, 30), 6, 6);
  QPainterPath rect;
  rect.addRect(10, 10, 12, 12);
  for (const QPainterPath& other : {ellipse, two, rect}) EXPECT_FALSE(circleQuad(other, {}, reach));
  EXPECT_TRUE(roundStrokeQuads(bend, 0, {}, reach).indices.empty());
  EXPECT_TRUE(roundStrokeQuads(bend, NAN, {}, reach).indices.empty());
}

// Smoothed, for a target without samples: without a fringe the same
// triangles, each vertex with its distance from the centre line; with one,
// the stroke grown by it, every rim vertex that far out (its distance from
// the path no more than its own) and every centre at 0, the core's edge at
// its half width less the cover's reach. A fill's edges get strips half a
// pixel out, drawn after its fans.
TEST(WallpaperTriangles, SmoothedTrianglesCarryTheirDistanceFromTheEdge) {
  QPainterPath bend;
  bend.moveTo(10, 10);
  bend.lineTo(60, 10);
  bend.lineTo(20, 50);
  const auto ends = WallpaperPrimitive::Ends::round;
  const std::vector<float> plain = strokeTriangles(bend, 3, ends, {});
  const std::vector<float> unfringed = smoothedStrokeTriangles(bend, 3, ends, {}, 0);
  ASSERT_EQ(unfringed.size() / 3, plain.size() / 2);
  for (std::size_t v = 0; v < plain.size() / 2; ++v) {
    EXPECT_EQ(unfringed[3 * v], plain[2 * v]);
    EXPECT_EQ(unfringed[3 * v + 1], plain[2 * v + 1]);
  }
  const std::vector<float> fringed = smoothedStrokeTriangles(bend, 3, ends, QTransform::fromScale(2, 2), 0.5);
  ASSERT_FALSE(fringed.empty());
  const double rim = 3 + 0.5;  // half the scaled width, and the fringe
  for (std::size_t v = 0; v + 2 < fringed.size(); v += 3) {
    const QPointF p(fringed[v], fringed[v + 1]);
    const double d = std::abs(fringed[v + 2]);
    EXPECT_TRUE(d == 0 || std::abs(d - rim) < 1e-4 || std::abs(d - (3 - smoothedCoverReach)) < 1e-4) << d;
    const double fromPath =
        std::min(distanceToSegment(p, {20, 20}, {120, 20}), distanceToSegment(p, {120, 20}, {40, 100}));
    EXPECT_LE(fromPath, d + 1e-3);
  }

  QPainterPath square;
  square.addRect(20, 20, 40, 30);
  const auto fill = smoothedFillTriangles(square, {});
  ASSERT_TRUE(fill);
  EXPECT_TRUE(fill->overlaps);
  const std::vector<float>& triangles = fill->triangles;
  const auto outside = [](QPointF p) {
    return std::max({20 - p.x(), p.x() - 60, 20 - p.y(), p.y() - 50});
  };
  bool stripsStarted = false;
  for (std::size_t v = 0; v + 2 < triangles.size(); v += 3) {
    const QPointF p(triangles[v], triangles[v + 1]);
    const double d = triangles[v + 2];
    if (d == 0) {
      EXPECT_FALSE(stripsStarted) << "a fan after the strips";
      EXPECT_LE(outside(p), 1e-4);
      continue;
    }
    stripsStarted = true;
    // On the square's edge, or half a pixel out.
    if (d < fillEdgeHalfWidth + fillFringe / 2) {
      EXPECT_NEAR(d, fillEdgeHalfWidth, 1e-6);
      EXPECT_NEAR(outside(p), 0, 1e-4);
    } else {
      EXPECT_NEAR(d, fillEdgeHalfWidth + fillFringe, 1e-6);
      EXPECT_NEAR(outside(p), fillFringe, 1e-4);
    }
  }
  EXPECT_TRUE(stripsStarted);
}

}  // namespace
