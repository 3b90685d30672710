#pragma once
// How tall one module is in its expanded presentation, from the model
// alone: a base per kind scaled by the text size, plus a fixed 28 points.
// Close to the column estimate, but it counts the note and rorirEvizar and
// ignores a detached chat. Main thread (reads the model); never fails.
#include "app/common/DesktopModule.h"

namespace Orvanta {

class AppModel;

// The fixed part, in points, also added to a height the content reports.
inline constexpr double expandedContentMargin = 28;

double desktopExpandedModuleEstimatedHeight(const AppModel& model, DesktopModule module);

}  // namespace Orvanta
