#pragma once
// The bloom pass of an HDR camera: the scene is drawn into a multisampled
// half-float texture, its bright part taken at quarter size, blurred in two
// passes and added back over the target framebuffer, clamped, in the pass
// that resolves the scene's samples. The framebuffers
// are made on first use and remade on a size change.
//
// Owner: the renderer. Thread: the thread whose context is current.
#include <QSize>
#include <QVector4D>
#include <qopengl.h>

#include <expected>
#include <memory>

#include <QString>

class QOpenGLFunctions_3_3_Core;

namespace Orvanta {

struct SceneCamera;

class SceneBloom {
 public:
  SceneBloom();
  ~SceneBloom();
  SceneBloom(const SceneBloom&) = delete;
  SceneBloom& operator=(const SceneBloom&) = delete;

  // Binds the float framebuffer the scene is drawn into; false (and the
  // target left bound) where it cannot be made.
  bool begin(QOpenGLFunctions_3_3_Core& gl, QSize pixels);
  // Blurs, adds and draws into the framebuffer that was bound at begin.
  // With a `sky` texture the scene is laid over it (stretched over the
  // target, row 0 at the top) and it over `background` (premultiplied) in
  // the same passes, as if it had been drawn first: for a scene whose
  // blended items all blend by alpha or add, since those commute with it.
  void finish(QOpenGLFunctions_3_3_Core& gl, const SceneCamera& camera, GLuint sky = 0, QVector4D background = {});
  void release(QOpenGLFunctions_3_3_Core* gl);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Orvanta
