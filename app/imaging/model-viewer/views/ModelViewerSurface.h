#pragma once
// The model viewer's viewport: the viewer's content through an orthographic
// camera orbiting the origin at radius 8, with drags, the wheel, pinches
// (Ctrl+wheel where no pinch gesture is delivered) and the arrow keys turned
// into the viewer's orbit and zoom moves. The viewer owns every viewing
// value; the surface keeps what it last applied, so it asks for a frame only
// when yaw, pitch, zoom, aspect or wireframe changed, or a new content
// object replaced the shown one.
//
// Frames are drawn by a frame thread of its own (made once the OpenGL
// driver is loaded, whenOpenGLIsLoaded), one at a time, from a state handed
// over as plain values (ModelViewerFrameState): the GUI thread only shows
// the last picture, and nothing until the first. Hidden, or scrolled out of
// its window's view, it asks for none.
//
// Owner: its parent widget. Thread: main thread only.
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/imaging/model-viewer/views/ModelViewerFrameScene.h"
#include "app/platform/scene/SceneFramePictures.h"

namespace Orvanta {

class Clock;
class ClockTimer;
class FirstPictureHold;
class ModelViewerAssistantControlling;

class ModelViewerSurface : public QWidget {
  Q_OBJECT

 public:
  // The shown content's node, compared by identity; none without content.
  using ContentNode = std::function<std::shared_ptr<SceneNode>()>;

  ModelViewerSurface(ModelViewerAssistantControlling* viewer, ContentNode contentNode, QWidget* parent = nullptr);
  ~ModelViewerSurface() override;

  // The viewer went away: refresh does nothing from now on, gestures change
  // nothing, arrow keys are still taken.
  void forgetViewer();
  // Brings the frame state in line with the viewer.
  void refresh();

  // What the next frame draws.
  const ModelViewerFrameState& frameState() const { return state_; }
  // Frames asked for by refresh.
  std::uint64_t frameRequests() const { return frameRequests_; }
  // Pictures asked of the frame thread: at most 30 a second, the changes
  // that come sooner taken by one picture at the end of the interval.
  static constexpr double pictureInterval = 1.0 / 30;
  std::uint64_t picturesAsked() const { return picturesAsked_; }
  // The clock the interval is kept on (the system's unless given).
  void setClock(std::shared_ptr<Clock> clock);
  // Pictures come back from the frame thread.
  std::uint64_t frameCount() const { return pictures_->frameCount(); }
  // The last picture drawn (null before the first), in device pixels.
  QImage picture() const { return pictures_->picture(); }
  // Whether the picture is behind the state.
  bool framePending() const { return pictures_->framePending(); }
  // A frame asked for has not come back.
  bool drawing() const { return pictures_->drawing(); }
  // Why nothing can be drawn; empty while none failed.
  QString renderError() const { return pictures_->renderError(); }

  // The aspect the camera takes from a viewport's size, and its scale.
  static double aspect(QSize bounds);
  static double orthographicScale(double aspect, double zoom);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh(QSize bounds);
  void pinch(double magnification);
  // A new picture, now or once the interval since the last has passed.
  void askPicture();
  void sendPicture();

  struct FrameWork;
  ModelViewerAssistantControlling* viewer_;
  ContentNode contentNode_;
  std::shared_ptr<SceneNode> displayed_;
  ModelViewerFrameState state_;
  std::optional<QPointF> previousPoint_;
  double previousYaw_;
  double previousPitch_;
  double previousZoom_;
  double previousAspect_;
  std::optional<bool> previousWireframe_;
  std::uint64_t frameRequests_ = 0;
  std::uint64_t picturesAsked_ = 0;
  std::shared_ptr<Clock> clock_;
  std::optional<double> lastPicture_;
  std::unique_ptr<ClockTimer> pictureTimer_;
  std::shared_ptr<FrameWork> work_;
  std::unique_ptr<SceneFramePictures> pictures_;
  FirstPictureHold* firstPicture_ = nullptr;
};

}  // namespace Orvanta
