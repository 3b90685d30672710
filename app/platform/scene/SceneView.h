#pragma once
// A widget that shows a scene through the renderer (OpenGL 3.3 core, 2×
// multisampling). It draws only when asked: requestFrame(), or when Qt
// needs the widget painted (shown, resized, exposed); idle, it draws
// nothing. The view owns its renderer, shares the scene with its owner;
// main thread only.
#include <QOpenGLWidget>
#include <QString>

#include <cstdint>
#include <memory>

#include "app/platform/scene/Scene.h"

namespace Orvanta {

class SceneRenderer;

class SceneView : public QOpenGLWidget {
  Q_OBJECT

 public:
  explicit SceneView(QWidget* parent = nullptr);
  ~SceneView() override;

  void setScene(std::shared_ptr<Scene> scene);
  const std::shared_ptr<Scene>& scene() const { return scene_; }
  // A node of the scene carrying the camera; without one, nothing is drawn.
  void setPointOfView(std::shared_ptr<SceneNode> node);
  const std::shared_ptr<SceneNode>& pointOfView() const { return pointOfView_; }

  // Asks for one frame (coalesced with any other asked before it is drawn).
  void requestFrame();
  // Frames drawn so far.
  std::uint64_t frameCount() const { return frameCount_; }
  // Why nothing can be drawn (no OpenGL 3.3 core); empty while all is well.
  QString renderError() const { return renderError_; }

 Q_SIGNALS:
  void frameDrawn();

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void releaseRenderer();

  std::shared_ptr<Scene> scene_;
  std::shared_ptr<SceneNode> pointOfView_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::uint64_t frameCount_ = 0;
  QString renderError_;
};

}  // namespace Orvanta
