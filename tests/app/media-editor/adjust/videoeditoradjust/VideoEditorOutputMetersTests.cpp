// The output meters: the dB scale, the accessible value, a shown meter as
// the model's meter user, polling only while playing, and a click clearing
// the holds and the clip latch.
#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include "app/kit/text/ModuleContentStyle.h"
#include "app/media-editor/adjust/VideoEditorOutputMeters.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"

namespace {

using namespace Orvanta;

QString spokenValue(QWidget& widget) { return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Value); }

TEST(OutputMeterScale, RunsInDecibelsFromSixtyBelowToFullScale) {
  const std::pair<double, double> fractions[] = {{0, 0}, {0.001, 0}, {0.0001, 0}, {1, 1}, {2, 1},
                                                 {0.1, 2.0 / 3}, {std::nan(""), 0}};
  for (const auto& [amplitude, fraction] : fractions) EXPECT_NEAR(meterFraction(amplitude), fraction, 1e-9) << amplitude;
  EXPECT_EQ(meterDescription({}, false), "Left -60 dB, right -60 dB");
  EXPECT_EQ(meterDescription({.left = 0.5, .right = 0.999}, false), "Left -6 dB, right 0 dB");
  EXPECT_EQ(meterDescription({.left = 0.5}, true), "Clipping");
}

class OutputMetersTest : public OrvantaTest::ClipEditFixture {};

TEST_F(OutputMetersTest, AShownMeterIsAMeterUserAndPollsOnlyWhilePlaying) {
  auto editor = start();
  const int before = editor->meterUsers();
  {
    VideoEditorOutputMeters meters(*editor);
    EXPECT_EQ(editor->meterUsers(), before);
    meters.show();
    EXPECT_EQ(editor->meterUsers(), before + 1);
    EXPECT_FALSE(meters.isPolling());
    meters.hide();
    EXPECT_EQ(editor->meterUsers(), before);
    meters.show();
  }
  EXPECT_EQ(editor->meterUsers(), before);
}

TEST_F(OutputMetersTest, AFullScalePeakLatchesUntilAClickWhichKeepsTheReading) {
  auto editor = start();
  VideoEditorOutputMeters meters(*editor);
  meters.show();
  // A tenth of a second at `level` on the left, a quarter of it on the right, from time 0.
  const auto sound = [&](float level) {
    std::vector<float> left(4800, level), right(4800, level / 4);
    float* channels[] = {left.data(), right.data()};
    editor->outputMeter()->lane(QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}")), 48000)
        ->write(channels, 4800, nullptr, 0);
    meters.poll();
  };
  buildEmptyTimeline(*editor, 5);
  editor->seek(0.1);
  sound(0.999F);
  EXPECT_FALSE(meters.clipped());
  EXPECT_NEAR(meters.holdLeft(), 0.999, 1e-6);
  sound(1);
  EXPECT_TRUE(meters.clipped());
  // The lit clip dot at the row's end is the system red.
  const QImage picture = meters.grab().toImage();
  EXPECT_EQ(picture.pixelColor(meters.width() - 2, meters.height() / 2 - 4).rgb(), systemRed().rgb());
  EXPECT_EQ(spokenValue(meters), "Clipping");
  EXPECT_TRUE(meters.accessibleDescription().isEmpty());
  EXPECT_NEAR(meters.holdRight(), 0.25, 1e-6);
  sound(0.5F);
  EXPECT_TRUE(meters.clipped()) << "the latch and the holds only rise";
  EXPECT_NEAR(meters.holdLeft(), 1, 1e-6);
  // The room around the letters, bars and dots takes no click.
  for (const QPoint blank : {QPoint(7, 5), QPoint(30, meters.height() - 1), QPoint(30, 0)}) {
    QTest::mouseClick(&meters, Qt::LeftButton, {}, blank);
    EXPECT_TRUE(meters.clipped()) << blank.x() << "," << blank.y();
  }
  QTest::mouseClick(&meters, Qt::LeftButton, {}, QPoint(30, 5));
  EXPECT_FALSE(meters.clipped());
  EXPECT_DOUBLE_EQ(meters.holdLeft(), 0);
  EXPECT_NEAR(meters.reading().left, 0.5, 1e-6);
  EXPECT_EQ(spokenValue(meters), "Left -6 dB, right -18 dB");
}

}  // namespace
