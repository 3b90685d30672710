/*
 * Builds a column panel around its view, which fills it without margins; adding the view to the
 * layout makes it the panel's child, destroyed with it.
 */
#include "app/shell/desktop/KeyableDesktopPanel.h"

#include <QVBoxLayout>

#include "app/shell/desktop/DesktopDashboardView.h"

namespace Orvanta {

KeyableDesktopPanel::KeyableDesktopPanel(const ScreenProvider& screens, DesktopDashboardView* content, QWidget* parent)
    : TopEdgeMovableDesktopPanel(screens, Input::receivesMouse, parent), dashboard_(content) {
  setPaintsUnderlay(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
}

}  // namespace Orvanta
