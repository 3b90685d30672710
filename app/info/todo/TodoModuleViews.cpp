#include "app/info/todo/TodoModuleViews.h"

#include "app/info/todo/DesktopTodoListModule.h"
#include "app/kit/module-views/ModuleViewFactory.h"

namespace Orvanta {

void installTodoModuleViews() {
  registerModuleView(DesktopModule::todoList,
                     [](AppModel& model, QWidget* parent) { return new DesktopTodoListModule(model, parent); });
}

}  // namespace Orvanta
