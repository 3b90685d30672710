#pragma once
// The Earthquake Map window's content: the selected quake's magnitude,
// place, time, depth, intensity and official link over the offline map with
// its epicentre, or a placeholder without a selection or without
// coordinates. It follows the model's selection; another quake builds a
// fresh map centred on it (3° across), the same quake keeps the user's pan
// and zoom.
//
// Owner: the window. Thread: main thread.
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

#include "app/interfaces/info/EarthquakeFeed.h"

namespace Orvanta {

class AppModel;
class OfflineMapView;

class EarthquakeDetailView : public QWidget {
  Q_OBJECT
 public:
  explicit EarthquakeDetailView(AppModel& model, QWidget* parent = nullptr);

  // Red from 6.0, orange from 5.0, else blue.
  static QColor magnitudeColor(double magnitude);
  OfflineMapView* map() const { return map_; }

 private:
  void selectionChanged();
  void styleHeader();
  QWidget* header(const EarthquakeEvent& event);
  QWidget* placeholder(const QString& title, const QString& symbol, const QString& description);

  AppModel& model_;
  QVBoxLayout* layout_;
  QPointer<QWidget> content_;
  QPointer<OfflineMapView> map_;
  std::optional<QString> shownID_;
};

}  // namespace Orvanta
