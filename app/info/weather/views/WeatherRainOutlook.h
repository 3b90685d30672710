#pragma once
// The dashboard's rain outlook row: an umbrella (struck through when none
// is needed), the advice, and the summary of the next 12 hours' largest
// chance. JMA places also count rain or thunder in today's first daily
// period (Japan's day); Apple Weather places only the chance. Advised from
// 40 %.
//
// Owner: the parent (the dashboard). Thread: main thread. Pure apart from
// the widget.
#include <QDateTime>
#include <QString>
#include <QWidget>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

struct WeatherRainOutlook {
  bool recommended = false;
  int maximumProbability = 0;  // percent; 0 when no period falls in the window
  QString source;              // "JMA" or the localized "Weather"
  bool mentionsToday = false;  // today's forecast names rain or thunder

  friend bool operator==(const WeatherRainOutlook&, const WeatherRainOutlook&) = default;
};

inline constexpr int umbrellaThresholdPercent = 40;

WeatherRainOutlook weatherRainOutlook(const ServerlessWeatherForecast& forecast, const QDateTime& now);
// "JMA rain in today’s forecast · 10% max", "Weather next 12h · 40% max".
QString rainSummaryText(const WeatherRainOutlook& outlook);

class WeatherRainOutlookRow final : public QWidget {
  Q_OBJECT

 public:
  // Its texts in the desktop's 9-point medium style, times `scale`.
  WeatherRainOutlookRow(const WeatherRainOutlook& outlook, const DesktopDashboardPalette& palette, double scale,
                        QWidget* parent = nullptr);
};

}  // namespace Orvanta
