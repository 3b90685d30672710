#include "app/info/weather/views/ApplePrecipitationTimelineView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/info/weather/views/WeatherLayerButtons.h"
#include "app/info/weather/views/WeatherViewText.h"
#include "app/shell/desktop/ModuleTextStyle.h"
#include "app/system/ClockTexts.h"

namespace Orvanta {

namespace {

// One hour's bar, drawn from the bottom of its column.
class PrecipitationBar final : public QWidget {
 public:
  PrecipitationBar(int percent, double height, QColor accent, QWidget* parent)
      : QWidget(parent), percent_(percent), colour_(withAlpha(accent, precipitationBarOpacity(percent))) {
    setFixedHeight(std::max(1, static_cast<int>(std::lround(height))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    const double radius = std::min(width(), height()) / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
  }

 private:
  int percent_;
  QColor colour_;
};

}  // namespace

std::vector<AppleWeatherPeriod> upcomingPrecipitationHours(const AppleWeatherForecast& forecast, const QDateTime& now) {
  std::vector<AppleWeatherPeriod> hours;
  for (const auto& hour : forecast.hourly) {
    if (hour.date >= now) hours.push_back(hour);
    if (hours.size() == maximumTimelineHours) break;
  }
  return hours;
}

double precipitationBarHeight(int percent, double chartHeight) {
  return std::max(percent / 100.0 * (chartHeight - 18), 3.0);
}

double precipitationBarOpacity(int percent) { return percent / 130.0 + 0.12; }

ApplePrecipitationTimelineView::ApplePrecipitationTimelineView(UserDefaults& defaults,
                                                               const AppleWeatherForecast& forecast, double chartHeight,
                                                               const DesktopDashboardPalette& palette, double scale,
                                                               const QDateTime& now, QWidget* parent)
    : QWidget(parent), hours_(upcomingPrecipitationHours(forecast, now)) {
  setObjectName(QStringLiteral("applePrecipitationTimeline"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);
  const QColor ink = palette.ink;

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  headerRow->addWidget(new WeatherLayerButtons(defaults, QStringLiteral("PRECIP"), header));
  headerRow->addStretch();
  headerRow->addWidget(moduleTextLabel(weatherText("Worldwide"), withAlpha(ink, 0.5), 7, QFont::Medium, scale, header));
  column->addWidget(header);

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
    stack->addStretch();
    stack->addWidget(moduleTextLabel(QStringLiteral("%1%").arg(hour.precipitationProbability), withAlpha(ink, 0.46), 7,
                                     QFont::Normal, scale, hourColumn),
                     0, Qt::AlignHCenter);
    stack->addWidget(new PrecipitationBar(hour.precipitationProbability,
                                          precipitationBarHeight(hour.precipitationProbability, chartHeight),
                                          palette.precipitationAccent, hourColumn));
    stack->addWidget(moduleTextLabel(formatDateTemplate(hour.date, QTimeZone::systemTimeZone(), QStringLiteral("j")),
                                     withAlpha(ink, 0.38), 7, QFont::Normal, scale, hourColumn),
                     0, Qt::AlignHCenter);
    barRow->addWidget(hourColumn, 1);
  }
  column->addWidget(bars);
  column->addWidget(moduleTextLabel(weatherText("Source: Apple Weather · forecast, not radar imagery"),
                                    withAlpha(ink, 0.38), 7, QFont::Medium, scale, this));
}

}  // namespace Orvanta
