#pragma once
// The weather dashboard where it is shown for the application model: the
// desktop card (a 302 × 108 map, expand and Rado Redozuz buttons) and the
// workspace (a map sized from the space it gets; in Rado Redozuz with the
// module's title bar and a 32 point margin, in the expanded panel with a
// Rado Redozuz button). The place, days, appearance and text size come from
// the model; every forecast and radar frame fetched goes to the model's
// caches, so the next dashboard starts with them.
//
// The dashboard is made again when one of those model values changes (or
// the workspace's map size does); it then starts from the caches.
//
// Owner: the desktop's card, expanded panel or Rado Redozuz root.
// Thread: main thread.
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include "app/info/weather/views/WeatherModuleServices.h"

class QScrollArea;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class LocalWeatherDashboardView;
struct DesktopDashboardPalette;
struct LocalWeatherDashboardInputs;

// The place, the days and the caches of the model, with the callbacks that
// write the caches back.
LocalWeatherDashboardInputs weatherDashboardInputs(AppModel& model);

class DesktopWeatherModule final : public QWidget {
  Q_OBJECT

 public:
  DesktopWeatherModule(AppModel& model, WeatherModuleServices services, QWidget* parent = nullptr);
  LocalWeatherDashboardView* dashboard() const { return dashboard_; }
  // The card's ground is the appearance's.
  const DesktopDashboardPalette& palette() const;

 private:
  void rebuild();

  AppModel& model_;
  WeatherModuleServices services_;
  QVBoxLayout* column_;
  QWidget* titleAccessory_ = nullptr;
  LocalWeatherDashboardView* dashboard_ = nullptr;
};

class WeatherWorkspaceView final : public QWidget {
  Q_OBJECT

 public:
  WeatherWorkspaceView(AppModel& model, WeatherModuleServices services, bool isFullDesktop, QWidget* parent = nullptr);

  // The map for the space the workspace measures.
  static QSizeF mapSize(QSizeF space, bool isFullDesktop);
  LocalWeatherDashboardView* dashboard() const { return dashboard_; }
  // The ground the dashboard is drawn for: the appearance's, or in Rado
  // Redozuz the desktop's behind it.
  const DesktopDashboardPalette& palette() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  AppModel& model_;
  WeatherModuleServices services_;
  bool isFullDesktop_;
  QScrollArea* scroll_;
  LocalWeatherDashboardView* dashboard_ = nullptr;
  QSizeF builtMapSize_;
  QTimer resize_;
};

}  // namespace Orvanta
