/*
 * Turns a forecast into umbrella advice and shows it as a row. weatherRainOutlook() reduces either
 * kind of forecast to a highest probability, a source and a recommendation; rainSummaryText()
 * words it, and the row draws picture, advice and summary from that one result, so they agree.
 */
#include "app/common/usage/AccessibilityHidden.h"
#include "app/info/weather/views/WeatherRainOutlook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/info/weather/WeatherService.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/info/weather/views/WeatherWrappingRow.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/kit/symbols/SymbolIcons.h"

namespace Orvanta {

namespace {

// Both forecast kinds use this span, and the summary text names it as well, so the two have to
// change together.
constexpr int outlookHours = 12;

// The umbrella at the row's text size, with a slash across it when none is
// needed: 15 by 1.2 at every size, the picture as large as the two.
QPixmap umbrellaPicture(bool recommended, const QColor& colour, const QColor& ink, double scale) {
  const int side = scaledSymbolSide(9, scale);
  const QPixmap symbol =
      symbolIcon(recommended ? QStringLiteral("umbrella.fill") : QStringLiteral("umbrella"), colour, side)
          .pixmap(side, side);
  if (recommended) return symbol;
  constexpr double slashLength = 15;
  constexpr double slashHeight = 1.2;
  // A bar turned by 45 degrees needs (length + height) / √2 on each side: 16.2 / 1.414 is 11.46,
  // rounded up to 12. A symbol of side 10 would thus sit 1 in from each edge of a picture of side
  // 12.
  const int slashSide = static_cast<int>(std::ceil((slashLength + slashHeight) / std::sqrt(2.0)));
  const int pictureSide = std::max(side, slashSide);
  // Sized in device pixels but painted in points: at a ratio of 2, a side of 12 becomes 24 pixels
  // while the coordinates below still run to 12.
  QPixmap picture(QSize(pictureSide, pictureSide) * symbol.devicePixelRatio());
  picture.setDevicePixelRatio(symbol.devicePixelRatio());
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.drawPixmap(QPointF((pictureSide - side) / 2.0, (pictureSide - side) / 2.0), symbol);
  // With the origin at the centre, the turn leaves the slash centred, rising from lower left to
  // upper right.
  painter.translate(pictureSide / 2.0, pictureSide / 2.0);
  painter.rotate(-45);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(ink, 0.58));
  painter.drawRoundedRect(QRectF(-slashLength / 2, -slashHeight / 2, slashLength, slashHeight), slashHeight / 2,
                          slashHeight / 2);
  return picture;
}

}  // namespace

WeatherRainOutlook weatherRainOutlook(const ServerlessWeatherForecast& forecast, const QDateTime& now) {
  WeatherRainOutlook outlook;
  if (const auto* jma = std::get_if<JMAForecast>(&forecast.forecast)) {
    outlook.mentionsToday = weatherCategory(*jma, now).has_value();
    // A forecast without a probability for these hours counts as 0 percent.
    outlook.maximumProbability = maximumPrecipitationProbability(*jma, now, outlookHours).value_or(0);
    outlook.source = QStringLiteral("JMA");
  } else {
    const auto& apple = std::get<AppleWeatherForecast>(forecast.forecast);
    outlook.maximumProbability = maximumPrecipitationProbability(apple, now, outlookHours).value_or(0);
    outlook.source = weatherText("Weather");
  }
  // Either reason is enough: a mention today recommends the umbrella even at 0 percent, and a
  // probability equal to the threshold counts as reaching it.
  outlook.recommended = outlook.maximumProbability >= umbrellaThresholdPercent || outlook.mentionsToday;
  return outlook;
}

QString rainSummaryText(const WeatherRainOutlook& outlook) {
  // The percentage covers the next 12 hours in both wordings. JMA at 40 without a mention reads
  // "JMA next 12h · 40% max" before translation.
  const QString format = outlook.mentionsToday ? weatherText("%1 rain in today’s forecast · %2% max")
                                               : weatherText("%1 next 12h · %2% max");
  return format.arg(outlook.source).arg(outlook.maximumProbability);
}

WeatherRainOutlookRow::WeatherRainOutlookRow(const WeatherRainOutlook& outlook, const DesktopDashboardPalette& palette,
                                             double scale, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("weatherRainOutlook"));
  const QColor colour = outlook.recommended ? withAlpha(palette.precipitationAccent, 0.9) : withAlpha(palette.ink, 0.48);
  constexpr int spacing = 6;
  auto* lead = new QWidget;
  auto* leadRow = new QHBoxLayout(lead);
  leadRow->setContentsMargins(0, 0, 0, 0);
  leadRow->setSpacing(spacing);
  auto* umbrella = new QLabel(lead);
  umbrella->setObjectName(QStringLiteral("umbrella"));
  hideFromAccessibility(*umbrella);  // the text beside it says it
  umbrella->setPixmap(umbrellaPicture(outlook.recommended, colour, palette.ink, scale));
  auto* advice = moduleTextLabel(outlook.recommended ? weatherText("Umbrella recommended") : weatherText("No umbrella needed"),
                                 colour, 9, QFont::Medium, scale, lead);
  leadRow->addWidget(umbrella);
  leadRow->addWidget(advice);
  auto* summary = moduleTextLabel(rainSummaryText(outlook), colour, 9, QFont::Medium, scale, nullptr);
  // The advice first; a summary without room beside it stands under the advice.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The last argument is the advice's offset within `lead`, taken from the real picture because
  // the slash can widen it: 12 plus 6 gives 18.
  auto* parts = new WeatherWrappingRow(lead, summary, spacing, 2,
                                       umbrella->pixmap().deviceIndependentSize().toSize().width() + spacing, this);
  column->addWidget(parts);
  // One element: its texts say nothing beyond the row's name.
  hideFromAccessibility(*parts);
  // Built from the labels' own texts, so what is read out matches what is shown.
  setAccessibleName(advice->text() + QStringLiteral(", ") + summary->text());
}

}  // namespace Orvanta
