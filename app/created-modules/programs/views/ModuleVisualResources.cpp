/*
 * Decides when costly module visuals may exist, and builds or deletes them to match. follow() ties
 * the model's signals to setActive(), which calls the factory on the way in and deletes the
 * content on the way out. The property helpers are separate: they carry a yes or no down a widget
 * tree and do not drive setActive().
 */
#include "app/created-modules/programs/views/ModuleVisualResources.h"

#include <QVariant>
#include <QVBoxLayout>

#include "app/model/AppModel.h"

namespace Orvanta {

bool isModuleVisualResourceActive(const AppModel& model, DesktopModule module) {
  if (module == DesktopModule::rorirEvizar || model.fullDesktopModule() || !model.isModuleExpanded(module)) return false;
  // Opened from the search or the menu, a module's panel shows without the
  // columns and without the module on the desktop.
  if (model.menuLaunchedModule() == module) return true;
  return model.showsDesktopTemperaturePanel() && model.desktopLayout(DesktopDisplayContext::primary).isVisible(module);
}

namespace {

constexpr const char* activeProperty = "orvantaModuleVisualResourcesActive";

}  // namespace

void setModuleVisualResourcesActive(QWidget& container, bool active) { container.setProperty(activeProperty, active); }

bool moduleVisualResourcesActive(const QWidget& widget) {
  for (const QWidget* w = &widget; w; w = w->parentWidget()) {
    // An unset property gives an invalid QVariant, which keeps "not set" apart from "set to
    // false". The nearest setting wins: true on an inner container hides false on an outer one.
    const QVariant value = w->property(activeProperty);
    if (value.isValid()) return value.toBool();
  }
  return true;
}

ModuleVisualResources::ModuleVisualResources(bool isActive, Factory content, QWidget* parent)
    : QWidget(parent), factory_(std::move(content)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  setActive(isActive);
}

void ModuleVisualResources::setActive(bool active) {
  // Returns only when the content matches the state too. If active but without content, because
  // the factory gave null or the widget was deleted elsewhere, another setActive(true) tries the
  // build again without a signal.
  if (active == active_ && (active_ == (content_ != nullptr))) return;
  const bool changed = active != active_;
  active_ = active;
  // Emitted before the content is deleted or built, so a directly connected slot still sees the
  // old content().
  if (changed) emit activeChanged(active);
  if (!active) {
    delete content_.data();
    return;
  }
  if (!content_ && factory_) {
    content_ = factory_(this);
    if (content_) layout()->addWidget(content_);
  }
}

void ModuleVisualResources::follow(AppModel& model, DesktopModule module) {
  const auto refresh = [this, &model, module] { setActive(isModuleVisualResourceActive(model, module)); };
  // Hiding an expanded module collapses it first, so the expansion signal
  // also covers the layout.
  for (auto signal : {&AppModel::showsDesktopTemperaturePanelChanged, &AppModel::fullDesktopModuleChanged,
                      model.moduleExpansionChangedSignal(module), &AppModel::desktopLayoutPresetsChanged,
                      &AppModel::menuLaunchedModuleChanged})
    connect(&model, signal, this, refresh);
  // The signals report later changes only, so the present state is applied once here.
  refresh();
}

}  // namespace Orvanta
