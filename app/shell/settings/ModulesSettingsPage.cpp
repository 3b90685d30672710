/*
 * Builds one page that edits SettingsViewState and is redrawn from its signals. The picker and the
 * card headers only write the user's choice into the state; the change signals then set the picker
 * and the cards, so a change made elsewhere shows in the same way. Card bodies are built by
 * cardBody() each time a card opens, and they fix the edited display at that moment, which is why
 * a change of display rebuilds the open ones. Scroll requests arrive by signal or when the page is
 * shown, and are carried out one event loop turn later.
 */
#include "app/shell/settings/ModulesSettingsPage.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "app/kit/cards/DesktopOnboardingControlling.h"
#include "app/kit/cards/ModuleDiscovery.h"
#include "app/kit/cards/ModuleDiscoveryViews.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/model/AppModel.h"
#include "app/shell/settings/ModuleDocumentation.h"
#include "app/shell/settings/ModuleSettingsContent.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/shell/settings/SettingsViewState.h"

namespace Orvanta {

QString title(DesktopDisplayContext context) {
  return context == DesktopDisplayContext::external ? settingsText("External display") : settingsText("Built-in display");
}

// Keeps `state` by reference and takes the model from it, so both must outlive the page.
ModulesSettingsPage::ModulesSettingsPage(SettingsViewState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("builtInModulesPage"));
  AppModel& model = state.model();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  // The layout goes onto `content` before scrollingPage() hands it to the scroll area:
  // QScrollArea::setWidget() expects a widget that already has its layout.
  auto* column = pageColumn(content);
  scroll_ = static_cast<QScrollArea*>(scrollingPage(content, this));
  outer->addWidget(scroll_);

  auto* editing = new SettingsSection(content);
  auto* picker = new SegmentedPicker(settingsText("Editing dashboard"), editing);
  picker->setObjectName(QStringLiteral("editingDashboardPicker"));
  const QString hint = settingsText("Module visibility and side changes are saved to the selected display preset.");
  picker->setToolTip(hint);
  picker->setAccessibleDescription(hint);
  // Each option's tag is the context's enum value as an int; `chosen` and setCurrent() below cast
  // by the same rule, so the three must change together.
  for (const auto context : {DesktopDisplayContext::primary, DesktopDisplayContext::external}) {
    picker->addOption(title(context), static_cast<int>(context));
  }
  picker->chosen = [this](int tag) { state_.setDesktopModuleEditingContext(static_cast<DesktopDisplayContext>(tag)); };
  editing->add(labelledRow(settingsText("Editing dashboard"), {}, picker, editing));
  column->addWidget(editing);
  follow(&model, editing, [&model, editing] { editing->setVisible(model.desktopDisplayMode() == DesktopDisplayMode::separate); },
         &AppModel::desktopDisplayModeChanged);
  follow(&state_, picker, [this, picker] { picker->setCurrent(static_cast<int>(state_.desktopModuleEditingContext())); },
         &SettingsViewState::desktopModuleEditingContextChanged);
  // Asked once, while the page is built: with no controller there is no button, and the pointer
  // found here is the one each later click uses.
  if (auto* onboarding = sharedDesktopOnboardingController()) {
    auto* arrange = new QPushButton(settingsText("Arrange modules"), content);
    arrange->setObjectName(QStringLiteral("arrangeModules"));
    connect(arrange, &QPushButton::clicked, this, [this, &model, onboarding] {
      // The external choice counts only while the displays have separate layouts.
      onboarding->arrangeModules(model, state_.effectiveEditingContext());
    });
    column->addWidget(arrange);
  }

  for (const auto module : desktopModulePresentationOrder()) {
    // The card keeps this function and calls it at each opening, so no module's settings are built
    // here.
    auto* card = new SettingsDisclosure(title(module), moduleDocumentationSymbol(module),
                                        [this, module](QWidget* p) { return cardBody(module, p); }, content);
    card->setObjectName(QStringLiteral("moduleCard.") + rawValueString(module));
    card->toggled = [this, module](bool open) { state_.setModuleExpanded(module, open); };
    cards_.emplace(module, card);
    column->addWidget(card);
  }
  column->addStretch(1);
  // Goes over all cards for any change; setExpanded() returns early for a card already in the
  // wanted state, so an open body is not rebuilt by a neighbour's toggle.
  follow(&state_, this, [this] {
    for (const auto& [module, card] : cards_) card->setExpanded(state_.isModuleExpanded(module));
  }, &SettingsViewState::expandedModulesChanged);
  // The desktop buttons of open cards act on the edited display: remake them.
  const auto remakeOpenCards = [this] {
    // Closing first is needed, as setExpanded(true) on an open card keeps the old body. This does
    // not call `toggled`, so the state's expanded modules stay as they are.
    for (const auto& [module, card] : cards_) {
      if (!card->isExpanded()) continue;
      card->setExpanded(false);
      card->setExpanded(true);
    }
  };
  connect(&state_, &SettingsViewState::desktopModuleEditingContextChanged, this, remakeOpenCards);
  connect(&model, &AppModel::desktopDisplayModeChanged, this, remakeOpenCards);
  connect(&state_, &SettingsViewState::settingsScrollTargetChanged, this, &ModulesSettingsPage::scrollToSettingsTarget);
}

SettingsDisclosure* ModulesSettingsPage::card(DesktopModule module) const {
  // Null for a module that has no card, that is, one absent from desktopModulePresentationOrder().
  const auto found = cards_.find(module);
  return found == cards_.end() ? nullptr : found->second;
}

QWidget* ModulesSettingsPage::cardBody(DesktopModule module, QWidget* parent) {
  auto* body = new QWidget(parent);
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  rows->addWidget(captionLabel(gettingStartedText(module), body));
  auto* controls = new QWidget(body);
  auto* row = new QHBoxLayout(controls);
  row->setContentsMargins(0, 0, 0, 0);
  auto* open = new QPushButton(settingsText("Open"), controls);
  connect(open, &QPushButton::clicked, this, [this, module] { openModuleFromSettings(module); });
  // The display is passed as a value at this moment; remakeOpenCards in the constructor replaces
  // the button when that display may have changed.
  auto* desktop = new ModuleDesktopButton(state_.model(), module, state_.effectiveEditingContext(),
                                          ModuleButtonLabel::titleAndIcon, controls);
  // A plain button beside the bordered ones: no panel under the pointer.
  if (auto* tool = qobject_cast<QToolButton*>(desktop->button())) drawWithoutPanel(*tool);
  auto* help = new QPushButton(settingsText("Getting started"), controls);
  connect(help, &QPushButton::clicked, this, [this, module] { state_.setHelpModule(module); });
  // Small controls, centred on the row, at the style's spacing.
  for (QWidget* control : std::initializer_list<QWidget*>{open, desktop, help}) {
    setSmallControlSize(*control);
    row->addWidget(control, 0, Qt::AlignVCenter);
  }
  row->addStretch(1);
  rows->addWidget(controls);
  rows->addWidget(moduleSettingsContent(module, state_, body));
  return body;
}

// The same steps as the module search's.
void ModulesSettingsPage::openModuleFromSettings(DesktopModule module) { state_.model().openModuleFromMenu(module); }

void ModulesSettingsPage::scrollToSettingsTarget() {
  const auto target = state_.settingsScrollTarget();
  if (!target) return;
  // The target is copied into the lambda because the local optional is gone when it runs. With
  // `this` as context, the call is dropped if the page is destroyed first.
  QTimer::singleShot(0, this, [this, request = *target] {
    auto* target = card(request.module);
    if (!target) return;
    // Settles pending layout so that the card's position is current. A card at y 640 sets the bar
    // to 640, or to the bar's maximum, say 500, when less than a page follows it.
    scroll_->widget()->layout()->activate();
    scroll_->verticalScrollBar()->setValue(target->mapTo(scroll_->widget(), QPoint(0, 0)).y());
  });
}

// Covers a target that was set before the page was shown; without one the call does nothing.
void ModulesSettingsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  scrollToSettingsTarget();
}

}  // namespace Orvanta
