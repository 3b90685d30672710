#include "app/info/vocabulary/views/VocabularyModuleViews.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/info/vocabulary/views/DesktopVocabularyStudyModule.h"
#include "app/kit/ModuleViewFactory.h"
#include "app/kit/SymbolIcons.h"

namespace Orvanta {

namespace {

// A speaker with two sound waves.
void paintVocabularySpeaker(QPainter& painter, const QRectF& bounds, const QColor& tint) {
  const double w = bounds.width(), h = bounds.height();
  QPainterPath body;
  body.moveTo(bounds.left() + 0.1 * w, bounds.top() + 0.38 * h);
  body.lineTo(bounds.left() + 0.28 * w, bounds.top() + 0.38 * h);
  body.lineTo(bounds.left() + 0.5 * w, bounds.top() + 0.18 * h);
  body.lineTo(bounds.left() + 0.5 * w, bounds.top() + 0.82 * h);
  body.lineTo(bounds.left() + 0.28 * w, bounds.top() + 0.62 * h);
  body.lineTo(bounds.left() + 0.1 * w, bounds.top() + 0.62 * h);
  body.closeSubpath();
  painter.fillPath(body, tint);
  painter.setPen(QPen(tint, std::max(1.0, w / 14), Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  for (const double reach : {0.16, 0.3}) {
    const QRectF arc(bounds.left() + 0.5 * w - reach * w, bounds.center().y() - reach * h * 1.4, 2 * reach * w,
                     2 * reach * h * 1.4);
    painter.drawArc(arc, -45 * 16, 90 * 16);
  }
}

void paintVocabularyEllipsis(QPainter& painter, const QRectF& bounds, const QColor& tint) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint);
  const double r = bounds.width() / 12;
  for (const double x : {0.25, 0.5, 0.75}) {
    painter.drawEllipse(QPointF(bounds.left() + x * bounds.width(), bounds.center().y()), r, r);
  }
}

void paintVocabularyChevronDown(QPainter& painter, const QRectF& bounds, const QColor& tint) {
  painter.setPen(QPen(tint, std::max(1.2, bounds.width() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const double w = bounds.width(), h = bounds.height();
  QPainterPath mark;
  mark.moveTo(bounds.left() + 0.22 * w, bounds.top() + 0.38 * h);
  mark.lineTo(bounds.left() + 0.5 * w, bounds.top() + 0.64 * h);
  mark.lineTo(bounds.left() + 0.78 * w, bounds.top() + 0.38 * h);
  painter.drawPath(mark);
}

}  // namespace

void installVocabularyModuleViews(VocabularyStudyModel* study) {
  registerSymbolPainter(QStringLiteral("speaker.wave.2"), paintVocabularySpeaker);
  registerSymbolPainter(QStringLiteral("ellipsis"), paintVocabularyEllipsis);
  registerSymbolPainter(QStringLiteral("chevron.down"), paintVocabularyChevronDown);
  if (!study) return;
  registerModuleView(DesktopModule::vocabularyStudy, [study](AppModel& model, QWidget* parent) -> QWidget* {
    return new DesktopVocabularyStudyModule(model, *study, parent);
  });
}

}  // namespace Orvanta
