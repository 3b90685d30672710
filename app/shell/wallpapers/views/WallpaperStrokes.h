#pragma once
// Translucent round strokes of one colour drawn straight through OpenGL,
// for a painter on Qt's OpenGL paint engine. Qt's engine stencils such a
// stroke and then blends the colour over the path's whole bounding box; on
// a software rasteriser one long stroke then costs about a full-screen fill.
// Here the stroke's own triangles (segment quads, round joins and caps) go
// into the stencil and are drawn again where it is set, so each sample is
// blended once, as with Qt's engine, over the stroke's own area only.
//
// Thread: the painter's (the GUI thread). Nothing fails: where the painter
// is not on OpenGL or its target has no stencil, draw() returns false and
// has drawn nothing.
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <span>
#include <vector>

namespace Orvanta {

struct WallpaperStroke {
  const QPainterPath* path = nullptr;
  QColor color;
  double width = 1;
};

// The triangles (x, y pairs, three points each) covering a round-capped,
// round-joined stroke of `width` along `path` mapped by `transform`; curves
// are flattened. Overlapping triangles are expected.
std::vector<float> roundStrokeTriangles(const QPainterPath& path, double width, const QTransform& transform);

// Draws `strokes` in order at `opacity`, each blended once per sample.
bool drawWallpaperStrokes(QPainter& painter, std::span<const WallpaperStroke> strokes, double opacity);

}  // namespace Orvanta
