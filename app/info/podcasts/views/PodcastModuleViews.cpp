/*
 * Registers the builder for the podcasts card, which asks the model for its catcher when a card is
 * built.
 */
#include "app/info/podcasts/views/PodcastModuleViews.h"

#include <QLabel>

#include "app/info/podcasts/PodcastCatcherModel.h"
#include "app/info/podcasts/views/DesktopPodcastModule.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

void installPodcastViews() {
  registerModuleView(DesktopModule::podcasts, [](AppModel& model, QWidget* parent) -> QWidget* {
    if (auto* catcher = dynamic_cast<PodcastCatcherModel*>(model.podcastCatcher())) {
      return new DesktopPodcastModule(model, *catcher, parent);
    }
    // Reached when the catcher is null or of another type: the card is then an empty label.
    return new QLabel(parent);
  });
}

}  // namespace Orvanta
