#include "app/shell/wallpapers/views/WallpaperTriangles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

// How far (device pixels) a flattened arc may fall inside the true circle.
constexpr double arcTolerance = 0.2;

double arcStep(double radius) {
  if (radius <= arcTolerance) return std::numbers::pi / 2;
  return 2 * std::acos(1 - arcTolerance / radius);
}

class TriangleSink {
 public:
  explicit TriangleSink(std::vector<float>& out) : out_(out) {}

  void triangle(QPointF a, QPointF b, QPointF c) {
    for (const QPointF& p : {a, b, c}) {
      out_.push_back(static_cast<float>(p.x()));
      out_.push_back(static_cast<float>(p.y()));
    }
  }

  // A fan around `centre` from angle `start` over the signed `sweep`.
  void arc(QPointF centre, double radius, double start, double sweep) {
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / arcStep(radius))));
    QPointF previous = centre + radius * QPointF(std::cos(start), std::sin(start));
    for (int k = 1; k <= steps; ++k) {
      const double angle = start + sweep * k / steps;
      const QPointF next = centre + radius * QPointF(std::cos(angle), std::sin(angle));
      triangle(centre, previous, next);
      previous = next;
    }
  }

 private:
  std::vector<float>& out_;
};

QPointF unitNormal(QPointF from, QPointF to) {
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  return QPointF(-d.y() / length, d.x() / length);
}

}  // namespace

std::vector<float> strokeTriangles(const QPainterPath& path, double width, WallpaperPrimitive::Ends ends,
                                   const QTransform& transform) {
  std::vector<float> out;
  const double radius = width * std::sqrt(std::abs(transform.determinant())) / 2;
  if (!(radius > 0) || !std::isfinite(radius)) return out;
  const bool roundCaps = ends != WallpaperPrimitive::Ends::plain;
  const bool roundJoins = ends == WallpaperPrimitive::Ends::round;
  TriangleSink sink(out);
  const double fullTurn = 2 * std::numbers::pi;
  for (const QPolygonF& flattened : path.toSubpathPolygons(transform)) {
    std::vector<QPointF> points;
    for (const QPointF& p : flattened) {
      if (points.empty() || p != points.back()) points.push_back(p);
    }
    if (points.empty()) continue;
    if (points.size() == 1) {
      if (roundCaps) sink.arc(points.front(), radius, 0, fullTurn);
      continue;
    }
    const bool closed = points.size() > 2 && points.front() == points.back();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const QPointF offset = radius * unitNormal(points[i], points[i + 1]);
      sink.triangle(points[i] + offset, points[i] - offset, points[i + 1] + offset);
      sink.triangle(points[i] - offset, points[i + 1] - offset, points[i + 1] + offset);
    }
    // Each bend gets its join on the outer side; the inner side lies inside
    // the two quads.
    const std::size_t last = points.size() - 1;
    const auto join = [&](QPointF before, QPointF at, QPointF after) {
      const QPointF d0 = at - before, d1 = after - at;
      const double turn = std::atan2(d0.x() * d1.y() - d0.y() * d1.x(), d0.x() * d1.x() + d0.y() * d1.y());
      if (turn == 0) return;
      const double outside = turn > 0 ? -1.0 : 1.0;
      const QPointF n0 = outside * unitNormal(before, at);
      if (roundJoins) {
        sink.arc(at, radius, std::atan2(n0.y(), n0.x()), turn);
        return;
      }
      const QPointF n1 = outside * unitNormal(at, after);
      const QPointF p0 = at + radius * n0, p1 = at + radius * n1;
      const double reach = 1 / std::cos(turn / 2);
      const QPointF sum = n0 + n1;
      const double sumLength = std::hypot(sum.x(), sum.y());
      if (reach <= 2 * wallpaperMiterLimit && sumLength > 1e-9) {
        const QPointF tip = at + radius * reach / sumLength * sum;
        sink.triangle(at, p0, tip);
        sink.triangle(at, tip, p1);
        return;
      }
      // Past the limit the mitre is cut square to its bisector, as Qt's
      // stroker cuts it.
      const double length0 = std::hypot(d0.x(), d0.y()), length1 = std::hypot(d1.x(), d1.y());
      const QPointF along0 = d0 / length0, along1 = d1 / length1;
      const QPointF bisector = sumLength > 1e-9 ? sum / sumLength : along0;
      const double cut = 2 * wallpaperMiterLimit * radius;
      const double slope = QPointF::dotProduct(along0, bisector);
      if (!(slope > 1e-9)) {
        sink.triangle(at, p0, p1);
        return;
      }
      const double run = (cut - radius * QPointF::dotProduct(n0, bisector)) / slope;
      const QPointF c0 = p0 + run * along0, c1 = p1 - run * along1;
      sink.triangle(at, p0, c0);
      sink.triangle(at, c0, c1);
      sink.triangle(at, c1, p1);
    };
    for (std::size_t i = 1; i < last; ++i) join(points[i - 1], points[i], points[i + 1]);
    if (closed) {
      join(points[last - 1], points[last], points[1]);
    } else if (roundCaps) {
      sink.arc(points.front(), radius, 0, fullTurn);
      sink.arc(points.back(), radius, 0, fullTurn);
    }
  }
  return out;
}

std::optional<FillTriangles> fillTriangles(const QPainterPath& path, const QTransform& transform) {
  FillTriangles fill;
  TriangleSink sink(fill.triangles);
  // Every fan triangle wound the same way: a sample's winding number is then
  // the count of triangles over it, non-zero exactly where one is.
  bool clockwise = false, counterclockwise = false;
  int subpaths = 0;
  for (const QPolygonF& flattened : path.toSubpathPolygons(transform)) {
    std::vector<QPointF> points;
    for (const QPointF& p : flattened) {
      if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return std::nullopt;
      if (points.empty() || p != points.back()) points.push_back(p);
    }
    if (points.size() > 1 && points.front() == points.back()) points.pop_back();
    if (points.size() < 3) continue;
    QPointF pivot;
    for (const QPointF& p : points) pivot += p;
    pivot /= static_cast<double>(points.size());
    double turned = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const QPointF a = points[i] - pivot, b = points[(i + 1) % points.size()] - pivot;
      const double cross = a.x() * b.y() - a.y() * b.x();
      if (cross > 0) counterclockwise = true;
      if (cross < 0) clockwise = true;
      if (clockwise && counterclockwise) return std::nullopt;
      turned += std::atan2(cross, QPointF::dotProduct(a, b));
      sink.triangle(pivot, points[i], points[(i + 1) % points.size()]);
    }
    // Once round the pivot the fan tiles the polygon; more often it folds.
    if (++subpaths > 1 || std::abs(turned) > 3 * std::numbers::pi) fill.overlaps = true;
  }
  // Under the odd-even rule an overlap is a hole, which no fan leaves.
  if (fill.overlaps && path.fillRule() == Qt::OddEvenFill) return std::nullopt;
  return fill;
}

}  // namespace Orvanta
