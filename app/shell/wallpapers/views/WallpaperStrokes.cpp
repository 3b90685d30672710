/*
 * Turns painter paths into device-pixel triangles and draws them with raw OpenGL inside the
 * painter's native-painting bracket. `drawWallpaperStrokes` checks the engine and stencil, fetches
 * the context's program, then takes each visible stroke through `roundStrokeTriangles` and two
 * draws of the same vertices. That function writes through a `TriangleSink`, whose arcs supply
 * dots, joins and caps. Triangles may overlap freely because the stencil, not the geometry, keeps
 * a sample from being blended twice.
 */
#include "app/shell/wallpapers/views/WallpaperStrokes.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPaintEngine>
#include <QVector2D>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanta {

namespace {

// How far (device pixels) a flattened arc may fall inside the true circle.
constexpr double arcTolerance = 0.2;

// The step's chord sags `radius * (1 - cos(step / 2))` inside the circle; setting that to the
// tolerance gives the formula. A radius of 10 gives about 0.4 radians, so 16 steps a full turn.
// Tiny radii return early, since below half the tolerance `acos` would get an argument under -1
// and yield NaN.
double arcStep(double radius) {
  if (radius <= arcTolerance) return std::numbers::pi / 2;
  return 2 * std::acos(1 - arcTolerance / radius);
}

// Appends to the caller's vector by reference, so that vector must outlive the sink.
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
    // Rounding up keeps each step within `arcStep`. Angles are computed from `start` rather than
    // accumulated, so the last point lands on `start + sweep`.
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

// The direction turned by (x, y) to (-y, x). The points must differ: a zero length would divide by
// zero.
QPointF unitNormal(QPointF from, QPointF to) {
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  return QPointF(-d.y() / length, d.x() / length);
}

// Maps device pixels, y down, to clip space, y up. With `scale` 2/width, x = 960 on a 1920 pixel
// target lands at 0, and y = 0 at the top edge, 1.
const char* const vertexShader =
    "attribute highp vec2 position;\n"
    "uniform highp vec2 scale;\n"
    "void main() { gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, 0.0, 1.0); }\n";
const char* const fragmentShader =
    "uniform lowp vec4 color;\n"
    "void main() { gl_FragColor = color; }\n";

// One program per context, deleted with it.
QOpenGLShaderProgram* strokeProgram(QOpenGLContext& context) {
  static const QString name = QStringLiteral("wallpaperStrokeProgram");
  // A program that failed to link stays a child of the context too, so later calls return null
  // here without compiling again.
  if (auto* existing = context.findChild<QOpenGLShaderProgram*>(name, Qt::FindDirectChildrenOnly)) {
    return existing->isLinked() ? existing : nullptr;
  }
  auto* program = new QOpenGLShaderProgram(&context);
  program->setObjectName(name);
  program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShader);
  program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentShader);
  // Attribute locations take effect at linking, so this must come before `link()`; the drawing
  // code relies on location 0.
  program->bindAttributeLocation("position", 0);
  program->link();
  return program->isLinked() ? program : nullptr;
}

}  // namespace

std::vector<float> roundStrokeTriangles(const QPainterPath& path, double width, const QTransform& transform) {
  std::vector<float> out;
  // The transform's mean scale: doubling both axes gives determinant 4 and factor 2, so width 3
  // becomes radius 3. Uneven scaling still yields one uniform width.
  const double radius = width * std::sqrt(std::abs(transform.determinant())) / 2;
  if (!(radius > 0) || !std::isfinite(radius)) return out;
  TriangleSink sink(out);
  const double fullTurn = 2 * std::numbers::pi;
  for (const QPolygonF& flattened : path.toSubpathPolygons(transform)) {
    std::vector<QPointF> points;
    for (const QPointF& p : flattened) {
      // Repeated points are dropped because `unitNormal` cannot take a segment of no length.
      if (points.empty() || p != points.back()) points.push_back(p);
    }
    if (points.empty()) continue;
    if (points.size() == 1) {
      sink.arc(points.front(), radius, 0, fullTurn);
      continue;
    }
    const bool closed = points.size() > 2 && points.front() == points.back();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const QPointF offset = radius * unitNormal(points[i], points[i + 1]);
      sink.triangle(points[i] + offset, points[i] - offset, points[i + 1] + offset);
      sink.triangle(points[i] - offset, points[i + 1] - offset, points[i + 1] + offset);
    }
    // Each bend gets the arc on its outer side; the inner side lies inside
    // the two quads.
    const std::size_t last = points.size() - 1;
    // `turn` is the signed angle between the segments. Going (1, 0) then (0, 1) it is +90°, so the
    // normal (0, 1) is negated and the arc runs from -90° to 0°, ending on the second segment's
    // outer normal. A full reversal gives a half circle.
    const auto join = [&](QPointF before, QPointF at, QPointF after) {
      const QPointF d0 = at - before, d1 = after - at;
      const double turn = std::atan2(d0.x() * d1.y() - d0.y() * d1.x(), d0.x() * d1.x() + d0.y() * d1.y());
      if (turn == 0) return;
      const QPointF n0 = (turn > 0 ? -1.0 : 1.0) * unitNormal(before, at);
      sink.arc(at, radius, std::atan2(n0.y(), n0.x()), turn);
    };
    for (std::size_t i = 1; i < last; ++i) join(points[i - 1], points[i], points[i + 1]);
    if (closed) {
      // The last point repeats the first, so the segment after it leads to `points[1]`. This join
      // replaces the caps of an open path.
      join(points[last - 1], points[last], points[1]);
    } else {
      sink.arc(points.front(), radius, 0, fullTurn);
      sink.arc(points.back(), radius, 0, fullTurn);
    }
  }
  return out;
}

bool drawWallpaperStrokes(QPainter& painter, std::span<const WallpaperStroke> strokes, double opacity) {
  auto* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::OpenGL2) return false;
  // Must be matched by `endNativePainting()` on every way out, including the early return.
  painter.beginNativePainting();
  QOpenGLContext* context = QOpenGLContext::currentContext();
  QOpenGLFunctions* gl = context ? context->functions() : nullptr;
  GLint stencilBits = 0;
  if (gl) gl->glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  QOpenGLShaderProgram* program = stencilBits > 0 ? strokeProgram(*context) : nullptr;
  if (!program) {
    painter.endNativePainting();
    return false;
  }
  const QPaintDevice* device = painter.device();
  const double ratio = device->devicePixelRatioF();
  const int width = static_cast<int>(std::lround(device->width() * ratio));
  const int height = static_cast<int>(std::lround(device->height() * ratio));
  const QTransform transform = painter.deviceTransform();

  gl->glViewport(0, 0, width, height);
  // The vertices come from client memory; with a buffer bound, the pointer would be read as an
  // offset into it.
  gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl->glDisable(GL_DEPTH_TEST);
  gl->glDisable(GL_SCISSOR_TEST);
  // Arcs wind either way depending on the sign of the sweep, so culling would drop some of them.
  gl->glDisable(GL_CULL_FACE);
  gl->glEnable(GL_BLEND);
  gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl->glEnable(GL_STENCIL_TEST);
  gl->glStencilMask(0xff);
  program->bind();
  program->setUniformValue("scale", QVector2D(2.0F / static_cast<float>(width), 2.0F / static_cast<float>(height)));
  program->enableAttributeArray(0);
  for (const auto& stroke : strokes) {
    const double alpha = std::clamp(stroke.color.alphaF() * opacity, 0.0, 1.0);
    if (!stroke.path || !(alpha > 0)) continue;
    const std::vector<float> triangles = roundStrokeTriangles(*stroke.path, stroke.width, transform);
    if (triangles.empty()) continue;
    const auto count = static_cast<GLsizei>(triangles.size() / 2);
    // Only the pointer is handed over, so `triangles` must stay alive and unchanged until both
    // draws are done.
    program->setAttributeArray(0, GL_FLOAT, triangles.data(), 2);
    // Mark the stroke's samples, then blend once where marked, clearing the
    // mark as it goes.
    gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl->glStencilFunc(GL_ALWAYS, 1, 0xff);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    gl->glDrawArrays(GL_TRIANGLES, 0, count);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The first triangle to reach a marked sample zeroes it, so later ones fail the test. At alpha
    // 0.5 under three overlapping triangles, cover is 0.5 instead of 0.875, and the next stroke
    // finds no leftover marks here.
    gl->glStencilFunc(GL_EQUAL, 1, 0xff);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    const QColor rgb = stroke.color.toRgb();
    // Colour is multiplied by alpha to match the `GL_ONE` source factor.
    program->setUniformValue("color", QVector4D(static_cast<float>(rgb.redF() * alpha),
                                                static_cast<float>(rgb.greenF() * alpha),
                                                static_cast<float>(rgb.blueF() * alpha), static_cast<float>(alpha)));
    gl->glDrawArrays(GL_TRIANGLES, 0, count);
  }
  program->disableAttributeArray(0);
  program->release();
  gl->glDisable(GL_STENCIL_TEST);
  painter.endNativePainting();
  // True means the strokes were handled here, even if the list was empty or each was skipped as
  // invisible.
  return true;
}

}  // namespace Orvanta
