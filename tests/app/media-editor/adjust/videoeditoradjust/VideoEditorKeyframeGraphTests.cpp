// The keyframe section over a real editor, offscreen: the graph's maths as
// tables (ranges, readouts, the curve, the drag from its start), the easing
// handles' limits, the timeline's diamonds; and the controls, each change
// one undo step through the model: add at the playhead, a diamond dragged
// or only clicked, Linear and Eased, the rate slider and its double click.
#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

#include "app/media-editor/adjust/VideoEditorEasingHandles.h"
#include "app/media-editor/adjust/VideoEditorFineSlider.h"
#include "app/media-editor/adjust/VideoEditorKeyframeGraph.h"
#include "app/media-editor/adjust/VideoEditorKeyframeSection.h"
#include "app/media-editor/timeline/VideoEditorTimelineKeyframes.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/text/UtilityModuleStyle.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "SymbolsFollowText.h"

namespace {

using namespace Orvanta;
using Property = VideoEditorKeyframeProperty;

VideoEditorKeyframe keyframeAt(double time, double value, double y = 0) {
  return {QUuid::createUuid(), time, value, y, {false, 0.33, 0, 0.67, 1}};
}

// A 10 s source trimmed 1 s at each end, at the base rate.
VideoEditorClip trimmedClip() {
  VideoEditorClip clip;
  clip.id = QUuid::createUuid();
  clip.kind = VideoEditorMediaKind::video;
  clip.sourceDuration = 10;
  clip.trimStart = 1;
  clip.trimEnd = 1;
  clip.cropScale = 2;
  clip.timeMap = buildTimeMap(clip.trimStart, clip.sourceDuration - clip.trimEnd, clip.animation);
  return clip;
}

TEST(KeyframeGraphMaths, RangesReadoutsAndThePlayheadFollowTheirRules) {
  const std::tuple<Property, double, double, double> ranges[] = {
      {Property::speed, 1, 0.1, 4.0}, {Property::cropPan, 1.1, -0.05, 0.05}, {Property::cropPan, 1, -0.05, 0.05},
      {Property::cropPan, 3, -1, 1},  {Property::cropPan, 1.5, -0.25, 0.25}};
  for (const auto& [property, scale, lower, upper] : ranges) {
    const auto range = keyframeGraphRange(property, scale);
    EXPECT_NEAR(range.first, lower, 1e-12) << scale;
    EXPECT_NEAR(range.second, upper, 1e-12) << scale;
  }
  EXPECT_EQ(keyframeGraphReadout(Property::cropPan, keyframeAt(0, 0.12, -0.05)), QString::fromUtf8("X +12% · Y -5%"));
  EXPECT_EQ(keyframeGraphReadout(Property::cropPan, keyframeAt(0, -0.001, 0)), QString::fromUtf8("X +0% · Y +0%"));
  EXPECT_EQ(keyframeGraphReadout(Property::speed, keyframeAt(0, 1.25)), QString::fromUtf8("1.25×"));
  EXPECT_FALSE(keyframeGraphPlayheadX(-0.01, 8, 100));
  EXPECT_FALSE(keyframeGraphPlayheadX(8.01, 8, 100));
  EXPECT_DOUBLE_EQ(*keyframeGraphPlayheadX(2, 8, 100), 25);
  EXPECT_DOUBLE_EQ(*keyframeGraphPlayheadX(0, 0, 100), 0);
}

TEST(KeyframeGraphMaths, TheCurveIsFlatWithoutKeyframesAndADragWorksFromItsStart) {
  auto clip = trimmedClip();
  clip.cropOffset = {0.2, -0.3};
  const QSizeF size(96, 50);
  for (const bool y : {false, true}) {
    const auto curve = keyframeGraphCurve(clip, {}, Property::cropPan, y, size);
    ASSERT_EQ(curve.size(), 97);
    // Range ±0.5 at a crop scale of 2.
    const double expected = 50 * (1 - ((y ? -0.3 : 0.2) + 0.5));
    for (const QPointF& p : curve) EXPECT_NEAR(p.y(), expected, 1e-9);
    EXPECT_DOUBLE_EQ(curve.back().x(), 96);
  }
  // Without segments every sample reads source time 0.
  auto empty = clip;
  empty.timeMap = {};
  const std::vector<VideoEditorKeyframe> ramp{keyframeAt(0, -0.5), keyframeAt(10, 0.5)};
  for (const QPointF& p : keyframeGraphCurve(empty, ramp, Property::cropPan, false, size)) EXPECT_NEAR(p.y(), 50, 1e-9);

  // Dragged from its start by the total translation: far past the plot pins
  // the value at the range and the time at the clip's last source time.
  const auto start = keyframeAt(5, 0);
  const auto far = keyframeGraphDragged(clip, start, Property::cropPan, false, {1000, -1000}, size);
  EXPECT_DOUBLE_EQ(far.value, 0.5);
  EXPECT_NEAR(far.time, 9, 1e-9);
  EXPECT_EQ(far.id, start.id);
  const auto down = keyframeGraphDragged(clip, start, Property::cropPan, true, {-1000, 25}, size);
  EXPECT_DOUBLE_EQ(down.y, -0.5);
  EXPECT_DOUBLE_EQ(down.value, 0);
  EXPECT_NEAR(down.time, 1, 1e-9);
  // Half the plot's width is half the clip's 8 s.
  EXPECT_NEAR(keyframeGraphDragged(clip, start, Property::cropPan, false, {48, 0}, size).time, 9, 1e-9);
  EXPECT_NEAR(keyframeGraphDragged(clip, keyframeAt(3, 0), Property::cropPan, false, {48, 0}, size).time, 7, 1e-9);
}

TEST(KeyframeEasingHandles, StayInTheSquareAndNeverPassEachOther) {
  VideoEditorKeyframe point = keyframeAt(0, 0);
  point.curve = {true, 0.3, 0.2, 0.6, 0.8};
  const QSizeF size(120, 64);
  const auto at = [&](double u, double v) { return easingHandlePoint(size, u, v); };
  const auto beyond = easingHandleDragged(point, VideoEditorEasingHandle::incoming, {500, 500}, size);
  EXPECT_DOUBLE_EQ(beyond.curve.x2, 1);
  EXPECT_DOUBLE_EQ(beyond.curve.y2, 0.2);
  const auto past = easingHandleDragged(point, VideoEditorEasingHandle::outgoing, at(0.9, 0.5), size);
  EXPECT_DOUBLE_EQ(past.curve.x1, 0.6);
  EXPECT_NEAR(past.curve.y1, 0.5, 1e-9);
  const auto below = easingHandleDragged(point, VideoEditorEasingHandle::incoming, at(0.1, 0.1), size);
  EXPECT_DOUBLE_EQ(below.curve.x2, 0.3);
  EXPECT_DOUBLE_EQ(below.curve.y2, 0.2);
  EXPECT_TRUE(below.curve.eased);
  EXPECT_EQ(below.time, point.time);
  // A tiny area maps to a plot of one point and still drags.
  const auto tiny = easingHandleDragged(point, VideoEditorEasingHandle::outgoing, {10.5, 8.5}, QSizeF(5, 5));
  EXPECT_DOUBLE_EQ(tiny.curve.x1, 0.5);
  EXPECT_DOUBLE_EQ(tiny.curve.y1, 0.5);
}

TEST(TimelineKeyframeDiamonds, SitInsideTheBlockAndOnlyInsideTheTrims) {
  auto clip = trimmedClip();
  clip.animation.pan = {keyframeAt(1, 0), keyframeAt(0.999, 0), keyframeAt(5, 0)};
  clip.animation.speed = {keyframeAt(9, 1), keyframeAt(9.001, 1)};
  const auto diamonds = timelineKeyframeDiamonds(clip, 200, false);
  ASSERT_EQ(diamonds.size(), 3u);
  EXPECT_EQ(diamonds[0].centre, QPointF(7, 7));
  EXPECT_NEAR(diamonds[1].centre.x(), 100, 1e-9);
  EXPECT_EQ(diamonds[2].property, Property::speed);
  EXPECT_EQ(diamonds[2].centre, QPointF(193, 59));
  EXPECT_EQ(timelineDiamondHelp(diamonds[2]), QString::fromUtf8("Playback Speed · 8.00 s"));
  EXPECT_EQ(timelineDiamondAccessibleName(diamonds[0]), "Crop View Pan keyframe");
  EXPECT_EQ(timelineKeyframeDiamonds(clip, 200, true).size(), 1u);
  for (const auto& d : timelineKeyframeDiamonds(clip, 10, false)) EXPECT_DOUBLE_EQ(d.centre.x(), 7);
  // No segments: any later time is pinned to the right-hand limit.
  clip.timeMap = {};
  clip.timeMap.fullSegments = buildTimeMap(0, 10, clip.animation).fullSegments;
  for (const auto& d : timelineKeyframeDiamonds(clip, 200, false)) {
    if (d.clipTime > 0) EXPECT_DOUBLE_EQ(d.centre.x(), 193);
  }
  ASSERT_TRUE(timelineDiamondAt(diamonds, {190, 52}));
  EXPECT_EQ(timelineDiamondAt(diamonds, {190, 52})->id, diamonds[2].id);
  EXPECT_FALSE(timelineDiamondAt(diamonds, {150, 30}));
}

class KeyframeInspectorTest : public OrvantaTest::ClipEditFixture {
 protected:
  void SetUp() override {
    editor = start();
    buildEmptyTimeline(*editor, 20);
    inspector = std::make_unique<VideoEditorKeyframeInspector>(*editor);
    inspector->resize(280, 900);
    inspector->setAppearance(Qt::white, QColor(0x0A, 0x84, 0xFF), 1);
    inspector->show();
  }
  void TearDown() override {
    inspector.reset();
    editor.reset();
  }
  // The clip at `index` selected and shown, as the column does on each change.
  void show(std::size_t index, bool audioOnly = false) {
    editor->selectClip(id(*editor, index));
    refresh(index, audioOnly);
  }
  void refresh(std::size_t index, bool audioOnly = false) { inspector->setClip(clip(*editor, index), audioOnly); }
  VideoEditorKeyframeGraph& pan() { return *inspector->panGraph(); }
  VideoEditorKeyframeGraph& speed() { return *inspector->speedGraph(); }

  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorKeyframeInspector> inspector;
};

TEST_F(KeyframeInspectorTest, ThePanGraphShowsOnlyForVideoOutsideAudioModeAndTheSpeedGraphKeepsItsState) {
  show(0);
  EXPECT_TRUE(pan().isVisible());
  EXPECT_TRUE(speed().isVisible());
  speed().setExpanded(true);
  pan().setExpanded(true);
  pan().setShowsYAxis(true);
  show(0, true);
  EXPECT_FALSE(pan().isVisible());
  show(4);  // the audio clip
  EXPECT_FALSE(pan().isVisible());
  EXPECT_TRUE(speed().isExpanded()) << "the speed graph's own state went with the pan graph";
  show(0);
  EXPECT_TRUE(pan().isVisible());
  EXPECT_FALSE(pan().isExpanded()) << "a pan graph shown anew starts closed";
  EXPECT_FALSE(pan().showsYAxis());
  EXPECT_EQ(inspector->header()->text(), "KEYFRAMES");
}

TEST_F(KeyframeInspectorTest, AddDragClickAndInterpolationAreOneUndoStepEach) {
  show(0);
  // Zoomed in, so the crop can pan (at scale 1 every offset is 0).
  editor->setCropScale(2);
  pan().setExpanded(true);
  EXPECT_EQ(pan().countLabel()->text(), "0");
  EXPECT_TRUE(pan().emptyText()->isVisible());
  EXPECT_FALSE(pan().deleteButton()->isEnabled());
  EXPECT_FALSE(pan().readout()->isVisible());

  editor->seek(2);
  const auto depth = editor->undoDepth();
  pan().addButton()->click();
  refresh(0);
  ASSERT_EQ(clip(*editor, 0).animation.pan.size(), 1u);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_EQ(pan().countLabel()->text(), "1");
  EXPECT_TRUE(pan().deleteButton()->isEnabled());
  EXPECT_TRUE(pan().readout()->isVisible());
  EXPECT_FALSE(pan().emptyText()->isVisible());
  // The other graph sees no selection of its own.
  speed().setExpanded(true);
  EXPECT_FALSE(speed().deleteButton()->isEnabled());
  EXPECT_FALSE(speed().interpolationPicker()->isVisible());

  // A click without movement selects and commits nothing.
  const QUuid keyframe = clip(*editor, 0).animation.pan.front().id;
  auto* plot = pan().plot();
  const QPoint centre = pan().plot()->diamondCentre(keyframe)->toPoint();
  QTest::mousePress(plot, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, centre);
  refresh(0);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_EQ(editor->selectedKeyframeID(), keyframe);

  // A drag upwards raises the value: one step however long.
  QTest::mousePress(plot, Qt::LeftButton, {}, centre);
  QTest::mouseMove(plot, centre + QPoint(0, -10));
  QTest::mouseMove(plot, centre + QPoint(0, -20));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, centre + QPoint(0, -20));
  refresh(0);
  EXPECT_EQ(editor->undoDepth(), depth + 2);
  EXPECT_GT(clip(*editor, 0).animation.pan.front().value, 0);

  // Eased, then Linear: two steps, the handles kept.
  pan().easedButton()->click();
  refresh(0);
  EXPECT_TRUE(clip(*editor, 0).animation.pan.front().curve.eased);
  EXPECT_TRUE(pan().easingHandles()->isVisible());
  // Each handle is an element of its own for assistive tools, outgoing first.
  VideoEditorEasingHandles* handles = pan().easingHandles();
  QAccessibleInterface* handlesAccess = QAccessible::queryAccessibleInterface(handles);
  ASSERT_EQ(handlesAccess->childCount(), 2);
  for (const auto& [index, handle, name] : {std::tuple{0, VideoEditorEasingHandle::outgoing, "Outgoing easing handle"},
                                            std::tuple{1, VideoEditorEasingHandle::incoming, "Incoming easing handle"}}) {
    QAccessibleInterface* element = handlesAccess->child(index);
    EXPECT_EQ(element->text(QAccessible::Name), name);
    EXPECT_EQ(handlesAccess->indexOfChild(element), index);
    EXPECT_EQ(element->parent(), handlesAccess);
    EXPECT_TRUE(element->rect().contains(handles->mapToGlobal(handles->handleCentre(handle).toPoint())));
  }
  pan().linearButton()->click();
  refresh(0);
  EXPECT_EQ(editor->undoDepth(), depth + 4);
  const auto curve = clip(*editor, 0).animation.pan.front().curve;
  EXPECT_FALSE(curve.eased);
  EXPECT_DOUBLE_EQ(curve.x1, 0.33);
  EXPECT_DOUBLE_EQ(curve.x2, 0.67);

  pan().deleteButton()->click();
  refresh(0);
  EXPECT_TRUE(clip(*editor, 0).animation.pan.empty());
  EXPECT_EQ(editor->undoDepth(), depth + 5);
}

// Each diamond is an element named by the graph's title and its clip time;
// the readout shrinks to 0.8 of its size before it is cut.
TEST_F(KeyframeInspectorTest, DiamondsAreNamedForAssistiveToolsAndTheReadoutShrinksBeforeItIsCut) {
  show(0);
  speed().setExpanded(true);
  for (double at : {1.0, 2.5}) {
    editor->seek(at);
    speed().addButton()->click();
    refresh(0);
  }
  ASSERT_EQ(clip(*editor, 0).animation.speed.size(), 2u);
  QAccessibleInterface* plot = QAccessible::queryAccessibleInterface(speed().plot());
  ASSERT_NE(plot, nullptr);
  QStringList names;
  for (int i = 0; i < plot->childCount(); ++i) {
    QAccessibleInterface* diamond = plot->child(i);
    ASSERT_NE(diamond, nullptr);
    names << diamond->text(QAccessible::Name);
    const auto centre = speed().plot()->diamondCentre(speed().plot()->diamonds()[std::size_t(i)].id);
    ASSERT_TRUE(centre);
    EXPECT_TRUE(diamond->rect().contains(speed().plot()->mapToGlobal(centre->toPoint())));
  }
  EXPECT_EQ(names, QStringList({"Playback Speed 1.00 s", "Playback Speed 2.50 s"}));

  FittingLabel* readout = speed().readout();
  ASSERT_TRUE(readout->isVisible());
  const int wide = readout->sizeHint().width();
  readout->resize(wide + 20, readout->height());
  const double full = readout->fittedFont().pointSizeF();
  readout->resize(int(wide * 0.9), readout->height());
  EXPECT_LT(readout->fittedFont().pointSizeF(), full);
  readout->resize(wide / 3, readout->height());
  EXPECT_NEAR(readout->fittedFont().pointSizeF(), full * 0.8, full * 0.03);
}

TEST_F(KeyframeInspectorTest, TheRateCommitsOnceAtReleaseAndADoubleClickResetsIt) {
  show(0);
  speed().setExpanded(true);
  ASSERT_TRUE(speed().rateRow()->isVisible());
  EXPECT_TRUE(speed().pitchSwitch()->isVisible());
  const auto depth = editor->undoDepth();
  auto* slider = speed().rateSlider();
  slider->setSliderDown(true);
  slider->setRealValue(2);
  slider->setRealValue(2.5);
  EXPECT_EQ(editor->undoDepth(), depth) << "the model changed during the drag";
  EXPECT_EQ(speed().rateText()->text(), QString::fromUtf8("2.50×"));
  slider->setSliderDown(false);
  refresh(0);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_NEAR(clip(*editor, 0).animation.rate, 2.5, 1e-3);
  EXPECT_FALSE(speed().rateDraft());

  QTest::mouseDClick(slider, Qt::LeftButton);
  refresh(0);
  EXPECT_DOUBLE_EQ(clip(*editor, 0).animation.rate, 1);
  EXPECT_EQ(speed().rateText()->text(), QString::fromUtf8("1.00×"));

  // A drag dropped by a switch to another clip commits nothing.
  const auto before = editor->undoDepth();
  slider->setSliderDown(true);
  slider->setRealValue(3);
  show(1);
  EXPECT_FALSE(speed().rateDraft());
  EXPECT_EQ(editor->undoDepth(), before);

  // With speed keyframes the rate row goes; a clip without audio has no switch.
  editor->seek(1);
  speed().addButton()->click();
  refresh(1);
  EXPECT_FALSE(speed().rateRow()->isVisible());
}

TEST_F(KeyframeInspectorTest, SelectingAKeyframeElsewhereOpensItsGraph) {
  show(0);
  editor->seek(1);
  const auto added = editor->addKeyframe(Property::speed, id(*editor, 0), std::nullopt, std::nullopt, std::nullopt,
                                         defaultKeyframeCurve());
  ASSERT_TRUE(added);
  refresh(0);
  speed().setExpanded(false);
  editor->selectKeyframe(*added, Property::speed, id(*editor, 0));
  EXPECT_TRUE(speed().isExpanded());
  EXPECT_FALSE(pan().isExpanded());
}

// The plot is 92 high inside its insets, and its faint ground fills the
// insets too, rounded at the widget's corners.
TEST_F(KeyframeInspectorTest, ThePlotIsFullHeightInsideItsInsetsOnAGroundBehindThem) {
  show(0);
  speed().setExpanded(true);
  VideoEditorKeyframePlot* plot = speed().plot();
  EXPECT_EQ(plot->plotArea().height(), 92);
  EXPECT_EQ(plot->plotArea().top(), 8);
  EXPECT_EQ(plot->height(), 92 + 2 * 8);
  EXPECT_EQ(plot->plotArea().left(), 9);
  EXPECT_EQ(plot->plotArea().right(), plot->width() - 9);

  QImage drawn(plot->size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  plot->render(&drawn, {}, {}, QWidget::DrawChildren);
  const int middle = plot->width() / 2;
  for (const QPoint inset : {QPoint(middle, 3), QPoint(middle, plot->height() - 3), QPoint(3, plot->height() / 2),
                             QPoint(plot->width() - 3, plot->height() / 2)}) {
    EXPECT_GT(qAlpha(drawn.pixel(inset)), 0) << inset.x() << "," << inset.y() << " has no ground";
  }
  EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "the ground's corner is not rounded";
}

// The title's symbol and chevron and the add and delete diamonds grow and
// shrink with the inspector's text while it is shown.
TEST_F(KeyframeInspectorTest, ItsSymbolsFollowTheTextSize) {
  show(0);
  OrvantaTest::expectSymbolsFollowTheText(
      *inspector, [&](double factor) { inspector->setAppearance(Qt::white, QColor(0x0A, 0x84, 0xFF), factor); });
}

}  // namespace
