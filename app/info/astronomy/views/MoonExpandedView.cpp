#include "app/info/astronomy/views/MoonExpandedView.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/info/astronomy/views/AstronomyViewText.h"
#include "app/info/astronomy/views/MoonDashboardView.h"
#include "app/info/astronomy/views/MoonPhaseGraphic.h"
#include "app/kit/controls/SeeThroughScrollArea.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/model/AppModel.h"
#include "core/PlanetaryMath.h"

namespace Orvanta {

namespace {

// Fixed forms, whatever the user's locale.
QString fixed(const char* format, double value) { return QString::asprintf(format, value); }

// A size in points times the text size's factor, in whole pixels.
int scaledPixels(double size, double scale) { return std::max(1, static_cast<int>(std::lround(size * scale))); }

void drawText(QPainter& painter, double scale, QPointF at, const QString& text, double size, QFont::Weight weight,
              QColor colour, double tracking = 0) {
  QFont font = painter.font();
  font.setPixelSize(scaledPixels(size, scale));
  font.setWeight(weight);
  font = withTracking(font, tracking);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(at, text);
}

constexpr double heroMaterialOpacity = 0.52;
constexpr double moonFigureSmallestScale = 0.75;

// The desktop's thinnest frosted layer, which Qt cannot blur: a grey veil
// under dark ink, a white one under light ink.
QColor heroMaterialColour(const DesktopDashboardPalette& palette) {
  return palette.isForDarkWallpaper ? QColor(58, 58, 62, 90) : QColor(255, 255, 255, 90);
}

// One line in `width`: the size shrinks to no less than 0.75 of itself, and
// what still does not fit is cut with "…".
void drawFittedText(QPainter& painter, double scale, QPointF at, double width, const QString& text, double size,
                    QFont::Weight weight, QColor colour) {
  size *= scale;
  QFont font = painter.font();
  font.setWeight(weight);
  font = withTracking(font, 0);
  const int smallest = std::max(1, static_cast<int>(std::ceil(size * moonFigureSmallestScale)));
  int pixels = std::max(1, static_cast<int>(std::lround(size)));
  font.setPixelSize(pixels);
  while (pixels > smallest && QFontMetricsF(font).horizontalAdvance(text) > width) font.setPixelSize(--pixels);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(at, QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
}

}  // namespace

QString rightAscensionText(double hours) {
  long long minutes = std::llround(hours * 60);
  minutes = ((minutes % 1440) + 1440) % 1440;
  return QString::asprintf("%02lldh %02lldm", minutes / 60, minutes % 60);
}

QString moonHeroIlluminationText(const KestrelwoodCore::LunarSnapshot& s) {
  const bool waning = KestrelwoodCore::lunarDirection(s.phaseFraction) == KestrelwoodCore::LunarDirection::waning;
  return astronomyText("%1% illuminated · %2")
      .arg(QLocale().toString(s.illumination * 100, 'f', 1), waning ? astronomyText("Waning") : astronomyText("Waxing"));
}

// A whole number in the user's digits without grouping, as "%.0f" writes it.
static QString ungroupedWhole(double value) {
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', 0);
}

std::vector<MoonFigure> moonWorkspaceFigures(const KestrelwoodCore::LunarSnapshot& s) {
  return {{astronomyText("LUNAR AGE"), fixed("%.2f d", s.ageDays)},
          {astronomyText("DISTANCE"), astronomyText("%1 km").arg(ungroupedWhole(s.distanceKilometers))},
          {astronomyText("ALTITUDE"), fixed("%+.2f\u00B0", s.altitudeDegrees)},
          {astronomyText("AZIMUTH"), fixed("%.2f\u00B0", s.azimuthDegrees)},
          {astronomyText("RIGHT ASCENSION"), rightAscensionText(s.rightAscensionHours)},
          {astronomyText("DECLINATION"), fixed("%+.2f\u00B0", s.declinationDegrees)},
          {astronomyText("ECLIPTIC LONG."), fixed("%.2f\u00B0", s.eclipticLongitudeDegrees)},
          {astronomyText("ECLIPTIC LAT."), fixed("%+.2f\u00B0", s.eclipticLatitudeDegrees)}};
}

// The drawn content, as tall as its sections; the view scrolls it.
class MoonExpandedCanvas final : public QWidget {
 public:
  MoonExpandedCanvas(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("moonExpandedCanvas"));
    setMinimumSize(520, 640);
    for (auto signal : {&AppModel::nowChanged, &AppModel::weatherLatitudeChanged, &AppModel::weatherLongitudeChanged,
                        &AppModel::weatherTimeZoneIdentifierChanged, &AppModel::weatherLocationNameChanged,
                        &AppModel::usesDarkDesktopAppearanceChanged, &AppModel::appFontSizeChanged}) {
      connect(&model_, signal, this, qOverload<>(&QWidget::update));
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  AppModel& model_;
};

MoonExpandedView::MoonExpandedView(AppModel& model, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("moonExpanded"));
  setMinimumSize(520, 420);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(new MoonExpandedCanvas(model, scroll));
  // After setWidget, which turns the content's fill on: the panel shows through.
  makeSeeThrough(*scroll);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(scroll);
}

void MoonExpandedCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(model_.usesDarkDesktopAppearance());
  const QColor ink = palette.ink;
  const double latitude = model_.weatherLatitude();
  const double longitude = model_.weatherLongitude();
  const QString zone = model_.weatherTimeZoneIdentifier();
  const auto now = model_.now();
  const auto snapshot = KestrelwoodCore::LunarCalculator::snapshot(now, latitude, longitude);
  const MoonCardTexts texts = moonCardTexts(snapshot, zone);
  const double left = 24, right = width() - 24.0;
  // Texts follow the text size; the layout keeps its places.
  const double scale = appFontScale(*this);

  // Hero, on its rounded card: a faint surface, the translucent material
  // over it (nearest the content), and an ink outline.
  {
    const QRectF card(left - 12, 12, right - left + 24, 142);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette.surface, 0.08));
    painter.drawRoundedRect(card, 22, 22);
    QColor material = heroMaterialColour(palette);
    material.setAlphaF(material.alphaF() * heroMaterialOpacity);
    painter.setBrush(material);
    painter.drawRoundedRect(card, 22, 22);
    painter.setPen(QPen(withAlpha(ink, 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
  }
  paintMoonPhase(painter, QRectF(left, 24, 118, 118), snapshot.illumination,
                 KestrelwoodCore::lunarDirection(snapshot.phaseFraction), ink);
  drawText(painter, scale, {left + 142, 60}, texts.phase.toUpper(), 18, QFont::Light, withAlpha(ink, 0.9), 1.5);
  drawText(painter, scale, {left + 142, 82}, moonHeroIlluminationText(snapshot), 10, QFont::DemiBold, withAlpha(ink, 0.52));
  drawText(painter, scale, {left + 142, 100}, model_.weatherLocationName().toUpper(), 8, QFont::Bold, withAlpha(ink, 0.36), 0.9);
  if (!texts.horizonEvent.isEmpty()) {
    const bool rises = snapshot.nextHorizonEvent->kind == KestrelwoodCore::LunarHorizonEventKind::rise;
    drawSymbol(painter, rises ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"),
               QRectF(left + 142, 114, 10, 10), withAlpha(ink, 0.8), QFont::Medium);
    drawText(painter, scale, {left + 155, 123}, astronomyText("%1 %2").arg(texts.horizonEvent, texts.horizonTime), 9,
             QFont::Medium, withAlpha(ink, 0.8));
  }
  const auto eventColumn = [&](double top, const char* title, const QString& date) {
    QFont font = painter.font();
    font.setPixelSize(scaledPixels(7, scale));
    const double titleWidth = QFontMetricsF(font).horizontalAdvance(astronomyText(title)) + 6;
    drawText(painter, scale, {right - titleWidth, top}, astronomyText(title), 7, QFont::Bold, withAlpha(ink, 0.34), 0.6);
    font.setPixelSize(scaledPixels(10, scale));
    drawText(painter, scale, {right - QFontMetricsF(font).horizontalAdvance(date) - 2, top + 14}, date, 10, QFont::Medium,
             withAlpha(ink, 0.85));
  };
  eventColumn(62, "NEXT NEW", texts.nextNewMoon);
  eventColumn(98, "NEXT FULL", texts.nextFullMoon);

  // The eight figures, four to a row; a reader hears them as the grid shows them.
  const auto figures = moonWorkspaceFigures(snapshot);
  {
    QStringList read;
    for (const auto& figure : figures) read.append(figure.title + QStringLiteral(": ") + figure.value);
    const QString description = read.join(QStringLiteral("; "));
    if (accessibleDescription() != description) setAccessibleDescription(description);
  }
  const double cellWidth = (right - left - 30) / 4;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const QRectF cell(left + static_cast<double>(i % 4) * (cellWidth + 10), 164 + static_cast<double>(i / 4) * 58,
                      cellWidth, 48);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette.surface, 0.14));
    painter.drawRoundedRect(cell, 11, 11);
    drawText(painter, scale, {cell.left() + 12, cell.top() + 18}, figures[i].title, 7, QFont::Bold, withAlpha(ink, 0.36), 0.7);
    drawFittedText(painter, scale, {cell.left() + 12, cell.top() + 36}, cell.width() - 24, figures[i].value, 11, QFont::Medium,
                   withAlpha(ink, 0.85));
  }

  // The altitude over the next 24 hours, one point an hour, −90° to 90°.
  const QRectF chart(left, 306, right - left - 20, 142);
  drawText(painter, scale, {left, chart.top() - 8}, astronomyText("ALTITUDE · NEXT 24 HOURS"), 8, QFont::Bold,
           withAlpha(ink, 0.48), 0.9);
  {
    const QString horizon = astronomyText("HORIZON 0°");
    QFont font = painter.font();
    font.setPixelSize(scaledPixels(7, scale));
    font.setWeight(QFont::Bold);
    font = withTracking(font, 0.6);
    drawText(painter, scale, {right - QFontMetricsF(font).horizontalAdvance(horizon) - 2, chart.top() - 8}, horizon, 7,
             QFont::Bold, withAlpha(ink, 0.32), 0.6);
  }
  const auto yFor = [&](double altitude) { return chart.center().y() - altitude / 90 * chart.height() / 2; };
  for (double altitude : {-90.0, -45.0, 45.0, 90.0}) {
    painter.setPen(QPen(withAlpha(ink, 0.055), 0.5));
    painter.drawLine(QPointF(chart.left(), yFor(altitude)), QPointF(chart.right(), yFor(altitude)));
  }
  for (int altitude : {-90, -45, 0, 45, 90}) {
    drawText(painter, scale, {chart.right() + 4, yFor(altitude) + 3}, QLocale().toString(altitude), 7, QFont::Normal,
             withAlpha(ink, 0.42));
  }
  // The hours along the bottom, every six, each with its grid line, in the
  // system's own zone as the clock on the wall reads.
  for (int hour = 0; hour <= 24; hour += 6) {
    const double x = chart.left() + chart.width() * hour / 24;
    painter.setPen(QPen(withAlpha(ink, 0.055), 0.5));
    painter.drawLine(QPointF(x, chart.top()), QPointF(x, chart.bottom()));
    const auto at = KestrelwoodCore::addingSeconds(now, hour * 3600.0);
    const QString label = placeDateText(at, QString(), QStringLiteral("j"));
    QFont font = painter.font();
    font.setPixelSize(scaledPixels(7, scale));
    const double width = QFontMetricsF(font).horizontalAdvance(label);
    const double labelX = std::clamp(x - width / 2, chart.left(), chart.right() - width);
    drawText(painter, scale, {labelX, chart.bottom() + 12}, label, 7, QFont::Normal, withAlpha(ink, 0.42));
  }
  {
    QPen dashed(withAlpha(ink, 0.2), 1);
    dashed.setDashPattern({3, 3});
    painter.setPen(dashed);
  }
  painter.drawLine(QPointF(chart.left(), yFor(0)), QPointF(chart.right(), yFor(0)));
  QPainterPath curve;
  for (int hour = 0; hour <= 24; ++hour) {
    const auto at = KestrelwoodCore::addingSeconds(now, hour * 3600.0);
    const QPointF p(chart.left() + chart.width() * hour / 24,
                    yFor(KestrelwoodCore::LunarCalculator::altitudeDegrees(at, latitude, longitude)));
    if (hour == 0) {
      curve.moveTo(p);
    } else {
      curve.lineTo(p);
    }
  }
  // The area between the curve and the horizon, fading downwards.
  QPainterPath area = curve;
  area.lineTo(chart.right(), yFor(0));
  area.lineTo(chart.left(), yFor(0));
  area.closeSubpath();
  QLinearGradient fade(chart.topLeft(), chart.bottomLeft());
  fade.setColorAt(0, withAlpha(ink, 0.13));
  fade.setColorAt(1, withAlpha(ink, 0.005));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fade);
  painter.drawPath(area);
  painter.setPen(QPen(withAlpha(ink, 0.7), 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(curve);

  // The phases of the next 24 days, every fourth day.
  const double progressionTop = chart.bottom() + 40;
  drawText(painter, scale, {left, progressionTop}, astronomyText("PHASE PROGRESSION"), 8, QFont::Bold, withAlpha(ink, 0.48), 0.9);
  const QString dates = astronomyText("NEW %1").arg(texts.nextNewMoon) + QStringLiteral(" · ") +
                        astronomyText("FULL %1").arg(texts.nextFullMoon);
  {
    QFont font = painter.font();
    font.setPixelSize(scaledPixels(7, scale));
    drawText(painter, scale, {right - QFontMetricsF(font).horizontalAdvance(dates) - 4, progressionTop}, dates, 7, QFont::Bold,
             withAlpha(ink, 0.38));
  }
  const double cell = (right - left) / 7.0;
  for (int i = 0; i < 7; ++i) {
    const int days = i * 4;
    const auto at = KestrelwoodCore::addingSeconds(now, days * 86400.0);
    const auto phase = KestrelwoodCore::LunarCalculator::phaseState(at);
    const QRectF frame(left + i * cell + (cell - 34) / 2, progressionTop + 14, 34, 34);
    paintMoonPhase(painter, frame, phase.illumination, phase.direction(), ink);
    QFont font = painter.font();
    font.setPixelSize(scaledPixels(7, scale));
    font.setWeight(QFont::Medium);
    font = withTracking(font, 0);
    painter.setFont(font);
    painter.setPen(withAlpha(ink, 0.42));
    painter.drawText(QRectF(left + i * cell, frame.bottom() + 6, cell, 12), Qt::AlignCenter,
                     days == 0 ? astronomyText("NOW") : astronomyText("+%1D").arg(days));
  }

  const QPixmap scope = symbolIcon(QStringLiteral("scope"), withAlpha(ink, 0.32), 9).pixmap(9, 9);
  painter.drawPixmap(QPointF(left, progressionTop + 90 - 8), scope);
  drawText(painter, scale, {left + 13, progressionTop + 90},
           astronomyText("Calculated locally · no network · planning accuracy, not for navigation"), 7, QFont::Medium,
           withAlpha(ink, 0.32));
}

}  // namespace Orvanta
