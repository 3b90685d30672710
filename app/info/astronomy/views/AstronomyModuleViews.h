#pragma once
// Installs the astronomy views: the moon and tide cards, the moon's expanded
// view and its Rado Redozuz atlas. The tide card fetches through `tides`
// (the regional tide client); the atlas finds the workspace through the
// model. Main thread, once at start, before any card is built.
#include "app/info/astronomy/views/TideDashboardView.h"

namespace Orvanta {

void installAstronomyViews(TideFetch tides);

}  // namespace Orvanta
