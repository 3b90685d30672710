#include "app/chat/AIChatModuleViews.h"

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/chat/AIChatSymbols.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {
// The detached panel's root asks the factory with itself as the parent.
AIChatViewPlacement placementFor(const QWidget* parent) {
  return parent && parent->objectName() == QStringLiteral("detachedChatRoot") ? AIChatViewPlacement::detachedPanel
                                                                               : AIChatViewPlacement::dashboardStack;
}
}  // namespace

void installAIChatModuleViews() {
  installAIChatSymbols();
  registerModuleView(DesktopModule::aiChat, [](AppModel& model, QWidget* parent) -> QWidget* {
    auto* session = dynamic_cast<AIChatSessionModel*>(model.aiChatSession());
    return new DesktopAIChatModuleView(model, session, placementFor(parent), parent);
  });
  registerPinnedChatControls([](AppModel& model, QWidget* parent) -> QWidget* {
    auto* session = dynamic_cast<AIChatSessionModel*>(model.aiChatSession());
    auto* controls = new DesktopAIChatModuleView(model, session, AIChatViewPlacement::pinnedControls, parent);
    controls->setObjectName(QStringLiteral("pinnedChatControls"));
    return controls;
  });
}

}  // namespace Orvanta
