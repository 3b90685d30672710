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

// Two segments, "1 hour" and "3 hours", bound to the stored interval; in
// the style's buttons, or given a look, in buttons drawn in it.
QWidget* weatherForecastIntervalPicker(UserDefaults& defaults, QWidget* parent,
                                       const PaintedBoxLook* look = nullptr);

// The WeatherKit group: team, service and key IDs and the .p8 key; Save
// stores them as one keyring item, Remove deletes it.
QWidget* weatherKitKeySettings(AppModel& model, QWidget* parent);

QWidget* weatherSettings(AppModel& model, QWidget* parent);

}  // namespace Orvanta
