#include "app/info/flights/views/FlightsViews.h"

#include "app/info/flights/views/DesktopFlightTrackerModule.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

void installFlightsViews() {
  registerModuleView(DesktopModule::flightTracker, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto tracker = std::dynamic_pointer_cast<AviationstackFlightTracker>(model.flightTrackerClient);
    // Without its client (a test's model) the card is its empty frame.
    if (!tracker) return new QWidget(parent);
    return new DesktopFlightTrackerModule(model, std::move(tracker), parent);
  });
}

}  // namespace Orvanta
