// The combat effects' pools: records take entries in list order, leftovers
// hide, knockouts stay on screen, the finish ends shots but lets effects
// play out, reduced motion softens, and tints are cached.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/games/arena-scene/DivaderaEffects.h"
#include "app/games/arena-scene/DivaderaSceneParts.h"

using namespace Orvanta;
using namespace Orvanta::Arena;

namespace {

DivaderaEngine twoFighters() {
  return DivaderaEngine(DivaderaStage::shrine, std::array{DivaderaHero::fox, DivaderaHero::robot});
}

DivaderaEffect effect(DivaderaEffectKind kind, double life, double duration = 1, int player = 0, double x = 0) {
  DivaderaEffect e;
  e.kind = kind;
  e.life = life;
  e.duration = duration;
  e.player = player;
  e.x = x;
  e.power = 1;
  return e;
}

std::size_t shown(const std::vector<std::shared_ptr<SceneNode>>& pool) {
  return std::size_t(std::ranges::count_if(pool, [](const auto& n) { return !n->hidden; }));
}

}  // namespace

TEST(DivaderaEffects, PoolsTakeRecordsInOrderAndHideTheRest) {
  Scene scene;
  DivaderaEffects effects(scene);
  ASSERT_EQ(effects.sparks().size(), 32u);
  ASSERT_EQ(effects.blasts().size(), 4u);
  ASSERT_EQ(effects.shots().size(), 12u);
  EXPECT_EQ(effects.sparks().front()->children().size(), 11u);
  EXPECT_EQ(effects.blasts().front()->children().size(), 20u);
  EXPECT_EQ(effects.shots().front()->children().size(), 8u);
  EXPECT_EQ(effects.blasts()[3]->name, QStringLiteral("knockoutBurst3"));
  auto engine = twoFighters();
  effects.update(0, 0, 2.5, 29, 1.6, engine, false);
  EXPECT_EQ(shown(effects.sparks()) + shown(effects.blasts()) + shown(effects.shots()), 0u);

  // Five knockouts and a hit: four bursts, the hit still drawn.
  for (int i = 0; i < 5; ++i) engine.effects.push_back(effect(DivaderaEffectKind::knockout, 0.5));
  engine.effects.push_back(effect(DivaderaEffectKind::hit, 0.5, 1, 1));
  DivaderaProjectile shot;
  shot.kind = DivaderaShot::boulder;
  engine.projectiles = {shot, shot};
  effects.update(0, 0, 2.5, 29, 1.6, engine, false);
  EXPECT_EQ(shown(effects.blasts()), 4u);
  EXPECT_EQ(shown(effects.sparks()), 1u);
  EXPECT_EQ(shown(effects.shots()), 2u);
  EXPECT_FALSE(effects.shots()[0]->children()[3]->hidden);  // the boulder's rock
  EXPECT_TRUE(effects.shots()[0]->children()[4]->hidden);

  // After the finish shots vanish; an effect plays on until its life runs out.
  engine.effects = {effect(DivaderaEffectKind::hit, 0.5)};
  effects.update(0.25, 0, 2.5, 29, 1.6, engine, false);
  EXPECT_EQ(shown(effects.shots()), 0u);
  ASSERT_EQ(shown(effects.sparks()), 1u);
  // Progress 0.75: opacity (1 - 0.75)^1.2.
  EXPECT_NEAR(effects.sparks()[0]->opacity, std::pow(0.25, 1.2), 1e-9);
  effects.update(0.5, 0, 2.5, 29, 1.6, engine, false);
  EXPECT_EQ(shown(effects.sparks()), 0u);
}

TEST(DivaderaEffects, KnockoutsStayOnScreenAndReducedMotionSoftens) {
  Scene scene;
  DivaderaEffects effects(scene);
  auto engine = twoFighters();
  engine.effects = {effect(DivaderaEffectKind::knockout, 0.5, 1, 0, 500), effect(DivaderaEffectKind::hit, 0.5)};
  effects.update(0, 1, 2, 29, 1.6, engine, true);
  const double h = 29 * 0.46630765815499864 * 0.8, w = h * 1.6;
  EXPECT_NEAR(effects.blasts()[0]->position.x(), 1 + w, 1e-4);
  EXPECT_NEAR(effects.blasts()[0]->position.y(), 0, 1e-6);  // y 0 is inside the range
  EXPECT_DOUBLE_EQ(effects.blasts()[0]->opacity, 0.48);
  EXPECT_NEAR(effects.sparks()[0]->opacity, 0.5 * std::pow(0.5, 1.2), 1e-9);
  effects.update(0, 1, 2, 29, 1.6, engine, false);
  EXPECT_DOUBLE_EQ(effects.blasts()[0]->opacity, 1);
}

TEST(DivaderaEffects, TintsAreCachedPerColourAndNode) {
  Scene scene;
  DivaderaEffects effects(scene);
  auto engine = twoFighters();
  engine.effects = {effect(DivaderaEffectKind::hit, 0.5), effect(DivaderaEffectKind::jump, 0.5)};
  effects.update(0, 0, 2.5, 29, 1.6, engine, false);
  // White and the fox's glow.
  EXPECT_EQ(effects.inkCount(), 2u);
  auto& halo = *effects.sparks()[0]->children()[0];
  EXPECT_EQ(halo.geometry->firstMaterial()->multiply, arenaColor(0xFFAD54));
  // The same colour again changes nothing; another colour is one more ink.
  halo.geometry->firstMaterial()->multiply = Qt::black;
  effects.tint(halo, 0xFFAD54);
  EXPECT_EQ(halo.geometry->firstMaterial()->multiply, QColor(Qt::black));
  effects.tint(halo, 0x63FFDB);
  EXPECT_EQ(halo.geometry->firstMaterial()->multiply, arenaColor(0x63FFDB));
  EXPECT_EQ(effects.inkCount(), 3u);
}
