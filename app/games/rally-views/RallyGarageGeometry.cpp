/*
 * Converts between metres on the buggy and points on the garage's two drawings. Both drawings
 * centre the buggy, with z running to the right and x downwards. hitMount tests the rectangles
 * that markerRect gives, and draggedMount turns a point back into a placement at the same
 * planScale, so a change of scale or axes must reach them all.
 */
#include "app/games/rally-views/RallyGarageGeometry.h"

#include <algorithm>
#include <cmath>

namespace Orvanta::RallyGarageGeometry {

double topViewScale(QSizeF area) { return std::min(area.width() / 7.5, area.height() / 4.5); }

QPointF topViewPoint(QSizeF area, double scale, double x, double z) {
  return {area.width() / 2 + scale * z, area.height() / 2 + scale * x};
}

std::pair<double, double> draggedBody(QPointF start, QPointF now, double scale) {
  // Without a usable scale (zero, negative or not a number) the smallest body is returned. At 100
  // points per metre, a drag of 300 by 20 gives length 3.0 and width 0.35, raised from 0.2.
  if (!(scale > 0)) return {2.0, 0.35};
  const double length = std::clamp(std::fabs(now.x() - start.x()) / scale, 2.0, 5.5);
  const double width = std::clamp(std::fabs(now.y() - start.y()) / scale, 0.35, 3.0);
  return {length, width};
}

void fitWheelbase(Rally::RallySetup& setup) {
  // Neighbouring wheels need a diameter between axles: radius 0.5 with 3 axles needs 2.0. The cap
  // is applied last and wins over this minimum.
  const double minimum = 2 * setup.wheelRadius * (setup.axles - 1);
  setup.wheelbase = std::min(std::max(setup.wheelbase, minimum), 4.8);
}

double planScale(QSizeF area) { return std::min(area.width() / 7.5, area.height() / 5); }

QRectF markerRect(const Rally::RallySetup& setup, const Rally::RallyModule& module, QSizeF area) {
  const double s = planScale(area);
  const Rally::Vec3 size = Rally::size(module.kind);
  const double width = std::max(s * size.z, 26.0);
  const double height = std::max(s * size.x, 24.0);
  const Rally::Vec3 mount = setup.mountPoint(module.x, module.z, module.kind);
  const QPointF centre(area.width() / 2 + s * mount.z, area.height() / 2 + s * mount.x);
  return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

std::optional<int> hitMount(const Rally::RallySetup& setup, std::optional<int> selected, QSizeF area, QPointF point) {
  std::optional<int> last;
  bool selectedHit = false;
  for (const auto& module : setup.modules) {
    if (!markerRect(setup, module, area).contains(point)) continue;
    last = module.id;
    if (selected && module.id == *selected) selectedHit = true;
  }
  if (selectedHit) return selected;
  return last;
}

std::optional<std::pair<double, double>> draggedMount(const Rally::RallySetup& setup, QSizeF area, QPointF point) {
  const double s = planScale(area);
  if (!(s > 0) || setup.bodyWidth <= 0 || setup.bodyLength <= 0) return std::nullopt;
  // Half the body counts as 1: with a body 2 m wide at 100 points per metre, 50 points below the
  // centre gives x = 0.5.
  const double x = (point.y() - area.height() / 2) / (setup.bodyWidth * s / 2);
  const double z = (point.x() - area.width() / 2) / (setup.bodyLength * s / 2);
  return std::pair{x, z};
}

int placementPercent(double value) { return int(std::round(value * 100)); }

QString rarity(double roll) {
  if (roll > 0.8) return QStringLiteral("Rare");
  if (roll > 0.45) return QStringLiteral("Uncommon");
  return QStringLiteral("Common");
}

QString slotLabel(Rally::RallyPartSlot slot) {
  QString raw = QString::fromUtf8(Rally::rawValue(slot).data(), qsizetype(Rally::rawValue(slot).size()));
  if (!raw.isEmpty()) raw[0] = raw[0].toUpper();
  return raw;
}

}  // namespace Orvanta::RallyGarageGeometry
