#pragma once
// The rows of the settings window's Fan Boost section: the fan control
// state, the two thresholds with their sliders and return temperatures,
// the fans' speeds, the set-up, enable, stop and remove buttons, and the
// controller's message. It holds no fan boost state: it follows the
// controller, and asks it to read the helper's registration again when
// shown and when its window becomes active again. Main thread.
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace Orvanta {

class FanBoostController;

class FanBoostSettingsSection : public QWidget {
  Q_OBJECT
 public:
  FanBoostSettingsSection(FanBoostController& controller, QWidget* parent = nullptr);
  static QString footerText();

  // "Restoring Automatic…", "Full-speed boost" or "Linux Automatic".
  QString fanControlText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void refresh();

  FanBoostController& controller_;
  QLabel* fanControl_;
  QLabel* cpuValue_;
  QLabel* gpuValue_;
  QSlider* cpu_;
  QSlider* gpu_;
  QLabel* returnText_;
  QVBoxLayout* fans_;
  QPushButton* primary_;
  QPushButton* remove_;
  QWidget* messageRow_;
  QLabel* message_;
  bool shownOnce_ = false;
};

}  // namespace Orvanta
