#include "app/chat/AIChatModuleViews.h"

#include <QHBoxLayout>
#include <QPointer>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/chat/AIChatSymbols.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/created-modules/programs/views/ModuleVisualResources.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {
// The detached panel's root asks the factory with itself as the parent.
AIChatViewPlacement placementFor(const QWidget* parent) {
  return parent && parent->objectName() == QStringLiteral("detachedChatRoot") ? AIChatViewPlacement::detachedPanel
                                                                               : AIChatViewPlacement::dashboardStack;
}
// The detached panel's chat exists only while the panel's module may be
// seen (isModuleVisualResourceActive); the title row keeps a place for the
// chat's buttons, filled each time the chat is made.
QWidget* detachedChat(AppModel& model, QWidget* parent) {
  auto* buttons = new QWidget(parent);
  buttons->setObjectName(QStringLiteral("detachedChatTitleButtons"));
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  QPointer<QWidget> place(buttons);
  auto* resources = new ModuleVisualResources(
      false,
      [&model, place](QWidget* holder) -> QWidget* {
        auto* session = dynamic_cast<AIChatSessionModel*>(model.aiChatSession());
        auto* chat = new DesktopAIChatModuleView(model, session, AIChatViewPlacement::detachedPanel, holder);
        if (QWidget* header = moduleTitleAccessory(chat); header && place) {
          place->layout()->addWidget(header);
          // The buttons go with the chat they belong to.
          QObject::connect(chat, &QObject::destroyed, header, &QObject::deleteLater);
        }
        return chat;
      },
      parent);
  resources->setObjectName(QStringLiteral("detachedChatContent"));
  resources->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setModuleTitleAccessory(resources, buttons);
  resources->follow(model, DesktopModule::aiChat);
  return resources;
}

}  // namespace

void installAIChatModuleViews() {
  installAIChatSymbols();
  registerModuleView(DesktopModule::aiChat, [](AppModel& model, QWidget* parent) -> QWidget* {
    if (placementFor(parent) == AIChatViewPlacement::detachedPanel) return detachedChat(model, parent);
    auto* session = dynamic_cast<AIChatSessionModel*>(model.aiChatSession());
    return new DesktopAIChatModuleView(model, session, AIChatViewPlacement::dashboardStack, parent);
  });
  registerPinnedChatControls([](AppModel& model, QWidget* parent) -> QWidget* {
    auto* session = dynamic_cast<AIChatSessionModel*>(model.aiChatSession());
    auto* controls = new DesktopAIChatModuleView(model, session, AIChatViewPlacement::pinnedControls, parent);
    controls->setObjectName(QStringLiteral("pinnedChatControls"));
    return controls;
  });
}

}  // namespace Orvanta
