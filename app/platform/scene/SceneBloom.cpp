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

// One program a pass: on a software rasteriser a pixel pays for every
// branch and sample its shader holds, taken or not.

// The scene stays multisampled (no resolve pass): SAMPLES, defined before
// each source, is what the driver made (it may give more than was asked).
const char* const resolveHead = R"(
uniform sampler2DMS uScene;
vec4 pixel(ivec2 p) {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < SAMPLES; ++i) sum += texelFetch(uScene, p, i);
  return sum / float(SAMPLES);
}
)";

// What the scene is laid over when the background image is left to these
// passes (SKY): the image stretched over the target, row 0 at the top,
// premultiplied, over the background colour.
const char* const skyHead = R"(
#ifdef SKY
uniform sampler2D uSky;
uniform vec2 uSkyScale;
uniform vec4 uBackground;
vec4 under(vec2 at) {
  vec4 s = texture(uSky, vec2(at.x * uSkyScale.x, 1.0 - at.y * uSkyScale.y));
  s.rgb *= s.a;
  return s + (1.0 - s.a) * uBackground;
}
#endif
)";

// The bright part of each quarter-size texel, from the mean of the sixteen
// scene pixels under it, the first sample of each: the blur evens out what
// the others would add, and the driver keeps each sample's plane apart, so
// one sample reads a quarter of the scene's bytes.
const char* const brightFragmentShader = R"(
out vec4 fragColor;
uniform ivec2 uLast;
uniform float uThreshold;
void main() {
  ivec2 p = 4 * ivec2(gl_FragCoord.xy);
  vec4 mean = vec4(0.0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) mean += texelFetch(uScene, min(p + ivec2(x, y), uLast), 0);
  mean *= 0.0625;
#ifdef SKY
  // The image under the middle of the sixteen: it changes slowly.
  mean += (1.0 - mean.a) * under(4.0 * gl_FragCoord.xy);
#endif
  vec3 c = mean.rgb;
  float peak = max(c.r, max(c.g, c.b));
  fragColor = vec4(c * (max(peak - uThreshold, 0.0) / max(peak, 1e-4)), 1.0);
}
)";

// The Gaussian along uStep, its taps written out (blurSource) with their
// weights as constants: an indexed uniform array costs a software
// rasteriser a gather per tap.
const char* const blurFragmentHead = R"(#version 330 core
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uBloom;
uniform vec2 uStep;
void main() {
)";

// The scene, each pixel the mean of its samples, plus the blurred part,
// clamped; uBloomScale maps a pixel onto the quarter-size texture, which
// may overhang the scene by up to three pixels.
const char* const addFragmentShader = R"(
out vec4 fragColor;
uniform sampler2D uBloom;
uniform vec2 uBloomScale;
uniform float uIntensity;
void main() {
  vec4 c = pixel(ivec2(gl_FragCoord.xy));
#ifdef SKY
  c += (1.0 - c.a) * under(gl_FragCoord.xy);
#endif
  vec3 lit = c.rgb + uIntensity * texture(uBloom, gl_FragCoord.xy * uBloomScale).rgb;
  fragColor = vec4(clamp(lit, 0.0, 1.0), c.a);
}
)";

// The normalised Gaussian of `taps` texels each side, folded into pairs of
// neighbouring taps: each pair is one linear sample at the point between
// them where the filter weighs them as the Gaussian does.
struct BlurKernel {
  float centre = 1;
  int pairs = 0;
  std::array<float, 9> weights{}, offsets{};
};

BlurKernel blurKernel(int taps, double sigma) {
  std::array<double, 17> w{};
  double total = 0;
  for (int i = 0; i <= taps; ++i) {
    w[std::size_t(i)] = std::exp(-double(i * i) / (2 * sigma * sigma));
    total += i == 0 ? w[0] : 2 * w[std::size_t(i)];
  }
  BlurKernel kernel;
  kernel.centre = float(w[0] / total);
  for (int i = 1; i <= taps; i += 2) {
    const double a = w[std::size_t(i)] / total, b = i + 1 <= taps ? w[std::size_t(i + 1)] / total : 0;
    kernel.weights[std::size_t(kernel.pairs)] = float(a + b);
    kernel.offsets[std::size_t(kernel.pairs)] = float(i + b / (a + b));
    ++kernel.pairs;
  }
  return kernel;
}

// The blur's fragment shader for `kernel`, each pair of taps one line.
QByteArray blurSource(const BlurKernel& kernel) {
  QByteArray source(blurFragmentHead);
  source += "  vec3 sum = " + QByteArray::number(kernel.centre, 'f', 9) + " * texture(uBloom, vUV).rgb;\n";
  for (int i = 0; i < kernel.pairs; ++i) {
    const QByteArray at = QByteArray::number(kernel.offsets[std::size_t(i)], 'f', 9) + " * uStep";
    source += "  sum += " + QByteArray::number(kernel.weights[std::size_t(i)], 'f', 9) + " * (texture(uBloom, vUV + " +
              at + ").rgb + texture(uBloom, vUV - " + at + ").rgb);\n";
  }
  source += "  fragColor = vec4(sum, 1.0);\n}\n";
  return source;
}

constexpr GLsizei bloomSamples = 2;

QSize quarterSize(QSize pixels) { return {(pixels.width() + 3) / 4, (pixels.height() + 3) / 4}; }

struct Target {
  GLuint framebuffer = 0;
  GLuint texture = 0;
};

}  // namespace

struct SceneBloom::Impl {
  // [1]: over the background image.
  std::array<std::unique_ptr<QOpenGLShaderProgram>, 2> bright, add;
  std::unique_ptr<QOpenGLShaderProgram> blur;
  // The kernel the blur program was made for.
  int blurTaps = -1;
  double blurSigma = 0;
  bool programFailed = false;
  int programSamples = 0;
  // The samples the driver gave the scene's texture.
  int samples = 0;
  QSize size;
  GLuint multisampled = 0, colorTexture = 0, depthBuffer = 0, emptyVertexArray = 0;
  Target quarterA, quarterB;
  GLint target = 0;

  void freeTargets(QOpenGLFunctions_3_3_Core& gl) {
    for (Target* t : {&quarterA, &quarterB}) {
      gl.glDeleteFramebuffers(1, &t->framebuffer);
      gl.glDeleteTextures(1, &t->texture);
      *t = {};
    }
    gl.glDeleteFramebuffers(1, &multisampled);
    gl.glDeleteTextures(1, &colorTexture);
    gl.glDeleteRenderbuffers(1, &depthBuffer);
    multisampled = colorTexture = depthBuffer = 0;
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
    gl.glGenTextures(1, &colorTexture);
    gl.glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, colorTexture);
    gl.glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, bloomSamples, GL_RGBA16F, pixels.width(), pixels.height(),
                               GL_TRUE);
    GLint made = 0;
    gl.glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &made);
    samples = std::max(made, 1);
    gl.glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    gl.glGenRenderbuffers(1, &depthBuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, bloomSamples, GL_DEPTH_COMPONENT24, pixels.width(),
                                        pixels.height());
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glGenFramebuffers(1, &multisampled);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, multisampled);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, colorTexture, 0);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    bool complete = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    complete = complete && makeTarget(gl, quarterA, quarterSize(pixels)) && makeTarget(gl, quarterB, quarterSize(pixels));
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    if (!complete) {
      freeTargets(gl);
      return false;
    }
    size = pixels;
    return true;
  }

  static std::unique_ptr<QOpenGLShaderProgram> makeProgram(const QByteArray& fragment) {
    auto made = std::make_unique<QOpenGLShaderProgram>();
    if (!made->addShaderFromSourceCode(QOpenGLShader::Vertex, bloomVertexShader) ||
        !made->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !made->link())
      return nullptr;
    return made;
  }

  bool makePrograms(int samples) {
    if (add[0] && programSamples == samples) return true;
    if (programFailed) return false;
    programSamples = samples;
    for (const int sky : {0, 1}) {
      const QByteArray head = "#version 330 core\n#define SAMPLES " + QByteArray::number(samples) +
                              (sky ? "\n#define SKY 1\n" : "\n") + resolveHead + skyHead;
      bright[sky] = makeProgram(head + brightFragmentShader);
      add[sky] = bright[sky] ? makeProgram(head + addFragmentShader) : nullptr;
      if (!add[sky]) {
        bright = {};
        add = {};
        programFailed = true;
        return false;
      }
    }
    return true;
  }

  // The blur program for a kernel of `taps` each side, made again when the camera's radius changes.
  QOpenGLShaderProgram* blurProgram(int taps, double sigma) {
    if (!blur || blurTaps != taps || blurSigma != sigma) {
      blur = makeProgram(blurSource(blurKernel(taps, sigma)));
      blurTaps = taps;
      blurSigma = sigma;
    }
    return blur.get();
  }

  static void pass(QOpenGLFunctions_3_3_Core& gl, GLuint framebuffer, QSize pixels) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glViewport(0, 0, pixels.width(), pixels.height());
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
  }
};

SceneBloom::SceneBloom() : impl_(std::make_unique<Impl>()) {}

SceneBloom::~SceneBloom() = default;

bool SceneBloom::begin(QOpenGLFunctions_3_3_Core& gl, QSize pixels) {
  auto& impl = *impl_;
  gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &impl.target);
  if (impl.size != pixels && !impl.makeTargets(gl, pixels)) return false;
  if (!impl.makePrograms(impl.samples)) return false;
  gl.glBindFramebuffer(GL_FRAMEBUFFER, impl.multisampled);
  return true;
}

void SceneBloom::finish(QOpenGLFunctions_3_3_Core& gl, const SceneCamera& camera, GLuint sky, QVector4D background) {
  auto& impl = *impl_;
  const int over = sky != 0 ? 1 : 0;
  // The image and colour under the scene, for the bright and the add pass.
  const auto layOver = [&](QOpenGLShaderProgram& program) {
    if (!over) return;
    program.setUniformValue("uSky", 2);
    program.setUniformValue("uSkyScale",
                            QVector2D(1.0F / static_cast<float>(impl.size.width()), 1.0F / static_cast<float>(impl.size.height())));
    program.setUniformValue("uBackground", background);
  };
  if (over) {
    gl.glActiveTexture(GL_TEXTURE2);
    gl.glBindTexture(GL_TEXTURE_2D, sky);
  }
  const QSize full = impl.size;
  const QSize quarter = quarterSize(full);
  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_BLEND);
  gl.glDisable(GL_CULL_FACE);
  gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (impl.emptyVertexArray == 0) gl.glGenVertexArrays(1, &impl.emptyVertexArray);
  gl.glBindVertexArray(impl.emptyVertexArray);
  // The blur runs at quarter size: a radius of r pixels is r / 4 texels.
  const double radius = std::clamp(camera.bloomBlurRadius / 4, 0.5, 16.0);
  QOpenGLShaderProgram* blurred = impl.blurProgram(static_cast<int>(std::ceil(radius)), std::max(radius / 2, 0.5));

  auto& bright = *impl.bright[over];
  bright.bind();
  bright.setUniformValue("uScene", 0);
  layOver(bright);
  bright.setUniformValue("uThreshold", static_cast<float>(camera.bloomThreshold));
  gl.glUniform2i(bright.uniformLocation("uLast"), full.width() - 1, full.height() - 1);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, impl.colorTexture);
  Impl::pass(gl, impl.quarterA.framebuffer, quarter);

  // Without a blur program the bright part is added unblurred.
  if (blurred) {
    blurred->bind();
    blurred->setUniformValue("uBloom", 1);
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glBindTexture(GL_TEXTURE_2D, impl.quarterA.texture);
    blurred->setUniformValue("uStep", QVector2D(1.0F / static_cast<float>(quarter.width()), 0));
    Impl::pass(gl, impl.quarterB.framebuffer, quarter);
    gl.glBindTexture(GL_TEXTURE_2D, impl.quarterB.texture);
    blurred->setUniformValue("uStep", QVector2D(0, 1.0F / static_cast<float>(quarter.height())));
    Impl::pass(gl, impl.quarterA.framebuffer, quarter);
  }

  auto& add = *impl.add[over];
  add.bind();
  add.setUniformValue("uScene", 0);
  layOver(add);
  add.setUniformValue("uBloom", 1);
  add.setUniformValue("uIntensity", static_cast<float>(camera.bloomIntensity));
  add.setUniformValue("uBloomScale", QVector2D(0.25F / static_cast<float>(quarter.width()),
                                               0.25F / static_cast<float>(quarter.height())));
  gl.glActiveTexture(GL_TEXTURE1);
  gl.glBindTexture(GL_TEXTURE_2D, impl.quarterA.texture);
  Impl::pass(gl, static_cast<GLuint>(impl.target), full);

  gl.glBindTexture(GL_TEXTURE_2D, 0);
  if (over) {
    gl.glActiveTexture(GL_TEXTURE2);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
  }
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  gl.glBindVertexArray(0);
  add.release();
}

void SceneBloom::release(QOpenGLFunctions_3_3_Core* gl) {
  auto& impl = *impl_;
  if (gl != nullptr) {
    impl.freeTargets(*gl);
    gl->glDeleteVertexArrays(1, &impl.emptyVertexArray);
  }
  impl.emptyVertexArray = 0;
  impl.size = {};
  impl.bright = {};
  impl.blur.reset();
  impl.add = {};
  impl.programFailed = false;
}

}  // namespace Orvanta
