#pragma once
// The wallpaper's strokes and fills as plain triangles in device pixels
// (x, y pairs, three points each), for drawing them straight through
// OpenGL. Overlapping triangles are expected: the drawing blends each
// primitive once per sample. Pure functions; any thread.
#include <QPainterPath>
#include <QTransform>

#include <optional>
#include <vector>

#include "app/shell/wallpapers/views/WallpaperFrame.h"

namespace Orvanta {

// How far a mitre may reach from its corner, in widths, as pens count it.
inline constexpr double wallpaperMiterLimit = 10;

// The triangles covering a stroke of `width` along `path` mapped by
// `transform`, with round or flat caps and round or mitre joins as `ends`
// says; curves are flattened.
std::vector<float> strokeTriangles(const QPainterPath& path, double width, WallpaperPrimitive::Ends ends,
                                   const QTransform& transform);

inline std::vector<float> roundStrokeTriangles(const QPainterPath& path, double width, const QTransform& transform) {
  return strokeTriangles(path, width, WallpaperPrimitive::Ends::round, transform);
}

// The triangles covering `path` filled by its rule, fanned from each
// subpath's mean point; none when a fan would not cover it exactly (a
// subpath not star-shaped around that point, subpaths wound both ways, or
// overlaps under the odd-even rule).
struct FillTriangles {
  std::vector<float> triangles;
  bool overlaps = false;  // some sample lies under more than one triangle
};
std::optional<FillTriangles> fillTriangles(const QPainterPath& path, const QTransform& transform);

}  // namespace Orvanta
