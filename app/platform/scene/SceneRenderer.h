#pragma once
// The one OpenGL 3.3 core renderer of the scene layer: draws a scene's
// draw list into the framebuffer bound at the time. Lives in one context:
// every call needs that context current (its view's or the offscreen
// renderer's); release its resources while it still is. It keeps one upload
// per geometry and per image, dropped when their objects are gone.
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <expected>
#include <memory>

#include "app/platform/scene/Scene.h"

namespace Orvanta {

class SceneRenderer {
 public:
  SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;
  ~SceneRenderer();

  // Compiles the shaders; fails with the reason where the current context
  // is not OpenGL 3.3 core or the shaders do not build.
  std::expected<void, QString> initialize();
  bool isInitialized() const;

  // Clears to the scene's background and draws it from `pointOfView` into
  // `pixels` of the bound framebuffer.
  void render(const Scene& scene, const SceneNode& pointOfView, QSize pixels);
  // Draw calls of the last frame.
  std::size_t lastDrawCount() const;

  void releaseResources();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Orvanta
