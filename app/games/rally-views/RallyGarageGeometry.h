#pragma once
// The garage's arithmetic, shared by its drawings and their pointers: the
// chassis top view's scale and body drag, the wheelbase fit, the assembly
// plan's scale, marker rectangles, hit test and drag, the locker's labels
// and the placement readout. Pure; any thread.
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "app/games/rally-engine/RallyRecords.h"

namespace Orvanta {

// How a garage control reads and writes the setup being edited.
struct RallySetupBinding {
  std::function<Rally::RallySetup()> get;
  std::function<void(const Rally::RallySetup&)> set;
};

namespace RallyGarageGeometry {

// Points per metre of the chassis top view: a 7.5 x 4.5 m area fits.
double topViewScale(QSizeF area);
// A point (x across, z along, metres) of the top view.
QPointF topViewPoint(QSizeF area, double scale, double x, double z);
// The body (length, width) a drag from `start` to `now` shapes.
std::pair<double, double> draggedBody(QPointF start, QPointF now, double scale);

// Raises the wheelbase to what the axles and wheel radius need, capped at 4.8 m.
void fitWheelbase(Rally::RallySetup& setup);

// Points per metre of the assembly plan: a 7.5 x 5 m area fits.
double planScale(QSizeF area);
// A mount's marker: at least 26 x 24 points, centred on its mount point.
QRectF markerRect(const Rally::RallySetup& setup, const Rally::RallyModule& module, QSizeF area);
// The mount a press at `point` picks: the selected one among the hits, else
// the last hit (drawn on top).
std::optional<int> hitMount(const Rally::RallySetup& setup, std::optional<int> selected, QSizeF area, QPointF point);
// The normalised (x, z) a drag to `point` asks for (unclamped, unsnapped);
// none for an area of no size.
std::optional<std::pair<double, double>> draggedMount(const Rally::RallySetup& setup, QSizeF area, QPointF point);
// A placement as a whole percentage, halves away from zero.
int placementPercent(double value);

// "Rare", "Uncommon" or "Common".
QString rarity(double roll);
// "Engine", "Suspension", "Tires", "Paint", "Trim".
QString slotLabel(Rally::RallyPartSlot slot);

}  // namespace RallyGarageGeometry
}  // namespace Orvanta
