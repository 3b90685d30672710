/*
 * Registers the maker of the visualizer's card; when it runs, the model's service is cast to its
 * concrete type, and a failed cast hands the card null, which it accepts.
 */
#include "app/audio/visualizer/views/AudioVisualizerViews.h"

#include "app/audio/visualizer/SystemAudioVisualizerService.h"
#include "app/audio/visualizer/views/DesktopAudioVisualizerModule.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

void installAudioVisualizerViews() {
  registerModuleView(DesktopModule::audioVisualizer, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* service = dynamic_cast<SystemAudioVisualizerService*>(model.systemAudioVisualizer());
    return new DesktopAudioVisualizerModule(model, service, true, parent);
  });
}

}  // namespace Orvanta
