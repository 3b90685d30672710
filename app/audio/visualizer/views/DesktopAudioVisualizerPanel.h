#pragma once
// The visualizer's own window once it leaves its card: a frameless,
// resizable window that shows the live canvas under the module's header
// controls. Dragging anywhere moves it, its edges resize it, a pinch (where
// the X server delivers one) scales it about its centre, and Escape puts
// the visualizer back on its card.
//
// One controller for the life of the process builds the window once and
// keeps it. It is shown while the visualizer is detached and either was
// opened from the menu or the dashboard shows with the visualizer on the
// desktop. Its frame is saved as "{{x, y}, {w, h}}" (upper-left origin, in
// desktop points) under "desktopAudioVisualizerPanelFrame" after every move
// and resize, and restored when it meets a screen's visible frame.
//
// Owner: the application delegate; the model is held weakly. Thread: main
// thread only. Nothing fails: a gone model makes every operation do nothing.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/geometry/ScreenProvider.h"
#include "app/kit/panels/DetachedModulePanelFrame.h"

class QAbstractButton;

namespace Orvanta {

class AppModel;
class AudioVisualizerCanvas;
class ExpandedModulePanel;
class UserDefaults;

inline const QString audioVisualizerPanelFrameKey = QStringLiteral("desktopAudioVisualizerPanelFrame");

// The saved frame widened to `minimumSize` (its origin kept) when it meets
// a screen's visible frame; none means centring on the main screen.
std::optional<QRectF> restoredAudioVisualizerPanelFrame(const std::optional<QString>& saved, QSizeF minimumSize,
                                                        const QList<DesktopScreen>& screens);
// The window after one pinch step: scaled by 1 + magnification (clamped to
// 0.72…1.28, then to the size limits) about its centre, and moved inside
// `bounds` with its left and bottom edges never leaving them (desktop
// points). A frame without area stays as it is.
QRectF audioVisualizerPinchFrame(const QRectF& frame, double magnification, const QRectF& bounds, QSizeF minimumSize,
                                 QSizeF maximumSize);

// Drags the window, resizes it from within 6 points of its edges, and
// turns pinches into audioVisualizerPinchFrame steps.
class AudioVisualizerPanelSurface : public WindowDragArea {
  Q_OBJECT
 public:
  static constexpr int edgeBand = 6;
  explicit AudioVisualizerPanelSurface(QWidget* parent = nullptr);
  // An edge drag's new window rectangle (window-system coordinates).
  std::function<void(QRect)> resizeWindowTo;
  std::function<void(double magnification)> magnify;

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Qt::Edges edgesAt(QPointF position) const;

  Qt::Edges resizing_;
  QPointF pressGlobal_;
  QRect pressGeometry_;
};

// The window's content while the visualizer is active on this desktop:
// the canvas over the whole window and the header row above it.
class ExpandedAudioVisualizerRoot : public QWidget {
  Q_OBJECT
 public:
  ExpandedAudioVisualizerRoot(AppModel& model, QWidget* parent = nullptr);
  AudioVisualizerCanvas* canvas() const;
  AudioVisualizerPanelSurface* surface() const { return surface_; }
  // While nothing is captured: START (RETRY after a failure) with the
  // failure's text, or the text that capture is unavailable; hidden while
  // capturing.
  QWidget* captureControls() const { return capture_; }
  QAbstractButton* captureButton() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshCapture();
  void placeCapture();

  AppModel& model_;
  QWidget* resources_;
  QWidget* header_;
  AudioVisualizerPanelSurface* surface_;
  QWidget* capture_;
};

class DesktopAudioVisualizerPanelController : public QObject {
  Q_OBJECT
 public:
  static constexpr QSizeF initialSize{620, 340};
  static constexpr QSizeF minimumSize{360, 220};

  DesktopAudioVisualizerPanelController(UserDefaults& frameDefaults, const ScreenProvider& screens,
                                        QObject* parent = nullptr);
  ~DesktopAudioVisualizerPanelController() override;

  // Once: later calls change nothing.
  void install(AppModel& model);
  // Set by the delegate before each updatePanelVisibility().
  bool dashboardIsVisible = false;
  void updatePanelVisibility();
  // After a change of screens: the size limit follows, and a window on no
  // screen comes back to the main one.
  void keepPanelOnScreen();
  void orderOut();

  ExpandedModulePanel* panel() const { return panel_.get(); }
  ExpandedAudioVisualizerRoot* root() const { return root_; }
  // The largest size on the window's screen (else the main one).
  std::optional<QSizeF> maximumSize() const;
  void resizeWindow(double magnification);

 private:
  void clampMaxSizeToScreen();

  const ScreenProvider& screens_;
  QPointer<AppModel> model_;
  // Before the panel, which it outlives.
  DetachedModulePanelFrame frame_;
  std::unique_ptr<ExpandedModulePanel> panel_;
  QPointer<ExpandedAudioVisualizerRoot> root_;
};

}  // namespace Orvanta
