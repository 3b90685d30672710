/*
 * Places the popover by its icon, keeps it on the screen as its content grows, and hides it once
 * the application's focus has gone elsewhere. present() stores the screen area, icon and pointer,
 * and resizeEvent() repeats the placement from them whenever the layout changes the window's size.
 * Loss of activation goes through changeEvent() to a deferred closeIfInactive(), the one path that
 * starts the timer justClosedByDeactivation() reads; Escape and dismiss() hide without it.
 */
#include "app/shell/status-item/MenuPopover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QDialog>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shell/status-item/MenuBarContentView.h"

namespace Orvanta {

namespace {

constexpr qint64 reopenGuardMs = 300;

// A window of the popover (its alerts and menus) counts as the popover.
bool belongsTo(const QWidget* window, const QWidget* popover) {
  // Climbs the parent chain, so a dialog of a dialog counts too. A null window, when no window of
  // the application is active, gives false.
  for (const QWidget* w = window; w; w = w->parentWidget()) {
    if (w == popover) return true;
  }
  return false;
}

}  // namespace

QPoint menuPopoverOrigin(const QSize& size, const QRect& available, const std::optional<QRect>& iconGeometry,
                         const QPoint& pointer) {
  QPoint origin = pointer;
  if (iconGeometry && iconGeometry->isValid()) {
    const bool iconLow = iconGeometry->center().y() > available.center().y();
    // A 360 by 500 popover for a 24 by 24 icon at (1000, 0) starts at x = 1011 - 180 = 831 and y =
    // 23 + 1 = 24, as bottom() is the last row inside.
    origin = QPoint(iconGeometry->center().x() - size.width() / 2,
                    iconLow ? iconGeometry->top() - size.height() : iconGeometry->bottom() + 1);
  }
  // std::clamp needs its upper bound not below the lower; the max keeps that for a popover larger
  // than the screen, which then sits at the left and top edges.
  const int x = std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width()));
  const int y =
      std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
  return {x, y};
}

MenuPopover::MenuPopover() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("statusItemPopover"));
  setWindowTitle(QStringLiteral("Orvanta"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MenuPopover::setContent(MenuBarContentView* content) {
  if (content_) delete content_;
  content_ = content;
  if (content) layout()->addWidget(content);
}

void MenuPopover::present(QScreen* screen, const std::optional<QRect>& iconGeometry, const QPoint& pointer) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  if (content_) content_->setScreenAvailableHeight(screen ? std::optional<double>(available.height()) : std::nullopt);
  // Stored before adjustSize(), whose resize event already places the window from these.
  available_ = available;
  iconGeometry_ = iconGeometry;
  pointer_ = pointer;
  adjustSize();
  move(menuPopoverOrigin(size(), available, iconGeometry, pointer));
  const bool wasVisible = isVisible();
  show();
  raise();
  // After the caller's own activation of the application, so that the
  // popover ends up with the keyboard.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    raise();
    // Its own alert (an error shown as it opens) stays over it, with the keyboard.
    QWidget* active = this;
    for (auto* dialog : findChildren<QDialog*>()) {
      if (!dialog->isVisible()) continue;
      dialog->raise();
      active = dialog;
    }
    active->activateWindow();
  });
  if (!wasVisible && content_) content_->popoverDidShow();
}

void MenuPopover::dismiss() { hide(); }

void MenuPopover::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (available_.isValid()) move(menuPopoverOrigin(size(), available_, iconGeometry_, pointer_));
}

bool MenuPopover::justClosedByDeactivation() const {
  return deactivationClose_.isValid() && deactivationClose_.elapsed() < reopenGuardMs;
}

void MenuPopover::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The new active window is known only once activation has settled.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
    QTimer::singleShot(0, this, &MenuPopover::closeIfInactive);
  }
}

void MenuPopover::closeIfInactive() {
  // Checked again, as the popover may have been hidden or reactivated since the event was queued.
  if (!isVisible() || isActiveWindow()) return;
  if (QApplication::activePopupWidget()) return;
  if (belongsTo(QApplication::activeWindow(), this)) return;
  deactivationClose_.start();
  hide();
}

void MenuPopover::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace Orvanta
