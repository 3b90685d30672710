/*
 * Registers under DesktopModule::djDeck a factory that builds a DesktopDJDeckModule on the given
 * parent, which as its QObject parent owns it.
 */
#include "app/audio/dj-deck/views/DJDeckViews.h"

#include "app/audio/dj-deck/views/DesktopDJDeckModule.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

void installDJDeckViews() {
  registerModuleView(DesktopModule::djDeck, [](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopDJDeckModule(model, parent);
  });
}

}  // namespace Orvanta
