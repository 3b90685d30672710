// The triangles of the OpenGL stroke drawing cover what a round stroke
// covers: every point within half the width of the path, and nothing
// farther, up to the flattening tolerance.
#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

#include "app/shell/wallpapers/views/WallpaperTriangles.h"

using namespace Orvanta;

namespace {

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

TEST(WallpaperStrokes, TrianglesCoverTheRoundStrokeAndNothingBeyondIt) {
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
TEST(WallpaperStrokes, NoWidthOrNoLengthGivesNoTriangles) {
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

}  // namespace
