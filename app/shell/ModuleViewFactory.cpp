#include "app/shell/ModuleViewFactory.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/shell/AppModel.h"
#include "app/shell/DesktopContentMetrics.h"

namespace Orvanta {

double moduleViewHeight(const AppModel& model, DesktopModule module) {
  if (module == DesktopModule::notepad) return desktopNoteSectionHeight(model);
  return desktopModuleEstimatedHeight(model, module).value_or(0) * desktopLayoutScale(model.appFontSize());
}

QWidget* moduleView(DesktopModule module, AppModel& model, QWidget* parent) {
  // Every kind's own view arrives with its module; until then each shows the
  // frame that its card lays its title row and controls over.
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("moduleView.") + rawValueString(module));
  view->setFixedHeight(static_cast<int>(std::ceil(moduleViewHeight(model, module))));
  return view;
}

}  // namespace Orvanta
