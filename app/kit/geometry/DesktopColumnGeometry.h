#pragma once
// The arithmetic of the desktop columns: sizes, the clamp into a screen, the
// 40-point grid, the corner defaults, the shared top edge of a column pair
// and the stored origin's text form. Desktop points, y upwards (see
// ScreenProvider.h). Pure; any thread.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

#include "app/common/DesktopTypes.h"
#include "app/kit/geometry/ScreenProvider.h"

namespace Orvanta {

inline constexpr double desktopColumnWidth = 358;
inline constexpr double desktopColumnInset = 24;
inline constexpr double desktopGridSpacing = 40;
// Heights within this much count as unchanged.
inline constexpr double desktopHeightTolerance = 0.5;

// The usable column height: visible height − 48, at least 200; 852 without a screen.
double maximumPanelHeight(const std::optional<DesktopScreen>& screen);

// The screen's frame ∩ its visible frame.
QRectF desktopPanelArea(const DesktopScreen& screen);

// The origin moved into `area`; a panel larger than the area keeps its left
// or bottom edge on the area's edge.
QPointF clampedOrigin(QPointF origin, QSizeF size, const QRectF& area);

// The frame clamp of every desktop panel: unchanged without a screen.
QRectF constrainedDesktopPanelFrame(const QRectF& frame, const std::optional<DesktopScreen>& screen);

// A distance from an edge rounded to the nearest multiple of 40 (halves away
// from zero), never below 0.
double snappedGridDistance(double distance);

// Snaps a column's distances from its own side edge and from the corner's
// top or bottom edge to the grid, then rebuilds the origin from those edges.
QPointF snappedColumnOrigin(QPointF origin, QSizeF size, const QRectF& area, DesktopSide side, DesktopCorner corner);

// 24 points in from the edges that meet at (right, top) of `visibleFrame`.
QPointF insetCornerOrigin(QSizeF size, const QRectF& visibleFrame, bool right, bool top);

// The common top edge of a column pair: at least the area's bottom plus the
// taller panel, at most the area's top.
double sharedColumnTop(double anchorTop, double tallerHeight, const QRectF& area);

// The column height: the largest measured height of the visible sides (at
// most `maximumHeight`) once every visible side has one, else `estimated`.
double fittedPanelHeight(double estimated, const std::vector<std::optional<double>>& measuredOfVisibleSides,
                         double maximumHeight);

// "{x, y}" as the stored origins hold them; reading refuses anything else.
QString pointString(QPointF point);
std::optional<QPointF> pointFromString(const QString& text);

// Offsets 0.5, 40.5, 80.5, ... up to half of `length`: the grid's lines from
// each edge.
std::vector<double> gridLineOffsets(double length);

}  // namespace Orvanta
