/*
 * Computes where desktop panels and columns sit and how tall they are, and turns points into text
 * and back. The functions keep no state: each result depends on the arguments and on fixed
 * spacings. Rectangles are in desktop points with y growing upwards, so a QRectF's top() is the
 * lower edge on screen and its bottom() the upper one.
 */
#include "app/kit/geometry/DesktopColumnGeometry.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "core/NumberFormat.h"

namespace Orvanta {

namespace {
constexpr double columnHeightMargin = 48;
constexpr double minimumColumnHeight = 200;
constexpr double heightWithoutScreen = 852;
}  // namespace

double maximumPanelHeight(const std::optional<DesktopScreen>& screen) {
  if (!screen) return heightWithoutScreen;
  // A visible height of 1000 gives 952; one of 220 would give 172 and is raised to 200.
  return std::max(screen->visibleFrame.height() - columnHeightMargin, minimumColumnHeight);
}

QRectF desktopPanelArea(const DesktopScreen& screen) { return screen.frame.intersected(screen.visibleFrame); }

QPointF clampedOrigin(QPointF origin, QSizeF size, const QRectF& area) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. With an area from 0 to 1000, a panel 300 wide asked at 900 lands at 700; one 1200
  // wide is pinned to 0.
  const double x = std::clamp(origin.x(), area.left(), std::max(area.right() - size.width(), area.left()));
  // QRectF's bottom() is the larger y, which is the top edge in desktop points.
  const double y = std::clamp(origin.y(), area.top(), std::max(area.bottom() - size.height(), area.top()));
  return {x, y};
}

QRectF constrainedDesktopPanelFrame(const QRectF& frame, const std::optional<DesktopScreen>& screen) {
  if (!screen) return frame;
  return QRectF(clampedOrigin(frame.topLeft(), frame.size(), desktopPanelArea(*screen)), frame.size());
}

double snappedGridDistance(double distance) {
  // A negative distance, from an origin already past the edge, becomes 0 and so lands flush with
  // that edge.
  return std::max(0.0, std::round(distance / desktopGridSpacing) * desktopGridSpacing);
}

QPointF snappedColumnOrigin(QPointF origin, QSizeF size, const QRectF& area, DesktopSide side, DesktopCorner corner) {
  const double minX = area.left(), maxX = area.right(), minY = area.top(), maxY = area.bottom();
  double x = origin.x();
  double y = origin.y();
  if (side == DesktopSide::left) {
    x = minX + snappedGridDistance(x - minX);
  } else {
    // The gap to the right edge is snapped, not x itself, so the column's right side keeps its
    // grid distance whatever its width. The top corners below do the same with height.
    x = maxX - size.width() - snappedGridDistance(maxX - x - size.width());
  }
  if (isTop(corner)) {
    y = maxY - size.height() - snappedGridDistance(maxY - y - size.height());
  } else {
    y = minY + snappedGridDistance(y - minY);
  }
  return {x, y};
}

QPointF insetCornerOrigin(QSizeF size, const QRectF& visibleFrame, bool right, bool top) {
  const double x = right ? visibleFrame.right() - size.width() - desktopColumnInset
                         : visibleFrame.left() + desktopColumnInset;
  const double y = top ? visibleFrame.bottom() - size.height() - desktopColumnInset
                       : visibleFrame.top() + desktopColumnInset;
  return {x, y};
}

double sharedColumnTop(double anchorTop, double tallerHeight, const QRectF& area) {
  // Raises the shared top until the taller column fits above the lower edge, but never past the
  // upper one: in an area from 0 to 800, an anchor of 500 with a height of 600 gives 600.
  return std::min(std::max(area.top() + tallerHeight, anchorTop), area.bottom());
}

double fittedPanelHeight(double estimated, const std::vector<std::optional<double>>& measuredOfVisibleSides,
                         double maximumHeight) {
  if (measuredOfVisibleSides.empty()) return estimated;
  double largest = 0;
  for (const auto& measured : measuredOfVisibleSides) {
    // One side not yet measured makes the whole answer the estimate, which is returned without the
    // maximum applied. Measured heights of 300 and 420 under a maximum of 400 give 400.
    if (!measured) return estimated;
    largest = std::max(largest, *measured);
  }
  return std::min(largest, maximumHeight);
}

QString pointString(QPointF point) {
  const auto number = [](double value) {
    return QString::fromStdString(KestrelwoodCore::jsonNumber(value));
  };
  return QStringLiteral("{%1, %2}").arg(number(point.x()), number(point.y()));
}

std::optional<QPointF> pointFromString(const QString& text) {
  const QString trimmed = text.trimmed();
  if (!trimmed.startsWith(u'{') || !trimmed.endsWith(u'}')) return std::nullopt;
  const QStringList parts = trimmed.mid(1, trimmed.size() - 2).split(u',');
  if (parts.size() != 2) return std::nullopt;
  const auto x = KestrelwoodCore::parseDouble(parts[0].trimmed().toStdString());
  const auto y = KestrelwoodCore::parseDouble(parts[1].trimmed().toStdString());
  if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
  return QPointF(*x, *y);
}

std::vector<double> gridLineOffsets(double length) {
  std::vector<double> offsets;
  // Offsets cover the first half of the length, its midpoint included; a length below 1 gives
  // none.
  for (double d = 0.5; d <= length / 2; d += desktopGridSpacing) offsets.push_back(d);
  return offsets;
}

}  // namespace Orvanta
