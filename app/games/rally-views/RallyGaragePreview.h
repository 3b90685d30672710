#pragma once
// One buggy in 3D while it is shaped: a one-racer engine for the setup
// (seed 7319, desert, 2,000 m) drawn by the race's own scene, the camera on
// an orbit the user drags, scrolls and double-clicks back. It draws a frame
// only when the setup, the profile, the camera or its size changes; nothing
// else runs. The engine, the scene and the frames are a frame thread's (as
// the race canvas's), made once the OpenGL driver is loaded
// (whenOpenGLIsLoaded): the GUI thread only shows the last picture, the
// plain ground until the first.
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
#include "app/platform/scene/SceneFramePictures.h"

namespace Orvanta {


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
  // The pictures come in from the frame thread.
  std::uint64_t frameCount() const { return pictures_->frameCount(); }
  // The last picture drawn (null before the first).
  QImage picture() const { return pictures_->picture(); }
  // Whether the picture is behind what is set.
  bool framePending() const { return pictures_->framePending(); }
  // Why no picture can be drawn; empty while none failed.
  QString renderError() const { return pictures_->renderError(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void applyOrbit();

  struct FrameWork;
  Rally::RallySetup setup_;
  Rally::RallyProfile profile_;
  // Counts the shows: the frame thread rebuilds its race on a new one.
  std::uint64_t shown_ = 0;
  Rally::RallyOrbit orbit_{0.35, 0.3, 7};
  QPointF lastDrag_;
  double cornerRadius_ = 0;
  std::shared_ptr<FrameWork> work_;
  std::unique_ptr<SceneFramePictures> pictures_;
};

}  // namespace Orvanta
