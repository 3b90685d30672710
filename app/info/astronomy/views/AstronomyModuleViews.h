#pragma once
// Installs the astronomy views: the moon and tide cards, the moon's expanded
// view and its Rado Redozuz atlas. The tide card fetches through `tides`
// (the regional tide client); the atlas finds the workspace through the
// model. The tide card asks again when `areaNotices` says the area map
// arrived. Main thread, once at start, before any card is built.
#include <QPointer>

#include "app/info/astronomy/views/TideDashboardView.h"
#include "app/info/weather/JMAForecastAreaMap.h"

namespace Orvanta {

void installAstronomyViews(TideFetch tides, QPointer<JMAForecastAreaNotices> areaNotices = {});

}  // namespace Orvanta
