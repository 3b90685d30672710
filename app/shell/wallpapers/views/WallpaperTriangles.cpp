#include "app/shell/wallpapers/views/WallpaperTriangles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Orvanta {

namespace {

// How far (device pixels) a flattened arc may fall inside the true circle.
constexpr double arcTolerance = 0.2;

double arcStep(double radius) {
  if (radius <= arcTolerance) return std::numbers::pi / 2;
  return 2 * std::acos(1 - arcTolerance / radius);
}

// Writes each corner once (x, y, or x, y, d where `distances` is set) into
// shared vertices, and triangles as their indices into its own list.
class TriangleSink {
 public:
  TriangleSink(std::vector<float>& vertices, std::vector<std::uint32_t>& indices, bool distances)
      : vertices_(vertices), indices_(indices), distances_(distances) {}

  std::uint32_t vertex(QPointF p, double d = 0) {
    const auto index = static_cast<std::uint32_t>(vertices_.size() / (distances_ ? 3 : 2));
    vertices_.push_back(static_cast<float>(p.x()));
    vertices_.push_back(static_cast<float>(p.y()));
    if (distances_) vertices_.push_back(static_cast<float>(d));
    return index;
  }

  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices_.insert(indices_.end(), {a, b, c}); }

  void triangle(QPointF a, QPointF b, QPointF c, double da = 0, double db = 0, double dc = 0) {
    triangle(vertex(a, da), vertex(b, db), vertex(c, dc));
  }

  // A fan around `centre` (distance 0) from angle `start` over the signed
  // `sweep`, its rim at distance `radius`, in `steps` (by default as many as
  // the radius needs); with `ring`, also the ring from that rim out to
  // `outer` into it, sharing the rim's corners.
  void arc(QPointF centre, double radius, double start, double sweep, int steps = 0, TriangleSink* ring = nullptr,
           double outer = 0) {
    if (steps <= 0) steps = arcSteps(radius, sweep);
    const auto at = [&](double r, double angle) { return centre + r * QPointF(std::cos(angle), std::sin(angle)); };
    const std::uint32_t middle = vertex(centre);
    std::uint32_t previous = vertex(at(radius, start), radius);
    std::uint32_t previousOuter = ring ? vertex(at(outer, start), outer) : 0;
    for (int k = 1; k <= steps; ++k) {
      const double angle = start + sweep * k / steps;
      const std::uint32_t next = vertex(at(radius, angle), radius);
      triangle(middle, previous, next);
      if (ring) {
        const std::uint32_t nextOuter = vertex(at(outer, angle), outer);
        ring->triangle(previous, previousOuter, next);
        ring->triangle(previousOuter, nextOuter, next);
        previousOuter = nextOuter;
      }
      previous = next;
    }
  }

  static int arcSteps(double radius, double sweep) {
    return std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / arcStep(radius))));
  }

 private:
  std::vector<float>& vertices_;
  std::vector<std::uint32_t>& indices_;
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
void stroke(IndexedTriangles& out, bool distances, const QPainterPath& path, double width,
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
  TriangleSink sink(out.vertices, out.indices, distances);
  std::vector<std::uint32_t> rims;
  TriangleSink rim(out.vertices, rims, distances);
  TriangleSink& mitres = splits ? rim : sink;
  const auto roundPart = [&](QPointF centre, double start, double sweep) {
    if (!splits) return sink.arc(centre, radius, start, sweep);
    sink.arc(centre, core, start, sweep, TriangleSink::arcSteps(radius, sweep), &rim, radius);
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
      // The core's four corners are also its rims' inner ones.
      const std::uint32_t aLeft = sink.vertex(a + offset, inner), aRight = sink.vertex(a - offset, -inner);
      const std::uint32_t bLeft = sink.vertex(b + offset, inner), bRight = sink.vertex(b - offset, -inner);
      sink.triangle(aLeft, aRight, bLeft);
      sink.triangle(aRight, bRight, bLeft);
      if (!splits) continue;
      for (const double side : {1.0, -1.0}) {
        const QPointF far = side * radius * normal;
        const std::uint32_t aNear = side > 0 ? aLeft : aRight, bNear = side > 0 ? bLeft : bRight;
        const std::uint32_t aFar = rim.vertex(a + far, side * radius), bFar = rim.vertex(b + far, side * radius);
        rim.triangle(aNear, aFar, bNear);
        rim.triangle(aFar, bFar, bNear);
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
  out.indices.insert(out.indices.end(), rims.begin(), rims.end());
}

std::optional<IndexedFill> fill(const QPainterPath& path, const QTransform& transform, bool smoothed) {
  IndexedFill fill;
  TriangleSink sink(fill.mesh.vertices, fill.mesh.indices, smoothed);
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
  // A fan's corners are shared by its triangles, and so are an edge
  // strip's inner ones.
  std::vector<std::uint32_t> corners;
  const auto cornersOf = [&](const std::vector<QPointF>& points, double d) {
    corners.clear();
    for (const QPointF& p : points) corners.push_back(sink.vertex(p, d));
  };
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    const auto& points = polygons[k];
    const std::uint32_t pivot = sink.vertex(pivots[k]);
    cornersOf(points, 0);
    for (std::size_t i = 0; i < points.size(); ++i) sink.triangle(pivot, corners[i], corners[(i + 1) % points.size()]);
  }
  if (smoothed) {
    const double edge = fillEdgeHalfWidth, far = fillEdgeHalfWidth + fillFringe;
    for (std::size_t k = 0; k < polygons.size(); ++k) {
      const auto& points = polygons[k];
      cornersOf(points, edge);
      for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t j = (i + 1) % points.size();
        const QPointF a = points[i], b = points[j];
        QPointF n = unitNormal(a, b);
        if (QPointF::dotProduct(n, (a + b) / 2 - pivots[k]) < 0) n = -n;
        const QPointF out = fillFringe * n;
        const std::uint32_t aOut = sink.vertex(a + out, far), bOut = sink.vertex(b + out, far);
        sink.triangle(corners[i], corners[j], aOut);
        sink.triangle(corners[j], bOut, aOut);
      }
    }
    if (!polygons.empty()) fill.overlaps = true;
  }
  return fill;
}

// One segment's quad from `a` to `b` (a dot where they meet), `radius`
// out all round, with `before` and `after` in its frame.
void lineQuad(IndexedTriangles& out, QPointF a, QPointF b, QPointF before, QPointF after, double radius) {
  const QPointF d = b - a;
  const double length = std::hypot(d.x(), d.y());
  const QPointF along = length > 0 ? d / length : QPointF(1, 0);
  const QPointF across(-along.y(), along.x());
  const auto local = [&](QPointF p) {
    const QPointF r = p - a;
    return QPointF(QPointF::dotProduct(r, along), QPointF::dotProduct(r, across));
  };
  const QPointF start = local(before), end = local(after);
  const auto first = static_cast<std::uint32_t>(out.vertices.size() / lineQuadStride);
  for (const double u : {-radius, length + radius}) {
    for (const double v : {radius, -radius}) {
      const QPointF corner = a + u * along + v * across;
      out.vertices.insert(out.vertices.end(),
                          {static_cast<float>(corner.x()), static_cast<float>(corner.y()), static_cast<float>(u),
                           static_cast<float>(v), static_cast<float>(length), static_cast<float>(start.x()),
                           static_cast<float>(start.y()), static_cast<float>(end.x()), static_cast<float>(end.y())});
    }
  }
  out.indices.insert(out.indices.end(), {first, first + 1, first + 2, first + 1, first + 3, first + 2});
}

}  // namespace

IndexedTriangles roundStrokeQuads(const QPainterPath& path, double width, const QTransform& transform, double reach) {
  IndexedTriangles out;
  const double radius = strokeHalfWidth(width, transform) + reach;
  if (!(radius > reach) || !std::isfinite(radius) || !(reach >= 0)) return out;
  for (const QPolygonF& flattened : path.toSubpathPolygons(transform)) {
    std::vector<QPointF> points;
    for (const QPointF& p : flattened) {
      if (points.empty() || p != points.back()) points.push_back(p);
    }
    if (points.size() == 1) lineQuad(out, points[0], points[0], points[0], points[0], radius);
    if (points.size() < 2) continue;
    const std::size_t last = points.size() - 1;
    const bool closed = points.size() > 2 && points.front() == points.back();
    for (std::size_t i = 0; i < last; ++i) {
      const QPointF before = i > 0 ? points[i - 1] : (closed ? points[last - 1] : points[i]);
      const QPointF after = i + 1 < last ? points[i + 2] : (closed ? points[1] : points[i + 1]);
      lineQuad(out, points[i], points[i + 1], before, after, radius);
    }
  }
  return out;
}

std::optional<CircleQuad> circleQuad(const QPainterPath& path, const QTransform& transform, double reach) {
  // A circle as addEllipse makes it: a move and four curves, their control
  // points on its bounding square.
  if (path.elementCount() != 13 || !path.elementAt(0).isMoveTo()) return std::nullopt;
  // The bounds' sides may differ in their last digits where the centre is
  // far from the origin.
  const QRectF bounds = path.controlPointRect();
  const double diameter = (bounds.width() + bounds.height()) / 2;
  if (!(diameter > 0) || std::abs(bounds.width() - bounds.height()) > 1e-9 * diameter) return std::nullopt;
  QPainterPath circle;
  circle.addEllipse(bounds);
  circle.setFillRule(path.fillRule());
  if (circle != path) return std::nullopt;
  const double radius = strokeHalfWidth(diameter, transform);
  if (!std::isfinite(radius)) return std::nullopt;
  CircleQuad quad;
  quad.radius = radius;
  const QPointF centre = transform.map(bounds.center());
  lineQuad(quad.mesh, centre, centre, centre, centre, radius + reach);
  return quad;
}

IndexedTriangles indexedStrokeTriangles(const QPainterPath& path, double width, WallpaperPrimitive::Ends ends,
                                        const QTransform& transform, bool smoothed, double fringe) {
  IndexedTriangles out;
  stroke(out, smoothed, path, width, ends, transform, smoothed ? fringe : 0);
  return out;
}

std::optional<IndexedFill> indexedFillTriangles(const QPainterPath& path, const QTransform& transform, bool smoothed) {
  return fill(path, transform, smoothed);
}

}  // namespace Orvanta
