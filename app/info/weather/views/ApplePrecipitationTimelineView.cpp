/*
 * Draws the coming hours' precipitation chances as a row of bars between a header and a source
 * line. The hours are picked once, when the view is built, and all child widgets are made in the
 * constructor, so a later time or a new forecast needs a new view. With no hours left, the header
 * and source line still stand around an empty row.
 */
#include "app/info/weather/views/ApplePrecipitationTimelineView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app/info/weather/views/WeatherMapCanvas.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/kit/text/ModuleTextStyle.h"
#include "app/system/ClockTexts.h"

namespace Orvanta {

std::vector<AppleWeatherPeriod> upcomingPrecipitationHours(const AppleWeatherForecast& forecast, const QDateTime& now) {
  std::vector<AppleWeatherPeriod> hours;
  for (const auto& hour : forecast.hourly) {
    // At 10:20 the hour stamped 10:00 is already left out and 11:00 comes first.
    if (hour.date >= now) hours.push_back(hour);
    // Stops at the limit, taking hours in the forecast's own order without sorting them.
    if (hours.size() == maximumTimelineHours) break;
  }
  return hours;
}

double precipitationBarHeight(int percent, double chartHeight) {
  // 18 of the chart height is held back from the bar: at height 68, 100% gives 50 and 50% gives
  // 25. The floor of 3 keeps 0% visible and also covers a chart lower than 18.
  return std::max(percent / 100.0 * (chartHeight - 18), 3.0);
}

// Runs from 0.12 at 0% to about 0.89 at 100%, so a dry hour's bar stays faintly visible.
double precipitationBarOpacity(int percent) { return percent / 130.0 + 0.12; }

ApplePrecipitationTimelineView::ApplePrecipitationTimelineView(UserDefaults& defaults,
                                                               const AppleWeatherForecast& forecast, double chartHeight,
                                                               const DesktopDashboardPalette& palette, double scale,
                                                               const QDateTime& now, QWidget* parent)
    : QWidget(parent), hours_(upcomingPrecipitationHours(forecast, now)) {
  setObjectName(QStringLiteral("applePrecipitationTimeline"));
  // Its rows at their own heights, 7 apart, however tall its slot.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);
  const QColor ink = palette.ink;

  column->addWidget(weatherMapHeader(
      defaults, QStringLiteral("PRECIP"), palette, scale,
      moduleTextLabel(weatherText("Worldwide"), withAlpha(ink, 0.5), 7, QFont::Medium, scale, nullptr), this));

  auto* bars = new QWidget(this);
  bars->setObjectName(QStringLiteral("precipitationBars"));
  bars->setFixedHeight(std::max(1, static_cast<int>(std::lround(chartHeight))));
  auto* barRow = new QHBoxLayout(bars);
  barRow->setContentsMargins(0, 0, 0, 0);
  barRow->setSpacing(5);
  for (const auto& hour : hours_) {
    auto* hourColumn = new QWidget(bars);
    auto* stack = new QVBoxLayout(hourColumn);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    // The stretch takes up the spare height above, so bars of different heights stand on a common
    // base line.
    stack->addStretch();
    stack->addWidget(moduleTextLabel(QStringLiteral("%1%").arg(hour.precipitationProbability), withAlpha(ink, 0.46), 7,
                                     QFont::Normal, scale, hourColumn),
                     0, Qt::AlignHCenter);
    auto* bar = new WeatherCapsule(
        withAlpha(palette.precipitationAccent, precipitationBarOpacity(hour.precipitationProbability)), hourColumn);
    bar->setFixedHeight(
        std::max(1, static_cast<int>(std::lround(precipitationBarHeight(hour.precipitationProbability, chartHeight)))));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stack->addWidget(bar);
    // The hour is written in the system's time zone, not the forecast place's.
    stack->addWidget(moduleTextLabel(formatDateTemplate(hour.date, QTimeZone::systemTimeZone(), QStringLiteral("j")),
                                     withAlpha(ink, 0.38), 7, QFont::Normal, scale, hourColumn),
                     0, Qt::AlignHCenter);
    // Equal stretch factors share the row's width evenly among the hours.
    barRow->addWidget(hourColumn, 1);
  }
  column->addWidget(bars);
  column->addWidget(moduleTextLabel(weatherText("Source: Apple Weather · forecast, not radar imagery"),
                                    withAlpha(ink, 0.38), 7, QFont::Medium, scale, this));
}

}  // namespace Orvanta
