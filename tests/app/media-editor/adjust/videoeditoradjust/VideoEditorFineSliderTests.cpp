// Sliders in a scrolling panel (the inspectors' fine slider and any slider
// given the shared rule): the wheel scrolls the panel and leaves the value
// alone until a click gave the slider its focus.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

#include "app/media-editor/adjust/VideoEditorFineSlider.h"
#include "app/kit/controls/ScrollPanelSliders.h"

namespace {

using namespace Orvanta;

// Each slider is put through the same focus cases, then gets one wheel notch; exactly one of two
// things must happen: the slider's value changes or the panel scrolls.
TEST(InspectorSliderWheel, TheWheelScrollsThePanelUnlessAClickFocusedTheSlider) {
  QScrollArea area;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  const VideoEditorSliderRow row = makeSliderRow(QStringLiteral("Saturation"), 0, 2, content);
  auto* plain = new QSlider(Qt::Horizontal, content);
  plain->setRange(0, 100);
  keepWheelForScrolling(plain);
  // A neutral widget to hold the focus, so that a slider can lose it between cases.
  auto* other = new QWidget(content);
  other->setFocusPolicy(Qt::StrongFocus);
  column->addWidget(row.block);
  column->addWidget(plain);
  column->addWidget(other);
  // Makes the content far taller than the 300 high area, so the scroll bar has room to move.
  column->addSpacing(20000);
  area.setWidget(content);
  area.resize(260, 300);
  area.show();
  area.activateWindow();
  // Focus events reach a widget only in the active window, so the cases mean nothing before this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
  row.slider->showValue(1);
  plain->setValue(50);

  int edits = 0;
  QObject::connect(row.slider, &VideoEditorInspectorSlider::edited, [&] { ++edits; });
  QScrollBar* panel = area.verticalScrollBar();
  // One notch downwards, sent to the slider itself. If the slider ignores it, Qt passes it up
  // through the parents to the scroll area, which is how the panel comes to scroll.
  const auto turn = [&](QWidget* slider) {
    const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
    QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
  };
  struct Case {
    const char* name;
    std::function<void(QWidget*)> focus;
    bool moves;
  };
  const Case cases[] = {
      {"unfocused", [](QWidget*) {}, false},
      {"focused by the keyboard", [](QWidget* slider) { slider->setFocus(Qt::TabFocusReason); }, false},
      {"focused by a click", [](QWidget* slider) { slider->setFocus(Qt::MouseFocusReason); }, true},
      // The click that activates a window focuses the slider before the
      // window's own focus-in arrives.
      {"clicked in an inactive window",
       [&](QWidget* slider) {
         // Reactivating the window brings a focus-in whose reason is the activation, not the
         // mouse; it must not cancel what the click allowed.
         QApplication::setActiveWindow(nullptr);
         QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
         QApplication::setActiveWindow(&area);
       },
       true},
      {"focus moved on", [&](QWidget*) { other->setFocus(Qt::MouseFocusReason); }, false},
  };
  const auto valueOf = [&](QWidget* slider) {
    return slider == row.slider ? row.slider->realValue() : double(plain->value());
  };
  for (QWidget* slider : {static_cast<QWidget*>(row.slider), static_cast<QWidget*>(plain)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (slider == plain ? " (plain slider)" : " (fine slider)"));
      // Takes the focus away first, since setting it on a widget that already has it sends no
      // focus-in. After the inactive window case this also drops the focus its click gave.
      other->setFocus(Qt::OtherFocusReason);
      c.focus(slider);
      QApplication::processEvents();
      panel->setValue(0);
      // Both baselines are read after the focus step, because a click there may itself edit the
      // value.
      const int before = edits;
      const double value = valueOf(slider);
      turn(slider);
      EXPECT_EQ(valueOf(slider) != value, c.moves);
      EXPECT_EQ(panel->value() > 0, !c.moves) << "the panel scrolls instead";
      if (slider == row.slider) EXPECT_EQ(edits > before, c.moves);
    }
    // A click on the slider the keyboard focused lets the wheel in too.
    slider->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    panel->setValue(0);
    turn(slider);
    EXPECT_GT(panel->value(), 0);
    // The slider already has the focus, so this click brings no new focus-in; the press itself has
    // to count.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    EXPECT_TRUE(slider->hasFocus());
    const double clicked = valueOf(slider);
    turn(slider);
    EXPECT_NE(valueOf(slider), clicked) << "after a click";
  }
}

}  // namespace
