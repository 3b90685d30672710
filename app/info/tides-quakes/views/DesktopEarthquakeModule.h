#pragma once
// The Recent Earthquakes card: the weather place's latest quakes from the
// regional client, refreshed when the card appears, when the place changes
// and every 300 s while it is shown, or by hand. A loaded list stays on
// screen through later refreshes and failed ones. A row selects its quake
// and opens the Earthquake Map window.
//
// Owner: its card. Thread: main thread. Failures show as the fixed retry
// text; nothing else of them is shown or logged.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/interfaces/info/EarthquakeFeed.h"
#include "app/info/tides-quakes/RegionalEarthquakeClient.h"
#include "app/platform/clocks/KeyedRefreshLoop.h"

class QProgressBar;

namespace Orvanta {

class AppModel;
class HoverButton;

class DesktopEarthquakeModule : public QWidget {
  Q_OBJECT
 public:
  enum class LoadState { loaded, idle, loading, failed };

  DesktopEarthquakeModule(AppModel& model, std::shared_ptr<RegionalEarthquakeClient> client,
                          QWidget* parent = nullptr);
  ~DesktopEarthquakeModule() override;

  // The place's identity: name, code, latitude and longitude joined by "|",
  // the coordinates in their shortest round-trip form.
  QString locationKey() const;
  LoadState state() const { return state_; }
  bool isRefreshing() const { return isRefreshing_; }
  const std::optional<EarthquakeFeed>& feed() const { return feed_; }
  // Asks for a refresh now; dropped while one runs for the same place.
  void refresh();

  // "5-" as "5弱" and "6+" as "6強" when the user reads Japanese.
  static QString displayIntensity(const QString& intensity);
  // Orange from 6.0, yellow from 5.0, else the ink at 72 %.
  static QColor magnitudeColor(double magnitude, const QColor& ink);

  // Opens the map window once a row has selected its quake; installed by
  // the application.
  static void installMapOpener(std::function<void()> open);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  using Result = OfficialDataResult<EarthquakeFeed>;
  QCoro::Task<Result> load(QString key, std::stop_token stop);
  void apply(Result result);
  void placeChanged();
  void render();
  void renderHeader();
  QWidget* row(const EarthquakeEvent& event);
  QLabel* message(const QString& text);

  AppModel& model_;
  std::shared_ptr<RegionalEarthquakeClient> client_;
  std::unique_ptr<KeyedRefreshLoop<Result>> loop_;
  LoadState state_ = LoadState::idle;
  std::optional<EarthquakeFeed> feed_;
  bool isRefreshing_ = false;
  // A button asked for the next refresh; the running one was asked for by
  // a button; the card hid while that one ran.
  bool buttonAsked_ = false;
  bool runningForButton_ = false;
  bool stopsAfterRefresh_ = false;
  HoverButton* refreshButton_;
  QProgressBar* spinner_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
  QWidget* footer_;
  QLabel* region_;
  QLabel* source_;
  QTimer relativeTimes_;
};

}  // namespace Orvanta
