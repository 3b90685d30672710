#pragma once
// The fractal terrain drawn from vertex buffers made once per configuration:
// the cells' two triangles with their corners' elevations and paint; a
// small vertex shader turns and projects them with the frame's time, so a
// frame costs one sort of the cells' painter's order, the corners' places
// on screen, an upload of the indices and of each vertex's distances to its
// cell's edges, and one draw. The grid's thin lines lie on the cells' edges
// and each cell's fragments add their share of them (on a software renderer
// a thin triangle per segment cost as much as the cells), so the target
// needs no multisampling; the terrain's outer edge gets the inner half of
// its line. While a highlight runs the cells' paint is worked out again
// each frame, corner by corner (the primitive path's gradient along each
// cell's diagonal, its middle stop on the two other corners). Through the
// lander's camera the same buffers serve: only the projection's uniforms,
// the edges' distances and the cells' order change.
//
// Owner: the wallpaper's render thread, with its context current when it
// is made, draws and is destroyed. Thread: that context's.
// Fails only by `draw` returning false (the shaders did not link).
#include <QColor>
#include <QImage>
#include <QRect>
#include <QOpenGLBuffer>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>

#include <array>
#include <memory>
#include <vector>

#include <optional>

#include "app/common/DesktopAnimatedWallpaper.h"
#include "app/interfaces/games/LunarLanderCamera.h"
#include "app/terrain/FractalTerrainHeightMap.h"
#include "app/shell/wallpapers/views/AnimatedWallpaperScenes.h"

class QOpenGLFunctions;

namespace Orvanta {

struct TerrainMeshFrame {
  const FractalTerrainHeightMap* terrain = nullptr;
  DesktopAnimatedWallpaperConfiguration configuration;
  double t = 0;
  std::optional<AnimatedWallpaperScenes::TerrainHighlight> highlight;
  double pulse = 0;
  double lift = 0;
  double width = 0, height = 0;  // logical pixels
  double devicePixelRatio = 1;
  // Seen through the lander's camera instead of the wallpaper's own view.
  std::optional<LunarLanderCamera> camera;
};

// A target for a frame's covered box: one of about its size is cleared
// whole (a clear of part of a target is drawn as a quad over tiles loaded
// first, on a software renderer the dearest step of a frame). Made or grown
// by whole tiles, so it is rarely made again.
void fitTerrainTarget(std::unique_ptr<QOpenGLFramebufferObject>& target, QSize box);

// The bound framebuffer's `box` of a frame the mesh drew, as a premultiplied
// image with `ratio`: a plain copy, no mirroring or swizzling.
QImage readTerrainRows(QOpenGLFunctions& gl, const QRect& box, double ratio);


class WallpaperTerrainMesh {
 public:
  WallpaperTerrainMesh();
  ~WallpaperTerrainMesh();
  WallpaperTerrainMesh(const WallpaperTerrainMesh&) = delete;
  WallpaperTerrainMesh& operator=(const WallpaperTerrainMesh&) = delete;

  // The part of the frame the terrain covers (device pixels, y down, within
  // the frame); empty when it covers nothing or cannot be drawn.
  QRect coveredBox(const TerrainMeshFrame& frame);
  // Clears the bound framebuffer to transparent and draws the frame's `area`
  // (device pixels, y down) at its origin; the target is at least as large.
  // Rows go top down in the target's memory and colours in the painter's
  // byte order (`readTerrainRows` takes them as they lie).
  bool draw(QOpenGLFunctions& gl, const TerrainMeshFrame& frame, const QRect& area);
  // The whole frame, into a target of its size.
  bool draw(QOpenGLFunctions& gl, const TerrainMeshFrame& frame);
  // The shaders linked and the buffers were made.
  bool isLinked() const { return linked_; }
  // How many times the buffers were made (tests: once per configuration).
  int buffersMade() const { return buffersMade_; }

 private:
  struct Key {
    std::array<double, FractalTerrainHeightMap::side * FractalTerrainHeightMap::side> heights{};
    std::int64_t detail = 0;
    double hue = 0, opacity = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  // Where the frame's corners go, device pixels: a corner turned by the
  // time to (rx, ry) with elevation e lands at origin + rx × alongX +
  // ry × alongY + e × alongE, and lies at depth · (rx, ry, e) (far first).
  // Both views are affine, the lander's camera too.
  struct Projection {
    double width = 0, height = 0;
    double cosT = 1, sinT = 0;
    std::array<double, 2> origin{}, alongX{}, alongY{}, alongE{};
    std::array<double, 3> depth{0, 1, 0};
    std::array<double, 2> at(double rx, double ry, double e) const {
      return {origin[0] + rx * alongX[0] + ry * alongY[0] + e * alongE[0],
              origin[1] + rx * alongX[1] + ry * alongY[1] + e * alongE[1]};
    }
  };
  static Projection projection(const TerrainMeshFrame& frame);
  // The buffers for the frame's configuration; false where nothing draws.
  bool prepare(const TerrainMeshFrame& frame);
  void makeBuffers(const TerrainMeshFrame& frame);
  void highlight(const AnimatedWallpaperScenes::TerrainHighlight& ring,
                 const DesktopAnimatedWallpaperConfiguration& configuration);
  // Each vertex's distances, in pixels, to its cell's left, right, top and
  // bottom edge, from the corners' places on screen (`placed_`).
  void edgeDistances();

  std::unique_ptr<QOpenGLShaderProgram> cells_;
  bool linked_ = false;
  QOpenGLBuffer cellVertices_{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer cellPaint_{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer highlightPaint_{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer cellEdges_{QOpenGLBuffer::VertexBuffer};
  QOpenGLBuffer cellOrder_{QOpenGLBuffer::IndexBuffer};
  std::unique_ptr<Key> key_;
  int cellsPerSide_ = 0;
  std::vector<double> cornerX_, cornerY_;  // the grid's points, -1...1
  std::vector<float> elevation_;
  std::vector<AnimatedWallpaperScenes::TerrainCellShade> shades_;  // a cell's, row-major
  std::vector<float> highlighted_;
  std::vector<std::array<double, 2>> placed_;  // the frame's corners on screen, device pixels
  std::vector<float> edges_;
  std::vector<std::uint16_t> order_;
  int buffersMade_ = 0;
};

}  // namespace Orvanta
