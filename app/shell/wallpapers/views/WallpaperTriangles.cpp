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

// Writes x, y pairs, or x, y, d triples where `distances` is set.
class TriangleSink {
 public:
  TriangleSink(std::vector<float>& out, bool distances) : out_(out), distances_(distances) {}

  void triangle(QPointF a, QPointF b, QPointF c, double da = 0, double db = 0, double dc = 0) {
    vertex(a, da);
    vertex(b, db);
    vertex(c, dc);
  }

  // A fan around `centre` (distance 0) from angle `start` over the signed
  // `sweep`, its rim at distance `radius`, in `steps` (by default as many as
  // the radius needs).
  void arc(QPointF centre, double radius, double start, double sweep, int steps = 0) {
    if (steps <= 0) steps = arcSteps(radius, sweep);
    QPointF previous = centre + radius * QPointF(std::cos(start), std::sin(start));
    for (int k = 1; k <= steps; ++k) {
      const double angle = start + sweep * k / steps;
      const QPointF next = centre + radius * QPointF(std::cos(angle), std::sin(angle));
      triangle(centre, previous, next, 0, radius, radius);
      previous = next;
    }
  }

  // The ring between `inner` and `outer` of the same fan.
  void ring(QPointF centre, double inner, double outer, double start, double sweep, int steps) {
    const auto at = [&](double radius, double angle) {
      return centre + radius * QPointF(std::cos(angle), std::sin(angle));
    };
    for (int k = 0; k < steps; ++k) {
      const double from = start + sweep * k / steps, to = start + sweep * (k + 1) / steps;
      triangle(at(inner, from), at(outer, from), at(inner, to), inner, outer, inner);
      triangle(at(outer, from), at(outer, to), at(inner, to), outer, outer, inner);
    }
  }

  static int arcSteps(double radius, double sweep) {
    return std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / arcStep(radius))));
  }

 private:
  void vertex(QPointF p, double d) {
    out_.push_back(static_cast<float>(p.x()));
    out_.push_back(static_cast<float>(p.y()));
    if (distances_) out_.push_back(static_cast<float>(d));
  }

  std::vector<float>& out_;
  bool distances_;
};

QPointF unitNormal(QPointF from, QPointF to) {
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  return QPointF(-d.y() / length, d.x() / length);
}

}  // namespace

namespace {

// The stroke's triangles grown by `fringe` each side into `out`.
void stroke(std::vector<float>& out, bool distances, const QPainterPath& path, double width,
            WallpaperPrimitive::Ends ends, const QTransform& transform, double fringe) {
  const double halfWidth = strokeHalfWidth(width, transform);
  if (!(halfWidth > 0) || !std::isfinite(halfWidth) || !(fringe >= 0) || !std::isfinite(fringe)) return;
  const double radius = halfWidth + fringe;
  const bool roundCaps = ends != WallpaperPrimitive::Ends::plain;
  const bool roundJoins = ends == WallpaperPrimitive::Ends::round;
  // Smoothed, a stroke wider than the cover's window has a core, wholly
  // covered, drawn before its rims: where one segment's rim lies over the
  // next one's core (inside a bend) the core's cover wins the depth test.
  const double core = distances && fringe > 0 ? halfWidth - smoothedCoverReach : 0;
  const bool splits = core > 0;
  TriangleSink sink(out, distances);
  std::vector<float> rims;
  TriangleSink rim(rims, distances);
  TriangleSink& mitres = splits ? rim : sink;
  const auto roundPart = [&](QPointF centre, double start, double sweep) {
    if (!splits) return sink.arc(centre, radius, start, sweep);
    const int steps = TriangleSink::arcSteps(radius, sweep);
    sink.arc(centre, core, start, sweep, steps);
    rim.ring(centre, core, radius, start, sweep, steps);
  };
  const double fullTurn = 2 * std::numbers::pi;
  for (const QPolygonF& flattened : path.toSubpathPolygons(transform)) {
    std::vector<QPointF> points;
    for (const QPointF& p : flattened) {
      if (points.empty() || p != points.back()) points.push_back(p);
    }
    if (points.empty()) continue;
    if (points.size() == 1) {
      if (roundCaps) roundPart(points.front(), 0, fullTurn);
      continue;
    }
    const bool closed = points.size() > 2 && points.front() == points.back();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const QPointF normal = unitNormal(points[i], points[i + 1]);
      const QPointF a = points[i], b = points[i + 1];
      const double inner = splits ? core : radius;
      const QPointF offset = inner * normal;
      sink.triangle(a + offset, a - offset, b + offset, inner, -inner, inner);
      sink.triangle(a - offset, b - offset, b + offset, -inner, -inner, inner);
      if (!splits) continue;
      for (const double side : {1.0, -1.0}) {
        const QPointF near = side * core * normal, far = side * radius * normal;
        rim.triangle(a + near, a + far, b + near, side * core, side * radius, side * core);
        rim.triangle(a + far, b + far, b + near, side * radius, side * radius, side * core);
      }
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
        roundPart(at, std::atan2(n0.y(), n0.x()), turn);
        return;
      }
      const QPointF n1 = outside * unitNormal(at, after);
      const QPointF p0 = at + radius * n0, p1 = at + radius * n1;
      const double reach = 1 / std::cos(turn / 2);
      const QPointF sum = n0 + n1;
      const double sumLength = std::hypot(sum.x(), sum.y());
      if (reach <= 2 * wallpaperMiterLimit && sumLength > 1e-9) {
        const QPointF tip = at + radius * reach / sumLength * sum;
        mitres.triangle(at, p0, tip, 0, radius, radius);
        mitres.triangle(at, tip, p1, 0, radius, radius);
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
        mitres.triangle(at, p0, p1, 0, radius, radius);
        return;
      }
      const double run = (cut - radius * QPointF::dotProduct(n0, bisector)) / slope;
      const QPointF c0 = p0 + run * along0, c1 = p1 - run * along1;
      mitres.triangle(at, p0, c0, 0, radius, radius);
      mitres.triangle(at, c0, c1, 0, radius, radius);
      mitres.triangle(at, c1, p1, 0, radius, radius);
    };
    for (std::size_t i = 1; i < last; ++i) join(points[i - 1], points[i], points[i + 1]);
    // A cap's inner half lies inside its segment's quad where that is at
    // least the radius long: only the outer half is drawn then.
    const auto cap = [&](QPointF end, QPointF inward) {
      const QPointF d = inward - end;
      if (std::hypot(d.x(), d.y()) < radius) return roundPart(end, 0, fullTurn);
      // Half a turn from the normal passes the way out.
      const QPointF normal = unitNormal(end, inward);
      roundPart(end, std::atan2(normal.y(), normal.x()), std::numbers::pi);
    };
    if (closed) {
      join(points[last - 1], points[last], points[1]);
    } else if (roundCaps) {
      cap(points.front(), points[1]);
      cap(points.back(), points[last - 1]);
    }
  }
  out.insert(out.end(), rims.begin(), rims.end());
}

std::optional<FillTriangles> fill(const QPainterPath& path, const QTransform& transform, bool smoothed) {
  FillTriangles fill;
  TriangleSink sink(fill.triangles, smoothed);
  // Smoothed, the fans come first and their edges' strips, outside them,
  // after: where one subpath's strip lies over another's fan the fan's
  // cover wins the depth test.
  std::vector<std::vector<QPointF>> polygons;
  std::vector<QPointF> pivots;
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
    }
    // Once round the pivot the fan tiles the polygon; more often it folds.
    if (++subpaths > 1 || std::abs(turned) > 3 * std::numbers::pi) fill.overlaps = true;
    polygons.push_back(std::move(points));
    pivots.push_back(pivot);
  }
  // Under the odd-even rule an overlap is a hole, which no fan leaves.
  if (fill.overlaps && path.fillRule() == Qt::OddEvenFill) return std::nullopt;
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    const auto& points = polygons[k];
    for (std::size_t i = 0; i < points.size(); ++i)
      sink.triangle(pivots[k], points[i], points[(i + 1) % points.size()]);
  }
  if (smoothed) {
    for (std::size_t k = 0; k < polygons.size(); ++k) {
      const auto& points = polygons[k];
      for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF a = points[i], b = points[(i + 1) % points.size()];
        QPointF n = unitNormal(a, b);
        if (QPointF::dotProduct(n, (a + b) / 2 - pivots[k]) < 0) n = -n;
        const QPointF out = fillFringe * n;
        const double edge = fillEdgeHalfWidth, far = fillEdgeHalfWidth + fillFringe;
        sink.triangle(a, b, a + out, edge, edge, far);
        sink.triangle(b, b + out, a + out, edge, far, far);
      }
    }
    if (!polygons.empty()) fill.overlaps = true;
  }
  return fill;
}

}  // namespace

std::vector<float> strokeTriangles(const QPainterPath& path, double width, WallpaperPrimitive::Ends ends,
                                   const QTransform& transform) {
  std::vector<float> out;
  stroke(out, false, path, width, ends, transform, 0);
  return out;
}

std::vector<float> smoothedStrokeTriangles(const QPainterPath& path, double width, WallpaperPrimitive::Ends ends,
                                           const QTransform& transform, double fringe) {
  std::vector<float> out;
  stroke(out, true, path, width, ends, transform, fringe);
  return out;
}

std::optional<FillTriangles> fillTriangles(const QPainterPath& path, const QTransform& transform) {
  return fill(path, transform, false);
}

std::optional<FillTriangles> smoothedFillTriangles(const QPainterPath& path, const QTransform& transform) {
  return fill(path, transform, true);
}

}  // namespace Orvanta
