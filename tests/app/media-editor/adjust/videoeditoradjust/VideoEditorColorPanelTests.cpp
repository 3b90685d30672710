// The colour panel offscreen over a real editor: its labels in two locales,
// one undo step per gesture over the unlocked selection, the reset, and the
// tone curve's drags, resets and assistive steps.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/media-editor/adjust/VideoEditorColorPanel.h"
#include "app/media-editor/adjust/VideoEditorFineSlider.h"
#include "app/media-editor/adjust/VideoEditorToneCurves.h"
#include "app/media-editor/adjust/VideoEditorWhiteBalancePicker.h"
#include "app/kit/hover/ControlHover.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "app/support/EventWait.h"
#include "app/support/PoolWorkDrain.h"
#include "SymbolsFollowText.h"

namespace {

using namespace Orvanta;
using Row = VideoEditorColorInspector::Row;

class ColorPanelTest : public OrvantaTest::ClipEditFixture {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    editor = start();
    panel = std::make_unique<VideoEditorColorInspector>(*editor);
    panel->resize(260, 700);
    editor->selectClip(id(*editor, 0));
    panel->setClip(clip(*editor, 0));
    panel->setExpanded(true);
    panel->show();
  }
  void TearDown() override {
    panel.reset();
    editor.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // A drag of the row's handle through `values`, `pause` seconds between them.
  void drag(Row row, std::initializer_list<double> values, double pause = 0.1) {
    auto* slider = panel->slider(row);
    slider->setSliderDown(true);
    for (double value : values) {
      clock->advance(pause);
      slider->setRealValue(value);
    }
    slider->setSliderDown(false);
  }
  const VideoEditorColor& color(std::size_t index) const { return clip(*editor, index).color; }

  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorColorInspector> panel;
};

// The curve chips' grounds, the shown channel's stronger, dim with their
// titles while the panel is disabled, as the kit's buttons dim theirs.
TEST_F(ColorPanelTest, DisabledCurveChipsDimTheirGrounds) {
  const auto groundAlpha = [](QWidget& chip) {
    QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    chip.render(&image, {}, {}, QWidget::DrawChildren);
    // Left of the centred title, clear of the rim.
    return qAlpha(image.pixel(3, chip.height() / 2));
  };
  for (const int channel : {0, 1}) {
    SCOPED_TRACE(channel);
    auto& chip = *panel->channelChip(channel);
    panel->setEnabled(true);
    const int enabled = groundAlpha(chip);
    ASSERT_GT(enabled, 0);
    panel->setEnabled(false);
    EXPECT_NEAR(groundAlpha(chip), enabled * HoverButton::disabledOpacity, 1.5);
  }
}

TEST_F(ColorPanelTest, LabelsReadAsTheSlidersShowInEveryLocale) {
  for (const auto& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
    SCOPED_TRACE(locale.name().toStdString());
    QLocale::setDefault(locale);
    const std::tuple<Row, double, const char*> cases[] = {
        {Row::brightness, 0.5, "0.50"}, {Row::exposure, -1.25, "-1.25"}, {Row::saturation, 0, "0.00"},
        {Row::contrast, 1.5, "150%"},   {Row::vibrance, -0.002, "-0"},   {Row::shadows, 0.4, "+40"},
        {Row::highlights, 0.25, "-75"}, {Row::temperature, 1500, "+1500"}, {Row::tint, -40, "-40"},
    };
    for (const auto& [row, value, label] : cases) {
      panel->slider(row)->setRealValue(value);
      EXPECT_EQ(panel->sliderLabel(row), QString::fromLatin1(label)) << int(row);
    }
  }
}

TEST_F(ColorPanelTest, EachDragIsOneStepOverTheUnlockedSelectionAndAPauseSplitsIt) {
  editor->toggleClipSelection(id(*editor, 1));
  editor->toggleClipSelection(id(*editor, 3));  // on the locked track
  const auto depth = editor->undoDepth();
  drag(Row::contrast, {1.2, 1.4, 1.6});
  EXPECT_DOUBLE_EQ(color(0).contrast, 1.6);
  EXPECT_DOUBLE_EQ(color(1).contrast, 1.6);
  EXPECT_DOUBLE_EQ(color(3).contrast, 1);
  EXPECT_EQ(panel->sliderLabel(Row::contrast), "160%");
  // Same key and clip, yet the release ended the first group.
  drag(Row::vibrance, {0.1, 0.2});
  EXPECT_EQ(editor->undoDepth(), depth + 2);
  drag(Row::shadows, {0.1, 0.2});
  drag(Row::shadows, {0.3, 0.4}, 1);
  EXPECT_EQ(editor->undoDepth(), depth + 5);
  for (int i = 0; i < 4; ++i) editor->undo();
  EXPECT_DOUBLE_EQ(color(1).contrast, 1.6);
  EXPECT_DOUBLE_EQ(color(1).vibrance, 0);
  editor->undo();
  EXPECT_DOUBLE_EQ(color(0).contrast, 1);
  EXPECT_DOUBLE_EQ(color(1).contrast, 1);
  EXPECT_EQ(panel->sliderLabel(Row::contrast), "100%");
  EXPECT_DOUBLE_EQ(panel->slider(Row::contrast)->realValue(), 1);

  // A key step on its own is a whole gesture too.
  clock->advance(0.1);
  panel->slider(Row::saturation)->triggerAction(QAbstractSlider::SliderPageStepSub);
  clock->advance(0.1);
  panel->slider(Row::saturation)->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(editor->undoDepth(), depth + 2);
  EXPECT_NEAR(clip(*editor, 0).saturation, 0.6, 1e-9);
}

TEST_F(ColorPanelTest, ResetTakesTheWholeGradeBackAndKeepsTheClipsOwnValues) {
  const auto depth = editor->undoDepth();
  panel->resetButton()->click();
  EXPECT_EQ(editor->undoDepth(), depth);
  drag(Row::brightness, {0.5});
  drag(Row::contrast, {1.8});
  panel->curvePlot()->pointMoved(2, 0.9);
  panel->curvePlot()->dragEnded();
  panel->resetButton()->click();
  EXPECT_DOUBLE_EQ(clip(*editor, 0).brightness, 0.5);
  EXPECT_EQ(color(0), neutralColor());
  EXPECT_EQ(panel->sliderLabel(Row::contrast), "100%");
  EXPECT_EQ(editor->undoDepth(), depth + 4);
}

TEST_F(ColorPanelTest, TheCurvePointFollowsWhereTheDragStarted) {
  using Plot = VideoEditorToneCurvePlot;
  const std::pair<double, int> starts[] = {{0.6, 2}, {0.625, 3}, {0, 0}, {1, 4}, {-3, 0}, {9, 4}};
  for (const auto& [x, point] : starts) EXPECT_EQ(Plot::pointAt(x * 100, 100), point) << x;
  EXPECT_EQ(Plot::pointAt(0.6, 0), 2);  // a plot under a point wide divides by 1
  EXPECT_DOUBLE_EQ(Plot::outputAt(-20, 100), 1);
  EXPECT_DOUBLE_EQ(Plot::outputAt(250, 100), 0);
  EXPECT_DOUBLE_EQ(Plot::outputAt(0.5, 0.5), 0.5);

  auto* plot = panel->curvePlot();
  panel->setChannel(1);
  const QRectF area = plot->plotArea();
  const auto at = [&](double x, double y) { return QPointF(area.left() + area.width() * x, area.top() + area.height() * y).toPoint(); };
  const auto depth = editor->undoDepth();
  QTest::mousePress(plot, Qt::LeftButton, {}, at(0.6, 0.5));
  QTest::mouseMove(plot, at(0.95, 0.2));
  QTest::mouseMove(plot, at(0.95, -0.5));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, at(0.95, -0.5));
  EXPECT_DOUBLE_EQ(color(0).curves[1][2], 1);
  EXPECT_DOUBLE_EQ(color(0).curves[1][3], 0.75);
  EXPECT_EQ(color(0).curves[0], neutralColor().curves[0]);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_DOUBLE_EQ(plot->output(2), 1);

  // Assistive steps: each its own step; none past the top.
  auto* plotAccessible = QAccessible::queryAccessibleInterface(plot);
  ASSERT_EQ(plotAccessible->childCount(), 5);
  EXPECT_EQ(plotAccessible->text(QAccessible::Name), "Red tone curve");
  auto* point = plotAccessible->child(2);
  EXPECT_EQ(point->text(QAccessible::Name), "Input 50 percent");
  EXPECT_EQ(point->text(QAccessible::Value), "Output 100 percent");
  point->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  point->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  point->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(editor->undoDepth(), depth + 3);
  EXPECT_NEAR(color(0).curves[1][2], 0.95, 1e-9);

  // The red curve's reset leaves the others.
  panel->setChannel(0);
  plot->pointMoved(1, 0.1);
  plot->dragEnded();
  panel->setChannel(1);
  panel->resetCurveButton()->click();
  EXPECT_EQ(color(0).curves[1], neutralColor().curves[1]);
  EXPECT_DOUBLE_EQ(color(0).curves[0][1], 0.1);
  const auto afterReset = editor->undoDepth();
  panel->resetCurveButton()->click();
  EXPECT_EQ(editor->undoDepth(), afterReset);
}

TEST_F(ColorPanelTest, AnotherClipStartsClosedOnTheMasterCurve) {
  panel->setChannel(3);
  panel->setClip(clip(*editor, 0));
  EXPECT_TRUE(panel->isExpanded());
  EXPECT_EQ(panel->channel(), 3);
  panel->setClip(clip(*editor, 1));
  EXPECT_FALSE(panel->isExpanded());
  EXPECT_EQ(panel->channel(), 0);
  panel->disclosure()->click();
  EXPECT_TRUE(panel->isExpanded());
  EXPECT_TRUE(panel->slider(Row::saturation)->isVisibleTo(panel.get()));
  // The eyedropper opens one picker; a second press while it is open keeps it.
  panel->eyedropperButton()->click();
  QPointer<VideoEditorWhiteBalancePicker> first = panel->whiteBalancePicker();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  panel->eyedropperButton()->click();
  EXPECT_EQ(panel->whiteBalancePicker(), first.data());
  first->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
  OrvantaTest::finishPoolWork();
}

// The curve's footer: the hint on one line beside Reset curve wherever both
// fit the column, at every text size; a column narrower than the two wraps
// the hint and keeps the button inside.
TEST_F(ColorPanelTest, TheCurveHintStaysOnOneLineWhereItFitsBesideReset) {
  auto* hint = panel->findChild<QLabel*>(QStringLiteral("curveHint"));
  auto* reset = panel->findChild<QWidget*>(QStringLiteral("curveReset"));
  ASSERT_TRUE(hint && reset);
  // The lines its text takes at the width it was given (the row may be taller).
  const auto lines = [&] {
    return std::lround(double(hint->heightForWidth(hint->width())) / hint->fontMetrics().lineSpacing());
  };
  const auto besideEachOther = [&] {
    const QRect text(hint->mapTo(panel.get(), QPoint()), hint->size());
    const QRect button(reset->mapTo(panel.get(), QPoint()), reset->size());
    return text.right() < button.left() && button.right() < panel->width();
  };
  struct Case {
    double fontScale;
    int width;
    long lines;
  };
  for (const Case c : {Case{0.88, 257, 1}, Case{1.0, 257, 1}, Case{1.36, 257, 1}, Case{1.36, 150, 2}}) {
    SCOPED_TRACE(testing::Message() << c.fontScale << " at " << c.width);
    panel->setAppearance(Qt::white, Qt::cyan, c.fontScale);
    panel->resize(c.width, 700);
    EXPECT_TRUE(OrvantaTest::waitUntil([&] { return lines() == c.lines && besideEachOther(); }))
        << lines() << " lines, " << hint->width() << " wide";
    if (c.lines == 1) EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text()));
  }
}

// The "Properties" chevron and the eyedropper and reset symbols grow and
// shrink with the panel's text while it is shown.
TEST_F(ColorPanelTest, ItsSymbolsFollowTheTextSize) {
  OrvantaTest::expectSymbolsFollowTheText(*panel, [&](double factor) { panel->setAppearance(Qt::white, Qt::cyan, factor); });
}

}  // namespace
