#include "app/system/SystemModuleViews.h"

#include "app/shell/ModuleViewFactory.h"

namespace Orvanta {

void installSystemModuleViews() {
  // Each utility module adds its registerModuleView(...) line here.
}

}  // namespace Orvanta
