/*
 * Registers a builder that gives the card a system clock of its own and a null client when the
 * model's client is not an XPostClient.
 */
#include "app/info/x-feed/views/XFeedModuleViews.h"

#include "app/info/x-feed/views/DesktopXPostModule.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

void installXFeedViews() {
  registerModuleView(DesktopModule::xFeed, [](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopXPostModule(model, std::dynamic_pointer_cast<XPostClient>(model.xPostClient),
                                  std::make_shared<SystemClock>(), parent);
  });
}

}  // namespace Orvanta
