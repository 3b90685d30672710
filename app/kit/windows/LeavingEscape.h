#pragma once
// Escape leaves a view that covers the desktop (Rado Redozuz's full desktop,
// an expanded module), but a popup open inside it (a menu, a combo box's
// list, an invitation) sees its keys through the view's shortcut first:
// there Escape closes the popup and the view stays.
#include <functional>

class QWidget;

namespace Orvanta {

void installLeavingEscape(QWidget& view, std::function<void()> leave);

}  // namespace Orvanta
