// Which names the star chart writes: bright named stars first in sky order,
// the selected one always, then the constellations, none over an earlier one,
// nothing below the horizon or off the view.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/info/astronomy/StarMapState.h"
#include "app/info/astronomy/views/StarMapViews.h"

namespace {

using namespace Orvanta;

SkyStar star(int id, QString name, double magnitude, QPointF point, double altitude = 40) {
  SkyStar s;
  s.catalog.id = id;
  s.catalog.name = std::move(name);
  s.catalog.magnitude = magnitude;
  s.position.altitude = altitude;
  s.position.point = point;
  return s;
}

SkyConstellation figure(QString id, QString name, QPointF label, double altitude = 30) {
  SkyConstellation c;
  c.catalog.id = std::move(id);
  c.catalog.name = std::move(name);
  c.position.altitude = altitude;
  c.position.point = label;
  return c;
}

std::vector<QString> texts(const std::vector<StarChartLabel>& labels) {
  std::vector<QString> out;
  for (const auto& label : labels) out.push_back(label.text);
  return out;
}

class StarChartLabels : public ::testing::Test {
 protected:
  StarChartLabels() : state([](const StarMapRequest&) { return StarMapSnapshot{}; }) {}

  // 400 × 400 points: the horizon has a radius of 172 around (200, 200).
  const StarChartFrame frame = starChartFrame({400, 400}, 1, {});
  StarMapState state;
  StarMapSnapshot sky;
};

TEST_F(StarChartLabels, BrightNamedStarsInSkyOrderAnEarlierLabelWins) {
  sky.stars = {star(1, QStringLiteral("Vega"), 0.03, {0, 0}),
               star(2, QStringLiteral("Deneb"), 1.25, {0.01, 0.02}),  // its box overlaps Vega's
               star(3, QStringLiteral("Faint"), 1.5, {0.5, 0}),       // magnitude 1.5 is not bright
               star(4, QString(), 0.5, {-0.5, 0}),                   // unnamed
               star(5, QStringLiteral("Altair"), 0.77, {0, 0.5}),
               star(6, QStringLiteral("Below"), 0.1, {0.9, 0.9}, -2)};
  const auto labels = placeStarChartLabels(frame, sky, state);
  EXPECT_EQ(texts(labels), (std::vector<QString>{QStringLiteral("Vega"), QStringLiteral("Altair")}));
  // The box: 8 points right of the star, 6.3 points a character, 15 high.
  EXPECT_EQ(labels[0].rect, QRectF(208, 193, 6.3 * 4, 15));

  state.setShowsLabels(false);
  EXPECT_TRUE(placeStarChartLabels(frame, sky, state).empty());
  // The selected star is named whatever the switch, its magnitude or a
  // label before it, and an unnamed one by its catalogue number.
  state.setSelectedStar(4);
  EXPECT_EQ(texts(placeStarChartLabels(frame, sky, state)), std::vector<QString>{QStringLiteral("HIP 4")});
  state.setShowsLabels(true);
  state.setSelectedStar(2);
  EXPECT_EQ(texts(placeStarChartLabels(frame, sky, state)),
            (std::vector<QString>{QStringLiteral("Vega"), QStringLiteral("Deneb"), QStringLiteral("Altair")}));
  // Below the horizon even the selected star has no name.
  state.setSelectedStar(6);
  EXPECT_EQ(texts(placeStarChartLabels(frame, sky, state)),
            (std::vector<QString>{QStringLiteral("Vega"), QStringLiteral("Altair")}));
}

TEST_F(StarChartLabels, ConstellationNamesComeAfterTheStarsAndGiveWayToThem) {
  sky.stars = {star(1, QStringLiteral("Vega"), 0.03, {0, 0})};
  sky.constellations = {figure(QStringLiteral("Lyr"), QStringLiteral("Lyra"), {0.05, 0}),  // over Vega's name
                        figure(QStringLiteral("Cyg"), QStringLiteral("Cygnus"), {0, -0.5}),
                        figure(QStringLiteral("Aql"), QStringLiteral("Aquila"), {0.1, -0.5}),  // over Cygnus
                        figure(QStringLiteral("Ori"), QStringLiteral("Orion"), {0, 0.5}, -10)};
  EXPECT_EQ(texts(placeStarChartLabels(frame, sky, state)),
            (std::vector<QString>{QStringLiteral("Vega"), QStringLiteral("CYGNUS")}));
  const auto cygnus = placeStarChartLabels(frame, sky, state)[1];
  EXPECT_FALSE(cygnus.star);
  EXPECT_EQ(cygnus.rect, QRectF(155, 107, 90, 14));

  // The selected one is never dropped; with the names off it is the only one.
  state.setSelectedConstellation(QStringLiteral("Lyr"));
  EXPECT_EQ(texts(placeStarChartLabels(frame, sky, state)),
            (std::vector<QString>{QStringLiteral("Vega"), QStringLiteral("LYRA"), QStringLiteral("CYGNUS")}));
  state.setShowsLabels(false);
  EXPECT_EQ(texts(placeStarChartLabels(frame, sky, state)), std::vector<QString>{QStringLiteral("LYRA")});
  // Below the horizon the selected figure has no name.
  state.setSelectedConstellation(QStringLiteral("Ori"));
  EXPECT_TRUE(placeStarChartLabels(frame, sky, state).empty());
}

TEST_F(StarChartLabels, NothingIsNamedOffTheViewBeyondItsTwelvePointMargin) {
  // Zoomed in on the zenith (688 points a chart unit): x = 0.3 lies at
  // 406.4, inside the 12-point margin; x = 0.32 at 420.2, beyond it.
  const StarChartFrame zoomed = starChartFrame({400, 400}, 4, {});
  sky.stars = {star(1, QStringLiteral("Near"), 0.5, {0.3, 0}), star(2, QStringLiteral("Far"), 0.5, {0.32, 0})};
  state.setSelectedStar(2);
  EXPECT_EQ(texts(placeStarChartLabels(zoomed, sky, state)), std::vector<QString>{QStringLiteral("Near")});
}

TEST(StarChartTint, TheSkyTintFollowsTheWallpaper) {
  EXPECT_EQ(starChartTint(true), QColor::fromRgbF(0.50f, 0.76f, 0.91f));
  EXPECT_EQ(starChartTint(false), QColor::fromRgbF(0.16f, 0.36f, 0.51f));
}

}  // namespace
