#include "app/shell/wallpapers/views/WallpaperTerrainMesh.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numeric>

#include "app/shell/wallpapers/views/AnimatedWallpaperScenes.h"

namespace Orvanta {

namespace {

// The terrain's projection, as the primitive path makes it, in device
// pixels: turned by the time, then an affine map of the turned corner and
// its elevation (the wallpaper's tilted view or the lander's camera). Rows
// go top down in the target's memory (the image's order, not OpenGL's), so
// the read-back needs no mirroring.
#define ORVANTA_TERRAIN_PROJECTION                                                               \
  "uniform highp vec2 turn;\n"                                                                    \
  "uniform highp vec2 origin;\n"                                                                  \
  "uniform highp vec2 alongX;\n"                                                                  \
  "uniform highp vec2 alongY;\n"                                                                  \
  "uniform highp vec2 alongE;\n"                                                                  \
  "uniform highp vec2 toClip;\n"                                                                  \
  "highp vec2 project(highp vec3 p) {\n"                                                          \
  "  highp float rx = p.x * turn.x - p.y * turn.y;\n"                                             \
  "  highp float ry = p.y * turn.x + p.x * turn.y;\n"                                             \
  "  return origin + rx * alongX + ry * alongY + p.z * alongE;\n"                                 \
  "}\n"                                                                                           \
  "highp vec4 clip(highp vec2 q) { return vec4(q.x * toClip.x - 1.0, q.y * toClip.y - 1.0, 0.0, 1.0); }\n"

const char* const cellVertexShader = ORVANTA_TERRAIN_PROJECTION
    "attribute highp vec3 corner;\n"
    "attribute lowp vec4 color;\n"
    "attribute highp vec4 apart;\n"
    "varying lowp vec4 paint;\n"
    "varying highp vec4 edges;\n"
    "void main() { paint = color; edges = apart; gl_Position = clip(project(corner)); }\n";
// The grid's lines lie on the cells' edges: each cell paints the line's
// share of its own pixels over its paint, so the grid costs no triangles
// of its own. A pixel's distances to its cell's four edges, in pixels, come
// interpolated from the corners (worked out per triangle for the frame's
// projection, see `edgeDistances`): derivatives, lengths and divisions per
// pixel were half of a software renderer's frame. The nearest edge decides,
// since a line's cover only falls with the distance. Colours go out blue
// first, the painter's byte order, so that the read-back is a plain copy
// (the blend treats the channels alike).
const char* const cellFragmentShader =
    "uniform lowp vec4 line;\n"
    "uniform highp float halfWidth;\n"
    "varying lowp vec4 paint;\n"
    "varying highp vec4 edges;\n"
    "void main() {\n"
    "  highp vec2 near = min(edges.xz, edges.yw);\n"
    "  highp float d = min(near.x, near.y);\n"
    "  highp float covered = clamp(min(d + halfWidth, 0.5) - max(d - halfWidth, -0.5), 0.0, 1.0);\n"
    "  gl_FragColor = (line * covered + paint * (1.0 - line.a * covered)).bgra;\n"
    "}\n";
#undef ORVANTA_TERRAIN_PROJECTION

std::unique_ptr<QOpenGLShaderProgram> linked(const char* vertex, const char* fragment,
                                              std::initializer_list<const char*> attributes) {
  auto program = std::make_unique<QOpenGLShaderProgram>();
  program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex);
  program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment);
  int location = 0;
  for (const char* name : attributes) program->bindAttributeLocation(name, location++);
  if (!program->link()) return nullptr;
  return program;
}

QVector4D premultiplied(const QColor& color) {
  const auto a = static_cast<float>(color.alphaF());
  return {static_cast<float>(color.redF()) * a, static_cast<float>(color.greenF()) * a,
          static_cast<float>(color.blueF()) * a, a};
}

constexpr int cellStride = 3;  // x, y, elevation; the paint and the edges' distances apart
// A cell's two triangles, by its corners (top left, top right, bottom
// right, bottom left); each has vertices of its own, since a pixel's
// distance to an edge depends on the triangle it lies in.
constexpr std::array<int, 6> triangleCorners{0, 1, 2, 0, 2, 3};
// The corners' place within their cell.
constexpr std::array<std::array<double, 2>, 4> withinCell{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

}  // namespace

void fitTerrainTarget(std::unique_ptr<QOpenGLFramebufferObject>& target, QSize box) {
  if (target && target->width() >= box.width() && target->height() >= box.height()) return;
  const auto tiles = [](int pixels, int now) { return (std::max(pixels, now) + 63) / 64 * 64; };
  const QSize size(tiles(box.width(), target ? target->width() : 0), tiles(box.height(), target ? target->height() : 0));
  target = std::make_unique<QOpenGLFramebufferObject>(size);
}

QImage readTerrainRows(QOpenGLFunctions& gl, const QRect& box, double ratio) {
  QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.glReadPixels(box.x(), box.y(), box.width(), box.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  image.setDevicePixelRatio(ratio);
  return image;
}

WallpaperTerrainMesh::WallpaperTerrainMesh() {
  cells_ = linked(cellVertexShader, cellFragmentShader, {"corner", "color", "apart"});
  linked_ = cells_ && cellVertices_.create() && cellPaint_.create() && highlightPaint_.create() &&
            cellEdges_.create() && cellOrder_.create();
}

WallpaperTerrainMesh::~WallpaperTerrainMesh() = default;

void WallpaperTerrainMesh::makeBuffers(const TerrainMeshFrame& frame) {
  const auto& c = frame.configuration;
  const int n = static_cast<int>(std::clamp<std::int64_t>(c.terrainDetail, 1, 100));
  const int side = n + 1;
  cellsPerSide_ = n;
  cornerX_.assign(static_cast<std::size_t>(side * side), 0);
  cornerY_.assign(cornerX_.size(), 0);
  elevation_.assign(cornerX_.size(), 0);
  auto& elevation = elevation_;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(j * side + i);
      const double u = static_cast<double>(i) / n, v = static_cast<double>(j) / n;
      cornerX_[k] = 2 * u - 1;
      cornerY_[k] = 2 * v - 1;
      elevation[k] = static_cast<float>(frame.terrain->sample(u, v));
    }
  }
  const auto point = [&](std::vector<float>& into, int k) {
    const auto index = static_cast<std::size_t>(k);
    into.insert(into.end(), {static_cast<float>(cornerX_[index]), static_cast<float>(cornerY_[index]),
                             elevation[index]});
  };

  // Two triangles a cell, from the primitive path's corners; its paint on each.
  std::vector<float> cells, paints;
  cells.reserve(static_cast<std::size_t>(n * n) * triangleCorners.size() * cellStride);
  paints.reserve(static_cast<std::size_t>(n * n) * triangleCorners.size() * 4);
  shades_.clear();
  for (int r = 0; r < n; ++r) {
    for (int col = 0; col < n; ++col) {
      const int k = r * side + col;
      const std::array<int, 4> corners{k, k + 1, k + side + 1, k + side};
      const auto e = [&](int which) { return static_cast<double>(elevation[static_cast<std::size_t>(corners[which])]); };
      shades_.push_back(AnimatedWallpaperScenes::terrainCellShade(c, e(0), e(1), e(2), e(3)));
      const QVector4D paint = premultiplied(shades_.back().color(c));
      for (const int which : triangleCorners) {
        point(cells, corners[static_cast<std::size_t>(which)]);
        paints.insert(paints.end(), {paint.x(), paint.y(), paint.z(), paint.w()});
      }
    }
  }
  cellVertices_.bind();
  cellVertices_.allocate(cells.data(), static_cast<int>(cells.size() * sizeof(float)));
  cellPaint_.bind();
  cellPaint_.allocate(paints.data(), static_cast<int>(paints.size() * sizeof(float)));
  cellPaint_.release();

  ++buffersMade_;
}

void WallpaperTerrainMesh::highlight(const AnimatedWallpaperScenes::TerrainHighlight& ring,
                                     const DesktopAnimatedWallpaperConfiguration& c) {
  const int n = cellsPerSide_;
  highlighted_.clear();
  highlighted_.reserve(shades_.size() * triangleCorners.size() * 4);
  for (int r = 0; r < n; ++r) {
    for (int col = 0; col < n; ++col) {
      const auto& shade = shades_[static_cast<std::size_t>(r * n + col)];
      const double u = static_cast<double>(col) / n, v = static_cast<double>(r) / n;
      std::array<QVector4D, 3> stops;
      for (std::size_t s = 0; s < 3; ++s) {
        const double offset = 0.5 * static_cast<double>(s) / n;
        const double sample = ring(u + offset, v + offset);
        const double q = std::isfinite(sample) ? std::clamp(sample, 0.0, 1.0) : 0.0;
        const double fade = 1 - 0.35 * q;
        stops[s] = premultiplied(wallpaperColor(shade.hue, shade.saturation * fade * fade,
                                                std::min(shade.brightness + 0.46 * q, 1.0),
                                                std::min(c.opacity * (0.7 + 3.02 * q), 1.0)));
      }
      // Corners: top left, top right, bottom right, bottom left.
      constexpr std::array<std::size_t, 4> cornerStop{0, 1, 2, 1};
      for (const int which : triangleCorners) {
        const QVector4D& stop = stops[cornerStop[static_cast<std::size_t>(which)]];
        highlighted_.insert(highlighted_.end(), {stop.x(), stop.y(), stop.z(), stop.w()});
      }
    }
  }
}

void WallpaperTerrainMesh::edgeDistances() {
  // Within a triangle a cell's coordinates change at one rate per pixel,
  // so the distance to an edge, in pixels, is the coordinate over the
  // length of its gradient, which the corners' places on screen give.
  const int n = cellsPerSide_, side = n + 1;
  edges_.clear();
  edges_.reserve(static_cast<std::size_t>(n * n) * triangleCorners.size() * 4);
  for (int r = 0; r < n; ++r) {
    for (int col = 0; col < n; ++col) {
      const int k = r * side + col;
      const std::array<int, 4> corners{k, k + 1, k + side + 1, k + side};
      for (std::size_t triangle = 0; triangle < triangleCorners.size(); triangle += 3) {
        std::array<std::size_t, 3> which{};
        for (std::size_t v = 0; v < 3; ++v) which[v] = static_cast<std::size_t>(triangleCorners[triangle + v]);
        const auto& a = placed_[static_cast<std::size_t>(corners[which[0]])];
        const auto& b = placed_[static_cast<std::size_t>(corners[which[1]])];
        const auto& q = placed_[static_cast<std::size_t>(corners[which[2]])];
        const double e1x = b[0] - a[0], e1y = b[1] - a[1], e2x = q[0] - a[0], e2y = q[1] - a[1];
        const double area = e1x * e2y - e1y * e2x;
        // The rate of one of the cell's coordinates, at least 1e-6 a pixel.
        const auto rate = [&](std::size_t axis) {
          const double d1 = withinCell[which[1]][axis] - withinCell[which[0]][axis];
          const double d2 = withinCell[which[2]][axis] - withinCell[which[0]][axis];
          const double gx = d1 * e2y - d2 * e1y, gy = d2 * e1x - d1 * e2x;
          const double length = std::sqrt(gx * gx + gy * gy) / std::abs(area);
          return std::isfinite(length) ? std::max(length, 0.000001) : 0.0;
        };
        const double ru = rate(0), rv = rate(1);
        for (std::size_t v = 0; v < 3; ++v) {
          const auto& [u, w] = withinCell[which[v]];
          // A triangle of no area shows no pixel.
          if (ru == 0 || rv == 0) {
            edges_.insert(edges_.end(), {0.0F, 0.0F, 0.0F, 0.0F});
            continue;
          }
          edges_.insert(edges_.end(), {static_cast<float>(u / ru), static_cast<float>((1 - u) / ru),
                                       static_cast<float>(w / rv), static_cast<float>((1 - w) / rv)});
        }
      }
    }
  }
}

bool WallpaperTerrainMesh::prepare(const TerrainMeshFrame& frame) {
  if (!linked_ || frame.terrain == nullptr) return false;
  const auto& c = frame.configuration;
  Key key{frame.terrain->values, c.terrainDetail, c.hue, c.opacity};
  if (!key_ || *key_ != key) {
    makeBuffers(frame);
    key_ = std::make_unique<Key>(std::move(key));
  }
  return true;
}

WallpaperTerrainMesh::Projection WallpaperTerrainMesh::projection(const TerrainMeshFrame& frame) {
  const double ratio = frame.devicePixelRatio > 0 ? frame.devicePixelRatio : 1;
  Projection p;
  p.width = frame.width * ratio;
  p.height = frame.height * ratio;
  const double theta = 0.34 * frame.t;
  p.cosT = std::cos(theta);
  p.sinT = std::sin(theta);
  const double scale = 0.285 * std::min(frame.width, frame.height) * ratio;
  const double elevation = frame.configuration.terrainElevation;
  if (const auto& camera = frame.camera) {
    // The scene is 80 units across, heights 40 × 0.46 × elevation; the
    // camera turns it by its yaw about its target, then tips it by its elevation.
    const double k = scale / 40 * camera->zoom, lift = 40 * 0.46 * elevation;
    const double cy = std::cos(camera->yaw), sy = std::sin(camera->yaw);
    const double ce = std::cos(camera->elevation), se = std::sin(camera->elevation);
    const double down = k / std::cos(camera->baseElevation);
    const auto& target = camera->target;
    // right = dx cy − dz sy, forward = dx sy + dz cy, up = se forward − ce dy,
    // with dx = 40 rx − target x, dz = 40 ry − target z, dy = lift e − target y.
    const double right0 = -target.x * cy + target.z * sy, forward0 = -target.x * sy - target.z * cy;
    p.origin = {p.width / 2 + k * right0, 0.53 * p.height + down * (se * forward0 + ce * target.y)};
    p.alongX = {k * 40 * cy, down * se * 40 * sy};
    p.alongY = {-k * 40 * sy, down * se * 40 * cy};
    p.alongE = {0, -down * ce * lift};
    p.depth = {ce * 40 * sy, ce * 40 * cy, se * lift};
    return p;
  }
  p.origin = {p.width / 2, frame.height * (frame.lift + 0.53) * ratio};
  p.alongX = {scale, 0};
  p.alongY = {0, scale * frame.configuration.terrainTilt};
  p.alongE = {0, -0.46 * scale * elevation};
  return p;
}

QRect WallpaperTerrainMesh::coveredBox(const TerrainMeshFrame& frame) {
  if (!prepare(frame)) return {};
  const Projection p = projection(frame);
  if (!(p.width >= 1 && p.height >= 1)) return {};
  // The corners projected as the vertex shader does, widened by the grid's
  // quads and a pixel for rounding.
  double left = p.width, top = p.height, right = 0, bottom = 0;
  for (std::size_t k = 0; k < cornerX_.size(); ++k) {
    const double rx = cornerX_[k] * p.cosT - cornerY_[k] * p.sinT;
    const double ry = cornerY_[k] * p.cosT + cornerX_[k] * p.sinT;
    const auto [x, y] = p.at(rx, ry, elevation_[k]);
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  const double ratio = frame.devicePixelRatio > 0 ? frame.devicePixelRatio : 1;
  const double margin = AnimatedWallpaperScenes::terrainGridWidth / 2 * ratio + 2;
  const QRect covered(QPoint(static_cast<int>(std::floor(left - margin)), static_cast<int>(std::floor(top - margin))),
                      QPoint(static_cast<int>(std::ceil(right + margin)), static_cast<int>(std::ceil(bottom + margin))));
  return covered.intersected(
      QRect(0, 0, static_cast<int>(std::lround(p.width)), static_cast<int>(std::lround(p.height))));
}

bool WallpaperTerrainMesh::draw(QOpenGLFunctions& gl, const TerrainMeshFrame& frame) {
  const double ratio = frame.devicePixelRatio > 0 ? frame.devicePixelRatio : 1;
  return draw(gl, frame,
              QRect(0, 0, static_cast<int>(std::lround(frame.width * ratio)),
                    static_cast<int>(std::lround(frame.height * ratio))));
}

bool WallpaperTerrainMesh::draw(QOpenGLFunctions& gl, const TerrainMeshFrame& frame, const QRect& area) {
  if (!prepare(frame)) return false;
  const auto& c = frame.configuration;
  const int n = cellsPerSide_, side = n + 1;
  const double ratio = frame.devicePixelRatio > 0 ? frame.devicePixelRatio : 1;
  const Projection p = projection(frame);
  if (!(p.width >= 1 && p.height >= 1)) return false;
  if (area.isEmpty()) return true;

  // The painter's order: far cells first, ties in row-major order.
  std::vector<double> depth(cornerX_.size());
  placed_.resize(cornerX_.size());
  for (std::size_t k = 0; k < depth.size(); ++k) {
    const double rx = cornerX_[k] * p.cosT - cornerY_[k] * p.sinT;
    const double ry = cornerY_[k] * p.cosT + cornerX_[k] * p.sinT;
    depth[k] = p.depth[0] * rx + p.depth[1] * ry + p.depth[2] * elevation_[k];
    placed_[k] = p.at(rx, ry, elevation_[k]);
  }
  edgeDistances();
  std::vector<std::pair<double, int>> cells;
  cells.reserve(static_cast<std::size_t>(n * n));
  for (int r = 0; r < n; ++r) {
    for (int col = 0; col < n; ++col) {
      const auto k = static_cast<std::size_t>(r * side + col);
      const auto s = static_cast<std::size_t>(side);
      cells.emplace_back((depth[k] + depth[k + 1] + depth[k + s + 1] + depth[k + s]) / 4, r * n + col);
    }
  }
  std::ranges::stable_sort(cells, {}, &std::pair<double, int>::first);
  order_.clear();
  order_.reserve(cells.size() * 6);
  for (const auto& [cellDepth, cell] : cells) {
    const auto first = static_cast<std::uint16_t>(cell * triangleCorners.size());
    for (std::uint16_t vertex = 0; vertex < triangleCorners.size(); ++vertex)
      order_.push_back(static_cast<std::uint16_t>(first + vertex));
  }

  // The area's corner goes to the target's origin.
  const QVector2D turn(static_cast<float>(p.cosT), static_cast<float>(p.sinT));
  const auto vector = [](const std::array<double, 2>& v) {
    return QVector2D(static_cast<float>(v[0]), static_cast<float>(v[1]));
  };
  const QVector2D origin = vector({p.origin[0] - area.x(), p.origin[1] - area.y()});
  const QVector2D toClip(static_cast<float>(2.0 / area.width()), static_cast<float>(2.0 / area.height()));

  // The whole target is cleared (see fitTerrainTarget).
  gl.glViewport(0, 0, area.width(), area.height());
  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_STENCIL_TEST);
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glDisable(GL_CULL_FACE);
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glClearColor(0, 0, 0, 0);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  gl.glEnable(GL_BLEND);
  gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  const auto uniforms = [&](QOpenGLShaderProgram& program) {
    program.setUniformValue("turn", turn);
    program.setUniformValue("origin", origin);
    program.setUniformValue("alongX", vector(p.alongX));
    program.setUniformValue("alongY", vector(p.alongY));
    program.setUniformValue("alongE", vector(p.alongE));
    program.setUniformValue("toClip", toClip);
  };
  cells_->bind();
  uniforms(*cells_);
  cells_->setUniformValue("halfWidth", static_cast<float>(AnimatedWallpaperScenes::terrainGridWidth / 2 * ratio));
  cells_->setUniformValue("line", premultiplied(AnimatedWallpaperScenes::terrainGridColor(c, frame.pulse)));
  cellVertices_.bind();
  for (int a = 0; a < 3; ++a) cells_->enableAttributeArray(a);
  cells_->setAttributeBuffer(0, GL_FLOAT, 0, 3, cellStride * sizeof(float));
  cellEdges_.bind();
  cellEdges_.allocate(edges_.data(), static_cast<int>(edges_.size() * sizeof(float)));
  cells_->setAttributeBuffer(2, GL_FLOAT, 0, 4, 4 * sizeof(float));
  if (frame.highlight) {
    highlight(*frame.highlight, c);
    highlightPaint_.bind();
    highlightPaint_.allocate(highlighted_.data(), static_cast<int>(highlighted_.size() * sizeof(float)));
  } else {
    cellPaint_.bind();
  }
  cells_->setAttributeBuffer(1, GL_FLOAT, 0, 4, 4 * sizeof(float));
  cellOrder_.bind();
  cellOrder_.allocate(order_.data(), static_cast<int>(order_.size() * sizeof(std::uint16_t)));
  gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(order_.size()), GL_UNSIGNED_SHORT, nullptr);
  cellOrder_.release();
  for (int a = 0; a < 3; ++a) cells_->disableAttributeArray(a);
  cells_->release();
  return true;
}

}  // namespace Orvanta
