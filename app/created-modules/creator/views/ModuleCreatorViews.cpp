#include "app/created-modules/creator/views/ModuleCreatorViews.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/created-modules/creator/views/CreatedModuleCard.h"
#include "app/created-modules/creator/views/ModuleCreatorDraftView.h"
#include "app/created-modules/creator/views/ModuleCreatorWindows.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/kit/DesktopDashboardPalette.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"
#include "app/model/AppModel.h"

namespace Orvanta {

namespace {

QPen symbolPen(const QRectF& bounds, const QColor& tint) {
  QPen pen(tint, std::max(1.0, bounds.width() / 12));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// The three symbols of these views the icon table has no theme icon for.
void registerCreatorSymbols() {
  registerSymbolPainter(QStringLiteral("arrow.clockwise"), [](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    const QRectF ring = bounds.adjusted(bounds.width() * 0.2, bounds.height() * 0.2, -bounds.width() * 0.2,
                                        -bounds.height() * 0.2);
    painter.setPen(symbolPen(bounds, tint));
    painter.drawArc(ring, 90 * 16, -300 * 16);
    const QPointF tip(ring.center().x(), ring.top());
    const double head = bounds.width() * 0.14;
    painter.drawLine(tip, tip + QPointF(-head, -head));
    painter.drawLine(tip, tip + QPointF(-head, head));
  });
  registerSymbolPainter(QStringLiteral("trash"), [](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    painter.setPen(symbolPen(bounds, tint));
    const double w = bounds.width(), h = bounds.height();
    const QPointF o = bounds.topLeft();
    painter.drawLine(o + QPointF(w * 0.2, h * 0.28), o + QPointF(w * 0.8, h * 0.28));
    painter.drawLine(o + QPointF(w * 0.4, h * 0.16), o + QPointF(w * 0.6, h * 0.16));
    painter.drawRoundedRect(QRectF(o + QPointF(w * 0.28, h * 0.28), QSizeF(w * 0.44, h * 0.56)), w * 0.06, w * 0.06);
  });
  registerSymbolPainter(QStringLiteral("checkmark.circle"), [](QPainter& painter, const QRectF& bounds,
                                                               const QColor& tint) {
    painter.setPen(symbolPen(bounds, tint));
    const QRectF ring = bounds.adjusted(1, 1, -1, -1);
    painter.drawEllipse(ring);
    QPainterPath check;
    check.moveTo(ring.left() + ring.width() * 0.28, ring.top() + ring.height() * 0.52);
    check.lineTo(ring.left() + ring.width() * 0.44, ring.top() + ring.height() * 0.68);
    check.lineTo(ring.left() + ring.width() * 0.72, ring.top() + ring.height() * 0.34);
    painter.drawPath(check);
  });
}

}  // namespace

void installModuleCreatorViews(AppModel& model) {
  registerCreatorSymbols();
  registerCreatedModuleCardView([](AppModel& app, const CreatedModule& module, QWidget* parent) -> QWidget* {
    return new CreatedModuleCard(app, module, parent);
  });
  // The menu-bar menu and the assistant open a module here; both leave full screen.
  model.openCreatedModuleWindow = [app = QPointer<AppModel>(&model)](const QUuid& id, bool leavingFullScreen) {
    if (app) ModuleCreatorWindows::shared().openCreatedModuleWindow(*app, id, leavingFullScreen);
  };
}

QWidget* makeModuleCreatorDraftView(AppModel& model, ModuleCreatorModel& creator, QWidget* parent) {
  return new ModuleCreatorDraftView(model, creator, parent);
}

bool renderModuleRecipePreview(const ModuleRecipe& recipe, const ModuleLocalTestRender& render) {
  QImage image(render.width, render.height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return false;
  image.fill(render.dark ? Qt::black : Qt::white);
  ModuleRecipeViewOptions options;
  options.compact = render.compact;
  options.fontScale = render.fontScale;
  options.ink = DesktopDashboardPalette::forDarkAppearance(render.dark).ink;
  ModuleRecipeView view(recipe, std::move(options));
  view.resize(render.width, render.height);
  view.ensurePolished();
  if (auto* layout = view.layout()) layout->activate();
  QPainter painter(&image);
  if (!painter.isActive()) return false;
  view.render(&painter);
  return true;
}

}  // namespace Orvanta
