/*
 * Keeps frameless windows beneath ordinary ones, converting between desktop frames and Qt window
 * rectangles through the ScreenProvider. Programmatic placement and user moves both end in
 * setFrame, but only moveByUser constrains the frame first. Position changes come back through
 * moveEvent as didMove. The keyable variant accepts the mouse and fills the window with a
 * dashboard view.
 */
#include "app/shell/desktop/DesktopPanel.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "app/shell/desktop/DesktopColumnGeometry.h"
#include "app/shell/desktop/DesktopDashboardView.h"
#include "app/shell/desktop/DesktopWindowType.h"

namespace Orvanta {

TopEdgeMovableDesktopPanel::TopEdgeMovableDesktopPanel(const ScreenProvider& screens, Input input, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool |
                          (input == Input::ignoresMouse ? Qt::WindowTransparentForInput : Qt::WindowFlags())),
      screens_(screens) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Closing only hides the window, so it can be shown again.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Creates the native window, then gives it the desktop type before it is mapped.
  winId();
  markAsDesktopWindow(*this);
  if (auto* native = windowHandle()) native->installEventFilter(this);
}

QRectF TopEdgeMovableDesktopPanel::frame() const { return screens_.desktopFrame(geometry()); }

void TopEdgeMovableDesktopPanel::setFrame(const QRectF& frame) {
  const QRect rect = screens_.windowRect(frame);
  setFixedSize(rect.size());
  // An unchanged rectangle is not set again, so it causes no further move event.
  if (rect != geometry()) setGeometry(rect);
}

void TopEdgeMovableDesktopPanel::setFrameOrigin(QPointF origin) { setFrame(QRectF(origin, frame().size())); }

std::optional<DesktopScreen> TopEdgeMovableDesktopPanel::desktopScreen() const { return screens_.screen(frame()); }

void TopEdgeMovableDesktopPanel::moveByUser(QPointF desktopOrigin) {
  const QRectF proposed(desktopOrigin, frame().size());
  // The screen is looked up from the proposed frame, not the current one, so a drag can cross to
  // another screen.
  setFrame(constrainedDesktopPanelFrame(proposed, screens_.screen(proposed)));
}

void TopEdgeMovableDesktopPanel::orderFront() {
  if (!isVisible()) show();
  raise();
}

void TopEdgeMovableDesktopPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && escapeKeyAction) {
    escapeKeyAction();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Sees Escape at the native window, before the focused child widget does; returning true stops it
// there, so the action does not run again in keyPressEvent.
bool TopEdgeMovableDesktopPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::KeyPress && escapeKeyAction &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    escapeKeyAction();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TopEdgeMovableDesktopPanel::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  emit didMove();
}

KeyableDesktopPanel::KeyableDesktopPanel(const ScreenProvider& screens, DesktopDashboardView* content, QWidget* parent)
    : TopEdgeMovableDesktopPanel(screens, Input::receivesMouse, parent), dashboard_(content) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes the panel the content's parent, so the view is deleted with it.
  layout->addWidget(content);
}

}  // namespace Orvanta
