#include "app/info/astronomy/views/MoonExpandedView.h"

#include <QPainter>
#include <QPainterPath>

#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/info/astronomy/views/MoonPhaseGraphic.h"
#include "app/shell/desktop/DesktopDashboardPalette.h"
#include "app/shell/model/AppModel.h"
#include "core/PlanetaryMath.h"

namespace Orvanta {

MoonExpandedView::MoonExpandedView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("moonExpanded"));
  setMinimumSize(520, 420);
  for (auto signal : {&AppModel::nowChanged, &AppModel::weatherLatitudeChanged, &AppModel::weatherLongitudeChanged,
                      &AppModel::weatherTimeZoneIdentifierChanged, &AppModel::usesDarkDesktopAppearanceChanged}) {
    connect(&model_, signal, this, qOverload<>(&QWidget::update));
  }
}

void MoonExpandedView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance()).ink;
  const double latitude = model_.weatherLatitude();
  const double longitude = model_.weatherLongitude();
  const auto now = model_.now();
  const auto snapshot = KestrelwoodCore::LunarCalculator::snapshot(now, latitude, longitude);
  const MoonCardTexts texts = moonCardTexts(snapshot, model_.weatherTimeZoneIdentifier());

  paintMoonPhase(painter, QRectF(24, 40, 118, 118), snapshot.illumination,
                 KestrelwoodCore::lunarDirection(snapshot.phaseFraction), ink);
  QFont font = painter.font();
  font.setPixelSize(20);
  painter.setFont(font);
  painter.setPen(withAlpha(ink, 0.9));
  painter.drawText(QPointF(166, 70), texts.phase);
  font.setPixelSize(12);
  painter.setFont(font);
  painter.setPen(withAlpha(ink, 0.6));
  const QStringList lines{texts.illumination + QStringLiteral(" · ") + texts.direction,
                          texts.horizonEvent.isEmpty() ? QString() : texts.horizonEvent + QStringLiteral("  ") + texts.horizonTime,
                          astronomyText("Age") + QStringLiteral("  ") + texts.age + QStringLiteral("   ") +
                              astronomyText("Distance") + QStringLiteral("  ") + texts.distance,
                          astronomyText("Altitude") + QStringLiteral("  ") + texts.altitude + QStringLiteral("   ") +
                              astronomyText("Azimuth") + QStringLiteral("  ") + texts.azimuth,
                          astronomyText("Next New Moon") + QStringLiteral("  ") + texts.nextNewMoon + QStringLiteral("   ") +
                              astronomyText("Next Full Moon") + QStringLiteral("  ") + texts.nextFullMoon};
  double y = 96;
  for (const QString& line : lines) {
    painter.drawText(QPointF(166, y), line);
    y += 18;
  }

  // The altitude over the next 24 hours, the horizon as a line.
  const QRectF chart(24, 190, width() - 48, 100);
  painter.setPen(QPen(withAlpha(ink, 0.2), 0.8));
  painter.drawLine(QPointF(chart.left(), chart.center().y()), QPointF(chart.right(), chart.center().y()));
  QPainterPath curve;
  for (int step = 0; step <= 96; ++step) {
    const auto at = KestrelwoodCore::addingSeconds(now, step * 900.0);
    const double altitude = KestrelwoodCore::LunarCalculator::altitudeDegrees(at, latitude, longitude);
    const QPointF p(chart.left() + chart.width() * step / 96, chart.center().y() - altitude / 90 * chart.height() / 2);
    if (step == 0) {
      curve.moveTo(p);
    } else {
      curve.lineTo(p);
    }
  }
  painter.setPen(QPen(withAlpha(ink, 0.7), 1.3));
  painter.drawPath(curve);
  font.setPixelSize(9);
  painter.setFont(font);
  painter.setPen(withAlpha(ink, 0.4));
  painter.drawText(QPointF(chart.left(), chart.top() - 4), astronomyText("ALTITUDE · NEXT 24 HOURS"));

  // The phases of the next 24 days, every third day.
  const double cell = (width() - 48) / 8.0;
  for (int i = 0; i < 8; ++i) {
    const auto at = KestrelwoodCore::addingSeconds(now, i * 3 * 86400.0);
    const auto phase = KestrelwoodCore::LunarCalculator::phaseState(at);
    const QRectF frame(24 + i * cell + (cell - 34) / 2, 320, 34, 34);
    paintMoonPhase(painter, frame, phase.illumination, phase.direction(), ink);
    painter.setPen(withAlpha(ink, 0.45));
    painter.drawText(QRectF(24 + i * cell, 358, cell, 14), Qt::AlignCenter,
                     placeDateText(at, model_.weatherTimeZoneIdentifier(), QStringLiteral("MMMd")));
  }
}

}  // namespace Orvanta
