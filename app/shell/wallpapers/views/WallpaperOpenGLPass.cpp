#include "app/shell/wallpapers/views/WallpaperOpenGLPass.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QPaintEngine>
#include <QVector2D>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "app/shell/wallpapers/views/WallpaperTriangles.h"

namespace Orvanta {

namespace {

// Each primitive's depth in window units, falling from the cleared 1 in
// drawing order (GL_LESS), so a target that another cleared the usual way
// (a QOpenGLWidget before each paint) still takes them; a 24-bit buffer
// keeps them apart.
constexpr double depthStep = 1.0 / (1 << 22);
constexpr std::uint32_t depthsPerClear = (1 << 22) - 1;

// A fragment's cover: the share of a line of half width edge.y at distance
// edge.x that falls within 0.35 of a pixel (`smoothedCoverReach`) either
// side of its centre. A
// window narrower than the pixel keeps a thin line about as sharp as four
// samples draw it, with the same ink. Where the target's samples smooth the
// edges the half width is `unsmoothed`, so every fragment is covered.
#define ORVANTA_COVER_AT                                                                      \
  "lowp float coverAt(highp float d, highp float halfWidth) {\n"                               \
  "  return clamp((min(halfWidth, d + 0.35) - max(-halfWidth, d - 0.35)) / 0.7, 0.0, 1.0);\n"  \
  "}\n"
#define ORVANTA_EDGE_COVER      \
  "varying highp vec2 edge;\n" \
  ORVANTA_COVER_AT              \
  "lowp float cover() { return coverAt(abs(edge.x), edge.y); }\n"
constexpr float unsmoothed = 1.0e4F;
// How far (device pixels) a smoothed stroke reaches past its half width.
constexpr double strokeFringe = 0.5;
// How far a quad reaches past its half width: the cover's window and a
// margin for rounding; a fragment farther out has no cover, and the
// rasteriser would only shade it to discard it.
constexpr double lineQuadReach = smoothedCoverReach + 0.025;

const char* const solidVertexShader =
    "attribute highp vec3 position;\n"
    "attribute highp vec2 distance;\n"
    "attribute lowp vec4 color;\n"
    "uniform highp vec2 scale;\n"
    "varying lowp vec4 paint;\n"
    "varying highp vec2 edge;\n"
    "void main() {\n"
    "  paint = color;\n"
    "  edge = distance;\n"
    "  gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, position.z, 1.0);\n"
    "}\n";
const char* const solidFragmentShader = ORVANTA_EDGE_COVER
    "varying lowp vec4 paint;\n"
    "void main() { gl_FragColor = paint * cover(); }\n";

// Linear: geometry is the start and the axis over its squared length;
// radial: the centre and the inverse radius. Both ramps are affine in the
// position, so they are worked out per vertex. Three stops, evenly spaced,
// premultiplied, so they mix as Qt's gradient tables do.
#define ORVANTA_GRADIENT_VARYINGS     \
  "varying highp vec2 ramp;\n"       \
  "varying lowp float radial;\n"     \
  "varying lowp vec4 first;\n"       \
  "varying lowp vec4 middle;\n"      \
  "varying lowp vec4 last;\n"
const char* const gradientVertexShader =
    "attribute highp vec3 position;\n"
    "attribute highp vec2 distance;\n"
    "attribute highp float kind;\n"
    "attribute highp vec4 geometry;\n"
    "attribute lowp vec4 stop0;\n"
    "attribute lowp vec4 stop1;\n"
    "attribute lowp vec4 stop2;\n"
    "uniform highp vec2 scale;\n"
    "varying highp vec2 edge;\n" ORVANTA_GRADIENT_VARYINGS
    "void main() {\n"
    "  edge = distance;\n"
    "  highp vec2 d = position.xy - geometry.xy;\n"
    "  ramp = kind > 0.5 ? d * geometry.z : vec2(dot(d, geometry.zw), 0.0);\n"
    "  radial = kind;\n"
    "  first = stop0; middle = stop1; last = stop2;\n"
    "  gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, position.z, 1.0);\n"
    "}\n";
const char* const gradientFragmentShader = ORVANTA_GRADIENT_VARYINGS ORVANTA_EDGE_COVER
    "void main() {\n"
    "  highp float s = clamp(radial > 0.5 ? length(ramp) : ramp.x, 0.0, 1.0) * 2.0;\n"
    "  gl_FragColor = (s < 1.0 ? mix(first, middle, s) : mix(middle, last, s - 1.0)) * cover();\n"
    "}\n";
#undef ORVANTA_GRADIENT_VARYINGS
#undef ORVANTA_EDGE_COVER

// A thin round stroke or a dot, one quad a segment (`roundStrokeQuads`):
// each fragment's distance is to its own segment, and one nearer to the
// segment before or after (by more than the rounding of the two sums) is
// left to that segment's quad; where they tie, the depth test keeps the
// first. A fragment without cover writes no depth. A narrower stroke of the
// same path drawn next (a glow's line) rides in the same quads as `inner`
// (its colour, then its half width), laid over the wider one as a second
// stroke would be: a clear inner paint draws nothing.
const char* const lineVertexShader =
    "attribute highp vec3 position;\n"
    "attribute highp vec4 place;\n"
    "attribute highp vec4 neighbours;\n"
    "attribute lowp vec4 color;\n"
    "attribute lowp vec4 innerColor;\n"
    "attribute highp float innerHalfWidth;\n"
    "uniform highp vec2 scale;\n"
    "varying highp vec4 segment;\n"
    "varying highp vec4 beside;\n"
    "varying lowp vec4 paint;\n"
    "varying lowp vec4 inner;\n"
    "varying highp float innerHalf;\n"
    "void main() {\n"
    "  segment = place;\n"
    "  beside = neighbours;\n"
    "  paint = color;\n"
    "  inner = innerColor;\n"
    "  innerHalf = innerHalfWidth;\n"
    "  gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, position.z, 1.0);\n"
    "}\n";
const char* const lineFragmentShader = ORVANTA_COVER_AT
    "varying highp vec4 segment;\n"
    "varying highp vec4 beside;\n"
    "varying lowp vec4 paint;\n"
    "varying lowp vec4 inner;\n"
    "varying highp float innerHalf;\n"
    "highp float toSegment(highp vec2 p, highp vec2 a, highp vec2 b) {\n"
    "  highp vec2 pa = p - a, ba = b - a;\n"
    "  return length(pa - ba * clamp(dot(pa, ba) / max(dot(ba, ba), 1.0e-6), 0.0, 1.0));\n"
    "}\n"
    "void main() {\n"
    "  highp vec2 p = segment.xy;\n"
    "  highp float d = length(vec2(p.x - clamp(p.x, 0.0, segment.z), p.y));\n"
    "  highp float near = min(toSegment(p, beside.xy, vec2(0.0)), toSegment(p, vec2(segment.z, 0.0), beside.zw));\n"
    "  lowp float c = coverAt(d, segment.w);\n"
    "  if (near < d - 0.02 || c <= 0.0) discard;\n"
    "  lowp vec4 over = inner * coverAt(d, innerHalf);\n"
    "  gl_FragColor = over + paint * (c * (1.0 - over.a));\n"
    "}\n";
#undef ORVANTA_COVER_AT

enum class Program { solid, gradient, line };
// Each program's attributes' sizes in floats, in their locations' order.
// Solid: x, y, z; distance, half width; colour. Gradient: x, y, z;
// distance, half width; kind; geometry; three stops. Line: x, y, z; along,
// across, length, half width; the points before and after; colour; the
// inner stroke's colour and half width.
constexpr std::array<int, 7> solidAttributes{3, 2, 4};
constexpr std::array<int, 7> gradientAttributes{3, 2, 1, 4, 4, 4, 4};
constexpr std::array<int, 7> lineAttributes{3, 4, 4, 4, 4, 1};
constexpr const std::array<int, 7>& attributesOf(Program program) {
  return program == Program::solid ? solidAttributes
                                   : (program == Program::gradient ? gradientAttributes : lineAttributes);
}
constexpr int strideOf(Program program) {
  int floats = 0;
  for (const int size : attributesOf(program)) floats += size;
  return floats;
}
// A round stroke at most this wide each side (target pixels) goes as quads:
// a wider one's fragments, each quad reaching past both its ends, cost more
// than its triangles.
constexpr double lineQuadHalfWidthLimit = 4;

bool isWideRoundStroke(const WallpaperPrimitive& primitive, const QTransform& transform) {
  return primitive.operation == WallpaperPrimitive::Operation::stroke &&
         primitive.ends == WallpaperPrimitive::Ends::round && std::holds_alternative<QColor>(primitive.paint) &&
         strokeHalfWidth(primitive.lineWidth, transform) > lineQuadHalfWidthLimit;
}

QOpenGLShaderProgram* linkedProgram(QObject& owner, Program kind) {
  auto* made = new QOpenGLShaderProgram(&owner);
  if (kind == Program::solid) {
    made->addShaderFromSourceCode(QOpenGLShader::Vertex, solidVertexShader);
    made->addShaderFromSourceCode(QOpenGLShader::Fragment, solidFragmentShader);
    made->bindAttributeLocation("position", 0);
    made->bindAttributeLocation("distance", 1);
    made->bindAttributeLocation("color", 2);
  } else if (kind == Program::line) {
    made->addShaderFromSourceCode(QOpenGLShader::Vertex, lineVertexShader);
    made->addShaderFromSourceCode(QOpenGLShader::Fragment, lineFragmentShader);
    made->bindAttributeLocation("position", 0);
    made->bindAttributeLocation("place", 1);
    made->bindAttributeLocation("neighbours", 2);
    made->bindAttributeLocation("color", 3);
    made->bindAttributeLocation("innerColor", 4);
    made->bindAttributeLocation("innerHalfWidth", 5);
  } else {
    made->addShaderFromSourceCode(QOpenGLShader::Vertex, gradientVertexShader);
    made->addShaderFromSourceCode(QOpenGLShader::Fragment, gradientFragmentShader);
    made->bindAttributeLocation("position", 0);
    made->bindAttributeLocation("distance", 1);
    made->bindAttributeLocation("kind", 2);
    made->bindAttributeLocation("geometry", 3);
    made->bindAttributeLocation("stop0", 4);
    made->bindAttributeLocation("stop1", 5);
    made->bindAttributeLocation("stop2", 6);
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

// A stroke drawn right after a thin round one that rides in its quads (a
// glow's line): the same path, round, a solid colour, no wider.
struct InnerStroke {
  Premultiplied color{};
  float halfWidth = 0;
};

std::optional<InnerStroke> innerStroke(const WallpaperPrimitive& outer, const WallpaperPrimitive& next,
                                       const QTransform& transform, double opacity) {
  const auto* color = std::get_if<QColor>(&next.paint);
  if (!color || next.operation != WallpaperPrimitive::Operation::stroke ||
      next.ends != WallpaperPrimitive::Ends::round || !(next.lineWidth <= outer.lineWidth) || next.path != outer.path)
    return std::nullopt;
  const double half = strokeHalfWidth(next.lineWidth, transform);
  if (!(half > 0) || !std::isfinite(half)) return std::nullopt;
  return InnerStroke{premultiplied(*color, opacity), static_cast<float>(half)};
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

// The count of depths goes on from frame to frame, so a depth buffer is
// cleared (on llvmpipe about the cost of a frame) only when they run out or
// the target changes.
class DepthCounter {
 public:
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
  GLint framebuffer_ = -1;
  QSize size_;
  std::uint32_t next_ = depthsPerClear;
};

const char* const stretchVertexShader =
    "attribute highp vec2 position;\n"
    "uniform highp vec2 reach;\n"
    "varying highp vec2 coordinate;\n"
    "void main() {\n"
    "  coordinate = vec2((position.x * 0.5 + 0.5) * reach.x, 1.0 - (0.5 - 0.5 * position.y) * reach.y);\n"
    "  gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";
const char* const stretchFragmentShader =
    "uniform sampler2D picture;\n"
    "varying highp vec2 coordinate;\n"
    "void main() { gl_FragColor = texture2D(picture, coordinate); }\n";

// What the pass keeps per context, deleted with it.
class ContextState final : public QObject {
 public:
  static ContextState& of(QOpenGLContext& context) {
    static const QString name = QStringLiteral("wallpaperOpenGLPass");
    if (auto* existing = context.findChild<ContextState*>(name, Qt::FindDirectChildrenOnly)) return *existing;
    auto* made = new ContextState(context);
    made->setObjectName(name);
    return *made;
  }

  QOpenGLShaderProgram* solid = nullptr;
  QOpenGLShaderProgram* gradient = nullptr;
  QOpenGLShaderProgram* line = nullptr;
  DepthCounter depths;

  QOpenGLShaderProgram* program(Program kind) const {
    return kind == Program::solid ? solid : (kind == Program::gradient ? gradient : line);
  }

  // The smaller target of a scaled frame, without samples (its triangles
  // smooth their edges); remade when the size changes.
  QOpenGLShaderProgram* stretch();
  bool prepareScaled(QSize size);
  std::unique_ptr<QOpenGLFramebufferObject> picture;
  DepthCounter scaledDepths;

 private:
  explicit ContextState(QOpenGLContext& context) : QObject(&context) {
    solid = linkedProgram(*this, Program::solid);
    gradient = linkedProgram(*this, Program::gradient);
    line = linkedProgram(*this, Program::line);
  }
  std::optional<QOpenGLShaderProgram*> stretch_;
};

QOpenGLShaderProgram* ContextState::stretch() {
  if (!stretch_) {
    auto* made = new QOpenGLShaderProgram(this);
    made->addShaderFromSourceCode(QOpenGLShader::Vertex, stretchVertexShader);
    made->addShaderFromSourceCode(QOpenGLShader::Fragment, stretchFragmentShader);
    made->bindAttributeLocation("position", 0);
    stretch_ = made->link() ? made : nullptr;
  }
  return *stretch_;
}

bool ContextState::prepareScaled(QSize size) {
  if (picture && picture->size() == size) return picture->isValid();
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  picture = std::make_unique<QOpenGLFramebufferObject>(size, format);
  return picture->isValid();
}

// A run of primitives drawn in one go: those whose triangles may overlap
// test and write depth; the others need not. Each corner once in
// `vertices`, three `indices` a triangle.
struct Batch {
  Program program = Program::solid;
  bool testsDepth = true;
  std::vector<float> vertices;
  std::vector<std::uint32_t> indices;
};

struct Plan {
  std::vector<Batch> batches;
  std::size_t taken = 0;
  std::uint32_t depths = 0;
};

// The triangles of the leading primitives this pass takes; `smooths`: the
// target has no samples, and the triangles smooth their own edges.
Plan plan(std::span<const WallpaperPrimitive> primitives, const QTransform& transform, double opacity,
          const DepthCounter::Pass& pass, bool smooths) {
  Plan plan;
  // Quads only where no round stroke is too wide for them: one between thin
  // ones would split the batch at each change of program, a draw each.
  const bool quadsTaken =
      smooths && std::ranges::none_of(primitives, [&](const auto& p) { return isWideRoundStroke(p, transform); });
  for (; plan.taken < primitives.size() && plan.depths < pass.available; ++plan.taken) {
    const auto& primitive = primitives[plan.taken];
    std::optional<Paint> paint = paintFor(primitive.paint, transform, opacity);
    if (!paint) break;
    IndexedTriangles mesh;
    std::optional<InnerStroke> inner;
    bool overlaps = true;
    float halfWidth = unsmoothed;
    Program program = paint->program;
    const bool quads = quadsTaken && program == Program::solid;
    if (primitive.operation == WallpaperPrimitive::Operation::fill) {
      if (auto dot = quads ? circleQuad(primitive.path, transform, lineQuadReach) : std::nullopt) {
        mesh = std::move(dot->mesh);
        halfWidth = static_cast<float>(dot->radius);
        program = Program::line;
      } else {
        auto fan = indexedFillTriangles(primitive.path, transform, smooths);
        if (!fan) break;
        mesh = std::move(fan->mesh);
        overlaps = fan->overlaps;
        if (smooths) halfWidth = static_cast<float>(fillEdgeHalfWidth);
      }
    } else {
      const double half = strokeHalfWidth(primitive.lineWidth, transform);
      if (smooths) halfWidth = static_cast<float>(half);
      if (quads && primitive.ends == WallpaperPrimitive::Ends::round) {
        mesh = roundStrokeQuads(primitive.path, primitive.lineWidth, transform, lineQuadReach);
        program = Program::line;
        // Under a clear outer one (skipped below) the line goes alone.
        if (plan.taken + 1 < primitives.size() && !paint->isClear())
          inner = innerStroke(primitive, primitives[plan.taken + 1], transform, opacity);
        if (inner) ++plan.taken;
      } else {
        mesh = indexedStrokeTriangles(primitive.path, primitive.lineWidth, primitive.ends, transform, smooths,
                                      strokeFringe);
      }
    }
    if (mesh.indices.empty() || paint->isClear()) continue;
    auto& batches = plan.batches;
    if (batches.empty() || batches.back().program != program || batches.back().testsDepth != overlaps)
      batches.push_back({program, overlaps, {}, {}});
    auto& vertices = batches.back().vertices;
    const auto first = static_cast<std::uint32_t>(vertices.size() / static_cast<std::size_t>(strideOf(program)));
    const double level = overlaps ? static_cast<double>(pass.first + plan.depths++) : 0;
    const auto depth = static_cast<float>(1 - 2 * depthStep * level);
    // Grown as a vector grows: reserving each primitive's exact share would
    // copy the whole batch once per primitive.
    if (program == Program::line) {
      for (std::size_t i = 0; i + lineQuadStride <= mesh.vertices.size(); i += lineQuadStride) {
        const float* v = mesh.vertices.data() + i;
        vertices.insert(vertices.end(), {v[0], v[1], depth, v[2], v[3], v[4], halfWidth, v[5], v[6], v[7], v[8]});
        vertices.insert(vertices.end(), paint->attributes.begin(), paint->attributes.end());
        const InnerStroke none;
        const InnerStroke& over = inner ? *inner : none;
        vertices.insert(vertices.end(), over.color.begin(), over.color.end());
        vertices.push_back(over.halfWidth);
      }
    } else {
      const int stride = smooths ? 3 : 2;  // x, y and, smoothed, the distance
      for (std::size_t i = 0; i + stride <= mesh.vertices.size(); i += stride) {
        const float distance = smooths ? mesh.vertices[i + 2] : 0;
        vertices.insert(vertices.end(), {mesh.vertices[i], mesh.vertices[i + 1], depth, distance, halfWidth});
        vertices.insert(vertices.end(), paint->attributes.begin(), paint->attributes.end());
      }
    }
    auto& indices = batches.back().indices;
    for (const std::uint32_t index : mesh.indices) indices.push_back(first + index);
  }
  return plan;
}

// A batch goes out in draws of at most this many triangles: Mesa's software
// driver marks every vertex of a draw afresh each time its small output
// buffer fills (every few dozen vertices), so one long draw costs about
// the square of its length (measured: 128 triangles a draw beat 32, 64,
// 256 and one draw). Each draw's indices are 16 bits from its lowest
// corner, which any OpenGL takes.
constexpr std::size_t drawnIndicesPerCall = 3 * 128;
constexpr std::uint32_t shortIndexRange = 0xFFFF;

// Draws the batches into the bound framebuffer of `size` pixels.
void draw(QOpenGLFunctions& gl, ContextState& state, const Plan& plan, QSize size, const DepthCounter::Pass& pass) {
  const QVector2D scale(2.0F / static_cast<float>(size.width()), 2.0F / static_cast<float>(size.height()));
  gl.glViewport(0, 0, size.width(), size.height());
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl.glDisable(GL_STENCIL_TEST);
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glDisable(GL_CULL_FACE);
  gl.glEnable(GL_BLEND);
  gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl.glDepthMask(GL_TRUE);
  if (pass.clears && plan.depths > 0) {
    gl.glClearDepthf(1);
    gl.glClear(GL_DEPTH_BUFFER_BIT);
  }
  gl.glDepthFunc(GL_LESS);
  std::vector<GLushort> local;
  local.reserve(drawnIndicesPerCall);
  for (const Batch& batch : plan.batches) {
    if (batch.testsDepth)
      gl.glEnable(GL_DEPTH_TEST);
    else
      gl.glDisable(GL_DEPTH_TEST);
    QOpenGLShaderProgram* shaders = state.program(batch.program);
    const auto& sizes = attributesOf(batch.program);
    const int floats = strideOf(batch.program);
    const int stride = floats * static_cast<int>(sizeof(float));
    shaders->bind();
    shaders->setUniformValue("scale", scale);
    const auto attributes = static_cast<int>(std::ranges::count_if(sizes, [](int size) { return size > 0; }));
    for (int a = 0; a < attributes; ++a) shaders->enableAttributeArray(a);
    const auto& indices = batch.indices;
    for (std::size_t first = 0; first < indices.size();) {
      std::uint32_t low = UINT32_MAX, high = 0;
      std::size_t end = first;
      while (end + 3 <= indices.size() && end - first < drawnIndicesPerCall) {
        const auto [least, most] = std::minmax({indices[end], indices[end + 1], indices[end + 2]});
        const std::uint32_t lowest = std::min(low, least), highest = std::max(high, most);
        if (highest - lowest > shortIndexRange) break;
        low = lowest;
        high = highest;
        end += 3;
      }
      if (end == first) break;  // a triangle wider than 16 bits: none is made so
      local.clear();
      for (std::size_t i = first; i < end; ++i) local.push_back(static_cast<GLushort>(indices[i] - low));
      const float* data = batch.vertices.data() + static_cast<std::size_t>(floats) * low;
      for (int a = 0, offset = 0; a < attributes; offset += sizes[static_cast<std::size_t>(a)], ++a)
        shaders->setAttributeArray(a, GL_FLOAT, data + offset, sizes[static_cast<std::size_t>(a)], stride);
      gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(local.size()), GL_UNSIGNED_SHORT, local.data());
      first = end;
    }
    for (int a = 0; a < attributes; ++a) shaders->disableAttributeArray(a);
    shaders->release();
  }
  gl.glDisable(GL_DEPTH_TEST);
}

struct Target {
  QOpenGLContext* context = nullptr;
  QOpenGLFunctions* gl = nullptr;
  ContextState* state = nullptr;
  QTransform transform;
  QSize size;  // device pixels
  GLint framebuffer = 0;
  bool multisampled = false;
};

// The painter's OpenGL target where the pass can draw into it.
std::optional<Target> targetOf(QPainter& painter) {
  auto* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::OpenGL2 || painter.hasClipping() ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver)
    return std::nullopt;
  Target target;
  target.transform = painter.deviceTransform();
  if (!keepsShapes(target.transform)) return std::nullopt;
  target.context = QOpenGLContext::currentContext();
  if (!target.context) return std::nullopt;
  target.gl = target.context->functions();
  GLint depthBits = 0;
  target.gl->glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  target.state = &ContextState::of(*target.context);
  if (depthBits < 24 || !target.state->solid || !target.state->gradient || !target.state->line) return std::nullopt;
  const QPaintDevice* device = painter.device();
  const double ratio = device->devicePixelRatioF();
  target.size = QSize(static_cast<int>(std::lround(device->width() * ratio)),
                      static_cast<int>(std::lround(device->height() * ratio)));
  if (target.size.isEmpty()) return std::nullopt;
  target.gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target.framebuffer);
  GLint samples = 0;
  target.gl->glGetIntegerv(GL_SAMPLES, &samples);
  target.multisampled = samples > 1;
  return target;
}

}  // namespace

std::size_t drawWallpaperPrimitives(QPainter& painter, std::span<const WallpaperPrimitive> primitives,
                                    double opacity) {
  const std::optional<Target> target = targetOf(painter);
  if (!target) return 0;
  // The triangles first: nothing is drawn when the first primitive is not
  // taken.
  DepthCounter& counter = target->state->depths;
  const DepthCounter::Pass pass = counter.plan(target->framebuffer, target->size);
  const Plan planned = plan(primitives, target->transform, opacity, pass, !target->multisampled);
  if (planned.batches.empty()) return planned.taken;
  painter.beginNativePainting();
  draw(*target->gl, *target->state, planned, target->size, pass);
  painter.endNativePainting();
  if (planned.depths > 0) counter.drawn(target->framebuffer, target->size, pass.first + planned.depths);
  return planned.taken;
}

bool drawWallpaperPrimitivesScaled(QPainter& painter, std::span<const WallpaperPrimitive> primitives,
                                   double opacity, double resolution, bool replaces) {
  const std::optional<Target> target = targetOf(painter);
  if (!target || !(resolution > 0 && resolution < 1)) return false;
  ContextState& state = *target->state;
  const QSize size(std::max(1, static_cast<int>(std::ceil(target->size.width() * resolution))),
                   std::max(1, static_cast<int>(std::ceil(target->size.height() * resolution))));
  QOpenGLShaderProgram* stretch = state.stretch();
  if (!stretch || !state.prepareScaled(size)) return false;
  const auto scaledTarget = static_cast<GLint>(state.picture->handle());
  const DepthCounter::Pass pass = state.scaledDepths.plan(scaledTarget, size);
  const Plan planned =
      plan(primitives, target->transform * QTransform::fromScale(resolution, resolution), opacity, pass, true);
  if (planned.taken < primitives.size()) return false;

  QOpenGLFunctions& gl = *target->gl;
  painter.beginNativePainting();
  state.picture->bind();
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glClearColor(0, 0, 0, 0);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  draw(gl, state, planned, size, pass);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target->framebuffer));
  gl.glViewport(0, 0, target->size.width(), target->size.height());
  // The target's top left is the smaller picture's; its far edges fall
  // within the picture's last pixels.
  static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, state.picture->texture());
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (replaces) {
    gl.glDisable(GL_BLEND);
  } else {
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  stretch->bind();
  stretch->setUniformValue("picture", 0);
  stretch->setUniformValue("reach", QVector2D(static_cast<float>(target->size.width() * resolution / size.width()),
                                              static_cast<float>(target->size.height() * resolution / size.height())));
  stretch->enableAttributeArray(0);
  stretch->setAttributeArray(0, GL_FLOAT, quad, 2);
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  stretch->disableAttributeArray(0);
  stretch->release();
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  painter.endNativePainting();
  if (planned.depths > 0) state.scaledDepths.drawn(scaledTarget, size, pass.first + planned.depths);
  return true;
}

bool clearWallpaperTarget(QPainter& painter, const QColor& color) {
  const std::optional<Target> target = targetOf(painter);
  if (!target) return false;
  const Premultiplied clear = premultiplied(color, 1);
  painter.beginNativePainting();
  target->gl->glDisable(GL_SCISSOR_TEST);
  target->gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  target->gl->glClearColor(clear[0], clear[1], clear[2], clear[3]);
  target->gl->glClear(GL_COLOR_BUFFER_BIT);
  painter.endNativePainting();
  return true;
}

}  // namespace Orvanta
