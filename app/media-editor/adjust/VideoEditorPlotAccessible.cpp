/*
 * Creates, keeps and finally unregisters the accessible children of a painted plot.
 */
#include "app/media-editor/adjust/VideoEditorPlotAccessible.h"

#include <algorithm>

namespace Orvanta {

VideoEditorPlotAccessible::~VideoEditorPlotAccessible() {
  for (auto* point : points_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(point));
}

QAccessibleInterface* VideoEditorPlotAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  // Points are made in order up to the index: asking first for 3 also makes 0, 1 and 2.
  while (points_.size() <= std::size_t(index)) {
    QAccessibleInterface* point = makePoint(points_.size());
    QAccessible::registerAccessibleInterface(point);
    points_.push_back(point);
  }
  return points_[std::size_t(index)];
}

int VideoEditorPlotAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto at = std::find(points_.begin(), points_.end(), child);
  // The list never shrinks, so a kept point past the plot's present count is reported as no child.
  return at == points_.end() || at - points_.begin() >= childCount() ? -1 : static_cast<int>(at - points_.begin());
}

}  // namespace Orvanta
