#pragma once
// The garage's assembly bay: the hardware picker with "Place part" or
// "Replace engine", the plan of the chassis seen from above (nose to the
// right) on which a mount is picked and dragged, or the 3D preview, the
// mounts' summary, the selected mount's placement sliders and removal, and
// one button per mount. Writes only the setup's modules, through the
// binding.
//
// Owner: its parent widget. Thread: main thread only.
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/games/rally-views/RallyGarageGeometry.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace Orvanta {

class RallyGaragePreview;
class RallySegments;

class RallyAssemblyPlan : public QWidget {
  Q_OBJECT
 public:
  RallyAssemblyPlan(QWidget* parent = nullptr);
  // What is drawn and hit-tested: the setup as last bound and the selection.
  void show(const Rally::RallySetup& setup, std::optional<int> selected);
  std::function<void(int id)> select;
  std::function<void(int id, double x, double z)> move;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One accessible element per mount over its drawn marker; the plan
  // itself names nothing.
  void placeMarkers();

  Rally::RallySetup setup_;
  std::optional<int> selected_;
  std::optional<int> drag_;
  std::vector<QLabel*> markers_;
};

class RallyAssemblyBay : public QWidget {
  Q_OBJECT
 public:
  RallyAssemblyBay(RallySetupBinding setup, std::function<Rally::RallyProfile()> profile, QWidget* parent = nullptr);
  void refresh();
  std::optional<int> selected() const { return selected_; }
  Rally::RallyModuleKind chosenKind() const;
  const RallyAssemblyPlan* plan() const { return plan_; }

 private:
  void placeOrReplace();
  void removeSelected();
  void moveSelected(bool across, double value);
  void keepSelection();

  RallySetupBinding setup_;
  std::function<Rally::RallyProfile()> profile_;
  std::optional<int> selected_ = 0;
  std::vector<int> ids_;
  QComboBox* hardware_ = nullptr;
  QPushButton* place_ = nullptr;
  QLabel* detail_ = nullptr;
  RallySegments* view_ = nullptr;
  QStackedWidget* picture_ = nullptr;
  RallyAssemblyPlan* plan_ = nullptr;
  RallyGaragePreview* preview_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* noEngine_ = nullptr;
  QWidget* mount_ = nullptr;
  QLabel* mountTitle_ = nullptr;
  QLabel* mountDetail_ = nullptr;
  QSlider* across_ = nullptr;
  QLabel* acrossValue_ = nullptr;
  QSlider* along_ = nullptr;
  QLabel* alongValue_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
  std::vector<std::pair<int, QPushButton*>> mountButtons_;
};

// "3/6 mounts · 512 kg total".
QString rallyMountSummary(const Rally::RallySetup& setup);

}  // namespace Orvanta
