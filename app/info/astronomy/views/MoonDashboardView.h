#pragma once
// The moon card: the phase picture and name, illumination with waxing or
// waning, the next moonrise or moonset, age, altitude, azimuth, distance
// and the next new and full moon, for the weather place at the model's
// current time. Recomputed from one lunar snapshot on every change of the
// time, the place or the look; keeps no state of its own. Main thread.
#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

#include "core/LunarCalculator.h"

namespace Orvanta {

class AppModel;
class DesktopIconButton;
class HoverButton;
class MoonPhaseGraphic;

// The words the card shows for a snapshot (for the card and its tests).
struct MoonCardTexts {
  QString phase;
  QString illumination;   // "13% illuminated"
  QString direction;      // "Waxing" or "Waning"
  QString horizonEvent;   // "Moonrise", "Moonset" or empty
  QString horizonTime;
  QString age, altitude, azimuth, distance;
  QString nextNewMoon, nextFullMoon;
};
MoonCardTexts moonCardTexts(const KestrelwoodCore::LunarSnapshot& snapshot, const QString& timeZoneIdentifier);
QString lunarPhaseName(KestrelwoodCore::LunarPhase phase);

class MoonDashboardView final : public QWidget {
  Q_OBJECT
 public:
  explicit MoonDashboardView(AppModel& model, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  // Illumination and direction on one line where they fit beside the
  // picture and the moonrise, else the direction on a line of its own.
  void fitIlluminationRow();
  // The expand toggle's symbol and words follow the card's expansion.
  void refreshToggle();
  QLabel* text(const QString& name);

  AppModel& model_;
  MoonPhaseGraphic* graphic_;
  QLabel* place_;
  HoverButton* expandToggle_;
  DesktopIconButton* fullDesktop_;
  QLabel* phase_;
  QLabel* illumination_;
  QLabel* illuminationDot_;
  QLabel* direction_;
  QLabel* directionSymbol_;
  QBoxLayout* illuminationRow_;
  QLabel* horizonTitle_;
  QLabel* horizonSymbol_;
  QLabel* horizonTime_;
  std::array<QLabel*, 4> figureTitles_{};
  std::array<QLabel*, 4> figureValues_{};
  QLabel* nextNewTitle_;
  QLabel* nextNew_;
  QLabel* nextFullTitle_;
  QLabel* nextFull_;
};

}  // namespace Orvanta
