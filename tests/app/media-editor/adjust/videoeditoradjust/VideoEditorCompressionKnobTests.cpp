// The compression knob: drags counted from their start, the arrows at both
// ends, the double click, and what assistive tools read and step.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/media-editor/adjust/VideoEditorCompressionKnob.h"

namespace {

using namespace Orvanta;
using Compression = VideoEditorCompression;

// The first half checks the step arithmetic alone as a table; the second drives a shown knob with
// mouse events and counts its selected signals, so a repeated value or a press that starts no drag
// shows up as a wrong count.
TEST(CompressionKnob, ADragCountsTwentyPointsADetentFromItsStart) {
  // Right and up count as positive, and the sum is rounded at half a detent: 10 / 20 gives 1, 30 /
  // 20 gives 2 and -9.9 / 20 gives 0. Moving 20 right and 20 down cancels out.
  const std::tuple<double, double, int> steps[] = {{9, 0, 0},   {10, 0, 1},  {30, 0, 2},  {-10, 0, -1},
                                                   {20, 20, 0}, {0, -200, 10}, {0, 20, -1}, {-9.9, 0, 0}};
  for (const auto& [dx, dy, n] : steps) EXPECT_EQ(VideoEditorCompressionKnob::dragSteps(dx, dy), n) << dx << "," << dy;

  VideoEditorCompressionKnob knob;
  knob.resize(knob.sizeHint());
  knob.showValue(Compression::balanced);
  knob.show();
  QSignalSpy written(&knob, &VideoEditorCompressionKnob::selected);
  const QPoint centre(18, 18);
  QTest::mousePress(&knob, Qt::LeftButton, {}, centre);
  // 200 up is ten steps from Balanced, far past the last setting, so the value is held at Strong.
  QTest::mouseMove(&knob, centre + QPoint(0, -200));
  EXPECT_EQ(knob.value(), Compression::strong);
  QTest::mouseMove(&knob, centre + QPoint(0, -210));  // still strong: nothing written
  // The clamp at Strong moved no origin: 20 below the start is one under Balanced.
  QTest::mouseMove(&knob, centre + QPoint(0, 20));
  QTest::mouseRelease(&knob, Qt::LeftButton, {}, centre + QPoint(0, 20));
  EXPECT_EQ(knob.value(), Compression::gentle);
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written[0][0].value<Compression>(), Compression::strong);

  // A click is a drag of no steps; a press beside the dial starts none.
  QTest::mouseClick(&knob, Qt::LeftButton, {}, centre);
  // This press lands outside the dial. Had it begun a drag, 60 to the right would be three steps
  // up from Gentle and would add a third write.
  QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(60, 18));
  QTest::mouseMove(&knob, QPoint(120, 18));
  QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(120, 18));
  EXPECT_EQ(written.size(), 2);
}

TEST(CompressionKnob, ArrowsStopAtTheEndsAndADoubleClickTurnsItOff) {
  VideoEditorCompressionKnob knob;
  knob.resize(knob.sizeHint());
  knob.showValue(Compression::strong);
  knob.show();
  QSignalSpy written(&knob, &VideoEditorCompressionKnob::selected);
  // The events are built by hand so that their accepted flag can be read afterwards. At Strong the
  // arrows change nothing but are still consumed; Qt would offer an ignored key to the parent
  // widget.
  for (int key : {Qt::Key_Up, Qt::Key_Right}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&knob, &press);
    EXPECT_TRUE(press.isAccepted());
  }
  EXPECT_TRUE(written.isEmpty());
  // Two steps down from Strong: Left reaches Balanced, Down reaches Gentle.
  QTest::keyClick(&knob, Qt::Key_Left);
  QTest::keyClick(&knob, Qt::Key_Down);
  EXPECT_EQ(knob.value(), Compression::gentle);
  EXPECT_EQ(knob.label(), "Gentle");

  QTest::mouseDClick(&knob, Qt::LeftButton, {}, QPoint(18, 18));
  EXPECT_EQ(knob.value(), Compression::off);
  const auto writes = written.size();
  QTest::mouseDClick(&knob, Qt::LeftButton, {}, QPoint(18, 18));
  EXPECT_EQ(written.size(), writes + 1) << "a double click at Off still writes Off";

  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&knob);
  EXPECT_EQ(access->text(QAccessible::Name), "Compression");
  EXPECT_EQ(access->text(QAccessible::Value), "Off");
  // Decreasing at Off stays at Off, and one increase from there gives Gentle.
  access->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(knob.value(), Compression::off);
  access->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(access->text(QAccessible::Value), "Gentle");
}

}  // namespace
