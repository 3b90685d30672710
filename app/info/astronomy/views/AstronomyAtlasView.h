#pragma once
// The moon module in Rado Redozuz: a two-tab atlas over the one astronomy
// workspace. "Solar System": the 3D orbit view (drag around the Sun to turn,
// radially to tilt; pinch or Ctrl+wheel to zoom; double click to reset), the
// planet panel with Mars's approach and transfer windows, the timelapse
// controls. "Star Map": the sky above the weather place with its inspector
// and an observing-time bar. The view keeps only the gestures' live values
// and the Mars run; everything else is the workspace model's.
//
// Owner: the Rado Redozuz panel. Thread: main thread.
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/interfaces/info/AstronomyRestartState.h"
#include "app/info/astronomy/views/OrbitalGestures.h"
#include "app/info/astronomy/views/PlanetaryOrbitCanvas.h"
#include "app/platform/desktop/DesktopPictureSettings.h"

class QAbstractButton;
class QBoxLayout;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QVBoxLayout;

namespace Orvanta {

class AppModel;
class AstronomyWorkspaceModel;
class HoverButton;
class MarsGeometryRun;
class DesktopPaintedButton;
class StarMapInspector;
class StarMapWorkspaceView;

// The Mars run's key: planet, UTC day number (toward zero) and playback.
QString marsGeometryKey(AstronomyBody body, KestrelwoodCore::Date displayed, bool playing);

class OrbitView final : public QWidget {
  Q_OBJECT
 public:
  OrbitView(AstronomyWorkspaceModel& workspace, QWidget* parent = nullptr);
  // `material`: the hint capsule's ground.
  void setScene(std::vector<KestrelwoodCore::PlanetaryPosition> positions, double lunarPhaseFraction, QColor ink,
                QColor material);
  PlanetaryOrbitScene liveScene() const;
  // The reset of the double click, the button and the action: the model at
  // once, the picture easing out over 0.24 s (at once with reduced motion).
  void animatedReset();
  bool isAnimatingReset() const { return resetFrom_.has_value(); }
  // Where the hint capsule's "Reset View" was last drawn; empty at the reset pose.
  QRectF resetButtonArea() const { return resetButton_; }
  // What "Reset View" is drawn in right now: the hint's ink 0.32 at rest,
  // the full ink while the pointer is over it.
  QColor resetColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  AstronomyWorkspaceModel& workspace_;
  std::vector<KestrelwoodCore::PlanetaryPosition> positions_;
  double lunarPhaseFraction_ = 0;
  QColor ink_ = Qt::white;
  QColor material_ = Qt::transparent;
  std::optional<QPointF> pressAt_;
  std::optional<OrbitalDragState> drag_;
  double pinchMagnification_ = 1;
  // Where the hint capsule drew "· Reset View"; empty at the reset pose.
  QRectF resetButton_;
  bool resetHovered_ = false;
  struct Pose {
    double zoom, yaw, tilt;
  };
  // The pose the running reset animation leaves, and how far it has come.
  std::optional<Pose> resetFrom_;
  double resetProgress_ = 1;
};

// The timelapse's offset as its caption shows it: "NOW" within half a day,
// else the sign and at most two units ("+2 mo", "\u22121 y 3 mo", "+12 d"),
// years and months beyond 730 days.
QString timelapseOffsetDescription(double offsetDays);

class AstronomyAtlasView final : public QWidget {
  Q_OBJECT
 public:
  // Watches the desktop's reduce-motion setting while the view is shown.
  using AnimationsWatching = std::function<std::unique_ptr<DesktopAnimationsWatch>(std::function<void(bool disables)>)>;

  AstronomyAtlasView(AppModel& model, AstronomyWorkspaceModel& workspace, QWidget* parent = nullptr,
                     AnimationsWatching watchAnimations = watchDesktopInterfaceAnimations);
  ~AstronomyAtlasView() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void refreshMars();
  void renderPlanetPanel();
  // The panel's texts for positions already computed for the shown date; its
  // rows are made once and changed in place at each timelapse tick.
  void renderPlanetPanel(const std::vector<KestrelwoodCore::PlanetaryPosition>& all);
  void tabChanged();
  void showReduceMotion();

  AppModel& model_;
  AstronomyWorkspaceModel& workspace_;
  MarsGeometryRun* mars_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* date_;
  QWidget* tabPicker_;
  DesktopPaintedButton* solarTab_;
  DesktopPaintedButton* starTab_;
  QStackedWidget* charts_;
  QBoxLayout* sideColumn_;
  QWidget* planetPage_;
  QStackedWidget* bottoms_;
  OrbitView* orbit_;
  StarMapWorkspaceView* starMap_;
  StarMapInspector* inspector_;
  QVBoxLayout* planets_;
  std::vector<QAbstractButton*> planetRows_;
  QVBoxLayout* planetDetailsSlot_ = nullptr;
  // The selected planet's block, made again only for another planet.
  QPointer<QWidget> planetDetails_;
  std::optional<AstronomyBody> detailsBody_;
  std::vector<QLabel*> detailValues_;
  QLabel* marsDetails_ = nullptr;
  QWidget* marsProgress_ = nullptr;
  std::vector<QLabel*> marsValues_;
  QSlider* timeline_;
  HoverButton* stepBack_;
  HoverButton* play_;
  HoverButton* stepForward_;
  HoverButton* timelapseNow_;
  // "−1 hour", "Now" and "+1 hour" of the observing-time bar.
  std::array<HoverButton*, 3> observingButtons_{};
  QWidget* speedPicker_;
  std::array<DesktopPaintedButton*, 3> speeds_{};
  QLabel* offset_;
  QDateTimeEdit* observingTime_;
  QLabel* zoneAbbreviation_;
  QLabel* observingSymbol_;
  // Reduce Motion turning on while shown stops a timelapse.
  AnimationsWatching watchAnimations_;
  std::unique_ptr<DesktopAnimationsWatch> animationsWatch_;
  bool reducesMotion_ = false;
};

}  // namespace Orvanta
