// The wind particles on a synthetic field: the seed table, path lengths and
// their ends (no data, the map edge), the trail, the one-entry cache, and
// frames at fixed clocks against golden pictures, Reduce Motion's included.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "app/info/weather-maps/WindParticles.h"
#include "app/support/ImageGolden.h"

using namespace Orvanta;

namespace {

// A 5 × 5 grid over 30–40 N, 130–140 E, blowing east at `eastward` and
// strengthening northwards.
GFSWindField steadyField(double eastward) {
  // The three times are fixed and equal, so two calls with the same argument give equal fields;
  // the cache test relies on it.
  GFSWindField field;
  field.modelRunAt = QDateTime::fromSecsSinceEpoch(1'714'521'600, Qt::UTC);
  field.validAt = field.modelRunAt;
  field.fetchedAt = field.modelRunAt;
  field.southLatitude = 30;
  field.northLatitude = 40;
  field.westLongitude = 130;
  field.eastLongitude = 140;
  field.columns = 5;
  field.rows = 5;
  // Values are stored row by row from the south, so a point's index is row × 5 + column. The
  // eastward factor goes from 1 in row 0 to 2 in row 4, and the northward part switches between
  // 1.5 and −1.5 from column to column.
  for (int row = 0; row < 5; ++row) {
    for (int column = 0; column < 5; ++column) {
      field.eastwardValues.push_back(eastward * (1 + 0.25 * row));
      field.northwardValues.push_back(column % 2 == 0 ? 1.5 : -1.5);
    }
  }
  return field;
}

// South, north, west and east, the same box as the field's, so a particle has data until it leaves
// the map.
const WindMapViewport japanBox{30, 40, 130, 140};

QImage frameAt(double clock, const WindParticlePreparation& preparation) {
  // Starts transparent, so the picture holds the particles alone and can be compared pixel by
  // pixel.
  QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  drawWindParticles(painter, QSizeF(320, 200), clock, preparation);
  // The painter has to finish before the image it draws on is handed back.
  painter.end();
  return image;
}

QString particleGolden(const char* name) {
  return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/app/info/weather-maps/weathermaps/golden/%1.png").arg(name);
}

}  // namespace

TEST(WindParticleSeeds, AreTheSameFixedTableInEveryRun) {
  const auto& seeds = windParticleSeeds();
  ASSERT_EQ(seeds.size(), 150u);
  EXPECT_EQ(makeWindParticleSeeds(150), seeds);
  EXPECT_TRUE(makeWindParticleSeeds(0).empty());
  // A shorter table is the start of the longer one, so raising the count would leave the existing
  // seeds as they are.
  EXPECT_EQ(makeWindParticleSeeds(2), std::vector(seeds.begin(), seeds.begin() + 2));
  // Fixed numbers hold the generator to one exact sequence. A change to it would also move the
  // particles in the golden pictures.
  EXPECT_DOUBLE_EQ(seeds[0].position.x(), 0.09725109552516366);
  EXPECT_DOUBLE_EQ(seeds[0].position.y(), 0.9093243723927658);
  EXPECT_DOUBLE_EQ(seeds[0].phase, 0.8496039490099542);
  EXPECT_DOUBLE_EQ(seeds[0].lifetime, 2.765452059593285);
  EXPECT_DOUBLE_EQ(seeds[1].lifetime, 3.2731172070618535);
  for (const auto& seed : seeds) {
    EXPECT_TRUE(seed.position.x() >= 0 && seed.position.x() <= 1 && seed.position.y() >= 0 && seed.position.y() <= 1);
    EXPECT_TRUE(seed.phase >= 0 && seed.phase <= 1);
    EXPECT_TRUE(seed.lifetime >= 2.4 && seed.lifetime <= 5.2);
  }
}

TEST(WindParticlePreparation, IntegratesOnePathPerSeedOfThirtySixToSeventyEightSteps) {
  const auto preparation = WindParticlePreparation::make(steadyField(0.5), japanBox);
  ASSERT_EQ(preparation->trajectories.size(), 150u);
  // The strongest wind here is 1.0 east by 1.5 north, about 1.8, which is below the floor of 4.
  // Without the floor, a calm field would be drawn as if it were strong.
  EXPECT_EQ(preparation->maximumSpeed, 4.0);  // a calm field still divides by 4
  std::size_t shortest = 100, longest = 0;
  for (std::size_t i = 0; i < 150; ++i) {
    const auto& path = preparation->trajectories[i];
    EXPECT_EQ(path.front(), windParticleSeeds()[i].position);
    // A full path has one step per fifteenth of a second of its lifetime, plus the seed itself:
    // the first seed lives 2.765 s, so 41.5 rounds up to 42 steps and 43 points. Paths of another
    // length are left out of the two extremes.
    if (path.size() == static_cast<std::size_t>(std::ceil(windParticleSeeds()[i].lifetime * 15)) + 1) {
      shortest = std::min(shortest, path.size() - 1);
      longest = std::max(longest, path.size() - 1);
    }
  }
  // The lifetimes of 2.4 to 5.2 s, times 15, give the bounds 36 and 78.
  EXPECT_GE(shortest, 36u);
  EXPECT_LE(longest, 78u);
  // Both ends of the range must really occur; equal lifetimes for all seeds would pass the two
  // checks above.
  EXPECT_LT(shortest, 45u);
  EXPECT_GT(longest, 70u);

  // Where the field has no data the path is the seed alone.
  const auto outside = WindParticlePreparation::make(steadyField(0.5), {50, 60, 0, 10});
  for (const auto& path : outside->trajectories) EXPECT_EQ(path.size(), 1u);
}

TEST(WindParticlePreparation, APathLeavingTheMapDriftsOnInAStraightLine) {
  const auto preparation = WindParticlePreparation::make(steadyField(60), japanBox);
  // The northernmost row doubles the 60 to 120, and the northward part has size 1.5 everywhere.
  EXPECT_DOUBLE_EQ(preparation->maximumSpeed, std::hypot(120.0, 1.5));
  bool sawDrift = false;
  for (const auto& path : preparation->trajectories) {
    // The first point beyond the right-hand edge. The wind blows strongly east, so this is the
    // edge to look at.
    const auto left = std::find_if(path.begin(), path.end(), [](QPointF p) { return p.x() > 1; });
    // Skips paths that never cross, and those without a point on each side of the crossing, which
    // the comparison of steps needs.
    if (left == path.end() || left == path.begin() || std::next(left) == path.end()) continue;
    sawDrift = true;
    // The step that crossed the edge. Each later step must repeat it, up to rounding, because
    // there is no wind to read beyond the map.
    const QPointF step = *left - *std::prev(left);
    for (auto at = std::next(left); at != path.end(); ++at) {
      EXPECT_NEAR((*at - *std::prev(at)).x(), step.x(), 1e-12);
      EXPECT_NEAR((*at - *std::prev(at)).y(), step.y(), 1e-12);
    }
  }
  // Without this the test would also pass if no path ever left the map.
  EXPECT_TRUE(sawDrift);
}

TEST(WindParticleTrail, HoldsTheNonNegativePositionsUpToEightPoints) {
  // Ten points 0.1 apart, so a position of n steps lies at x = n / 10, and an age of n / 15 s is n
  // steps.
  const WindTrajectory path{{0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}, {0.5, 0}, {0.6, 0}, {0.7, 0}, {0.8, 0}, {0.9, 0}};
  // At age 0 the other trail positions would lie before the start, so the seed is the single
  // point.
  EXPECT_EQ(windTrailPoints(path, 0), (std::vector<QPointF>{{0, 0}}));
  // An age of 2.5 steps has the trail positions 0.5, 1.5 and 2.5; the newest lies between two
  // points and is interpolated to 0.25.
  const auto early = windTrailPoints(path, 2.5 / 15);
  ASSERT_EQ(early.size(), 3u);
  EXPECT_NEAR(early.back().x(), 0.25, 1e-12);
  EXPECT_EQ(windTrailPoints(path, 8.0 / 15).size(), 8u);
  // Eight points one step apart that end at 8 begin at 1, hence 0.1.
  EXPECT_NEAR(windTrailPoints(path, 8.0 / 15).front().x(), 0.1, 1e-12);
  const auto pastTheEnd = windTrailPoints(path, 12.0 / 15);  // positions 5…12 of a 10-point path
  // Positions 5 to 9 exist and 10 to 12 are dropped, not held at the end, so the trail shortens as
  // the particle finishes.
  ASSERT_EQ(pastTheEnd.size(), 5u);
  EXPECT_EQ(pastTheEnd.back(), QPointF(0.9, 0));
  EXPECT_TRUE(windTrailPoints({}, 1).empty());
}

TEST(WindParticleTrajectoryCache, ReusesAnEqualPairAndRecomputesOnAnyChange) {
  WindParticleTrajectoryCache cache;
  const auto first = cache.preparation(steadyField(3), japanBox);
  // The field is built anew, so the entry is found by its values and not by its address. The equal
  // result means that the kept preparation was handed out again.
  EXPECT_EQ(cache.preparation(steadyField(3), japanBox), first);
  GFSWindField changed = steadyField(3);
  // Index 7 is row 1, column 2. One value changed by a thousandth is enough for a new preparation,
  // so the comparison has no tolerance.
  changed.northwardValues[7] += 0.001;
  const auto second = cache.preparation(changed, japanBox);
  EXPECT_NE(second, first);
  WindMapViewport moved = japanBox;
  // The field stays the same here, which shows that the viewport is part of the key.
  moved.eastLongitude = 139.999;
  EXPECT_NE(cache.preparation(changed, moved), second);
  EXPECT_NE(cache.preparation(steadyField(3), japanBox), first);  // only the last pair is kept
}

TEST(WindParticleFrames, MatchTheirGoldensAndReduceMotionStandsStill) {
  const auto preparation = WindParticlePreparation::make(steadyField(8), japanBox);
  const double clock = windParticleClock(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC), WindMotion::animated);
  // The clock counts seconds from the start of 2001 in UTC, which is 978,307,200 in Unix time, and
  // runs at 0.72 of real speed: 821,692,800 s becomes 591,618,816.
  EXPECT_DOUBLE_EQ(clock, (1'800'000'000.0 - 978'307'200.0) * 0.72);
  EXPECT_TRUE(OrvantaTest::matchesGolden(frameAt(clock, *preparation), particleGolden("wind-frame-a")));
  // 0.72 on the clock is one second of real time.
  EXPECT_TRUE(OrvantaTest::matchesGolden(frameAt(clock + 0.72, *preparation), particleGolden("wind-frame-b")));
  // Compares the two frames directly as well, so the movement does not rest on the stored pictures
  // alone.
  EXPECT_NE(frameAt(clock, *preparation), frameAt(clock + 0.72, *preparation));

  const double still = windParticleClock(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC), WindMotion::reduced);
  // Reduced motion gives a constant whatever the time, equal to two seconds of the animated clock.
  EXPECT_EQ(still, 1.44);
  const QImage frozen = frameAt(still, *preparation);
  // Takes the present time on purpose: the frame must be identical to the one for the fixed date,
  // or the particles would still move.
  EXPECT_EQ(frameAt(windParticleClock(QDateTime::currentDateTimeUtc(), WindMotion::reduced), *preparation), frozen);
  EXPECT_TRUE(OrvantaTest::matchesGolden(frozen, particleGolden("wind-frame-reduced-motion")));
}
