// The renderer on a real OpenGL driver. The offscreen platform has none, so
// a second run of this executable goes on the two-screen dummy X server
// (Mesa's llvmpipe): the viewer's lit box and its lines against goldens, a
// light turned down by a quarter turn lighting only what faces up, the
// blended pass over the opaque one, a spot light's cone and falloff, fog,
// diffuse intensity, a background image under a masked surface and unfogged
// behind a fogged one, an HDR camera's bloom, a view that draws only when
// asked, and frame threads made and ended while others draw.
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "TestPaths.h"
#include "app/platform/scene/SceneFrameThread.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/platform/scene/SceneShapes.h"
#include "app/platform/scene/SceneView.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/EventWait.h"
#include "app/support/ImageGolden.h"
#include "app/support/TestProcesses.h"
#include "app/support/ViewerBoxScene.h"

namespace {

using namespace Orvanta;

constexpr const char* sceneScreenVariable = "ORVANTA_SCENE_ON_SCREEN";
// Views must work where contexts share objects too, which is the harder
// case (each view's context is made as a share of Qt's global one).
[[maybe_unused]] const bool sceneSharesContexts = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();
const QSize scenePicture(320, 200);

QString sceneGolden(const char* name) {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/platform/scene/scenerender/goldens/") + name;
}

std::shared_ptr<SceneNode> addCamera(Scene& scene, const QVector3D& at, double orthographicScale) {
  auto eye = SceneNode::make();
  eye->camera = std::make_shared<SceneCamera>();
  eye->camera->usesOrthographicProjection = true;
  eye->camera->orthographicScale = orthographicScale;
  eye->camera->zNear = 0.01;
  eye->camera->zFar = 100;
  eye->position = at;
  scene.rootNode->addChild(eye);
  eye->look({0, 0, 0});
  return eye;
}

std::shared_ptr<SceneNode> addLight(Scene& scene, SceneLightType type, double intensity, const QVector3D& euler = {}) {
  auto node = SceneNode::make();
  node->light = std::make_shared<SceneLight>();
  node->light->type = type;
  node->light->intensity = intensity;
  node->setEulerAngles(euler);
  scene.rootNode->addChild(node);
  return node;
}

// The second run's renderer; fails under CI where none can be made.
std::unique_ptr<SceneOffscreenRenderer> offscreenOrSkip() {
  auto made = SceneOffscreenRenderer::make();
  if (!made) {
    if (OrvantaTest::runsInCI()) ADD_FAILURE() << made.error().toStdString();
    return nullptr;
  }
  std::printf("RENDERER %s\n", qPrintable((*made)->rendererName()));
  return std::move(*made);
}

#define ORVANTA_SCENE_CHILD_ONLY()                                                                   \
  if (qEnvironmentVariableIsEmpty(sceneScreenVariable)) GTEST_SKIP() << "started by SceneOnDummyScreens"

#define ORVANTA_SCENE_RENDERER(name)                                    \
  auto name = offscreenOrSkip();                                        \
  if (HasFailure()) return;                                             \
  if (!name) GTEST_SKIP() << "no OpenGL 3.3 core context on this display"

QColor pixelAt(const QImage& image, double x, double y) {
  return image.pixelColor(static_cast<int>(x * (image.width() - 1)), static_cast<int>(y * (image.height() - 1)));
}

TEST(SceneOnScreenChild, TheViewersBoxShadedAndAsLinesMatchTheirGoldens) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  OrvantaTest::ViewerBoxScene viewer(scenePicture);
  auto shaded = offscreen->render(viewer.scene, *viewer.eye, scenePicture);
  ASSERT_TRUE(shaded) << shaded.error().toStdString();
  EXPECT_TRUE(OrvantaTest::matchesGolden(*shaded, sceneGolden("lit-box.png")));
  // Whatever the golden: the box is opaque at the centre, the corners clear.
  EXPECT_EQ(pixelAt(*shaded, 0.5, 0.5).alpha(), 255);
  EXPECT_EQ(pixelAt(*shaded, 0.02, 0.02).alpha(), 0);

  viewer.material->fillMode = SceneFillMode::lines;
  auto lines = offscreen->render(viewer.scene, *viewer.eye, scenePicture);
  ASSERT_TRUE(lines) << lines.error().toStdString();
  EXPECT_TRUE(OrvantaTest::matchesGolden(*lines, sceneGolden("box-lines.png")));
  // Lines cover a fraction of what the faces did.
  const auto covered = [](const QImage& image) {
    long count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    }
    return count;
  };
  EXPECT_LT(covered(*lines) * 2, covered(*shaded));
}

TEST(SceneOnScreenChild, ALightTurnedByMinusAQuarterTurnAboutXLightsWhatFacesUp) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  Scene scene;
  auto box = SceneShapes::box(2, 2, 2);
  scene.rootNode->addChild(SceneNode::make(box));
  // From the front and above: the top face in the upper part of the picture.
  auto eye = addCamera(scene, {0, 6, 8}, 2.5);
  addLight(scene, SceneLightType::directional, 1000, {static_cast<float>(-std::numbers::pi / 2), 0, 0});
  auto picture = offscreen->render(scene, *eye, {200, 200});
  ASSERT_TRUE(picture) << picture.error().toStdString();
  const QColor top = pixelAt(*picture, 0.5, 0.3);
  const QColor front = pixelAt(*picture, 0.5, 0.7);
  EXPECT_GT(top.red(), 240) << "the top faces the light";
  EXPECT_LT(front.red(), 10) << "the front is parallel to it";
  EXPECT_EQ(front.alpha(), 255);
}

TEST(SceneOnScreenChild, ASeeThroughPlaneDrawsOverTheOpaqueOneBehindItWhateverTheTreeOrder) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  Scene scene;
  const auto flat = [&](Qt::GlobalColor color, float z, double opacity) {
    auto material = std::make_shared<SceneMaterial>();
    material->lightingModel = SceneLightingModel::constant;
    material->diffuse = color;
    auto plane = SceneShapes::plane(3, 3);
    plane->setFirstMaterial(material);
    auto node = SceneNode::make(plane);
    node->position = {0, 0, z};
    node->opacity = opacity;
    scene.rootNode->addChild(node);
  };
  flat(Qt::blue, 1, 0.5);
  flat(Qt::red, 0, 1.0);
  auto eye = addCamera(scene, {0, 0, 5}, 1);
  auto picture = offscreen->render(scene, *eye, {64, 64});
  ASSERT_TRUE(picture) << picture.error().toStdString();
  const QColor centre = pixelAt(*picture, 0.5, 0.5);
  EXPECT_NEAR(centre.red(), 128, 3) << "the red plane shows through";
  EXPECT_NEAR(centre.blue(), 128, 3);
  EXPECT_EQ(centre.alpha(), 255);
}

TEST(SceneOnScreenChild, ASpotLightLightsInsideItsConeAndWithinItsAttenuation) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  Scene scene;
  auto floor = SceneNode::make(SceneShapes::plane(10, 10));
  floor->setEulerAngles({static_cast<float>(-std::numbers::pi / 2), 0, 0});
  scene.rootNode->addChild(floor);
  // Straight down from 4 above the floor: the outer cone's edge meets the
  // floor about 2.5 from the centre.
  auto beam = addLight(scene, SceneLightType::spot, 1000, {static_cast<float>(-std::numbers::pi / 2), 0, 0});
  beam->position = {0, 4, 0};
  beam->light->spotInnerAngle = 35;
  beam->light->spotOuterAngle = 65;
  auto eye = addCamera(scene, {0, 10, 0.001F}, 5);
  auto lit = offscreen->render(scene, *eye, {100, 100});
  ASSERT_TRUE(lit) << lit.error().toStdString();
  EXPECT_GT(pixelAt(*lit, 0.5, 0.5).red(), 240) << "under the light";
  EXPECT_LT(pixelAt(*lit, 0.9, 0.5).red(), 5) << "outside the cone";
  EXPECT_EQ(pixelAt(*lit, 0.9, 0.5).alpha(), 255);

  // Fading out before it reaches the floor.
  beam->light->attenuationStartDistance = 1;
  beam->light->attenuationEndDistance = 3;
  auto faded = offscreen->render(scene, *eye, {100, 100});
  ASSERT_TRUE(faded) << faded.error().toStdString();
  EXPECT_LT(pixelAt(*faded, 0.5, 0.5).red(), 5);
}

TEST(SceneOnScreenChild, FogTurnsWhatLiesPastItsEndToItsColourAndLeavesWhatIsBeforeItsStart) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  Scene scene;
  scene.fog.color = Qt::red;
  scene.fog.startDistance = 10;
  scene.fog.endDistance = 20;
  auto white = std::make_shared<SceneMaterial>();
  white->lightingModel = SceneLightingModel::constant;
  for (const QVector3D at : {QVector3D(-1, 0, -5), QVector3D(1, 0, -50)}) {
    auto plane = SceneShapes::plane(1.8, 1.8);
    plane->setFirstMaterial(white);
    auto node = SceneNode::make(plane);
    node->position = at;
    scene.rootNode->addChild(node);
  }
  auto eye = addCamera(scene, {0, 0, 0.001F}, 1);
  eye->look({0, 0, -1});
  auto picture = offscreen->render(scene, *eye, {128, 64});
  ASSERT_TRUE(picture) << picture.error().toStdString();
  EXPECT_EQ(pixelAt(*picture, 0.25, 0.5), QColor(Qt::white));
  EXPECT_EQ(pixelAt(*picture, 0.75, 0.5), QColor(Qt::red));
}

TEST(SceneOnScreenChild, DiffuseIntensityScalesTheSurfaceColour) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  Scene scene;
  for (const auto& [x, intensity] : {std::pair{-1.0f, 0.5}, {1.0f, 1.5}}) {
    auto grey = std::make_shared<SceneMaterial>();
    grey->lightingModel = SceneLightingModel::constant;
    grey->diffuse = QColor(100, 100, 100);
    grey->diffuseIntensity = intensity;
    auto plane = SceneShapes::plane(1.8, 1.8);
    plane->setFirstMaterial(grey);
    auto node = SceneNode::make(plane);
    node->position = {x, 0, -5};
    scene.rootNode->addChild(node);
  }
  auto eye = addCamera(scene, {0, 0, 0.001F}, 1);
  eye->look({0, 0, -1});
  auto picture = offscreen->render(scene, *eye, {128, 64});
  ASSERT_TRUE(picture) << picture.error().toStdString();
  EXPECT_NEAR(pixelAt(*picture, 0.25, 0.5).red(), 50, 2);
  EXPECT_NEAR(pixelAt(*picture, 0.75, 0.5).red(), 150, 2);
}

TEST(SceneOnScreenChild, ABackgroundImageFillsTheViewAndAMaskCutsTheSurfaceOverIt) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  Scene scene;
  scene.backgroundImage = QImage(4, 64, QImage::Format_RGB32);
  scene.backgroundImage.fill(Qt::blue);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 4; ++x) scene.backgroundImage.setPixelColor(x, y, Qt::red);
  auto white = std::make_shared<SceneMaterial>();
  white->lightingModel = SceneLightingModel::constant;
  // Opaque on its left half, clear on its right.
  white->transparentImage = QImage(64, 4, QImage::Format_ARGB32);
  white->transparentImage.fill(Qt::transparent);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 32; ++x) white->transparentImage.setPixelColor(x, y, Qt::white);
  auto plane = SceneShapes::plane(1.8, 1.8);
  plane->setFirstMaterial(white);
  scene.rootNode->addChild(SceneNode::make(plane));
  auto eye = addCamera(scene, {0, 0, 5}, 1);
  auto picture = offscreen->render(scene, *eye, {128, 64});
  ASSERT_TRUE(picture) << picture.error().toStdString();
  EXPECT_EQ(pixelAt(*picture, 0.1, 0.1), QColor(Qt::red));
  EXPECT_EQ(pixelAt(*picture, 0.1, 0.9), QColor(Qt::blue));
  EXPECT_EQ(pixelAt(*picture, 0.35, 0.25), QColor(Qt::white));
  EXPECT_EQ(pixelAt(*picture, 0.65, 0.25), QColor(Qt::red));
  EXPECT_EQ(pixelAt(*picture, 0.65, 0.75), QColor(Qt::blue));
}

TEST(SceneOnScreenChild, AnHDRCameraBloomsWhatIsBrighterThanItsThresholdOnly) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  const auto picture = [&](double emission, bool hdr) {
    Scene scene;
    scene.background = Qt::black;
    auto bright = std::make_shared<SceneMaterial>();
    bright->lightingModel = SceneLightingModel::constant;
    bright->diffuse = QColor(128, 128, 128);
    bright->emission = Qt::white;
    bright->emissionIntensity = emission;
    auto plane = SceneShapes::plane(0.5, 0.5);
    plane->setFirstMaterial(bright);
    scene.rootNode->addChild(SceneNode::make(plane));
    auto eye = addCamera(scene, {0, 0, 5}, 1);
    eye->camera->wantsHDR = hdr;
    eye->camera->bloomIntensity = 0.5;
    eye->camera->bloomThreshold = 1.1;
    eye->camera->bloomBlurRadius = 4;
    auto image = offscreen->render(scene, *eye, {128, 64});
    EXPECT_TRUE(image) << image.error().toStdString();
    return image ? *image : QImage();
  };
  // The plane spans columns 56 to 71; 3 pixels past its edge, and far off.
  const QImage bloomed = picture(2, true);
  ASSERT_FALSE(bloomed.isNull());
  EXPECT_EQ(bloomed.pixelColor(64, 32), QColor(Qt::white)) << "clamped into the view";
  EXPECT_GT(bloomed.pixelColor(75, 32).red(), 0);
  EXPECT_GT(bloomed.pixelColor(73, 32).red(), bloomed.pixelColor(75, 32).red()) << "it fades with distance";
  EXPECT_EQ(bloomed.pixelColor(110, 32), QColor(Qt::black));
  EXPECT_EQ(picture(2, false).pixelColor(75, 32), QColor(Qt::black));
  // Below the threshold nothing spreads.
  const QImage dim = picture(0.3, true);
  EXPECT_EQ(dim.pixelColor(75, 32), QColor(Qt::black));
  EXPECT_NEAR(dim.pixelColor(64, 32).red(), 128 + 77, 3);
}

TEST(SceneOnScreenChild, ABackgroundImageFillsTheViewBehindEveryNodeUnfogged) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  Scene scene;
  scene.background = Qt::red;
  scene.fog.color = Qt::red;
  scene.fog.startDistance = 0;
  scene.fog.endDistance = 1;
  QImage sky(4, 4, QImage::Format_ARGB32);
  sky.fill(Qt::blue);
  for (int x = 0; x < 4; ++x)
    for (int y = 2; y < 4; ++y) sky.setPixelColor(x, y, Qt::green);
  scene.backgroundImage = sky;
  auto white = std::make_shared<SceneMaterial>();
  white->lightingModel = SceneLightingModel::constant;
  auto plane = SceneShapes::plane(0.5, 0.5);
  plane->setFirstMaterial(white);
  auto node = SceneNode::make(plane);
  node->position = {0, 0, -5};
  scene.rootNode->addChild(node);
  auto eye = addCamera(scene, {0, 0, 0.001F}, 1);
  eye->look({0, 0, -1});
  auto picture = offscreen->render(scene, *eye, {128, 128});
  ASSERT_TRUE(picture) << picture.error().toStdString();
  // The image's top row at the top, not fogged; the plane, 5 m away, in
  // front of it and all fog.
  EXPECT_EQ(pixelAt(*picture, 0.05, 0.05), QColor(Qt::blue));
  EXPECT_EQ(pixelAt(*picture, 0.95, 0.95), QColor(Qt::green));
  EXPECT_EQ(pixelAt(*picture, 0.5, 0.5), QColor(Qt::red));
}

// The bloom's passes lay the scene over its background image: what shows
// through see-through and additive surfaces, and the image's own
// translucency over the background colour, as when the image is drawn first.
TEST(SceneOnScreenChild, ABloomedSceneLiesOverItsBackgroundImageAsAPlainOneDoes) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  const auto picture = [&](bool hdr) {
    Scene scene;
    scene.background = QColor(40, 0, 0);
    QImage sky(4, 4, QImage::Format_ARGB32);
    sky.fill(QColor(0, 0, 255));
    for (int x = 0; x < 4; ++x)
      for (int y = 2; y < 4; ++y) sky.setPixelColor(x, y, QColor(0, 255, 0, 128));
    scene.backgroundImage = sky;
    const auto plane = [&](QColor colour, SceneBlendMode mode, float x) {
      auto material = std::make_shared<SceneMaterial>();
      material->lightingModel = SceneLightingModel::constant;
      material->diffuse = colour;
      material->blendMode = mode;
      auto shape = SceneShapes::plane(0.4, 1.6);
      shape->setFirstMaterial(material);
      auto node = SceneNode::make(shape);
      node->position = {x, 0, 0};
      scene.rootNode->addChild(node);
    };
    plane(QColor(255, 255, 255), SceneBlendMode::alpha, -0.6F);
    plane(QColor(255, 255, 255, 100), SceneBlendMode::alpha, 0);
    plane(QColor(200, 0, 0), SceneBlendMode::add, 0.6F);
    auto eye = addCamera(scene, {0, 0, 5}, 1);
    eye->camera->wantsHDR = hdr;
    // Nothing is bright enough to bloom.
    eye->camera->bloomIntensity = 0.5;
    eye->camera->bloomThreshold = 1.5;
    auto image = offscreen->render(scene, *eye, {128, 128});
    EXPECT_TRUE(image) << image.error().toStdString();
    return image ? *image : QImage();
  };
  const QImage plain = picture(false), bloomed = picture(true);
  ASSERT_FALSE(plain.isNull());
  ASSERT_FALSE(bloomed.isNull());
  // Above and below the image's middle: bare, under the see-through plane, under the additive one, the opaque one.
  for (const double y : {0.25, 0.75}) {
    for (const double x : {0.05, 0.5, 0.8, 0.2}) {
      const QColor a = pixelAt(plain, x, y), b = pixelAt(bloomed, x, y);
      EXPECT_NEAR(b.red(), a.red(), 2) << x << ", " << y;
      EXPECT_NEAR(b.green(), a.green(), 2) << x << ", " << y;
      EXPECT_NEAR(b.blue(), a.blue(), 2) << x << ", " << y;
    }
  }
  // The plain picture is what the test means: the image's half-transparent
  // green over the dark red background, the additive red over the blue.
  EXPECT_NEAR(pixelAt(plain, 0.05, 0.75).green(), 128, 3);
  EXPECT_NEAR(pixelAt(plain, 0.05, 0.75).red(), 20, 3);
  EXPECT_NEAR(pixelAt(plain, 0.8, 0.25).red(), 200, 3);
  EXPECT_NEAR(pixelAt(plain, 0.8, 0.25).blue(), 255, 3);
}

TEST(SceneOnScreenChild, AViewDrawsAFrameWhenAskedAndNothingWhileIdle) {
  ORVANTA_SCENE_CHILD_ONLY();
  OrvantaTest::ViewerBoxScene viewer(scenePicture);
  SceneView view;
  view.setWindowTitle("Orvanta scene test");
  view.setScene(std::shared_ptr<Scene>(&viewer.scene, [](Scene*) {}));
  view.setPointOfView(viewer.eye);
  view.resize(scenePicture);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.frameCount() >= 1 || !view.renderError().isEmpty(); }, 10000));
  if (!view.renderError().isEmpty()) {
    if (OrvantaTest::runsInCI()) FAIL() << view.renderError().toStdString();
    GTEST_SKIP() << view.renderError().toStdString();
  }
  const QImage shown = view.grabFramebuffer();
  EXPECT_EQ(pixelAt(shown, 0.5, 0.5).alpha(), 255) << "the box is on the view";

  // Settled after showing (an expose may add a frame), then idle.
  ASSERT_TRUE(OrvantaTest::waitUntilSteady([&] { return view.frameCount(); }, std::chrono::milliseconds(300)))
      << "the view kept drawing after it was shown";
  const auto settled = view.frameCount();
  QTest::qWait(500);
  EXPECT_EQ(view.frameCount(), settled) << "an idle view drew";

  // Requests before the next frame make one frame.
  viewer.material->fillMode = SceneFillMode::lines;
  view.requestFrame();
  view.requestFrame();
  view.requestFrame();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.frameCount() > settled; }, 5000));
  QTest::qWait(300);
  EXPECT_EQ(view.frameCount(), settled + 1);
}

class SceneOnDummyScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsEmpty(sceneScreenVariable)) GTEST_SKIP() << "the second run";
    const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({});
    if (!missing.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
    }
    ASSERT_TRUE(server_.start(181));
  }

  OrvantaTest::DummyTwoScreenServer server_;
};

TEST_F(SceneOnDummyScreens, TheRendererDrawsOnMesa) {
  const auto run = server_.runChildTests(sceneScreenVariable, "SceneOnScreenChild.*");
  ASSERT_TRUE(run);
  const QString& output = *run;
  if (output.contains("[  SKIPPED ]") && !OrvantaTest::runsInCI()) {
    GTEST_SKIP() << "the dummy server gave no OpenGL 3.3 core context:\n" << output.toStdString();
  }
  EXPECT_TRUE(output.contains("[  PASSED  ] 13 tests")) << output.toStdString();
  EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
  EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
  const auto renderer = output.indexOf("RENDERER ");
  if (renderer >= 0) RecordProperty("renderer", output.mid(renderer + 9, output.indexOf('\n', renderer) - renderer - 9).toStdString());
}

// Frame threads sharing the driver: views made and ended on several threads
// while others draw bloomed frames, round after round, with Qt's shared
// context on (so the contexts made on several threads share one group).
// ORVANTA_SCENE_STRESS_ROUNDS sets the rounds.
constexpr const char* stressRoundsVariable = "ORVANTA_SCENE_STRESS_ROUNDS";
const QSize stressPicture(240, 150);

// The viewer's box glowing through an HDR camera: every frame runs the
// bloom's passes, where a frame thread once crashed.
struct GlowingBox : OrvantaTest::ViewerBoxScene {
  GlowingBox() : ViewerBoxScene(stressPicture) {
    material->emission = Qt::white;
    material->emissionIntensity = 1.4;
    eye->camera->wantsHDR = true;
    eye->camera->bloomIntensity = 0.6;
    eye->camera->bloomThreshold = 1;
    eye->camera->bloomBlurRadius = 4;
  }
};

// A step whose scene is made on the frame thread at its first frame and
// kept by `held` (which must outlive the thread).
SceneFrameThread::Step glowingStep(const std::shared_ptr<std::unique_ptr<GlowingBox>>& held) {
  return [held] {
    if (!*held) *held = std::make_unique<GlowingBox>();
    return SceneFrameThread::View{&(*held)->scene, (*held)->eye.get()};
  };
}

// A view that draws all along: a new frame asked for as each comes back.
struct DrawingView {
  std::shared_ptr<std::unique_ptr<GlowingBox>> scene = std::make_shared<std::unique_ptr<GlowingBox>>();
  std::unique_ptr<SceneFrameThread> frames = std::make_unique<SceneFrameThread>();
  int drawn = 0;
  QString failure;

  DrawingView() {
    QObject::connect(frames.get(), &SceneFrameThread::frameDrawn, frames.get(), [this](const QImage& picture) {
      if (picture.isNull()) failure = QStringLiteral("a null picture");
      ++drawn;
      frames->request(glowingStep(scene), stressPicture);
    });
    QObject::connect(frames.get(), &SceneFrameThread::failed, frames.get(),
                     [this](const QString& reason) { failure = reason; });
    frames->request(glowingStep(scene), stressPicture);
  }
  // The thread first: its last step may still use the scene.
  ~DrawingView() { frames.reset(); }
};

int stressRounds() {
  bool ok = false;
  const int rounds = qEnvironmentVariableIntValue(stressRoundsVariable, &ok);
  return ok && rounds > 0 ? rounds : 6;
}

TEST(SceneStressChild, ViewsMadeAndEndedOnSeveralThreadsWhileOthersDrawAllDrawAndEndCleanly) {
  ORVANTA_SCENE_CHILD_ONLY();
  if (auto probe = SceneOffscreenRenderer::make(); !probe) {
    if (OrvantaTest::runsInCI()) FAIL() << probe.error().toStdString();
    GTEST_SKIP() << "no OpenGL 3.3 core context on this display";
  }
  DrawingView first;
  DrawingView second;
  std::atomic<int> madeOffThread = 0;
  std::atomic<int> failedOffThread = 0;
  const int rounds = stressRounds();
  for (int round = 0; round < rounds; ++round) {
    // Renderers made, drawn with once and destroyed on threads of their own,
    std::vector<std::thread> makers;
    for (int i = 0; i < 3; ++i) {
      makers.emplace_back([&] {
        auto made = SceneOffscreenRenderer::make();
        if (!made) {
          ++failedOffThread;
          return;
        }
        GlowingBox box;
        if ((*made)->render(box.scene, *box.eye, stressPicture)) ++madeOffThread;
        else ++failedOffThread;
      });
    }
    // while frame threads come and go: one ended as it makes its context,
    // another once its first frame is back.
    auto briefScene = std::make_shared<std::unique_ptr<GlowingBox>>();
    auto lastingScene = std::make_shared<std::unique_ptr<GlowingBox>>();
    auto brief = std::make_unique<SceneFrameThread>();
    brief->request(glowingStep(briefScene), stressPicture);
    auto lasting = std::make_unique<SceneFrameThread>();
    bool lastingDrew = false;
    QString lastingFailure;
    QObject::connect(lasting.get(), &SceneFrameThread::frameDrawn, lasting.get(), [&] { lastingDrew = true; });
    QObject::connect(lasting.get(), &SceneFrameThread::failed, lasting.get(),
                     [&](const QString& reason) { lastingFailure = reason; });
    lasting->request(glowingStep(lastingScene), stressPicture);
    brief.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lastingDrew || !lastingFailure.isEmpty(); }, 60000));
    lasting.reset();
    for (auto& maker : makers) maker.join();
    ASSERT_TRUE(lastingFailure.isEmpty()) << lastingFailure.toStdString();
    ASSERT_TRUE(first.failure.isEmpty() && second.failure.isEmpty())
        << first.failure.toStdString() << second.failure.toStdString();
  }
  // The two views drew meanwhile, frame by frame.
  const int before = first.drawn + second.drawn;
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.drawn + second.drawn > before + 1; }, 60000));
  EXPECT_EQ(failedOffThread.load(), 0);
  EXPECT_EQ(madeOffThread.load(), 3 * rounds);
  std::printf("STRESS ROUNDS %d CLEAN, %d AND %d FRAMES DRAWN ALONGSIDE\n", rounds, first.drawn, second.drawn);
}

TEST_F(SceneOnDummyScreens, ViewsMadeAndEndedWhileOthersDrawNeverCrashTheDriver) {
  const auto run = server_.runChildTests(sceneScreenVariable, "SceneStressChild.*", {}, 600'000);
  ASSERT_TRUE(run);
  const QString& output = *run;
  if (output.contains("[  SKIPPED ]") && !OrvantaTest::runsInCI()) {
    GTEST_SKIP() << "the dummy server gave no OpenGL 3.3 core context:\n" << output.toStdString();
  }
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
  EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
  const auto clean = output.indexOf("STRESS ROUNDS ");
  if (clean >= 0) {
    const QString line = output.mid(clean, output.indexOf('\n', clean) - clean);
    RecordProperty("stress", line.toStdString());
    std::printf("%s\n", qPrintable(line));
  }
}

}  // namespace

TEST(SceneOnScreenChild, ABackgroundShapeShowsTheImageOverItsPixelsOnlyAndHiddenBelowClipsANode) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  Scene scene;
  scene.background = Qt::red;
  QImage sky(4, 4, QImage::Format_ARGB32);
  sky.fill(Qt::blue);
  for (int x = 0; x < 4; ++x)
    for (int y = 2; y < 4; ++y) sky.setPixelColor(x, y, Qt::green);
  scene.backgroundImage = sky;
  auto eye = addCamera(scene, {0, 0, 5}, 1);
  auto whole = offscreen->render(scene, *eye, {128, 128});
  ASSERT_TRUE(whole) << whole.error().toStdString();
  // The left half of the view, and a white square on the right whose lower
  // half is clipped away.
  scene.backgroundShape = SceneNode::make(SceneShapes::plane(1, 2));
  scene.backgroundShape->position = {-0.5, 0, 0};
  auto white = std::make_shared<SceneMaterial>();
  white->lightingModel = SceneLightingModel::constant;
  auto square = SceneShapes::plane(0.5, 0.5);
  square->setFirstMaterial(white);
  auto wall = SceneNode::make(square);
  wall->position = {0.5, 0, 0};
  wall->hiddenBelow = 0;
  scene.rootNode->addChild(wall);
  auto picture = offscreen->render(scene, *eye, {128, 128});
  ASSERT_TRUE(picture) << picture.error().toStdString();
  for (const double y : {0.05, 0.3, 0.7, 0.95}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(pixelAt(*picture, 0.25, y), pixelAt(*whole, 0.25, y)) << "the image as over the whole view";
    EXPECT_EQ(pixelAt(*picture, 0.95, y), QColor(Qt::red)) << "the background colour off the shape";
  }
  EXPECT_EQ(pixelAt(*picture, 0.75, 0.4), QColor(Qt::white));
  EXPECT_EQ(pixelAt(*picture, 0.75, 0.6), QColor(Qt::red)) << "below the height the node is not drawn";
}

// A view that goes while its frame is drawn does not wait for the frame: the
// thread finishes it, tells no one and ends on its own.
TEST(SceneOnScreenChild, AnEndedFrameThreadDoesNotHoldItsOwnerForAFrameInProgress) {
  ORVANTA_SCENE_CHILD_ONLY();
  ORVANTA_SCENE_RENDERER(offscreen);
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  const auto release = [gate] {
    {
      std::lock_guard lock(gate->mutex);
      gate->open = true;
    }
    gate->changed.notify_all();
  };
  auto frames = std::make_unique<SceneFrameThread>();
  bool told = false;
  QObject::connect(frames.get(), &SceneFrameThread::failed, frames.get(), [&told] { told = true; });
  QObject::connect(frames.get(), &SceneFrameThread::frameDrawn, frames.get(), [&told] { told = true; });
  frames->request(
      [gate] {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&gate] { return gate->open; });
        return SceneFrameThread::View{};
      },
      scenePicture);
  {
    std::unique_lock lock(gate->mutex);
    ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(60), [&gate] { return gate->entered; }))
        << "the step never ran";
  }
  // Should the owner wait for the frame after all, this opens it in the end
  // rather than hang; the check below then fails.
  std::thread fallback([gate, release] {
    std::unique_lock lock(gate->mutex);
    if (!gate->changed.wait_for(lock, std::chrono::seconds(20), [&gate] { return gate->open; })) {
      lock.unlock();
      release();
    }
  });
  frames.reset();
  {
    std::lock_guard lock(gate->mutex);
    EXPECT_FALSE(gate->open) << "the owner waited for the frame";
  }
  release();
  fallback.join();
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(20'000));
  QCoreApplication::processEvents();
  EXPECT_FALSE(told);
}
