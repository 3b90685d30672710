#include "app/platform/scene/SceneBloom.h"

#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QVector2D>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/platform/scene/SceneCamera.h"

namespace Orvanta {

namespace {

// One triangle over the whole target, from the vertex index alone.
const char* const bloomVertexShader = R"(#version 330 core
out vec2 vUV;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// 0: the part above the threshold; 1: a Gaussian along uStep; 2: the
// scene plus the blurred part, clamped.
const char* const bloomFragmentShader = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform int uMode;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uThreshold;
uniform float uIntensity;
uniform vec2 uStep;
uniform int uTaps;
uniform float uSigma;
void main() {
  if (uMode == 0) {
    vec3 c = texture(uScene, vUV).rgb;
    float peak = max(c.r, max(c.g, c.b));
    fragColor = vec4(c * (max(peak - uThreshold, 0.0) / max(peak, 1e-4)), 1.0);
  } else if (uMode == 1) {
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int i = -uTaps; i <= uTaps; ++i) {
      float w = exp(-float(i * i) / (2.0 * uSigma * uSigma));
      sum += w * texture(uBloom, vUV + float(i) * uStep).rgb;
      weights += w;
    }
    fragColor = vec4(sum / weights, 1.0);
  } else {
    vec4 c = texture(uScene, vUV);
    vec3 lit = c.rgb + uIntensity * texture(uBloom, vUV).rgb;
    fragColor = vec4(clamp(lit, 0.0, 1.0), c.a);
  }
}
)";

constexpr GLsizei bloomSamples = 2;

struct Target {
  GLuint framebuffer = 0;
  GLuint texture = 0;
};

}  // namespace

struct SceneBloom::Impl {
  std::unique_ptr<QOpenGLShaderProgram> program;
  bool programFailed = false;
  QSize size;
  GLuint multisampled = 0, colorBuffer = 0, depthBuffer = 0, emptyVertexArray = 0;
  Target resolved, halfA, halfB;
  GLint target = 0;

  void freeTargets(QOpenGLFunctions_3_3_Core& gl) {
    for (Target* t : {&resolved, &halfA, &halfB}) {
      gl.glDeleteFramebuffers(1, &t->framebuffer);
      gl.glDeleteTextures(1, &t->texture);
      *t = {};
    }
    gl.glDeleteFramebuffers(1, &multisampled);
    gl.glDeleteRenderbuffers(1, &colorBuffer);
    gl.glDeleteRenderbuffers(1, &depthBuffer);
    multisampled = colorBuffer = depthBuffer = 0;
    size = {};
  }

  static bool makeTarget(QOpenGLFunctions_3_3_Core& gl, Target& t, QSize pixels) {
    gl.glGenTextures(1, &t.texture);
    gl.glBindTexture(GL_TEXTURE_2D, t.texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, pixels.width(), pixels.height(), 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glGenFramebuffers(1, &t.framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  bool makeTargets(QOpenGLFunctions_3_3_Core& gl, QSize pixels) {
    freeTargets(gl);
    gl.glGenRenderbuffers(1, &colorBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, bloomSamples, GL_RGBA16F, pixels.width(), pixels.height());
    gl.glGenRenderbuffers(1, &depthBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, bloomSamples, GL_DEPTH_COMPONENT24, pixels.width(),
                                        pixels.height());
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glGenFramebuffers(1, &multisampled);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    const QSize half((pixels.width() + 1) / 2, (pixels.height() + 1) / 2);
    complete = complete && makeTarget(gl, resolved, pixels) && makeTarget(gl, halfA, half) && makeTarget(gl, halfB, half);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    if (!complete) {
      freeTargets(gl);
      return false;
    }
    size = pixels;
    return true;
  }

  bool makeProgram() {
    if (program) return true;
    if (programFailed) return false;
    auto made = std::make_unique<QOpenGLShaderProgram>();
    if (!made->addShaderFromSourceCode(QOpenGLShader::Vertex, bloomVertexShader) ||
        !made->addShaderFromSourceCode(QOpenGLShader::Fragment, bloomFragmentShader) || !made->link()) {
      programFailed = true;
      return false;
    }
    program = std::move(made);
    return true;
  }

  void pass(QOpenGLFunctions_3_3_Core& gl, GLuint framebuffer, QSize pixels, int mode) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glViewport(0, 0, pixels.width(), pixels.height());
    program->setUniformValue("uMode", mode);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
  }
};

SceneBloom::SceneBloom() : impl_(std::make_unique<Impl>()) {}

SceneBloom::~SceneBloom() = default;

bool SceneBloom::begin(QOpenGLFunctions_3_3_Core& gl, QSize pixels) {
  auto& impl = *impl_;
  gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &impl.target);
  if (!impl.makeProgram()) return false;
  if (impl.size != pixels && !impl.makeTargets(gl, pixels)) return false;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, impl.multisampled);
  return true;
}

void SceneBloom::finish(QOpenGLFunctions_3_3_Core& gl, const SceneCamera& camera) {
  auto& impl = *impl_;
  const QSize full = impl.size;
  const QSize half((full.width() + 1) / 2, (full.height() + 1) / 2);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, impl.multisampled);
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, impl.resolved.framebuffer);
  gl.glBlitFramebuffer(0, 0, full.width(), full.height(), 0, 0, full.width(), full.height(), GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);

  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_BLEND);
  gl.glDisable(GL_CULL_FACE);
  gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (impl.emptyVertexArray == 0) gl.glGenVertexArrays(1, &impl.emptyVertexArray);
  gl.glBindVertexArray(impl.emptyVertexArray);
  auto& program = *impl.program;
  program.bind();
  program.setUniformValue("uScene", 0);
  program.setUniformValue("uBloom", 1);
  program.setUniformValue("uThreshold", static_cast<float>(camera.bloomThreshold));
  program.setUniformValue("uIntensity", static_cast<float>(camera.bloomIntensity));
  // The blur runs at half size: a radius of r pixels is r / 2 texels.
  const double radius = std::clamp(camera.bloomBlurRadius / 2, 0.5, 16.0);
  program.setUniformValue("uTaps", static_cast<int>(std::ceil(radius)));
  program.setUniformValue("uSigma", static_cast<float>(std::max(radius / 2, 0.5)));

  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, impl.resolved.texture);
  impl.pass(gl, impl.halfA.framebuffer, half, 0);
  gl.glActiveTexture(GL_TEXTURE1);
  gl.glBindTexture(GL_TEXTURE_2D, impl.halfA.texture);
  program.setUniformValue("uStep", QVector2D(1.0F / static_cast<float>(half.width()), 0));
  impl.pass(gl, impl.halfB.framebuffer, half, 1);
  gl.glBindTexture(GL_TEXTURE_2D, impl.halfB.texture);
  program.setUniformValue("uStep", QVector2D(0, 1.0F / static_cast<float>(half.height())));
  impl.pass(gl, impl.halfA.framebuffer, half, 1);
  gl.glBindTexture(GL_TEXTURE_2D, impl.halfA.texture);
  impl.pass(gl, static_cast<GLuint>(impl.target), full, 2);

  gl.glBindTexture(GL_TEXTURE_2D, 0);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  gl.glBindVertexArray(0);
  program.release();
}

void SceneBloom::release(QOpenGLFunctions_3_3_Core* gl) {
  auto& impl = *impl_;
  if (gl != nullptr) {
    impl.freeTargets(*gl);
    gl->glDeleteVertexArrays(1, &impl.emptyVertexArray);
  }
  impl.emptyVertexArray = 0;
  impl.size = {};
  impl.program.reset();
  impl.programFailed = false;
}

}  // namespace Orvanta
