#pragma once
// The weather module's settings: the forecast length (2 to 5 days) and
// interval, the shared weather location's controls, the sources note, and
// the user's own WeatherKit key, kept in the keyring.
//
// Owner: the caller (parented to `parent`). Thread: main thread.
#include <QWidget>

namespace Orvanta {

class AppModel;
class UserDefaults;

struct PaintedBoxLook;

// Two segments, "1 hour" and "3 hours", bound to the stored interval, 120
// wide at the mini control size, which follows the text size; in the
// style's buttons, or given a look, in buttons drawn in it. Every picker
// shows a choice made in any of them.
QWidget* weatherForecastIntervalPicker(UserDefaults& defaults, QWidget* parent,
                                       const PaintedBoxLook* look = nullptr);

// Told, after it is stored, of every interval a picker chose: the views
// that show the interval follow it from here.
class WeatherForecastIntervalChoice final : public QObject {
  Q_OBJECT
 public:
  static WeatherForecastIntervalChoice& shared();

 signals:
  void chosen();
};

// The WeatherKit group: team, service and key IDs and the .p8 key; Save
// stores them as one keyring item, Remove deletes it.
QWidget* weatherKitKeySettings(AppModel& model, QWidget* parent);

QWidget* weatherSettings(AppModel& model, QWidget* parent);

}  // namespace Orvanta
