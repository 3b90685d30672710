// The inspectors' slider in a scrolling panel: the wheel scrolls the panel
// and leaves the value alone until a click gave the slider its focus.
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

#include "app/media-editor/adjust/VideoEditorFineSlider.h"

namespace {

using namespace Orvanta;

TEST(InspectorSliderWheel, TheWheelScrollsThePanelUnlessAClickFocusedTheSlider) {
  QScrollArea area;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  const VideoEditorSliderRow row = makeSliderRow(QStringLiteral("Saturation"), 0, 2, content);
  auto* other = new QWidget(content);
  other->setFocusPolicy(Qt::StrongFocus);
  column->addWidget(row.block);
  column->addWidget(other);
  column->addSpacing(2000);
  area.setWidget(content);
  area.resize(260, 300);
  area.show();
  area.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
  row.slider->showValue(1);

  int edits = 0;
  QObject::connect(row.slider, &VideoEditorInspectorSlider::edited, [&] { ++edits; });
  // The slider's answer: an ignored wheel goes on to the scrolling panel
  // (Qt hands a spontaneous one to the parents in turn).
  const auto turn = [&] {
    const QPointF at(row.slider->width() / 2.0, row.slider->height() / 2.0);
    QWheelEvent wheel(at, row.slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(row.slider, &wheel);
    return wheel.isAccepted();
  };
  struct Case {
    const char* name;
    std::function<void()> focus;
    bool moves;
  };
  const Case cases[] = {
      {"unfocused", [] {}, false},
      {"focused by the keyboard", [&] { row.slider->setFocus(Qt::TabFocusReason); }, false},
      {"focused by a click", [&] { row.slider->setFocus(Qt::MouseFocusReason); }, true},
      {"focus moved on", [&] { other->setFocus(Qt::MouseFocusReason); }, false},
  };
  for (const auto& c : cases) {
    other->setFocus(Qt::OtherFocusReason);
    c.focus();
    QApplication::processEvents();
    const int before = edits;
    const double value = row.slider->realValue();
    EXPECT_EQ(turn(), c.moves) << c.name;
    EXPECT_EQ(edits > before, c.moves) << c.name;
    EXPECT_EQ(row.slider->realValue() != value, c.moves) << c.name;
  }
  // A click on the slider the keyboard focused lets the wheel in too.
  row.slider->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(turn());
  QTest::mouseClick(row.slider, Qt::LeftButton, {}, QPoint(2, row.slider->height() / 2));
  EXPECT_TRUE(row.slider->hasFocus());
  EXPECT_TRUE(turn()) << "after a click";
}

}  // namespace
