#pragma once
// The maps' layer switch: the precipitation button (titled "RAIN" or
// "PRECIP" by the owner), WIND, and HYBRID only under the exact title
// "RAIN". A press stores the choice every map shares ("weatherMapLayer")
// and tells `onChange`.
//
// Owner: the parent (a map). Thread: main thread.
#include <QString>
#include <QWidget>

#include <functional>

#include "app/info/weather-maps/GFSWindField.h"
#include "app/kit/palette/DesktopDashboardPalette.h"

class QButtonGroup;

namespace Orvanta {

class HoverButton;
class UserDefaults;

// Tells every map that the shared choice changed, so each shows its layer.
class WeatherMapLayerNotifier final : public QObject {
  Q_OBJECT

 public:
  static WeatherMapLayerNotifier& shared();

 signals:
  void layerChanged(WeatherMapLayer layer);
};

class WeatherLayerButtons final : public QWidget {
  Q_OBJECT

 public:
  // Texts at 8 points times `scale`, drawn in `palette`'s ink.
  WeatherLayerButtons(UserDefaults& defaults, QString precipitationTitle, const DesktopDashboardPalette& palette,
                      double scale, QWidget* parent = nullptr);

  // Shows the stored choice again (another map may have changed it).
  void refresh();
  std::function<void(WeatherMapLayer)> onChange;

 private:
  void applyLook(HoverButton* button) const;

  UserDefaults& defaults_;
  QButtonGroup* group_;
  DesktopDashboardPalette palette_;
};

}  // namespace Orvanta
