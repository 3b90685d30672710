#pragma once
// One buggy in 3D while it is shaped: a one-racer engine for the setup
// (seed 7319, desert, 2,000 m) drawn by the race's own scene, the camera on
// an orbit the user drags, scrolls and double-clicks back. It draws a frame
// only when the setup, the profile or the camera changes; nothing else runs.
// Its first context waits for the OpenGL driver's load (whenOpenGLIsLoaded),
// the plain ground shown meanwhile.
//
// Owner: its parent widget. Thread: main thread only.
#include <QImage>
#include <QWidget>

class QStackedWidget;

#include <memory>
#include <optional>

#include "app/games/rally-engine/RallyRecords.h"
#include "app/games/rally-scene/RallyOrbit.h"
#include "app/games/rally-session/RallyWire.h"

namespace Orvanta {

class SceneOffscreenRenderer;

namespace Rally {
class RallyEngine;
class RallyScene;
}  // namespace Rally

class RallyGaragePreview : public QWidget {
  Q_OBJECT
 public:
  explicit RallyGaragePreview(QWidget* parent = nullptr);
  ~RallyGaragePreview() override;
  // A preview made on first need as the next page of a picture row, with
  // the garage's rounded corners.
  static RallyGaragePreview* addTo(QStackedWidget* pages);

  // Rebuilds the race state for the setup and draws it; the orbit stays.
  void show(const Rally::RallySetup& setup, const Rally::RallyProfile& profile);
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  const Rally::RallyOrbit& orbit() const { return orbit_; }
  const Rally::RallyScene& rallyScene() const { return *scene_; }
  std::uint64_t frameCount() const { return framesDrawn_; }
  // The last picture drawn (null before the first).
  QImage picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void applyOrbit();

  std::unique_ptr<Rally::RallyScene> scene_;
  std::unique_ptr<Rally::RallyEngine> engine_;
  Rally::RallyOrbit orbit_{0.35, 0.3, 7};
  std::unique_ptr<SceneOffscreenRenderer> gl_;
  QString renderError_;
  QImage picture_;
  bool openGLAsked_ = false;
  bool openGLLoaded_ = false;
  bool stale_ = true;
  QPointF lastDrag_;
  double cornerRadius_ = 0;
  std::uint64_t framesDrawn_ = 0;
};

}  // namespace Orvanta
