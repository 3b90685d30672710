#pragma once
// The precipitation panel for places outside JMA's radar: the next hours'
// chance of precipitation from the Apple Weather forecast as a row of bars
// (at most 8 hours from now on), under the layer buttons, with a source
// line that says it is a forecast and not radar.
//
// Owner: the dashboard. Thread: main thread. No state and no tasks: the
// hours follow the inputs and the time it was made.
#include <QDateTime>
#include <QWidget>

#include <vector>

#include "app/interfaces/info/WeatherForecast.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

namespace Orvanta {

class UserDefaults;

inline constexpr int maximumTimelineHours = 8;

// The hours that start now or later, in list order, at most 8.
std::vector<AppleWeatherPeriod> upcomingPrecipitationHours(const AppleWeatherForecast& forecast, const QDateTime& now);
// A bar's height for a chance and the row's height: never under 3 points.
double precipitationBarHeight(int percent, double chartHeight);
double precipitationBarOpacity(int percent);

class ApplePrecipitationTimelineView final : public QWidget {
  Q_OBJECT

 public:
  ApplePrecipitationTimelineView(UserDefaults& defaults, const AppleWeatherForecast& forecast, double chartHeight,
                                 const DesktopDashboardPalette& palette, double scale, const QDateTime& now,
                                 QWidget* parent = nullptr);

  const std::vector<AppleWeatherPeriod>& hours() const { return hours_; }

 private:
  std::vector<AppleWeatherPeriod> hours_;
};

}  // namespace Orvanta
