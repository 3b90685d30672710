// The wind layer on screen: its timer runs only while shown with a field
// and motion allowed; Reduce Motion's frame stands still whatever the
// clock, and follows the desktop's setting while shown; an equal field
// keeps its paths; clicks go through.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "app/info/weather/views/WindParticleLayer.h"

using namespace Orvanta;

namespace {

GFSWindField breeze() {
  GFSWindField field;
  field.southLatitude = 30;
  field.northLatitude = 40;
  field.westLongitude = 130;
  field.eastLongitude = 140;
  field.columns = 2;
  field.rows = 2;
  field.eastwardValues = {6, 6, 8, 8};
  field.northwardValues = {1, -1, 1, -1};
  return field;
}

QImage grab(WindParticleLayer& layer) {
  QImage image(layer.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  layer.render(&image, {}, {}, QWidget::DrawChildren);
  return image;
}

}  // namespace

TEST(WindParticleLayer, AnimatesOnlyWhileShownWithAFieldAndMotion) {
  WindParticleLayer layer;
  layer.setMotion(WindMotion::animated);
  layer.resize(320, 200);
  EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
  layer.show();
  EXPECT_FALSE(layer.isAnimating());  // no field yet
  layer.setWind(breeze(), {30, 40, 130, 140});
  EXPECT_TRUE(layer.isAnimating());
  EXPECT_LE(1000.0 / WindParticleLayer::frameIntervalMs, 30.0);
  const auto paths = layer.preparation();
  layer.setWind(breeze(), {30, 40, 130, 140});
  EXPECT_EQ(layer.preparation(), paths);
  layer.hide();
  EXPECT_FALSE(layer.isAnimating());
  layer.show();
  EXPECT_TRUE(layer.isAnimating());
  layer.setMotion(WindMotion::reduced);
  EXPECT_FALSE(layer.isAnimating());
}

TEST(WindParticleLayer, ReduceMotionFreezesTheFrameWhileTimeMovesOn) {
  WindParticleLayer layer;
  layer.resize(320, 200);
  layer.setWind(breeze(), {30, 40, 130, 140});
  layer.setMotion(WindMotion::reduced);
  QDateTime at = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  layer.now = [&] { return at; };
  const QImage still = grab(layer);
  at = at.addSecs(2);
  EXPECT_EQ(grab(layer), still);
  layer.setMotion(WindMotion::animated);
  const QImage moving = grab(layer);
  at = at.addMSecs(500);
  EXPECT_NE(grab(layer), moving);  // the particles moved between two frames
}

TEST(WindParticleLayer, FollowsTheDesktopsReduceMotionWhileShown) {
  std::function<void(bool)> changed;
  WindParticleLayer layer;
  layer.watchReducesMotion = [&](std::function<void(bool)> report) {
    changed = std::move(report);
    return std::make_unique<DesktopAnimationsWatch>();
  };
  layer.setMotion(WindMotion::animated);
  layer.resize(320, 200);
  layer.setWind(breeze(), {30, 40, 130, 140});
  QDateTime at = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
  layer.now = [&] { return at; };
  layer.show();
  ASSERT_TRUE(changed) << "the shown layer does not watch the setting";
  ASSERT_TRUE(layer.isAnimating());
  const QImage moving = grab(layer);

  changed(true);
  EXPECT_EQ(layer.motion(), WindMotion::reduced);
  EXPECT_FALSE(layer.isAnimating());
  const QImage still = grab(layer);
  EXPECT_NE(still, moving);
  at = at.addSecs(3);
  EXPECT_EQ(grab(layer), still);

  // Back on, the frame is the wall clock's again.
  changed(false);
  EXPECT_EQ(layer.motion(), WindMotion::animated);
  EXPECT_TRUE(layer.isAnimating());
  at = at.addSecs(-3);
  EXPECT_EQ(grab(layer), moving);
}
