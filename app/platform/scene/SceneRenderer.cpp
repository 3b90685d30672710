/*
 * Draws a scene as seen from one node into the framebuffer that is bound, with OpenGL 3.3 core. A
 * frame starts from a sorted draw list; each item picks a shader key, and the program for that key
 * is built on first use and kept. Geometry and images are uploaded when first drawn and cached,
 * and the caches are swept at the end of the frame. Values shared by a whole frame sit in one
 * record with a serial, so a program reloads them just when its own serial is behind. The context
 * must be current for initialize, render and releaseResources, and initialize must succeed before
 * render draws anything.
 */
#include "app/platform/scene/SceneRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "app/platform/scene/SceneBloom.h"
#include "app/platform/scene/SceneDrawList.h"

namespace Orvanta {

namespace {

// Has to agree with the size of the uniform arrays in the fragment shader. Lights past the eighth
// in the list are left out by startFrame. The shader key gives the spot mask its bits from 16 up,
// so eight lights fill bits 16 to 23.
constexpr int maximumSceneLights = 8;

// Positions and normals leave here in view space, where the eye is the origin: the fragment shader
// takes -vViewPosition as the way to the eye and its length as the fog distance. The clip distance
// is measured before any transform, in the geometry's own space: with uHiddenBelow at 1.2 a vertex
// at y 1.0 gets -0.2 and is cut, one at 1.5 gets 0.3 and stays.
const char* const sceneVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in vec4 aColor;
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform float uHiddenBelow;
out float gl_ClipDistance[1];
out vec3 vViewPosition;
out vec3 vNormal;
out vec2 vTexCoord;
out vec4 vColor;
void main() {
  vec4 p = uModelView * vec4(aPosition, 1.0);
  vViewPosition = p.xyz;
  vNormal = uNormalMatrix * aNormal;
  vTexCoord = aTexCoord;
  vColor = aColor;
  gl_ClipDistance[0] = aPosition.y - uHiddenBelow;
  gl_Position = uProjection * p;
}
)";

// One program per set of features a draw uses (`SceneShaderKey`): the
// software renderers pay per pixel for every input and sample a shader
// holds, whether a uniform switches it off or not, so each program keeps
// only what its draws need. The frame's lights are unrolled into
// `ADD_LIGHTS`, one call each, so every index and light type is a constant.
const char* const sceneFragmentShader = R"(
in vec3 vViewPosition;
in vec3 vNormal;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 fragColor;
uniform vec4 uDiffuse;
uniform sampler2D uTexture;
uniform sampler2D uMask;
uniform vec3 uSpecular;
uniform float uShininess;
uniform vec3 uEmission;
uniform vec3 uMultiply;
uniform float uOpacity;
uniform vec3 uAmbient;
uniform vec3 uLightRadiance[8];
uniform vec3 uLightDirection[8];
uniform vec3 uLightPosition[8];
uniform vec2 uSpotCosines[8];
uniform vec3 uAttenuation[8];
uniform vec3 uFogColor;
uniform vec3 uFogRange;
uniform vec2 uViewportSize;
void addLight(int i, bool spot, vec3 n, vec3 toEye, inout vec3 diffuse, inout vec3 specular) {
  vec3 l = -uLightDirection[i];
  float strength = 1.0;
  if (spot) {
    vec3 toLight = uLightPosition[i] - vViewPosition;
    float distance = length(toLight);
    l = toLight / max(distance, 1e-6);
    float c = dot(-l, uLightDirection[i]);
    float inner = uSpotCosines[i].x;
    float outer = uSpotCosines[i].y;
    strength = inner > outer ? clamp((c - outer) / (inner - outer), 0.0, 1.0) : (c >= outer ? 1.0 : 0.0);
    if (uAttenuation[i].y > uAttenuation[i].x) {
      float t = clamp((uAttenuation[i].y - distance) / (uAttenuation[i].y - uAttenuation[i].x), 0.0, 1.0);
      strength *= pow(t, uAttenuation[i].z);
    }
  }
  float facing = max(dot(n, l), 0.0);
  diffuse += uLightRadiance[i] * facing * strength;
#if SPECULAR
  if (facing > 0.0) {
    vec3 h = normalize(l + toEye);
    specular += uLightRadiance[i] * pow(max(dot(n, h), 0.0), uShininess) * strength;
  }
#endif
}
void main() {
  vec4 base = uDiffuse * vColor;
#if TEXTURED
#if SCREEN_TEXTURE
  // The background through its shape: stretched over the viewport, as on
  // the full-screen quad.
  vec2 uv = vec2(gl_FragCoord.x / uViewportSize.x, 1.0 - gl_FragCoord.y / uViewportSize.y);
#else
  vec2 uv = vTexCoord;
#endif
  base *= texture(uTexture, uv);
#endif
#if MASKED
  base.a *= texture(uMask, vTexCoord).a;
#endif
  vec3 color = base.rgb;
#if LIT
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toEye = normalize(-vViewPosition);
  vec3 diffuse = uAmbient;
  vec3 specular = vec3(0.0);
  ADD_LIGHTS
  color = base.rgb * diffuse + uSpecular * specular;
#endif
  color = (color + uEmission) * uMultiply;
#if FOG
  float t = clamp((length(vViewPosition) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
#if LINEAR_FOG
  float f = t;
#else
  float f = pow(t, uFogRange.z);
#endif
#if FOG_FADES
  color = color * (1.0 - f);
#else
  color = mix(color, uFogColor, f);
#endif
#endif
  fragColor = vec4(color, base.a * uOpacity);
}
)";

// What a draw's shading uses; lights only for lit draws.
struct SceneShaderKey {
  bool lit = false;
  bool specular = false;
  bool textured = false;
  bool masked = false;
  // Has an effect just together with `textured`, since the shader nests the one test in the other.
  bool screenTexture = false;
  bool fog = false;
  bool linearFog = false;
  bool fogFades = false;
  int lights = 0;
  // Bit i is set when light i is a spot. Bits at or above `lights` are not read by fragmentSource.
  unsigned spotLights = 0;

  // The key of the program cache, so two keys that differ must not pack alike: flags in bits 0 to
  // 7, the light count from bit 8, the spot mask from bit 16. The key initialize builds has lit,
  // specular, textured, masked and fog (1 + 2 + 4 + 8 + 32 = 0x2F), two lights (0x200) and spot
  // mask 2 (0x20000), which gives 0x2022F. A new flag needs a bit of its own here, or draws would
  // share a wrong program.
  std::uint32_t packed() const {
    return std::uint32_t(lit) | std::uint32_t(specular) << 1 | std::uint32_t(textured) << 2 |
           std::uint32_t(masked) << 3 | std::uint32_t(screenTexture) << 4 | std::uint32_t(fog) << 5 |
           std::uint32_t(linearFog) << 6 | std::uint32_t(fogFades) << 7 | std::uint32_t(lights) << 8 |
           spotLights << 16;
  }

  // Puts the version line first, as GLSL demands, then a 0 or 1 for each feature, then the shared
  // body.
  QByteArray fragmentSource() const {
    QByteArray source = "#version 330 core\n";
    const auto define = [&](const char* name, bool on) {
      source += QByteArray("#define ") + name + (on ? " 1\n" : " 0\n");
    };
    define("LIT", lit);
    define("SPECULAR", specular);
    define("TEXTURED", textured);
    define("MASKED", masked);
    define("SCREEN_TEXTURE", screenTexture);
    define("FOG", fog);
    define("LINEAR_FOG", linearFog);
    define("FOG_FADES", fogFades);
    QByteArray calls;
    // With two lights and spot mask 2 this yields addLight(0, false, …) and addLight(1, true, …).
    // With no lights the placeholder is replaced by nothing, and a lit draw gets the ambient light
    // alone.
    for (int i = 0; i < lights; ++i)
      calls += "addLight(" + QByteArray::number(i) + ((spotLights >> i & 1U) != 0 ? ", true" : ", false") +
               ", n, toEye, diffuse, specular); ";
    return source + QByteArray(sceneFragmentShader).replace("ADD_LIGHTS", calls);
  }
};

// Drops the alpha; where it matters the caller passes it on separately.
QVector3D sceneRGB(const QColor& color) {
  return {static_cast<float>(color.redF()), static_cast<float>(color.greenF()), static_cast<float>(color.blueF())};
}

// Interleaved: position 3, normal 3, texture coordinates 2, colour 4.
constexpr int sceneVertexFloats = 12;

// One index buffer with what glDrawElements needs to read it. It is not tied to the vertex array:
// draw binds it for each call, so the elements of a geometry share one vertex array.
struct UploadedElement {
  GLuint buffer = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  GLsizei count = 0;
  GLenum mode = GL_TRIANGLES;
};

struct UploadedGeometry {
  // Weak, so that the cache does not keep a geometry alive, and so that an entry can tell whether
  // its address still belongs to the same object.
  std::weak_ptr<SceneGeometry> source;
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  std::vector<UploadedElement> elements;
  bool usedThisFrame = false;
};

struct UploadedImage {
  GLuint texture = 0;
  // The horizontal wrap last set on the texture, so that it is changed only when a draw asks for
  // the other one.
  bool repeats = false;
  bool usedThisFrame = false;
};

}  // namespace

struct SceneRenderer::Impl {
  QOpenGLFunctions_3_3_Core* gl = nullptr;
  // Found by address, then checked against the weak pointer inside. Entries hold GL names that
  // nothing frees on its own: call freeGeometry before erasing one.
  std::unordered_map<const SceneGeometry*, UploadedGeometry> geometries;
  // Found by QImage::cacheKey, which changes when the image is altered: an edited image is
  // uploaded as a new entry, and the old one goes at the end of the first frame that does not use
  // it.
  std::unordered_map<qint64, UploadedImage> images;
  std::size_t drawCount = 0;
  // The viewport in clip space, row 0 of the image at the top.
  const std::shared_ptr<SceneGeometry> backgroundQuad = [] {
    auto quad = SceneGeometry::make();
    // At the far plane, behind whatever was drawn before it.
    quad->positions = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    // The lower left corner has v = 1 because v grows downward, from the top row of the image.
    quad->textureCoordinates = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    quad->elements.push_back(SceneGeometryElement::make(ScenePrimitiveType::triangles, {0, 1, 2, 0, 2, 3}));
    return quad;
  }();
  const std::shared_ptr<SceneMaterial> backgroundMaterial = [] {
    auto material = std::make_shared<SceneMaterial>();
    // Unlit, so the picture keeps its own colours, and its shader key carries no lights.
    material->lightingModel = SceneLightingModel::constant;
    material->doubleSided = true;
    // Items drawn after the background still test against the depth the opaque items left.
    material->writesToDepthBuffer = false;
    return material;
  }();

  // A location is -1 where the program's features leave the uniform out; setting a value there
  // does nothing, so draw can set most uniforms without asking. The order of the fields must match
  // the list in build.
  struct Locations {
    int modelView, projection, normalMatrix, diffuse, specular, shininess, emission, multiply, opacity, ambient,
        lightRadiance, lightDirection, lightPosition, spotCosines, attenuation, fogColor, fogRange, hiddenBelow,
        viewportSize;
  };

  struct Program {
    // Null marks a key whose build failed.
    std::unique_ptr<QOpenGLShaderProgram> program;
    Locations at{};
    // The serial of the frame uniforms it holds.
    std::uint64_t frame = 0;
  };

  // What every program shares within a frame.
  struct FrameUniforms {
    std::uint64_t serial = 0;
    QMatrix4x4 projection;
    // Borrowed from the caller of startFrame, not owned; render clears it before its list goes out
    // of scope.
    const SceneDrawList* list = nullptr;
    SceneFog fog;
    QVector2D viewport;
    int lights = 0;
    unsigned spotLights = 0;
  };

  bool initialized = false;
  std::unordered_map<std::uint32_t, Program> programs;
  // The program known to be bound, which spares binding it again. Whatever binds another one
  // outside of use() must set this to null, or the next draw would send its uniforms to the wrong
  // program. It may point into `programs` because an unordered_map does not move its elements when
  // it grows.
  Program* bound = nullptr;
  FrameUniforms frame;
  // Goes up with each startFrame and is not reset, so the 0 a new program starts with never equals
  // a frame's serial.
  std::uint64_t frameSerials = 0;

  // Compiles and links the program for a key without touching the cache, which lets initialize use
  // it as well. A failure returns the program's log.
  static std::expected<Program, QString> build(const SceneShaderKey& key) {
    Program made;
    made.program = std::make_unique<QOpenGLShaderProgram>();
    auto& program = *made.program;
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, sceneVertexShader) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment, key.fragmentSource()) || !program.link()) {
      return std::unexpected(QStringLiteral("the scene shaders did not build: ") + program.log());
    }
    const auto location = [&](const char* name) { return program.uniformLocation(name); };
    made.at = {location("uModelView"),      location("uProjection"),     location("uNormalMatrix"),
               location("uDiffuse"),        location("uSpecular"),       location("uShininess"),
               location("uEmission"),       location("uMultiply"),       location("uOpacity"),
               location("uAmbient"),        location("uLightRadiance"),  location("uLightDirection"),
               location("uLightPosition"),  location("uSpotCosines"),    location("uAttenuation"),
               location("uFogColor"),       location("uFogRange"),       location("uHiddenBelow"),
               location("uViewportSize")};
    program.bind();
    // Texture units are fixed here once, as samplers keep their value in the program: draw must
    // put the diffuse image on unit 0 and the mask on unit 1.
    program.setUniformValue("uTexture", 0);
    program.setUniformValue("uMask", 1);
    program.release();
    return made;
  }

  // The program for `key`, bound and holding this frame's uniforms; null
  // where it did not build.
  Program* use(const SceneShaderKey& key) {
    // The entry is made before the build and stays empty if that fails, so later draws with this
    // key return null at once: one warning for each key rather than one for each draw.
    auto [found, isNew] = programs.try_emplace(key.packed());
    Program& program = found->second;
    if (isNew) {
      auto made = build(key);
      if (!made) {
        qWarning("%s", qPrintable(made.error()));
        return nullptr;
      }
      program = std::move(*made);
    }
    if (!program.program) return nullptr;
    // A build that succeeds has left no program bound while `bound` still names the former one.
    // The new entry has another address, so it is bound here in that case too.
    if (bound != &program) {
      program.program->bind();
      bound = &program;
    }
    // After the bind, because the uniforms go to the program that is bound.
    if (program.frame != frame.serial) {
      setFrame(program);
      program.frame = frame.serial;
    }
    return &program;
  }

  // Stores the shared values and raises the serial; nothing goes to GL until a program is next
  // used. A frame may call this several times, as render does to draw the background quad with
  // another projection, and each call makes the programs reload.
  void startFrame(const QMatrix4x4& projection, const SceneDrawList* list, const SceneFog& fog, QSize pixels) {
    frame.serial = ++frameSerials;
    frame.projection = projection;
    frame.list = list;
    frame.fog = fog;
    frame.viewport = QVector2D(float(pixels.width()), float(pixels.height()));
    // A null list means no lights at all.
    frame.lights = list != nullptr ? std::min<int>(static_cast<int>(list->lights.size()), maximumSceneLights) : 0;
    frame.spotLights = 0;
    // Spots at places 0 and 2 give 1 + 4 = 5. Lights of other types leave their bit clear.
    for (int i = 0; i < frame.lights; ++i)
      if (list->lights[static_cast<std::size_t>(i)].type == SceneLightType::spot) frame.spotLights |= 1U << i;
  }

  // Deletes the GL objects but leaves the entry in the map, still holding their names; the caller
  // must erase or clear it.
  void freeGeometry(UploadedGeometry& uploaded) {
    for (const auto& element : uploaded.elements) gl->glDeleteBuffers(1, &element.buffer);
    gl->glDeleteBuffers(1, &uploaded.vertexBuffer);
    gl->glDeleteVertexArrays(1, &uploaded.vertexArray);
  }

  // Returns the buffers of a geometry, made on first use, and marks them as used in this frame.
  // The match is by identity, not by content: the same object is not read a second time. The
  // reference holds until the entry is erased, which render leaves to dropUnused after its last
  // draw.
  UploadedGeometry& upload(const std::shared_ptr<SceneGeometry>& geometry) {
    auto found = geometries.find(geometry.get());
    // An address can come back for a new geometry once the old one is gone.
    if (found != geometries.end() && found->second.source.lock() == geometry) {
      found->second.usedThisFrame = true;
      return found->second;
    }
    // An entry found here belongs to a geometry that has died and whose address was taken over.
    // Its buffers are freed first, and the erase makes room for the emplace at the end, which
    // would not replace an entry.
    if (found != geometries.end()) {
      freeGeometry(found->second);
      geometries.erase(found);
    }
    UploadedGeometry uploaded;
    uploaded.source = geometry;
    uploaded.usedThisFrame = true;
    const SceneGeometry& g = *geometry;
    // The positions decide the number of vertices; the other arrays may be shorter or empty.
    std::vector<float> vertices(g.positions.size() * sceneVertexFloats);
    for (std::size_t i = 0; i < g.positions.size(); ++i) {
      float* v = &vertices[i * sceneVertexFloats];
      const QVector3D n = i < g.normals.size() ? g.normals[i] : QVector3D(0, 0, 1);
      const QVector2D t = i < g.textureCoordinates.size() ? g.textureCoordinates[i] : QVector2D();
      const QVector4D c = i < g.colors.size() ? g.colors[i] : QVector4D(1, 1, 1, 1);
      const std::array<float, sceneVertexFloats> values = {g.positions[i].x(), g.positions[i].y(), g.positions[i].z(),
                                                           n.x(), n.y(), n.z(), t.x(), t.y(), c.x(), c.y(), c.z(),
                                                           c.w()};
      std::copy(values.begin(), values.end(), v);
    }
    gl->glGenVertexArrays(1, &uploaded.vertexArray);
    gl->glBindVertexArray(uploaded.vertexArray);
    gl->glGenBuffers(1, &uploaded.vertexBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, uploaded.vertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                     GL_STATIC_DRAW);
    constexpr GLsizei stride = sceneVertexFloats * sizeof(float);
    // Component count and offset in floats, in the order of the shader's locations. The colour,
    // for one, has 4 components from float 8, so it starts at byte 32 of a 48 byte vertex.
    const std::array<std::pair<GLint, int>, 4> attributes = {{{3, 0}, {3, 3}, {2, 6}, {4, 8}}};
    for (GLuint a = 0; a < attributes.size(); ++a) {
      gl->glEnableVertexAttribArray(a);
      gl->glVertexAttribPointer(a, attributes[a].first, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(attributes[a].second *
                                                                                          sizeof(float))));
    }
    // Before the index buffers are made: the element buffer binding is part of the vertex array's
    // state, and the uploads below would otherwise change it.
    gl->glBindVertexArray(0);
    for (const SceneGeometryElement& element : g.elements) {
      UploadedElement drawn;
      drawn.mode = element.primitiveType == ScenePrimitiveType::lines ? GL_LINES : GL_TRIANGLES;
      drawn.count = static_cast<GLsizei>(element.indexCount());
      // Must agree with the type held in the variant, since the bytes are copied below just as
      // they are.
      drawn.indexType = element.bytesPerIndex() == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
      gl->glGenBuffers(1, &drawn.buffer);
      gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, drawn.buffer);
      std::visit(
          [&](const auto& indices) {
            gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(indices.size() * sizeof(indices.front())), indices.data(),
                             GL_STATIC_DRAW);
          },
          element.indices);
      uploaded.elements.push_back(drawn);
    }
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return geometries.emplace(geometry.get(), std::move(uploaded)).first->second;
  }

  // Binds the image's texture to the unit that is active, so the caller picks the unit first.
  // Uploads it if this image has no texture yet.
  GLuint texture(const QImage& image, bool repeats) {
    // A missing entry is created here with texture 0, a name GL never hands out, which marks it as
    // not yet uploaded.
    auto& uploaded = images[image.cacheKey()];
    uploaded.usedThisFrame = true;
    if (uploaded.texture == 0) {
      // Row 0 of the image at texture coordinate 0: v grows downward.
      const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
      gl->glGenTextures(1, &uploaded.texture);
      gl->glBindTexture(GL_TEXTURE_2D, uploaded.texture);
      // Four bytes a pixel keep each row a multiple of four bytes long, as GL's default unpack
      // alignment expects, whatever the width.
      gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       rgba.constBits());
      gl->glGenerateMipmap(GL_TEXTURE_2D);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Set to the opposite of what is asked, so that the test below differs and sets the wrap of
      // a new texture for the first time.
      uploaded.repeats = !repeats;
    }
    gl->glBindTexture(GL_TEXTURE_2D, uploaded.texture);
    // The wrap belongs to the texture, not to the draw. An image drawn both ways in one frame
    // shares one texture, whose wrap is switched between the draws.
    if (uploaded.repeats != repeats) {
      gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeats ? GL_REPEAT : GL_CLAMP_TO_EDGE);
      uploaded.repeats = repeats;
    }
    return uploaded.texture;
  }

  // Runs once at the end of a frame, and clears the marks for the next one. Geometries and images
  // follow different rules: a geometry not drawn keeps its buffers as long as someone still holds
  // it, so hiding a node and showing it again costs no upload, while an image goes after a single
  // frame without use.
  void dropUnused() {
    for (auto it = geometries.begin(); it != geometries.end();) {
      if (!it->second.usedThisFrame && it->second.source.expired()) {
        freeGeometry(it->second);
        it = geometries.erase(it);
      } else {
        it->second.usedThisFrame = false;
        ++it;
      }
    }
    for (auto it = images.begin(); it != images.end();) {
      if (!it->second.usedThisFrame) {
        gl->glDeleteTextures(1, &it->second.texture);
        it = images.erase(it);
      } else {
        it->second.usedThisFrame = false;
        ++it;
      }
    }
  }

  // Sets the blend state for one item. The fragment shader's colour is not premultiplied, so the
  // modes that weigh it by its alpha do so in the blend factors.
  void setBlending(const SceneDrawItem& item) {
    const SceneBlendMode mode = item.material->blendMode;
    // With blending off the fragment overwrites colour and alpha alike.
    if (!item.blended || mode == SceneBlendMode::replace) {
      gl->glDisable(GL_BLEND);
      return;
    }
    gl->glEnable(GL_BLEND);
    // Reversed, so that the source is taken from what is there: 0.4 at alpha 0.5 over 0.6 leaves
    // 0.6 - 0.2 = 0.4. The equation holds for alpha too, where the source's factor of zero leaves
    // the value unchanged.
    gl->glBlendEquation(mode == SceneBlendMode::subtract ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
    switch (mode) {
      case SceneBlendMode::add:
      case SceneBlendMode::subtract:
        // Light is added; what shows through keeps its coverage.
        gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
      case SceneBlendMode::multiply:
        // An opaque 0.5 over 0.8 gives 0.5 · 0.8 + 0.8 · 0 = 0.4.
        gl->glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        break;
      case SceneBlendMode::screen:
        // The source plus what it leaves of the destination: 0.5 over 0.6 gives 0.5 + 0.6 · 0.5 =
        // 0.8.
        gl->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE);
        break;
      default:
        // The framebuffer holds premultiplied colour: over a clear
        // background the result is what compositing expects.
        gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
  }

  // Sends the frame's values to a program that must already be bound; use() sees to both the bind
  // and the serial.
  void setFrame(Program& program) {
    auto& shader = *program.program;
    const Locations& at = program.at;
    shader.setUniformValue(at.projection, frame.projection);
    shader.setUniformValue(at.fogColor, sceneRGB(frame.fog.color));
    shader.setUniformValue(at.fogRange, QVector3D(static_cast<float>(frame.fog.startDistance),
                                                  static_cast<float>(frame.fog.endDistance),
                                                  static_cast<float>(frame.fog.densityExponent)));
    shader.setUniformValue(at.viewportSize, frame.viewport);
    // An unlit program has no ambient uniform, so its location is negative and the work on the
    // lights is skipped.
    if (frame.list == nullptr || at.ambient < 0) return;
    const SceneDrawList& list = *frame.list;
    const int count = frame.lights;
    // Zeroed, as the whole arrays are sent even when fewer lights are in use.
    std::array<QVector3D, maximumSceneLights> radiance{}, direction{}, position{}, attenuation{};
    std::array<QVector2D, maximumSceneLights> cosines{};
    for (int i = 0; i < count; ++i) {
      const SceneDrawLight& light = list.lights[static_cast<std::size_t>(i)];
      radiance[i] = light.radiance;
      // Into view space, where the shader has its positions. A direction is mapped without the
      // translation and made unit length again, because the shader uses it in dot products as it
      // is.
      direction[i] = list.view.mapVector(light.direction).normalized();
      position[i] = list.view.map(light.position);
      // The angles span the full cone, in degrees, so dividing by 360 rather than 180 halves them.
      // An inner angle of 60 and an outer one of 90 give 0.866 and 0.707; a fragment whose cosine
      // lies midway, near 0.787, gets half the light.
      const auto halfCosine = [](double degrees) {
        return static_cast<float>(std::cos(degrees * std::numbers::pi / 360.0));
      };
      cosines[i] = {halfCosine(light.light->spotInnerAngle), halfCosine(light.light->spotOuterAngle)};
      // The shader lets the light fall off only where the end lies beyond the start. From 2 to 10
      // with exponent 2, a fragment at distance 4 has t = (10 - 4) / 8 = 0.75 and gets 0.5625 of
      // the light.
      attenuation[i] = {static_cast<float>(light.light->attenuationStartDistance),
                        static_cast<float>(light.light->attenuationEndDistance),
                        static_cast<float>(light.light->attenuationFalloffExponent)};
    }
    shader.setUniformValue(at.ambient, list.ambient);
    shader.setUniformValueArray(at.lightRadiance, radiance.data(), maximumSceneLights);
    shader.setUniformValueArray(at.lightDirection, direction.data(), maximumSceneLights);
    shader.setUniformValueArray(at.lightPosition, position.data(), maximumSceneLights);
    shader.setUniformValueArray(at.spotCosines, cosines.data(), maximumSceneLights);
    shader.setUniformValueArray(at.attenuation, attenuation.data(), maximumSceneLights);
  }

  // `background`: the background image over a shape's pixels, at the far plane.
  void draw(const SceneDrawItem& item, const SceneDrawList& list, const SceneFog& fog, bool background = false) {
    const SceneMaterial& material = *item.material;
    // The upload binds buffers of its own and leaves no vertex array bound, so it has to come
    // before the bindings for the draw below.
    UploadedGeometry& uploaded = upload(item.geometry);
    const UploadedElement& element = uploaded.elements[item.element];
    const bool lit = material.lightingModel == SceneLightingModel::blinn;
    SceneShaderKey key;
    key.lit = lit;
    // A black specular colour adds nothing, so the highlight is left out of the program instead of
    // being computed.
    key.specular = lit && sceneRGB(material.specular) != QVector3D();
    key.textured = !material.diffuseImage.isNull();
    key.masked = !material.transparentImage.isNull();
    key.screenTexture = background;
    key.fog = fog.isOn();
    // An exponent of 1 gives the same value without the pow.
    key.linearFog = key.fog && fog.densityExponent == 1.0;
    // These modes add to what is already there, so their fogged colour goes to black, which adds
    // nothing. Mixed towards the fog colour, a distant item would brighten the picture by that
    // colour.
    key.fogFades = key.fog && (material.blendMode == SceneBlendMode::add || material.blendMode == SceneBlendMode::screen);
    // Unlit draws carry no lights in their key, so they share a program however many lights the
    // scene has. The count is the frame's: startFrame must have run with this same list.
    key.lights = lit ? frame.lights : 0;
    key.spotLights = lit ? frame.spotLights : 0;
    Program* used = use(key);
    // Without a program the item is skipped and not counted; the rest of the frame goes on.
    if (used == nullptr) return;
    auto& program = *used->program;
    const Locations& at = used->at;
    const QMatrix4x4 modelView = list.view * item.world;
    program.setUniformValue(at.modelView, modelView);
    // The inverse transpose, which keeps normals perpendicular to their surface under a
    // non-uniform scale.
    if (lit) program.setUniformValue(at.normalMatrix, modelView.normalMatrix());
    const QColor& d = material.diffuse;
    // The intensity scales the colour but not the alpha.
    program.setUniformValue(at.diffuse, QVector4D(sceneRGB(d) * static_cast<float>(material.diffuseIntensity),
                                                  static_cast<float>(d.alphaF())));
    if (key.textured) {
      gl->glActiveTexture(GL_TEXTURE0);
      texture(material.diffuseImage, material.repeatsDiffuseHorizontally);
    }
    if (key.masked) {
      gl->glActiveTexture(GL_TEXTURE1);
      texture(material.transparentImage, false);
      // Back to unit 0, so that code which binds a texture without choosing a unit finds the usual
      // one.
      gl->glActiveTexture(GL_TEXTURE0);
    }
    program.setUniformValue(at.specular, sceneRGB(material.specular));
    // A shininess of 0.25 becomes an exponent of 32. The floor of 1 keeps the shader away from
    // pow(0, 0), which GLSL leaves undefined.
    program.setUniformValue(at.shininess, static_cast<float>(std::max(material.shininess * 128.0, 1.0)));
    program.setUniformValue(at.emission,
                            sceneRGB(material.emission) * static_cast<float>(material.emissionIntensity));
    program.setUniformValue(at.multiply, sceneRGB(material.multiply));
    program.setUniformValue(at.opacity, static_cast<float>(item.opacity * material.transparency));

    setBlending(item);
    if (material.readsFromDepthBuffer) {
      gl->glEnable(GL_DEPTH_TEST);
    } else {
      // With the test off GL writes no depth either, whatever the depth mask says; render's search
      // for the first item to go after the background relies on this.
      gl->glDisable(GL_DEPTH_TEST);
    }
    gl->glDepthMask(material.writesToDepthBuffer ? GL_TRUE : GL_FALSE);
    // A mirroring transform turns the winding over.
    gl->glFrontFace(item.world.determinant() < 0 ? GL_CW : GL_CCW);
    if (material.doubleSided) {
      gl->glDisable(GL_CULL_FACE);
    } else {
      gl->glEnable(GL_CULL_FACE);
    }
    gl->glPolygonMode(GL_FRONT_AND_BACK, material.fillMode == SceneFillMode::lines ? GL_LINE : GL_FILL);
    gl->glBindVertexArray(uploaded.vertexArray);
    // After the vertex array, whose state this binding is part of; the other way round, binding
    // the array would replace it.
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element.buffer);
    const bool clips = item.node != nullptr && item.node->hiddenBelow.has_value();
    // Mesa's software driver clips by a written distance even while it is off.
    program.setUniformValue(at.hiddenBelow, clips ? *item.node->hiddenBelow : -1e30F);
    if (clips) gl->glEnable(GL_CLIP_DISTANCE0);
    // Puts all the fragments at depth 1.0. With the test on, GL_LEQUAL then passes them only where
    // the cleared depth still stands, that is, where no item has written a nearer one. The usual
    // range has to be restored for the next draw.
    if (background) gl->glDepthRange(1.0, 1.0);
    gl->glDrawElements(element.mode, element.count, element.indexType, nullptr);
    if (background) gl->glDepthRange(0.0, 1.0);
    if (clips) gl->glDisable(GL_CLIP_DISTANCE0);
    ++drawCount;
  }

  // begin comes before the frame is cleared and finish after its last draw; where begin returns
  // false the frame is drawn without a bloom.
  SceneBloom bloom;
};

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}

// Defaulted here, where Impl is a complete type. It does not delete the cached buffers and
// textures; that takes releaseResources, called before with the context current.
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::isInitialized() const { return impl_->initialized; }

// Checks the context, fetches its functions and builds a first program. It does nothing when
// already done, and after a failure the renderer stays uninitialized, so render returns without
// drawing.
std::expected<void, QString> SceneRenderer::initialize() {
  if (isInitialized()) return {};
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (context == nullptr) return std::unexpected(QStringLiteral("no OpenGL context is current"));
  const QSurfaceFormat format = context->format();
  // Versions compare as pairs, the major number first: 3.2 is refused, 4.1 accepted.
  if (context->isOpenGLES() || format.version() < qMakePair(3, 3)) {
    return std::unexpected(QStringLiteral("OpenGL 3.3 core is needed; the context has %1.%2")
                               .arg(format.majorVersion())
                               .arg(format.minorVersion()));
  }
  impl_->gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(context);
  if (impl_->gl == nullptr || !impl_->gl->initializeOpenGLFunctions()) {
    return std::unexpected(QStringLiteral("the OpenGL 3.3 core functions are not available"));
  }
  // Every feature at once, so a fault in the shaders shows here; the
  // others are built when first drawn.
  SceneShaderKey everything;
  // Mask 2 makes light 0 a plain light and light 1 a spot, so both ways through addLight are
  // compiled.
  everything.lit = everything.specular = everything.textured = everything.masked = everything.fog = true;
  everything.lights = 2;
  everything.spotLights = 2;
  auto program = Impl::build(everything);
  if (!program) return std::unexpected(program.error());
  // Kept under its key, so a draw that needs just these features finds it built.
  impl_->programs.emplace(everything.packed(), std::move(*program));
  impl_->initialized = true;
  return {};
}

// Draws into the framebuffer the caller has bound. The order matters throughout: clear, opaque
// items, background, the remaining items, bloom, and then the state and the caches are tidied.
void SceneRenderer::render(const Scene& scene, const SceneNode& pointOfView, QSize pixels) {
  auto& impl = *impl_;
  // Also keeps the height from being zero in the division below. The draw count is then left as
  // the last frame set it.
  if (!isInitialized() || pixels.isEmpty()) return;
  auto* gl = impl.gl;
  impl.drawCount = 0;
  const double aspect = static_cast<double>(pixels.width()) / pixels.height();
  const SceneDrawList list = makeSceneDrawList(scene, pointOfView, aspect);
  const SceneCamera* lens = pointOfView.camera.get();
  // begin runs only for a camera that asks for a bloom, and a false result turns the whole frame
  // into a plain one.
  const bool blooms = lens != nullptr && lens->blooms() && impl.bloom.begin(*gl, pixels);

  gl->glViewport(0, 0, pixels.width(), pixels.height());
  const QColor& background = scene.background;
  // Premultiplied, as everything drawn over it.
  const auto alpha = static_cast<float>(background.alphaF());
  const QVector4D clear(static_cast<float>(background.redF()) * alpha, static_cast<float>(background.greenF()) * alpha,
                        static_cast<float>(background.blueF()) * alpha, alpha);
  // Under a bloom the scene is laid over its background image by the
  // passes that read it, where its blending commutes with that: a
  // full-screen layer fewer for the software renderer to shade.
  const bool skyUnder = blooms && !scene.backgroundImage.isNull() && !scene.backgroundShape &&
                        std::ranges::all_of(list.items, [](const SceneDrawItem& item) {
                          // Items that are not blended count as well, since they simply cover the
                          // sky. One multiplying, screening or subtracting item is enough to have
                          // the background drawn in the usual way.
                          const SceneBlendMode mode = item.material->blendMode;
                          return !item.blended || mode == SceneBlendMode::alpha || mode == SceneBlendMode::add;
                        });
  if (skyUnder) {
    // Left transparent, so that the bloom can tell what the scene covers. The clear colour is not
    // lost: it is handed to finish together with the sky.
    gl->glClearColor(0, 0, 0, 0);
  } else {
    gl->glClearColor(clear.x(), clear.y(), clear.z(), clear.w());
  }
  // glClear obeys the depth mask, so with the mask off the old depths would stay.
  gl->glDepthMask(GL_TRUE);
  gl->glClearDepth(1.0);
  gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Less or equal, because the background lies exactly at the cleared depth of 1.0 and a strict
  // test would reject it.
  gl->glDepthFunc(GL_LEQUAL);
  gl->glCullFace(GL_BACK);
  gl->glEnable(GL_MULTISAMPLE);

  // Another program may have been bound since the last frame.
  impl.bound = nullptr;
  impl.startFrame(list.projection, &list, scene.fog, pixels);
  // The background image goes behind everything, yet is drawn after the
  // opaque items that write depth, at the far plane: its pixels are then
  // shaded only where no such item covers them (a full-screen layer costs
  // the software renderers as much as the rest of a frame), to the same
  // picture, since those items replace what lies under them.
  const auto behind = std::ranges::find_if(list.items, [](const SceneDrawItem& item) {
    // The first item that is blended or does not both test and write depth. Drawn before the
    // background, such an item would be painted over, having left no depth to protect it. The
    // search stops at the first one, so whatever follows it in the list is drawn after the
    // background too, and the list's order is kept.
    return item.blended || !item.material->writesToDepthBuffer || !item.material->readsFromDepthBuffer;
  });
  for (auto it = list.items.begin(); it != behind; ++it) impl.draw(*it, list, scene.fog);
  if (!scene.backgroundImage.isNull() && scene.backgroundShape) {
    impl.backgroundMaterial->diffuseImage = scene.backgroundImage;
    const SceneNode& shape = *scene.backgroundShape;
    for (std::size_t k = 0; shape.geometry && k < shape.geometry->elements.size(); ++k) {
      // An element without indices would draw nothing, yet cost an upload and count as a draw.
      if (shape.geometry->elements[k].indexCount() == 0) continue;
      // The shape is placed by its own world transform and seen through the scene's camera, so the
      // frame's projection still fits and no new startFrame is needed.
      SceneDrawItem item{&shape, shape.geometry, k, impl.backgroundMaterial, shape.worldTransform(), 1.0,
                         impl.backgroundMaterial->needsBlending(), 0.0};
      impl.draw(item, list, SceneFog{}, true);
    }
  } else if (!scene.backgroundImage.isNull() && !skyUnder) {
    impl.backgroundMaterial->diffuseImage = scene.backgroundImage;
    SceneDrawItem item{nullptr, impl.backgroundQuad, 0, impl.backgroundMaterial, {}, 1.0,
                       impl.backgroundMaterial->needsBlending(), 0.0};
    const SceneDrawList none;
    // The quad's corners are already in clip space, hence the identity projection. The new serial
    // makes its program load it.
    impl.startFrame(QMatrix4x4(), &none, SceneFog{}, pixels);
    impl.draw(item, none, SceneFog{});
    // Raises the serial again, so that a program the quad shares with later items takes the
    // scene's projection back.
    impl.startFrame(list.projection, &list, scene.fog, pixels);
  }
  for (auto it = behind; it != list.items.end(); ++it) impl.draw(*it, list, scene.fog);
  if (blooms && skyUnder) {
    gl->glActiveTexture(GL_TEXTURE2);
    // On unit 2, clear of the two units that draw uses. Fetching it through texture() also marks
    // the image as used, so the sweep at the end keeps it.
    const GLuint sky = impl.texture(scene.backgroundImage, false);
    gl->glActiveTexture(GL_TEXTURE0);
    impl.bloom.finish(*gl, *lens, sky, clear);
  } else if (blooms) {
    impl.bloom.finish(*gl, *lens);
  }

  gl->glBindVertexArray(0);
  gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl->glDisable(GL_BLEND);
  gl->glDisable(GL_CULL_FACE);
  gl->glDepthMask(GL_TRUE);
  gl->glFrontFace(GL_CCW);
  // Unbinds the program without going through use(), which is why `bound` is cleared right after.
  gl->glUseProgram(0);
  impl.bound = nullptr;
  // The list is a local of this call; the pointer must not outlive it.
  impl.frame.list = nullptr;
  // Last, once each geometry and image of the frame has been marked.
  impl.dropUnused();
}

// Counts the draw calls for items and background of the last frame drawn; the bloom's passes are
// not in it.
std::size_t SceneRenderer::lastDrawCount() const { return impl_->drawCount; }

// Frees what the renderer holds in the context, which must be current. Afterwards initialize can
// be called again, and geometry, images and programs are made anew as they are drawn.
void SceneRenderer::releaseResources() {
  auto& impl = *impl_;
  // Null before the first initialize and after an earlier release; the caches are empty then.
  if (impl.gl != nullptr) {
    // The GL names are deleted before the maps are cleared, since the maps hold the only record of
    // them.
    for (auto& [key, uploaded] : impl.geometries) impl.freeGeometry(uploaded);
    for (auto& [key, uploaded] : impl.images) impl.gl->glDeleteTextures(1, &uploaded.texture);
  }
  impl.bloom.release(impl.gl);
  impl.geometries.clear();
  impl.images.clear();
  impl.programs.clear();
  impl.bound = nullptr;
  impl.initialized = false;
  impl.gl = nullptr;
}

}  // namespace Orvanta
