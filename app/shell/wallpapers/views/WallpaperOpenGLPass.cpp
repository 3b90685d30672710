#include "app/shell/wallpapers/views/WallpaperOpenGLPass.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPaintEngine>
#include <QVector2D>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/shell/wallpapers/views/WallpaperTriangles.h"

namespace Orvanta {

namespace {

// Each primitive's depth in window units; a 24-bit buffer keeps them apart.
constexpr double depthStep = 1.0 / (1 << 22);
constexpr std::uint32_t depthsPerClear = (1 << 22) - 1;

const char* const solidVertexShader =
    "attribute highp vec3 position;\n"
    "attribute lowp vec4 color;\n"
    "uniform highp vec2 scale;\n"
    "varying lowp vec4 paint;\n"
    "void main() {\n"
    "  paint = color;\n"
    "  gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, position.z, 1.0);\n"
    "}\n";
const char* const solidFragmentShader =
    "varying lowp vec4 paint;\n"
    "void main() { gl_FragColor = paint; }\n";

// Linear: geometry is the start and the axis over its squared length;
// radial: the centre and the inverse radius. Both ramps are affine in the
// position, so they are worked out per vertex. Three stops, evenly spaced,
// premultiplied, so they mix as Qt's gradient tables do.
const char* const gradientVertexShader =
    "attribute highp vec3 position;\n"
    "attribute highp float kind;\n"
    "attribute highp vec4 geometry;\n"
    "attribute lowp vec4 stop0;\n"
    "attribute lowp vec4 stop1;\n"
    "attribute lowp vec4 stop2;\n"
    "uniform highp vec2 scale;\n"
    "varying highp vec2 ramp;\n"
    "varying lowp float radial;\n"
    "varying lowp vec4 first;\n"
    "varying lowp vec4 middle;\n"
    "varying lowp vec4 last;\n"
    "void main() {\n"
    "  highp vec2 d = position.xy - geometry.xy;\n"
    "  ramp = kind > 0.5 ? d * geometry.z : vec2(dot(d, geometry.zw), 0.0);\n"
    "  radial = kind;\n"
    "  first = stop0; middle = stop1; last = stop2;\n"
    "  gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, position.z, 1.0);\n"
    "}\n";
const char* const gradientFragmentShader =
    "varying highp vec2 ramp;\n"
    "varying lowp float radial;\n"
    "varying lowp vec4 first;\n"
    "varying lowp vec4 middle;\n"
    "varying lowp vec4 last;\n"
    "void main() {\n"
    "  highp float s = clamp(radial > 0.5 ? length(ramp) : ramp.x, 0.0, 1.0) * 2.0;\n"
    "  gl_FragColor = s < 1.0 ? mix(first, middle, s) : mix(middle, last, s - 1.0);\n"
    "}\n";

enum class Program { solid, gradient };
constexpr int solidStride = 7;      // x, y, z, colour
constexpr int gradientStride = 20;  // x, y, z, kind, geometry, three stops

// One program of each kind per context, deleted with it.
QOpenGLShaderProgram* program(QOpenGLContext& context, Program kind) {
  const QString name =
      kind == Program::solid ? QStringLiteral("wallpaperSolidProgram") : QStringLiteral("wallpaperGradientProgram");
  if (auto* existing = context.findChild<QOpenGLShaderProgram*>(name, Qt::FindDirectChildrenOnly)) {
    return existing->isLinked() ? existing : nullptr;
  }
  auto* made = new QOpenGLShaderProgram(&context);
  made->setObjectName(name);
  if (kind == Program::solid) {
    made->addShaderFromSourceCode(QOpenGLShader::Vertex, solidVertexShader);
    made->addShaderFromSourceCode(QOpenGLShader::Fragment, solidFragmentShader);
    made->bindAttributeLocation("position", 0);
    made->bindAttributeLocation("color", 1);
  } else {
    made->addShaderFromSourceCode(QOpenGLShader::Vertex, gradientVertexShader);
    made->addShaderFromSourceCode(QOpenGLShader::Fragment, gradientFragmentShader);
    made->bindAttributeLocation("position", 0);
    made->bindAttributeLocation("kind", 1);
    made->bindAttributeLocation("geometry", 2);
    made->bindAttributeLocation("stop0", 3);
    made->bindAttributeLocation("stop1", 4);
    made->bindAttributeLocation("stop2", 5);
  }
  made->link();
  return made->isLinked() ? made : nullptr;
}

using Premultiplied = std::array<float, 4>;

Premultiplied premultiplied(const QColor& color, double opacity) {
  const QColor rgb = color.toRgb();
  const double alpha = std::clamp(rgb.alphaF() * opacity, 0.0, 1.0);
  return {static_cast<float>(rgb.redF() * alpha), static_cast<float>(rgb.greenF() * alpha),
          static_cast<float>(rgb.blueF() * alpha), static_cast<float>(alpha)};
}

// The per-vertex paint of one primitive after its position.
struct Paint {
  Program program = Program::solid;
  std::vector<float> attributes;

  bool isClear() const {
    if (program == Program::solid) return attributes[3] <= 0;
    return attributes[8] <= 0 && attributes[12] <= 0 && attributes[16] <= 0;
  }
};

std::optional<Paint> paintFor(const std::variant<QColor, WallpaperGradient>& paint, const QTransform& transform,
                              double opacity) {
  if (const auto* color = std::get_if<QColor>(&paint)) {
    const Premultiplied c = premultiplied(*color, opacity);
    return Paint{Program::solid, {c.begin(), c.end()}};
  }
  const auto& gradient = std::get<WallpaperGradient>(paint);
  if (gradient.stops.empty() || gradient.stops.size() > 3) return std::nullopt;
  std::array<Premultiplied, 3> stops;
  stops[0] = premultiplied(gradient.stops.front(), opacity);
  stops[2] = premultiplied(gradient.stops.back(), opacity);
  if (gradient.stops.size() == 3) {
    stops[1] = premultiplied(gradient.stops[1], opacity);
  } else {
    for (std::size_t k = 0; k < 4; ++k) stops[1][k] = (stops[0][k] + stops[2][k]) / 2;
  }
  const double scale = std::sqrt(std::abs(transform.determinant()));
  const QPointF start = transform.map(gradient.start);
  std::vector<float> attributes;
  if (gradient.kind == WallpaperGradient::Kind::linear) {
    const QPointF axis = transform.map(gradient.end) - start;
    const double length2 = QPointF::dotProduct(axis, axis);
    if (!(length2 > 0) || !std::isfinite(length2)) return std::nullopt;
    attributes = {0, static_cast<float>(start.x()), static_cast<float>(start.y()),
                  static_cast<float>(axis.x() / length2), static_cast<float>(axis.y() / length2)};
  } else {
    const double radius = std::max(gradient.endRadius, 0.001) * scale;
    if (!std::isfinite(radius)) return std::nullopt;
    attributes = {1, static_cast<float>(start.x()), static_cast<float>(start.y()), static_cast<float>(1 / radius), 0};
  }
  for (const auto& stop : stops) attributes.insert(attributes.end(), stop.begin(), stop.end());
  return Paint{Program::gradient, std::move(attributes)};
}

// Only a uniform scale and a shift keep gradients and pen widths as they
// are when mapped.
bool keepsShapes(const QTransform& transform) {
  return transform.type() <= QTransform::TxScale && transform.m11() == transform.m22();
}

// Depths keep rising from frame to frame, so the depth buffer is cleared
// (on llvmpipe about the cost of a frame) only when they run out or the
// target changes.
class DepthCounter final : public QObject {
 public:
  static DepthCounter& of(QOpenGLContext& context) {
    static const QString name = QStringLiteral("wallpaperDepthCounter");
    if (auto* existing = context.findChild<DepthCounter*>(name, Qt::FindDirectChildrenOnly)) return *existing;
    auto* made = new DepthCounter(&context);
    made->setObjectName(name);
    return *made;
  }

  // A pass into `framebuffer` of `size` pixels: its first depth, how many
  // it may take and whether the buffer must be cleared first.
  struct Pass {
    std::uint32_t first = 1;
    std::uint32_t available = 0;
    bool clears = false;
  };
  Pass plan(GLint framebuffer, QSize size) const {
    if (framebuffer != framebuffer_ || size != size_ || next_ >= depthsPerClear)
      return {1, depthsPerClear - 1, true};
    return {next_, depthsPerClear - next_, false};
  }
  void drawn(GLint framebuffer, QSize size, std::uint32_t next) {
    framebuffer_ = framebuffer;
    size_ = size;
    next_ = next;
  }

 private:
  explicit DepthCounter(QObject* parent) : QObject(parent) {}
  GLint framebuffer_ = -1;
  QSize size_;
  std::uint32_t next_ = depthsPerClear;
};

// A run of primitives drawn in one go: those whose triangles may overlap
// test and write depth; the others need not.
struct Batch {
  Program program = Program::solid;
  bool testsDepth = true;
  std::vector<float> vertices;
};

}  // namespace

std::size_t drawWallpaperPrimitives(QPainter& painter, std::span<const WallpaperPrimitive> primitives,
                                    double opacity) {
  auto* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::OpenGL2 || painter.hasClipping() ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    return 0;
  const QTransform transform = painter.deviceTransform();
  if (!keepsShapes(transform)) return 0;
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) return 0;
  QOpenGLFunctions* gl = context->functions();
  GLint depthBits = 0;
  gl->glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  QOpenGLShaderProgram* solid = program(*context, Program::solid);
  QOpenGLShaderProgram* gradient = program(*context, Program::gradient);
  if (depthBits < 24 || !solid || !gradient) return 0;

  const QPaintDevice* device = painter.device();
  const double ratio = device->devicePixelRatioF();
  const QSize size(static_cast<int>(std::lround(device->width() * ratio)),
                   static_cast<int>(std::lround(device->height() * ratio)));
  GLint framebuffer = 0;
  gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  DepthCounter& counter = DepthCounter::of(*context);
  const DepthCounter::Pass pass = counter.plan(framebuffer, size);

  // The triangles first: nothing is drawn when the first primitive is not
  // taken.
  std::vector<Batch> batches;
  std::size_t taken = 0;
  std::uint32_t depths = 0;
  for (; taken < primitives.size() && depths < pass.available; ++taken) {
    const auto& primitive = primitives[taken];
    std::optional<Paint> paint = paintFor(primitive.paint, transform, opacity);
    if (!paint) break;
    std::vector<float> triangles;
    bool overlaps = true;
    if (primitive.operation == WallpaperPrimitive::Operation::fill) {
      auto fan = fillTriangles(primitive.path, transform);
      if (!fan) break;
      triangles = std::move(fan->triangles);
      overlaps = fan->overlaps;
    } else {
      triangles = strokeTriangles(primitive.path, primitive.lineWidth, primitive.ends, transform);
    }
    if (triangles.empty() || paint->isClear()) continue;
    if (batches.empty() || batches.back().program != paint->program || batches.back().testsDepth != overlaps)
      batches.push_back({paint->program, overlaps, {}});
    auto& vertices = batches.back().vertices;
    const double level = overlaps ? static_cast<double>(pass.first + depths++) : 0;
    const auto depth = static_cast<float>(2 * depthStep * level - 1);
    vertices.reserve(vertices.size() + triangles.size() / 2 * (3 + paint->attributes.size()));
    for (std::size_t i = 0; i + 1 < triangles.size(); i += 2) {
      vertices.insert(vertices.end(), {triangles[i], triangles[i + 1], depth});
      vertices.insert(vertices.end(), paint->attributes.begin(), paint->attributes.end());
    }
  }
  if (batches.empty()) return taken;

  painter.beginNativePainting();
  const QVector2D scale(2.0F / static_cast<float>(size.width()), 2.0F / static_cast<float>(size.height()));
  gl->glViewport(0, 0, size.width(), size.height());
  gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl->glDisable(GL_STENCIL_TEST);
  gl->glDisable(GL_SCISSOR_TEST);
  gl->glDisable(GL_CULL_FACE);
  gl->glEnable(GL_BLEND);
  gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl->glDepthMask(GL_TRUE);
  if (pass.clears) {
    gl->glClearDepthf(0);
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    gl->glClearDepthf(1);
  }
  gl->glDepthFunc(GL_GREATER);
  for (const Batch& batch : batches) {
    if (batch.testsDepth)
      gl->glEnable(GL_DEPTH_TEST);
    else
      gl->glDisable(GL_DEPTH_TEST);
    const bool isSolid = batch.program == Program::solid;
    QOpenGLShaderProgram* shaders = isSolid ? solid : gradient;
    const int stride = (isSolid ? solidStride : gradientStride) * static_cast<int>(sizeof(float));
    const float* data = batch.vertices.data();
    shaders->bind();
    shaders->setUniformValue("scale", scale);
    const int attributes = isSolid ? 2 : 6;
    for (int a = 0; a < attributes; ++a) shaders->enableAttributeArray(a);
    shaders->setAttributeArray(0, GL_FLOAT, data, 3, stride);
    if (isSolid) {
      shaders->setAttributeArray(1, GL_FLOAT, data + 3, 4, stride);
    } else {
      shaders->setAttributeArray(1, GL_FLOAT, data + 3, 1, stride);
      shaders->setAttributeArray(2, GL_FLOAT, data + 4, 4, stride);
      for (int s = 0; s < 3; ++s) shaders->setAttributeArray(3 + s, GL_FLOAT, data + 8 + 4 * s, 4, stride);
    }
    gl->glDrawArrays(GL_TRIANGLES, 0,
                     static_cast<GLsizei>(batch.vertices.size() / (isSolid ? solidStride : gradientStride)));
    for (int a = 0; a < attributes; ++a) shaders->disableAttributeArray(a);
    shaders->release();
  }
  gl->glDisable(GL_DEPTH_TEST);
  gl->glDepthFunc(GL_LESS);
  painter.endNativePainting();
  counter.drawn(framebuffer, size, pass.first + depths);
  return taken;
}

}  // namespace Orvanta
