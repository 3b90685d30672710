#pragma once
// "THERMAL PRESSURE" and the system's thermal state (Nominal, Fair, Serious,
// Critical), apart from the battery temperature. The row keeps the state
// itself: read when it is made, again whenever it is shown, and at every
// change notice while shown; no polling.
// Owner: the system metrics content. Thread: main thread only.
#include <QColor>
#include <QWidget>

#include "app/model/settings-store/AppFontSize.h"
#include "core/TemperatureSample.h"

class QLabel;

namespace Orvanta {

// The state name's colour: the ink at 0.64 for nominal, then yellow,
// orange and red.
QColor thermalStateColor(KestrelwoodCore::SystemThermalState state, const QColor& ink);
// "Nominal", "Fair", ... localised.
QString thermalStateDisplayName(KestrelwoodCore::SystemThermalState state);

class DesktopThermalPressureRow : public QWidget {
  Q_OBJECT
 public:
  DesktopThermalPressureRow(QColor ink, AppFontSize fontSize, QWidget* parent = nullptr);

  KestrelwoodCore::SystemThermalState thermalState() const { return thermalState_; }
  void refreshThermalState();
  void setAppearance(QColor ink, AppFontSize fontSize);
  QString stateText() const;
  QColor stateColor() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void apply();

  QColor ink_;
  AppFontSize fontSize_;
  KestrelwoodCore::SystemThermalState thermalState_;
  QLabel* title_;
  QLabel* state_;
};

}  // namespace Orvanta
