/*
 * Shows the shared thermal state as a coloured name beside a fixed title. The constructor,
 * showEvent and the change signal copy the state into thermalState_, and apply paints it together
 * with the stored ink and text size. A change of appearance therefore repaints without reading the
 * state again.
 */
#include "app/system/DesktopThermalPressureRow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/system/ProcessThermalState.h"

namespace Orvanta {

using KestrelwoodCore::SystemThermalState;

QColor thermalStateColor(SystemThermalState state, const QColor& ink) {
  switch (state) {
    case SystemThermalState::nominal: return withOpacity(ink, 0.64);
    case SystemThermalState::fair: return systemYellow();
    case SystemThermalState::serious: return systemOrange();
    case SystemThermalState::critical: return systemRed();
  }
  // Reached only by a value outside the four named states, which is drawn like nominal.
  return withOpacity(ink, 0.64);
}

QString thermalStateDisplayName(SystemThermalState state) {
  // A free function has no tr of its own, so the translation context is named here. The core's
  // display name is the lookup key and also the result when no translation is found.
  return QCoreApplication::translate("Orvanta::SystemThermalState", KestrelwoodCore::displayName(state).data());
}

DesktopThermalPressureRow::DesktopThermalPressureRow(QColor ink, AppFontSize fontSize, QWidget* parent)
    : QWidget(parent), ink_(ink), fontSize_(fontSize), thermalState_(ProcessThermalState::shared().thermalState()) {
  setObjectName(QStringLiteral("thermalPressureRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  title_ = plainLabel(this, tr("THERMAL PRESSURE"));
  state_ = plainLabel(this);
  row->addWidget(title_);
  row->addStretch(1);
  row->addSpacing(4);
  row->addWidget(state_);
  // Linux reports no thermal pressure: the state never leaves Nominal, so the
  // tip names no states it could not reach.
  setToolTip(tr("Linux system thermal conditions, separate from battery temperature. Linux reports no thermal "
                "pressure, so this stays Nominal."));
  // A hidden row ignores the notice and may hold an old state; showEvent reads the state afresh
  // before the row is seen again.
  connect(&ProcessThermalState::shared(), &ProcessThermalState::thermalStateDidChange, this, [this] {
    if (isVisible()) refreshThermalState();
  });
  apply();
}

void DesktopThermalPressureRow::refreshThermalState() {
  thermalState_ = ProcessThermalState::shared().thermalState();
  apply();
}

void DesktopThermalPressureRow::setAppearance(QColor ink, AppFontSize fontSize) {
  ink_ = ink;
  fontSize_ = fontSize;
  apply();
}

void DesktopThermalPressureRow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshThermalState();
}

// Sets everything that depends on the ink, text size or state, so callers only store their values
// first. The accessible name is built last because it joins the two labels' texts, for example
// "THERMAL PRESSURE, Nominal" in English.
void DesktopThermalPressureRow::apply() {
  title_->setFont(withTracking(scaledFont(9, fontSize_, QFont::DemiBold), 0.7));
  setLabelColor(title_, withOpacity(ink_, 0.5));
  state_->setFont(scaledFont(10, fontSize_, QFont::Medium));
  state_->setText(thermalStateDisplayName(thermalState_));
  setLabelColor(state_, thermalStateColor(thermalState_, ink_));
  setAccessibleName(title_->text() + QStringLiteral(", ") + state_->text());
}

QString DesktopThermalPressureRow::stateText() const { return state_->text(); }
QColor DesktopThermalPressureRow::stateColor() const { return state_->palette().color(QPalette::WindowText); }

}  // namespace Orvanta
