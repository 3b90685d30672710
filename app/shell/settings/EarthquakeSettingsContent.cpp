/*
 * Builds the earthquake count stepper and keeps it in step with the model in both directions. A
 * user's change goes straight to the model, and the model's change signal brings the value back
 * with the stepper's signals blocked. A separate handler enables or disables the stepper according
 * to the layout being edited.
 */
#include "app/shell/settings/EarthquakeSettingsContent.h"

#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/shell/settings/SettingsRows.h"
#include "app/shell/settings/SettingsViewState.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace Orvanta {

QWidget* earthquakeSettingsContent(SettingsViewState& state, QWidget* parent) {
  AppModel& model = state.model();
  QVBoxLayout* rows = nullptr;
  auto* body = rowsColumn(parent, rows);
  body->setObjectName(QStringLiteral("earthquakeSettings"));
  auto* stepper = new QSpinBox(body);
  keepWheelForScrolling(stepper);
  stepper->setObjectName(QStringLiteral("earthquakesShown"));
  stepper->setRange(2, 8);
  stepper->setSingleStep(1);
  QObject::connect(stepper, &QSpinBox::valueChanged, body, [&model](int count) { model.setEarthquakeDisplayCount(count); });
  // The row's title names the stepper; its value says the count.
  stepper->setAccessibleName(settingsText("Earthquakes shown"));
  auto* row = labelledRow(stepper->accessibleName(), {}, stepper, body);
  rows->addWidget(row);
  rows->addWidget(captionLabel(settingsText("Uses the location configured under Modules → Local weather."), body));
  follow(&model, stepper, [&model, stepper] {
    // Without the blocker, setValue would emit valueChanged and write the count back to the model.
    // The range still applies: a model count of 12 would show as 8 while the model kept 12.
    const QSignalBlocker blocker(stepper);
    stepper->setValue(model.earthquakeDisplayCount());
    stepper->setSuffix(settingsText(" most recent"));
  }, &AppModel::earthquakeDisplayCountChanged);
  // Only the layout being edited decides; the count stays either way.
  const auto enable = [&state, &model, stepper] {
    stepper->setEnabled(model.desktopLayout(state.effectiveEditingContext()).isVisible(DesktopModule::earthquakes));
  };
  // Visibility can change through the model's layouts or through the page switching to another
  // editing context, so enable listens to both objects.
  follow(&model, stepper, enable, &AppModel::showsEarthquakesModuleChanged, &AppModel::desktopLayoutPresetsChanged,
         &AppModel::desktopDisplayModeChanged);
  QObject::connect(&state, &SettingsViewState::desktopModuleEditingContextChanged, stepper, enable);
  return body;
}

}  // namespace Orvanta
