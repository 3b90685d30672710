// Each stage's scenery drawn on a real OpenGL driver (Mesa's llvmpipe on the
// two-screen dummy X server, in a second run of this executable) from the
// arena camera's resting place, with its bloom, against a golden per stage;
// and the arena's whole scene at a fixed moment of a four-fighter match;
// and two views drawing the match at once while a third comes and goes, as
// the card's preview and the opened panel do (where the driver crashed).
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include <numbers>

#include "TestPaths.h"
#include "app/games/arena-scene/DivaderaScene.h"
#include "app/games/arena-scene/DivaderaSceneParts.h"
#include "app/platform/scene/SceneFrameThread.h"
#include "app/games/arena-scene/DivaderaStageArt.h"
#include "app/games/arena-scene/DivaderaStageScenery.h"
#include "app/platform/scene/SceneOffscreenRenderer.h"
#include "app/support/ArenaMatchMoment.h"
#include "app/support/DummyTwoScreenServer.h"
#include "app/support/ImageGolden.h"
#include "app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
using namespace Orvanta::Arena;

constexpr const char* arenaScreenVariable = "ORVANTA_ARENA_SCENE_ON_SCREEN";

void addLight(Scene& scene, SceneLightType type, std::uint32_t rgb, double intensity, QVector3D euler) {
  auto node = SceneNode::make();
  node->light = std::make_shared<SceneLight>();
  node->light->type = type;
  node->light->color = arenaColor(rgb);
  node->light->intensity = intensity;
  node->setEulerAngles(euler);
  scene.rootNode->addChild(node);
}

// The second run, on the dummy server: a renderer on Mesa, or a skip.
class ArenaSceneryOnScreenChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty(arenaScreenVariable)) GTEST_SKIP() << "started by ArenaSceneryOnDummyScreens";
    auto made = SceneOffscreenRenderer::make();
    if (!made) {
      if (OrvantaTest::runsInCI()) FAIL() << made.error().toStdString();
      GTEST_SKIP() << made.error().toStdString();
    }
    renderer_ = std::move(*made);
  }

  std::unique_ptr<SceneOffscreenRenderer> renderer_;
};

TEST_F(ArenaSceneryOnScreenChild, EachStageMatchesItsGolden) {
  const QImage glow = makeGlowImage();
  const struct {
    DivaderaStage stage;
    const char* golden;
  } stages[] = {{DivaderaStage::shrine, "shrine.png"}, {DivaderaStage::grove, "grove.png"},
                {DivaderaStage::foundry, "foundry.png"}};
  for (const auto& s : stages) {
    Scene scene;
    DivaderaStageScenery scenery;
    buildStage(scene, scenery, s.stage, glow);
    addLight(scene, SceneLightType::ambient, 0x869DCE, 360, {});
    addLight(scene, SceneLightType::directional, 0xFFF0CF, 1100, {-0.7f, -0.6f, 0});
    addLight(scene, SceneLightType::directional, 0x72B9F4, 720, {0.2f, 2.7f, 0});
    auto eye = SceneNode::make();
    eye->camera = std::make_shared<SceneCamera>();
    eye->camera->fieldOfView = 50;
    eye->camera->zNear = 0.1;
    eye->camera->zFar = 180;
    eye->camera->wantsHDR = true;
    eye->camera->bloomIntensity = 0.22;
    eye->camera->bloomThreshold = 1.1;
    eye->camera->bloomBlurRadius = 4;
    eye->position = {0, 2.5f, 29};
    scene.rootNode->addChild(eye);
    auto picture = renderer_->render(scene, *eye, {640, 400});
    ASSERT_TRUE(picture) << picture.error().toStdString();
    EXPECT_TRUE(OrvantaTest::matchesGolden(
        *picture, QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/games/arena-scene/arenascenerender/goldens/") +
                      s.golden))
        << s.golden;
    // The sky covers the view: nothing is left clear.
    EXPECT_EQ(picture->pixelColor(0, 0).alpha(), 255);
  }
}

// Figures, items, shots and sparks as the match has them eight seconds in
// (the countdown's three included), every fighter played by the computer.
TEST_F(ArenaSceneryOnScreenChild, FourFightersAtAFixedMomentMatchTheirGoldens) {
  const struct {
    DivaderaStage stage;
    const char* golden;
  } stages[] = {{DivaderaStage::shrine, "shrine-match.png"}, {DivaderaStage::grove, "grove-match.png"},
                {DivaderaStage::foundry, "foundry-match.png"}};
  for (const auto& s : stages) {
    DivaderaScene arena;
    arena.update(OrvantaTest::arenaMatchMoment(s.stage, 8), true, false, 0, 1.6);
    auto picture = renderer_->render(*arena.scene(), *arena.camera(), {640, 400});
    ASSERT_TRUE(picture) << picture.error().toStdString();
    EXPECT_TRUE(OrvantaTest::matchesGolden(
        *picture, QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/games/arena-scene/arenascenerender/goldens/") +
                      s.golden))
        << s.golden;
  }
}


// Views drawing the match side by side, each on a frame thread of its own
// with its own copy of the scene; a third made and ended again and again.
TEST(ArenaFramesChild, TwoViewsDrawTheMatchAtOnceWhileAThirdComesAndGoes) {
  if (qEnvironmentVariableIsEmpty(arenaScreenVariable)) GTEST_SKIP() << "started by ArenaSceneryOnDummyScreens";
  const QSize size(800, 500);
  const auto step = [](const std::shared_ptr<std::unique_ptr<DivaderaScene>>& held) {
    return [held] {
      if (!*held) {
        *held = std::make_unique<DivaderaScene>();
        (*held)->update(OrvantaTest::arenaMatchMoment(DivaderaStage::shrine, 8), true, false, 0, 1.6);
      }
      return SceneFrameThread::View{(*held)->scene().get(), (*held)->camera().get()};
    };
  };
  struct View {
    std::shared_ptr<std::unique_ptr<DivaderaScene>> scene = std::make_shared<std::unique_ptr<DivaderaScene>>();
    std::unique_ptr<SceneFrameThread> frames = std::make_unique<SceneFrameThread>();
    int drawn = 0;
    QString failure;
    ~View() { frames.reset(); }
  };
  std::array<View, 2> views;
  for (auto& view : views) {
    QObject::connect(view.frames.get(), &SceneFrameThread::frameDrawn, view.frames.get(), [&, v = &view] {
      ++v->drawn;
      v->frames->request(step(v->scene), size);
    });
    QObject::connect(view.frames.get(), &SceneFrameThread::failed, view.frames.get(),
                     [v = &view](const QString& reason) { v->failure = reason; });
    view.frames->request(step(view.scene), size);
  }
  for (int round = 0; round < 8; ++round) {
    View third;
    bool drew = false;
    QObject::connect(third.frames.get(), &SceneFrameThread::frameDrawn, third.frames.get(), [&] { drew = true; });
    third.frames->request(step(third.scene), size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drew || !third.failure.isEmpty(); }, 60000));
  }
  const int before = views[0].drawn + views[1].drawn;
  EXPECT_TRUE(QTest::qWaitFor([&] { return views[0].drawn + views[1].drawn > before + 1; }, 60000));
  EXPECT_TRUE(views[0].failure.isEmpty() && views[1].failure.isEmpty())
      << views[0].failure.toStdString() << views[1].failure.toStdString();
}

class ArenaSceneryOnDummyScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsEmpty(arenaScreenVariable)) GTEST_SKIP() << "the second run";
    const QString missing = OrvantaTest::DummyTwoScreenServer::missingTool({});
    if (!missing.isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << missing.toStdString() << " is missing: scripts/setup installs it";
      GTEST_SKIP() << missing.toStdString() << " is missing; this test needs an Xorg dummy server";
    }
    ASSERT_TRUE(server_.start(191));
  }

  OrvantaTest::DummyTwoScreenServer server_;
};

TEST_F(ArenaSceneryOnDummyScreens, TheStagesDrawOnMesa) {
  const auto run = server_.runChildTests(arenaScreenVariable, "ArenaSceneryOnScreenChild.*");
  ASSERT_TRUE(run);
  const QString& output = *run;
  if (output.contains("[  SKIPPED ]") && !OrvantaTest::runsInCI()) {
    GTEST_SKIP() << "the dummy server gave no OpenGL 3.3 core context:\n" << output.toStdString();
  }
  EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.toStdString();
  EXPECT_FALSE(output.contains("AddressSanitizer")) << output.toStdString();
  EXPECT_FALSE(output.contains("runtime error")) << output.toStdString();
}

TEST_F(ArenaSceneryOnDummyScreens, ViewsDrawingTheMatchAtOnceNeverCrashTheDriver) {
  const auto run = server_.runChildTests(arenaScreenVariable, "ArenaFramesChild.*", {}, 300'000);
  ASSERT_TRUE(run);
  const QString& output = *run;
  if (output.contains("[  SKIPPED ]") && !OrvantaTest::runsInCI()) {
    GTEST_SKIP() << "the dummy server gave no OpenGL 3.3 core context:\n" << output.toStdString();
  }
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
