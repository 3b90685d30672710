#include "app/audio/dj-deck/views/DJDeckViews.h"

#include "app/audio/dj-deck/views/DesktopDJDeckModule.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

void installDJDeckViews() {
  registerModuleView(DesktopModule::djDeck, [](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopDJDeckModule(model, parent);
  });
  // The virtual record's hints.
  registerGlyphSymbol(QStringLiteral("arrow.up.and.down"), QStringLiteral("↕"));
  registerGlyphSymbol(QStringLiteral("keyboard"), QStringLiteral("⌨"));
  registerGlyphSymbol(QStringLiteral("metronome"), QStringLiteral("♩"));
  registerGlyphSymbol(QStringLiteral("escape"), QStringLiteral("⎋"));
}

}  // namespace Orvanta
