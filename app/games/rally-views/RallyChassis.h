#pragma once
// The garage's chassis section below its notice: the top view of the buggy
// (drag to shape the body) and the running gear with its twelve sliders.
// Both show the bound setup and write whole setups back through it.
//
// Owner: their parent widget. Thread: main thread only.
#include <QWidget>

#include <array>

#include "app/games/rally-views/RallyGarageGeometry.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace Orvanta {

class RallyFineSlider;
class RallySegments;

class RallyTopView : public QWidget {
  Q_OBJECT
 public:
  RallyTopView(RallySetupBinding setup, QWidget* parent = nullptr);
  void setPlayer(int player);
  // Redraws when the setup's drawn fields changed.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  RallySetupBinding setup_;
  Rally::RallySetup drawn_;
  int player_ = 0;
  QPointF start_;
  bool pressed_ = false, dragging_ = false;
};

class RallyRunningGear : public QWidget {
  Q_OBJECT
 public:
  RallyRunningGear(RallySetupBinding setup, QWidget* parent = nullptr);
  void refresh();

 private:
  RallySetupBinding setup_;
  QSpinBox* axles_ = nullptr;
  QLabel* wheels_ = nullptr;
  QCheckBox* leaning_ = nullptr;
  QComboBox* tires_ = nullptr;
  QLabel* tireText_ = nullptr;
  RallySegments* drive_ = nullptr;
  std::array<RallyFineSlider*, 12> sliders_{};
  std::array<QLabel*, 12> values_{};
};

// "2.10 m", "24,000 N/m", "25 °" in the user's locale.
QString rallyParameterText(double value, std::string_view unit);
// "4 wheels · Two tracks".
QString rallyWheelText(const Rally::RallySetup& setup);

}  // namespace Orvanta
