#include "app/info/todo/TodoModuleViews.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/info/todo/DesktopTodoListModule.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"

namespace Orvanta {

namespace {

QRectF todoSymbolCircle(const QRectF& bounds) { return bounds.adjusted(1.5, 1.5, -1.5, -1.5); }

void paintTodoCircle(QPainter& painter, const QRectF& bounds, const QColor& tint) {
  painter.setPen(QPen(tint, std::max(1.2, bounds.width() / 12)));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(todoSymbolCircle(bounds));
}

// A filled disc with a mark cut out of it.
void paintTodoFilledCircle(QPainter& painter, const QRectF& bounds, const QColor& tint, const QPainterPath& mark) {
  QPainterPath disc;
  disc.addEllipse(todoSymbolCircle(bounds));
  QPainterPathStroker stroker;
  stroker.setWidth(std::max(1.4, bounds.width() / 9));
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  painter.fillPath(disc.subtracted(stroker.createStroke(mark)), tint);
}

void paintTodoCheckedCircle(QPainter& painter, const QRectF& bounds, const QColor& tint) {
  const double w = bounds.width(), h = bounds.height();
  QPainterPath mark;
  mark.moveTo(bounds.left() + 0.3 * w, bounds.top() + 0.52 * h);
  mark.lineTo(bounds.left() + 0.45 * w, bounds.top() + 0.67 * h);
  mark.lineTo(bounds.left() + 0.72 * w, bounds.top() + 0.36 * h);
  paintTodoFilledCircle(painter, bounds, tint, mark);
}

void paintTodoPlusCircle(QPainter& painter, const QRectF& bounds, const QColor& tint) {
  const QPointF centre = bounds.center();
  const double arm = bounds.width() * 0.24;
  QPainterPath mark;
  mark.moveTo(centre.x() - arm, centre.y());
  mark.lineTo(centre.x() + arm, centre.y());
  mark.moveTo(centre.x(), centre.y() - arm);
  mark.lineTo(centre.x(), centre.y() + arm);
  paintTodoFilledCircle(painter, bounds, tint, mark);
}

}  // namespace

void installTodoModuleViews() {
  registerSymbolPainter(QStringLiteral("circle"), paintTodoCircle);
  registerSymbolPainter(QStringLiteral("checkmark.circle.fill"), paintTodoCheckedCircle);
  registerSymbolPainter(QStringLiteral("plus.circle.fill"), paintTodoPlusCircle);
  registerModuleView(DesktopModule::todoList,
                     [](AppModel& model, QWidget* parent) { return new DesktopTodoListModule(model, parent); });
}

}  // namespace Orvanta
