// The arena's scene object as data: a running match over 1,000 frames makes
// no node after the first, figures follow the roster, and a fighter out of
// the match or respawning is hidden with its shadow.
#include <gtest/gtest.h>

#include <array>

#include "app/games/arena-scene/DivaderaScene.h"

using namespace Orvanta::Arena;

TEST(DivaderaSceneUpdate, AFrameOnlyMovesShowsAndHides) {
  DivaderaScene scene;
  DivaderaEngine engine(DivaderaStage::grove, std::array{DivaderaHero::fox, DivaderaHero::moth, DivaderaHero::robot,
                                                         DivaderaHero::golem});
  scene.update(engine, true, false, 0, 1.6);
  ASSERT_EQ(scene.actors().size(), 4u);
  const auto built = scene.builtNodes();
  std::vector<DivaderaInput> inputs(4);
  for (int frame = 0; frame < 1000; ++frame) {
    for (int i = 0; i < 4; ++i) inputs[std::size_t(i)] = engine.computerInput(i);
    engine.step(inputs, DivaderaEngine::stepLength);
    engine.step(inputs, DivaderaEngine::stepLength);
    scene.update(engine, true, frame % 2 == 0, 0, 1.6);
  }
  EXPECT_EQ(scene.builtNodes(), built);
  // Out or respawning: the figure and its shadow are hidden.
  engine.fighters[0].stocks = 0;
  engine.fighters[1].respawn = 0.5;
  scene.update(engine, false, false, 0, 1.6);
  EXPECT_TRUE(scene.actors()[0].root->hidden);
  EXPECT_TRUE(scene.actors()[0].shadow->hidden);
  EXPECT_TRUE(scene.actors()[1].root->hidden);
  // Only items the engine holds are shown.
  engine.items.clear();
  scene.update(engine, false, false, 0, 1.6);
  for (const auto& item : scene.items()) EXPECT_TRUE(item->hidden);
  // A changed hero rebuilds the figures; the stage is kept.
  engine.fighters[2].hero = DivaderaHero::fox;
  scene.update(engine, false, false, 0, 1.6);
  EXPECT_EQ(scene.actors()[2].hero, DivaderaHero::fox);
  EXPECT_GT(scene.builtNodes(), built);
}
