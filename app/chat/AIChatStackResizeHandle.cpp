/*
 * Turns pointer drags, arrow keys and accessibility steps into changes of the stack height held by
 * the model. The widget remembers only where a drag began; the height itself is read from the
 * model, whose change signal refreshes the accessible value. Moves during a drag pass false to
 * setAIChatStackHeight, final changes pass true.
 */
#include "app/chat/AIChatStackResizeHandle.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/controls/AccessibleValue.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/model/AppModel.h"
#include "app/model/DesktopContentMetrics.h"

namespace Orvanta {

AIChatStackResizeHandle::AIChatStackResizeHandle(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("aiChatResizeHandle"));
  markGivesAccessibleValue(*this);
  setFixedHeight(10);
  setCursor(Qt::SizeVerCursor);
  setFocusPolicy(Qt::TabFocus);
  setToolTip(tr("Drag to resize AI Chat"));
  setAccessibleName(tr("AI Chat stack height"));
  setAccessibleAdjustment(*this, [this](int step) {
    model_.setAIChatStackHeight(model_.aiChatStackHeight() + step * keyStep, true);
  });
  const auto showValue = [this] {
    setAccessibleValue(*this,
                       tr("%1 points").arg(QLocale().toString(static_cast<qlonglong>(model_.aiChatStackHeight()))));
  };
  connect(&model_, &AppModel::aiChatStackHeightChanged, this, showValue);
  // The signal tells only of later changes, so the first value is set here.
  showValue();
}

double AIChatStackResizeHandle::fontScale() const { return desktopLayoutScale(model_.appFontSize()); }

void AIChatStackResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor grip = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  grip.setAlphaF(0.25);
  const QRectF bar(width() / 2.0 - 16, height() / 2.0 - 1, 32, 2);
  QPainterPath path;
  path.addRoundedRect(bar, 1, 1);
  painter.fillPath(path, grip);
}

void AIChatStackResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  dragStartY_ = event->globalPosition().y();
  dragStartHeight_ = model_.aiChatStackHeight();
  update();
}

void AIChatStackResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  // The pointer is read in global coordinates, which do not shift if the handle moves with the
  // stack. Dividing by the scale turns pixels into unscaled points: at 1.25, a drag of 50 pixels
  // adds 40. Each move counts from the start height, so errors do not add up.
  const double delta = (event->globalPosition().y() - dragStartY_) / fontScale();
  model_.setAIChatStackHeight(dragStartHeight_ + delta, false);
}

void AIChatStackResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  // Stored once, when the drag ends.
  model_.setAIChatStackHeight(model_.aiChatStackHeight(), true);
  update();
}

void AIChatStackResizeHandle::keyPressEvent(QKeyEvent* event) {
  const double height = model_.aiChatStackHeight();
  // Down grows the stack because the handle sits under it: 400 becomes 440.
  if (event->key() == Qt::Key_Down) return model_.setAIChatStackHeight(height + keyStep, true);
  if (event->key() == Qt::Key_Up) return model_.setAIChatStackHeight(height - keyStep, true);
  QWidget::keyPressEvent(event);
}

}  // namespace Orvanta
