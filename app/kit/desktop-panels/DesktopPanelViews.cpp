#include "app/kit/desktop-panels/DesktopPanelViews.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>

#include "app/kit/hover/ControlHover.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/desktop-panels/DesktopPanel.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

DesktopIconButton::DesktopIconButton(QString systemName, QString helpText, QColor tint, bool darkWallpaper,
                                     std::function<void()> action, QWidget* parent)
    : QToolButton(parent) {
  setAutoRaise(true);
  // Tab reaches it, a click leaves the focus where it was (a note being
  // typed, a game's keys).
  setFocusPolicy(Qt::TabFocus);
  markKeyboardOnlyFocus(*this);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setFixedSize(28, 28);
  setIconSize(QSize(14, 14));
  connect(this, &QToolButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
  update(std::move(systemName), std::move(helpText), tint, darkWallpaper);
}

void DesktopIconButton::update(QString systemName, QString helpText, QColor tint, bool darkWallpaper) {
  systemName_ = std::move(systemName);
  tint_ = tint;
  darkWallpaper_ = darkWallpaper;
  tints_ = desktopIconButtonTints(systemName_, tint, darkWallpaper, isEnabled());
  setToolTip(helpText);
  setAccessibleName(helpText);
  applyTint();
}

void DesktopIconButton::setSymbolWeight(QFont::Weight weight) {
  if (symbolWeight_ == weight) return;
  symbolWeight_ = weight;
  applyTint();
}

void DesktopIconButton::applyTint() {
  if (isEnabled()) {
    setIcon(symbolIcon(systemName_, hovered_ ? tints_.hovered : tints_.resting, 28, symbolWeight_));
    return;
  }
  // Disabled, dimmed as a hover button is; the style's own disabled picture
  // would keep the tint's strength.
  const QPixmap picture = symbolIcon(systemName_, dimmedUnless(tints_.resting, false), 28, symbolWeight_).pixmap(28, 28);
  QIcon icon;
  icon.addPixmap(picture, QIcon::Normal);
  icon.addPixmap(picture, QIcon::Disabled);
  setIcon(icon);
}

void DesktopIconButton::paintEvent(QPaintEvent* event) {
  // A sheet a caller gives the button draws its own panel.
  if (!styleSheet().isEmpty()) {
    QToolButton::paintEvent(event);
    return;
  }
  // The icon alone, never a panel: a style sheet of its own would do the
  // same, at the cost of a copy of its rules in every button.
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  painter.drawControl(QStyle::CE_ToolButtonLabel, option);
  // Close around the icon: the button may reach past its card's edge.
  const double side = std::min({static_cast<double>(width()), static_cast<double>(height()),
                                static_cast<double>(iconSize().width() + 8)}) - 2;
  QRectF ring(0, 0, side, side);
  ring.moveCenter(QRectF(rect()).center());
  paintKeyboardFocusRing(painter, *this, ring, tints_.hovered, 6);
}

void DesktopIconButton::focusInEvent(QFocusEvent* event) {
  if (!handOnActivationFocus(*this, *event)) QToolButton::focusInEvent(event);
}

void DesktopIconButton::enterEvent(QEnterEvent* event) {
  QToolButton::enterEvent(event);
  hovered_ = true;
  applyTint();
}

void DesktopIconButton::leaveEvent(QEvent* event) {
  QToolButton::leaveEvent(event);
  hovered_ = false;
  applyTint();
}

void DesktopIconButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // The tints depend on the enabled state, not only the icon drawn from them.
  if (event->type() == QEvent::EnabledChange) {
    tints_ = desktopIconButtonTints(systemName_, tint_, darkWallpaper_, isEnabled());
    applyTint();
  }
}

DesktopDropMarker::DesktopDropMarker(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedHeight(markerHeight);
  hide();
}

void DesktopDropMarker::setColor(QColor color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

void DesktopDropMarker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath capsule;
  capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  painter.fillPath(capsule, color_);
}

WindowDragArea::WindowDragArea(QWidget* parent) : QWidget(parent) { setCursor(Qt::OpenHandCursor); }

void WindowDragArea::endDrag() {
  if (!dragging_) return;
  dragging_ = false;
  setMouseTracking(false);
  if (onDragEnded) onDragEnded(window());
}

bool WindowDragArea::event(QEvent* event) {
  switch (event->type()) {
    // A focus change alone leaves the pointer's grab where it was.
    case QEvent::UngrabMouse:
    case QEvent::WindowBlocked:
      endDrag();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void WindowDragArea::hideEvent(QHideEvent* event) {
  endDrag();
  QWidget::hideEvent(event);
}

void WindowDragArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // A press while dragging means the release went elsewhere.
  endDrag();
  auto* target = window();
  dragging_ = true;
  // Moves without the button reach the area only while it tracks the mouse.
  setMouseTracking(true);
  pressGlobal_ = event->globalPosition();
  windowOrigin_ = target->pos();
  if (onDragBegan) onDragBegan(target);
  event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  if (!(event->buttons() & Qt::LeftButton)) {
    endDrag();
    return QWidget::mouseMoveEvent(event);
  }
  auto* target = window();
  const QPointF topLeft = windowOrigin_ + (event->globalPosition() - pressGlobal_);
  if (auto* panel = qobject_cast<TopEdgeMovableDesktopPanel*>(target)) {
    const QRectF current = panel->frame();
    // Window-system y grows downwards; the panel's frame is in desktop points.
    const double dy = topLeft.y() - target->pos().y();
    panel->moveByUser(QPointF(topLeft.x(), current.y() - dy));
  } else {
    target->move(topLeft.toPoint());
  }
  event->accept();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  endDrag();
  event->accept();
}

DesktopColumnGridView::DesktopColumnGridView(QColor lineColor, QWidget* parent)
    : QWidget(parent), lineColor_(lineColor) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesktopColumnGridView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(lineColor_, 1));
  const double w = width(), h = height();
  QPainterPath path;
  for (double d : gridLineOffsets(w)) {
    path.moveTo(d, 0);
    path.lineTo(d, h);
    path.moveTo(w - d, 0);
    path.lineTo(w - d, h);
  }
  for (double d : gridLineOffsets(h)) {
    path.moveTo(0, d);
    path.lineTo(w, d);
    path.moveTo(0, h - d);
    path.lineTo(w, h - d);
  }
  painter.drawPath(path);
}

}  // namespace Orvanta
