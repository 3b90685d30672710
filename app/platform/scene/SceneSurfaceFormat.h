#pragma once
// The surface format every scene context asks for: OpenGL 3.3 core with a
// depth buffer, and `samples` samples per pixel (0: none).
#include <QSurfaceFormat>

namespace Orvanta {

inline QSurfaceFormat sceneSurfaceFormat(int samples) {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setStencilBufferSize(8);
  format.setAlphaBufferSize(8);
  format.setSamples(samples);
  return format;
}

}  // namespace Orvanta
