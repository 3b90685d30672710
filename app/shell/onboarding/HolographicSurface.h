#pragma once
// The turning illustrations of the launch screen's two choice cards: a
// fractal landscape under a luminous grid (voice), and a tilted miniature
// desktop with two module stacks, a small landscape and a sweeping band of
// light (graphical). A frame is a pure function of the time and the size.
//
// Thread: any thread with its own painter. Nothing fails.
#include <QPointF>
#include <QSizeF>

#include <vector>

#include "app/terrain/AnimatedWallpaperRenderer.h"

class QPainter;

namespace Orvanta::HolographicSurface {

inline constexpr int meshSide = 25;

// The landscape's turn in radians: 0.34 × 0.65 × (time mod 10000).
double turnAngle(double time);
// The 25 × 25 projected points, row-major, around `origin` at scale `k`.
std::vector<AnimatedWallpaperRenderer::ProjectedTerrainPoint> landscapePoints(double time, QPointF origin, double k);
// The left edge of the graphical picture's band, in screen space: it crosses
// from -150 to 110 once every 7 seconds.
double sweepLeft(double time);

// One frame into `painter` over (0, 0, size).
void render(QPainter& painter, QSizeF size, bool voice, double time);

}  // namespace Orvanta::HolographicSurface
