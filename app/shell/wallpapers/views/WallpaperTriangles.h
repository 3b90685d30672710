#pragma once
// The wallpaper's strokes and fills as plain triangles in device pixels
// (x, y pairs, three points each), for drawing them straight through
// OpenGL. Overlapping triangles are expected: the drawing blends each
// primitive once per sample. Pure functions; any thread.
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/shell/wallpapers/views/WallpaperFrame.h"

namespace Orvanta {

// How far a mitre may reach from its corner, in widths, as pens count it.
inline constexpr double wallpaperMiterLimit = 10;

// How far either side of a pixel's centre the drawing's cover looks (the
// pass's shaders count with it).
inline constexpr double smoothedCoverReach = 0.35;
// A stroke's half width in the target's pixels, which its smoothed
// triangles' distances and the pass's cover share.
inline double strokeHalfWidth(double width, const QTransform& transform) {
  return width * std::sqrt(std::abs(transform.determinant())) / 2;
}

// Triangles with their shared corners once each (a stroke's segment has
// eight for its six triangles, a fan one centre): `vertices` as x, y or,
// smoothed, x, y, d; `indices` three a triangle.
struct IndexedTriangles {
  std::vector<float> vertices;
  std::vector<std::uint32_t> indices;
};

// The triangles covering a stroke of `width` along `path` mapped by
// `transform`, with round or flat caps and round or mitre joins as `ends`
// says; curves are flattened. `smoothed`, for a target without samples,
// whose edges the triangles smooth themselves: the stroke grown by `fringe`
// each side, each vertex with its signed distance from the centre line
// after its x and y (x, y, d), so that a fragment's cover follows from the
// distance and the half width; a stroke wider than the cover's window comes
// as its core first, then its rims.
IndexedTriangles indexedStrokeTriangles(const QPainterPath& path, double width, WallpaperPrimitive::Ends ends,
                                        const QTransform& transform, bool smoothed, double fringe);

// A round-ended stroke as one quad a segment, for a fragment stage that
// finds its own distance to the line: each quad reaches `reach` past the
// half width all round, and each corner comes as x, y, then its place from
// the segment's start along and across it, the segment's length, and the
// points before its start and after its end in that frame (those of the
// neighbouring segments; the start or end itself where there is none). A
// fragment nearer a neighbouring segment is left to that one's quad, so a
// bend is round and seamless and each sample is drawn by its nearest
// segment. A single point is a round dot.
inline constexpr int lineQuadStride = 9;
IndexedTriangles roundStrokeQuads(const QPainterPath& path, double width, const QTransform& transform, double reach);

// A fill of a single circle as the quad of a dot of its radius (target
// pixels), as `roundStrokeQuads` makes one; none for any other path.
struct CircleQuad {
  IndexedTriangles mesh;
  double radius = 0;
};
std::optional<CircleQuad> circleQuad(const QPainterPath& path, const QTransform& transform, double reach);

// The triangles covering `path` filled by its rule, fanned from each
// subpath's mean point; none when a fan would not cover it exactly (a
// subpath not star-shaped around that point, subpaths wound both ways, or
// overlaps under the odd-even rule).
//
// `smoothed`: the fill's edges are strips `fillFringe` outside them, drawn
// after the fans, their distances those of a line of half width
// `fillEdgeHalfWidth` (the fans' 0 lies inside it): the cover falls from
// half on the edge to none `smoothedCoverReach` out. Vertices as x, y, d;
// always overlapping.
inline constexpr double fillFringe = 0.5;
inline constexpr double fillEdgeHalfWidth = 1;
struct IndexedFill {
  IndexedTriangles mesh;
  bool overlaps = false;  // some sample lies under more than one triangle
};
std::optional<IndexedFill> indexedFillTriangles(const QPainterPath& path, const QTransform& transform, bool smoothed);

}  // namespace Orvanta
