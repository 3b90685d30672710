#include "app/info/documents/views/DocumentsModuleViews.h"

#include <QPainter>
#include <QPolygonF>

#include "app/info/documents/DocumentsModel.h"
#include "app/info/documents/views/DesktopDocumentsModule.h"
#include "app/info/documents/views/FullDesktopDocumentsView.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "app/kit/panels/DesktopExpandedModuleRoot.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"

namespace Orvanta {

namespace {

DocumentsModel* documentsModel(AppModel& model) { return dynamic_cast<DocumentsModel*>(model.documents()); }

// Strokes in the tint, in a square of side 1 scaled to the bounds.
void registerStrokes(const char* name, std::function<void(QPainter& painter)> draw) {
  registerSymbolPainter(QString::fromLatin1(name), [draw](QPainter& painter, const QRectF& bounds, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(bounds.width(), bounds.height());
    painter.translate(bounds.center() - QPointF(side / 2, side / 2));
    painter.scale(side, side);
    QPen pen(tint, 0.08);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.restore();
  });
}

void registerDocumentSymbols() {
  registerStrokes("doc.text", [](QPainter& painter) {
    painter.drawPolygon(QPolygonF{QPointF(0.2, 0.08), QPointF(0.6, 0.08), QPointF(0.8, 0.28), QPointF(0.8, 0.92),
                                  QPointF(0.2, 0.92)});
    for (double y : {0.45, 0.6, 0.75}) painter.drawLine(QPointF(0.32, y), QPointF(0.68, y));
  });
  registerStrokes("exclamationmark.circle", [](QPainter& painter) {
    painter.drawEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
    painter.drawLine(QPointF(0.5, 0.27), QPointF(0.5, 0.58));
    painter.drawPoint(QPointF(0.5, 0.73));
  });
  registerStrokes("tray.and.arrow.down", [](QPainter& painter) {
    painter.drawPolygon(QPolygonF{QPointF(0.1, 0.6), QPointF(0.32, 0.6), QPointF(0.38, 0.72), QPointF(0.62, 0.72),
                                  QPointF(0.68, 0.6), QPointF(0.9, 0.6), QPointF(0.9, 0.9), QPointF(0.1, 0.9)});
    painter.drawLine(QPointF(0.5, 0.08), QPointF(0.5, 0.5));
    painter.drawPolyline(QPolygonF{QPointF(0.34, 0.36), QPointF(0.5, 0.52), QPointF(0.66, 0.36)});
  });
  registerSymbolPainter(QStringLiteral("exclamationmark.shield.fill"),
                        [](QPainter& painter, const QRectF& bounds, const QColor& tint) {
                          painter.save();
                          painter.setRenderHint(QPainter::Antialiasing);
                          const double side = std::min(bounds.width(), bounds.height());
                          painter.translate(bounds.center() - QPointF(side / 2, side / 2));
                          painter.scale(side, side);
                          painter.setPen(Qt::NoPen);
                          painter.setBrush(tint);
                          painter.drawPolygon(QPolygonF{QPointF(0.5, 0.05), QPointF(0.88, 0.2), QPointF(0.82, 0.62),
                                                        QPointF(0.5, 0.95), QPointF(0.18, 0.62), QPointF(0.12, 0.2)});
                          QPen mark(Qt::white, 0.09);
                          mark.setCapStyle(Qt::RoundCap);
                          painter.setPen(mark);
                          painter.drawLine(QPointF(0.5, 0.28), QPointF(0.5, 0.55));
                          painter.drawPoint(QPointF(0.5, 0.72));
                          painter.restore();
                        });
  registerStrokes("folder", [](QPainter& painter) {
    painter.drawPolygon(QPolygonF{QPointF(0.08, 0.22), QPointF(0.4, 0.22), QPointF(0.48, 0.32), QPointF(0.92, 0.32),
                                  QPointF(0.92, 0.82), QPointF(0.08, 0.82)});
  });
  registerStrokes("rectangle.expand.vertical", [](QPainter& painter) {
    painter.drawRoundedRect(QRectF(0.12, 0.3, 0.76, 0.4), 0.08, 0.08);
    painter.drawPolyline(QPolygonF{QPointF(0.36, 0.16), QPointF(0.5, 0.04), QPointF(0.64, 0.16)});
    painter.drawPolyline(QPolygonF{QPointF(0.36, 0.84), QPointF(0.5, 0.96), QPointF(0.64, 0.84)});
  });
}

}  // namespace

void installDocumentsModuleViews() {
  registerDocumentSymbols();
  registerModuleView(DesktopModule::documents, [](AppModel& model, QWidget* parent) {
    return new DesktopDocumentsModule(model, documentsModel(model), false, parent);
  });
  registerExpandedModuleView(DesktopModule::documents, [](AppModel& model, QWidget* parent) {
    return new DesktopDocumentsModule(model, documentsModel(model), true, parent);
  });
  registerFullDesktopModuleView(DesktopModule::documents, [](AppModel& model, QWidget* parent) {
    return new FullDesktopDocumentsView(model, documentsModel(model), parent);
  });
}

}  // namespace Orvanta
