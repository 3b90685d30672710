#pragma once
// The tide card: the level now against the station's datum, the trend, a
// 24-hour curve, the next high and low tides and the source, for the
// weather place. It fetches through the regional tide client while it is on
// screen: again after six hours, after five minutes when a fetch failed, and
// never again for a place without official data until the place changes.
// Level, trend and the next tides are read from the forecast's samples and
// events at each tick of the model's clock, so a forecast kept for hours
// stays current; a tick changes the texts and the curve in place, and the
// body is built again only when its structure (state, number of tides,
// appearance) changes.
//
// Owner: the card's stack. Thread: main thread.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/info/tides-quakes/OfficialDataDownload.h"
#include "app/platform/clocks/Clock.h"

class QLabel;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class TideFooter;

using TideFetch = std::function<QCoro::Task<OfficialDataResult<TideForecast>>(
    double latitude, double longitude, KestrelwoodCore::Date now, std::stop_token stop)>;

// What the card reads of a forecast at an instant.
struct TideReading {
  double levelMeters = 0;
  TideTrend trend = TideTrend::steady;
  std::vector<TideSample> chart;  // from now to a day later, both included
  std::vector<TideEvent> nextEvents;  // the forecast's first three, as it orders them
  double lower = -1, upper = 1;  // the chart's vertical domain
};
TideReading tideReading(const TideForecast& forecast, KestrelwoodCore::Date now);

class TideDashboardView final : public QWidget {
  Q_OBJECT
 public:
  enum class LoadState { loaded, loading, failed, unavailable };
  static constexpr double refreshSeconds = 21600;
  static constexpr double retrySeconds = 300;

  // Waits and reads the time on `clock` (the model's, in the application).
  TideDashboardView(AppModel& model, TideFetch fetch, std::shared_ptr<Clock> clock, bool beginsRefreshing,
                    QWidget* parent = nullptr);
  ~TideDashboardView() override;

  LoadState state() const { return state_; }
  const std::optional<TideForecast>& forecast() const { return forecast_; }
  // The regional source may choose otherwise now (the area map arrived):
  // fetches again while shown unless a forecast is on screen.
  void chooseSourceAgain();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void restart();
  void stop();
  QCoro::Task<void> fetchOnce(std::stop_token stop);
  void schedule(double seconds);
  void render();
  void buildBody(const QString& structure, std::size_t eventCount);
  QString placeKey() const;

  AppModel& model_;
  TideFetch fetch_;
  std::shared_ptr<Clock> clock_;
  bool beginsRefreshing_;
  LoadState state_ = LoadState::loading;
  std::optional<TideForecast> forecast_;
  std::optional<QString> key_;
  std::stop_source running_;
  std::unique_ptr<ClockTimer> timer_;
  std::optional<QCoro::Task<void>> inFlight_;
  QLabel* place_;
  QVBoxLayout* body_;
  QPointer<QWidget> content_;
  // What the body on screen was built for, and its labels that a tick sets.
  QString structure_;
  struct Shown;
  std::unique_ptr<Shown> shown_;
  TideFooter* footer_;
  QLabel* source_;
  QLabel* note_;
};

}  // namespace Orvanta
