/*
 * Parks the focus on the view itself while its focused child is disabled, then hands it back
 * unless the focus has moved elsewhere or the child is gone.
 */
#include "app/created-modules/programs/views/ModuleHeldFocus.h"

namespace Orvanta {

void ModuleHeldFocus::hold(QWidget& view, const QWidget* staysEnabled) {
  QWidget* focused = view.window()->focusWidget();
  if (!focused || focused == staysEnabled || !view.isAncestorOf(focused)) return;
  held_ = focused;
  view.setFocus(Qt::OtherFocusReason);
}

void ModuleHeldFocus::release(QWidget& view) {
  if (held_ && view.window()->focusWidget() == &view && held_->isEnabled()) held_->setFocus(Qt::OtherFocusReason);
  held_ = nullptr;
}

}  // namespace Orvanta
