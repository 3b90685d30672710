#pragma once
// A frame's primitives drawn straight through OpenGL, for a painter on Qt's
// OpenGL paint engine. Qt's engine stencils each path and then blends its
// paint over the path's whole bounding box, one draw each; on a software
// rasteriser that costs about a full-screen fill per long stroke or large
// blob. Here each primitive's own triangles carry its colour or gradient,
// the primitives of one kind of paint go out in one draw, and the depth
// test (one depth per primitive, falling in drawing order) lets each sample
// of a primitive blend once, however its triangles overlap. On a target
// without samples the triangles smooth their own edges (a fragment covered
// by its pixel's share of the stroke or the fill's edge), and a thin round
// stroke or a dot goes as one quad a segment whose fragments find their own
// distance to the line (far fewer of the small triangles a software
// rasteriser sets up one by one).
//
// Thread: the painter's (the GUI thread).
#include <QPainter>

#include <span>

#include "app/shell/wallpapers/views/WallpaperFrame.h"

namespace Orvanta {

// Draws the leading primitives that this pass takes, at `opacity`, and
// returns how many: none where the painter is not on OpenGL, has a clip or
// another composition mode, or its target lacks a depth buffer; it stops
// at a primitive it cannot draw exactly (a gradient of more than three
// stops, a fill a fan does not cover, a rotating or stretching transform).
std::size_t drawWallpaperPrimitives(QPainter& painter, std::span<const WallpaperPrimitive> primitives,
                                    double opacity);

// Draws all of `primitives` at `resolution` (below 1) of the painter's
// pixels into a target of its own, without samples, and stretches that over
// the painter's, for frames of soft paint only: a fraction of the pixels to
// blend. With `replaces` the stretched picture replaces what the target
// held, clearing it. False and nothing drawn where the pass does not take
// every primitive.
bool drawWallpaperPrimitivesScaled(QPainter& painter, std::span<const WallpaperPrimitive> primitives,
                                   double opacity, double resolution, bool replaces);

// Clears the painter's whole OpenGL target to `color` (premultiplied as the
// pass blends); false where the pass cannot draw into it.
bool clearWallpaperTarget(QPainter& painter, const QColor& color);

}  // namespace Orvanta
