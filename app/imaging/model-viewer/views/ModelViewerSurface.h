#pragma once
// The model viewer's viewport: the viewer's content through an orthographic
// camera orbiting the origin at radius 8, with drags, the wheel, pinches
// (Ctrl+wheel where no pinch gesture is delivered) and the arrow keys turned
// into the viewer's orbit and zoom moves. The viewer owns every viewing
// value; the surface keeps what it last applied, so it touches the camera
// and asks for a frame only when yaw, pitch, zoom, aspect or wireframe
// changed, or a new content object replaced the shown one. Main thread only.
#include <QPointF>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/platform/scene/SceneView.h"

namespace Orvanta {

class ModelViewerAssistantControlling;

class ModelViewerSurface : public SceneView {
  Q_OBJECT

 public:
  // The shown content's node, compared by identity; none without content.
  using ContentNode = std::function<std::shared_ptr<SceneNode>()>;

  ModelViewerSurface(ModelViewerAssistantControlling* viewer, ContentNode contentNode, QWidget* parent = nullptr);

  // The viewer went away: refresh does nothing from now on, gestures change
  // nothing, arrow keys are still taken.
  void forgetViewer();
  // Brings the scene and the camera in line with the viewer.
  void refresh();

  const std::shared_ptr<SceneNode>& contentRoot() const { return contentRoot_; }
  const std::shared_ptr<SceneNode>& cameraNode() const { return cameraNode_; }
  // Frames asked for by refresh (Qt's own paints not counted).
  std::uint64_t frameRequests() const { return frameRequests_; }

  // The aspect the camera takes from a viewport's size, and its scale.
  static double aspect(QSize bounds);
  static double orthographicScale(double aspect, double zoom);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh(QSize bounds);
  void pinch(double magnification);

  ModelViewerAssistantControlling* viewer_;
  ContentNode contentNode_;
  std::shared_ptr<SceneNode> displayed_;
  std::shared_ptr<SceneNode> contentRoot_;
  std::shared_ptr<SceneNode> cameraNode_;
  std::optional<QPointF> previousPoint_;
  double previousYaw_;
  double previousPitch_;
  double previousZoom_;
  double previousAspect_;
  std::optional<bool> previousWireframe_;
  std::uint64_t frameRequests_ = 0;
};

}  // namespace Orvanta
