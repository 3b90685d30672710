// The sound panel offscreen over a real editor: its value texts in two
// locales, one undo step per gesture over the unlocked selection, the gate's
// rows, and the level automation: adding at the playhead, dragging the
// nearest shown point, removing, resetting, on the inspected clip alone.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/media-editor/adjust/VideoEditorFineSlider.h"
#include "app/media-editor/adjust/VideoEditorLevelAutomation.h"
#include "app/media-editor/adjust/VideoEditorSoundPanel.h"
#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/kit/hover/ControlHover.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "SymbolsFollowText.h"

namespace {

using namespace Orvanta;
using SoundRow = VideoEditorSoundInspector::Row;

// Each test starts on a fresh editor whose timeline is stretched to 20 seconds, with the panel
// shown on clip 1. The helpers act through the panel's own widgets and then read the result from
// the model, so a check covers the whole way from slider or graph to clip and back to the label.
class SoundPanelTest : public OrvantaTest::ClipEditFixture {
 protected:
  void SetUp() override {
    // The value texts take their decimal separator from the process-wide default locale, so it is
    // fixed before the panel writes its first text.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    editor = start();
    buildEmptyTimeline(*editor, 20);
    panel = std::make_unique<VideoEditorSoundInspector>(*editor);
    panel->resize(260, 900);
    inspect(1);
    panel->show();
  }
  void TearDown() override {
    // The panel works on a reference to the editor, so it has to go first.
    panel.reset();
    editor.reset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // Selects this clip alone, dropping any earlier multi-selection, and hands the panel the same
  // clip. The automation and cleanup groups are opened because the tests reach for their rows and
  // buttons.
  void inspect(std::size_t index) {
    editor->selectClip(id(*editor, index));
    panel->setClip(clip(*editor, index));
    panel->setShowsAutomation(true);
    panel->setShowsCleanup(true);
  }
  // Plays one slider gesture: the values set between down and up belong together and should make a
  // single undo step, however many there are. The clock is the fixture's and moves only when told
  // to, so time is made to pass before each value.
  void drag(SoundRow row, std::initializer_list<double> values) {
    auto* slider = panel->slider(row);
    slider->setSliderDown(true);
    for (double value : values) {
      clock->advance(0.1);
      slider->setRealValue(value);
    }
    slider->setSliderDown(false);
  }
  // Looks the clip up again at each call, so a check after an edit or an undo reads the model's
  // present state and not the panel's copy.
  const VideoEditorSound& sound(std::size_t index) const { return clip(*editor, index).sound; }
  // A point of the graph's plot, as fractions of its width and height.
  QPoint graphPoint(double fx, double fy) const {
    // Fractions run from the top left: for a level, fy 0 is the top of the scale and 1 is silence,
    // and values beyond 0...1 give points outside the plot. Rounding to whole pixels makes times
    // read back from a drag slightly inexact.
    const QRectF area = panel->levelGraph()->plotArea();
    return (area.topLeft() + QPointF(area.width() * fx, area.height() * fy)).toPoint();
  }
  // One press, one move and the release at the same end point. Passing the same point twice still
  // makes a full press and release.
  void graphDrag(QPoint from, QPoint to) {
    clock->advance(0.1);
    QTest::mousePress(panel->levelGraph(), Qt::LeftButton, {}, from);
    clock->advance(0.1);
    QTest::mouseMove(panel->levelGraph(), to);
    QTest::mouseRelease(panel->levelGraph(), Qt::LeftButton, {}, to);
  }

  // Declared before the panel, so that it is destroyed after it even if TearDown has not reset
  // both.
  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorSoundInspector> panel;
};

TEST(SoundPanelTexts, ReadAsThePartsOfTheValueInEveryLocale) {
  // Within 0.005 of the middle the text is "C"; just past it the side appears, though the
  // percentage is still 0. Percentages are cut, not rounded: 0.999 reads 99 and -0.356 reads 35,
  // so "R 100" needs a full 1.
  const std::pair<double, const char*> pans[] = {{0.0049, "C"},     {-0.0051, "L 0"}, {0.999, "R 99"},
                                                 {-0.356, "L 35"},  {1, "R 100"},     {0, "C"}};
  for (const auto& [pan, text] : pans) EXPECT_EQ(soundPanText(pan), QString::fromUtf8(text)) << pan;
  EXPECT_EQ(soundHighPassText(0.6), "Off");
  // Whole values are cut toward zero: 399.9 gives 399, and -45.7 below gives -45 where rounding
  // down would give -46.
  EXPECT_EQ(soundHighPassText(399.9), "399 Hz");
  EXPECT_EQ(soundWholeText(-45.7, " dB"), "-45 dB");
  EXPECT_EQ(automationPointLevelText(1), "100%");
  EXPECT_EQ(automationPointLevelText(2.999), "299%");
  // Unlike the whole values, the attack is rounded to its one decimal, 12.36 to 12.4. The point
  // time has three decimals, and both follow the locale's separator.
  const std::tuple<QLocale, const char*, const char*> locales[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "12.4 ms", "1.250 s"},
      {QLocale(QLocale::German, QLocale::Germany), "12,4 ms", "1,250 s"},
  };
  for (const auto& [locale, attack, time] : locales) {
    QLocale::setDefault(locale);
    EXPECT_EQ(soundAttackText(12.36), QString::fromLatin1(attack));
    EXPECT_EQ(automationPointTimeText(1.25), QString::fromLatin1(time));
  }
  // This test has no fixture to put the locale back, and a German default would leak into the
  // tests that run after it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(SoundPanelTest, EachDragIsOneStepOverTheUnlockedSelection) {
  editor->toggleClipSelection(id(*editor, 0));
  editor->toggleClipSelection(id(*editor, 3));  // on the locked track
  const auto depth = editor->undoDepth();
  drag(SoundRow::pan, {-0.2});
  drag(SoundRow::pan, {0.1, 0.4, 0.7});
  // Four values were set in two gestures, which makes two steps.
  EXPECT_EQ(editor->undoDepth(), depth + 2);
  EXPECT_DOUBLE_EQ(sound(1).pan, 0.7);
  EXPECT_DOUBLE_EQ(sound(0).pan, 0.7);
  EXPECT_DOUBLE_EQ(sound(3).pan, 0);
  EXPECT_EQ(panel->sliderLabel(SoundRow::pan), "R 70");
  // Undo returns to the end of the first gesture, -0.2, and not to 0.1 or 0.4 on the way. The
  // label and the slider must follow without another setClip.
  editor->undo();
  EXPECT_DOUBLE_EQ(sound(1).pan, -0.2);
  EXPECT_EQ(panel->sliderLabel(SoundRow::pan), "L 20");
  EXPECT_DOUBLE_EQ(panel->slider(SoundRow::pan)->realValue(), -0.2);

  drag(SoundRow::highPass, {0.6});
  // The tiny cutoff is stored as 0, not merely shown as "Off".
  EXPECT_DOUBLE_EQ(sound(1).highPass, 0);
  EXPECT_EQ(panel->sliderLabel(SoundRow::highPass), "Off");

  // The picker's choice joins the change just before it on the same clip.
  panel->humPicker()->activated(2);
  // Emitting the signal by hand runs its handlers but leaves the combo box's index alone, so the
  // "60 Hz" text below shows that the panel took the stored value back. Clip 0 is selected but not
  // inspected, so the choice reached the rest of the selection too.
  EXPECT_EQ(sound(0).humHz, 60);
  EXPECT_EQ(panel->humPicker()->currentText(), "60 Hz");
}

TEST_F(SoundPanelTest, TheGateSlidersArePresentOnlyWhileTheGateIsOn) {
  const SoundRow gateRows[] = {SoundRow::threshold, SoundRow::attack, SoundRow::release, SoundRow::reduction};
  for (SoundRow row : gateRows) EXPECT_FALSE(panel->hasRow(row)) << int(row);
  EXPECT_TRUE(panel->hasRow(SoundRow::highPass));
  const auto depth = editor->undoDepth();
  panel->gateSwitch()->click();
  ASSERT_TRUE(sound(1).gateEnabled);
  for (SoundRow row : gateRows) EXPECT_TRUE(panel->hasRow(row)) << int(row);
  EXPECT_EQ(panel->sliderLabel(SoundRow::threshold), "-45 dB");
  EXPECT_EQ(panel->sliderLabel(SoundRow::attack), "5.0 ms");
  drag(SoundRow::threshold, {-30.5});
  EXPECT_DOUBLE_EQ(sound(1).gateThreshold, -30.5);
  // The switch has no end of its own: the drag right after it joins its step.
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  // Since switch and drag share one step, a single undo takes back both, and the rows leave with
  // the gate.
  editor->undo();
  EXPECT_FALSE(panel->gateSwitch()->isChecked());
  for (SoundRow row : gateRows) EXPECT_FALSE(panel->hasRow(row)) << int(row);
}

TEST_F(SoundPanelTest, AtPlayheadSeedsBothEndsAndPicksAPointAlreadyThere) {
  // Clip 1 stands at 4...8 on the timeline.
  EXPECT_FALSE(panel->removePointButton()->isVisibleTo(panel.get()));
  EXPECT_FALSE(panel->hasRow(SoundRow::pointTime));
  const auto depth = editor->undoDepth();
  graphDrag(graphPoint(0.5, 0.1), graphPoint(0.6, 0.1));  // nothing to drag
  EXPECT_EQ(editor->undoDepth(), depth);

  editor->toggleClipSelection(id(*editor, 0));
  editor->seek(5);
  // Clip 1 has no points yet, so one press adds three at level 1: the clip's two ends and the
  // playhead, which at 5 is 1 second into the clip.
  panel->addPointButton()->click();
  const auto& points = sound(1).volumePoints;
  ASSERT_EQ(points.size(), 3U);
  EXPECT_TRUE(sound(0).volumePoints.empty());  // automation is the inspected clip's alone
  const double times[] = {0, 1, 4};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(points[i].sourceTime, times[i]);
    EXPECT_DOUBLE_EQ(points[i].gain, 1);
  }
  EXPECT_EQ(panel->selectedPoint(), points[1].id);
  EXPECT_TRUE(panel->hasRow(SoundRow::pointTime));
  EXPECT_EQ(panel->sliderLabel(SoundRow::pointTime), "1.000 s");
  EXPECT_EQ(panel->sliderLabel(SoundRow::pointLevel), "100%");
  EXPECT_TRUE(panel->removePointButton()->isVisibleTo(panel.get()));

  // The playhead has not moved, so the point already there is picked again: no fourth point and no
  // further undo step.
  panel->addPointButton()->click();
  EXPECT_EQ(sound(1).volumePoints.size(), 3U);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  editor->undo();
  EXPECT_TRUE(sound(1).volumePoints.empty());

  // Before the clip the point falls at its start, which the seeded point holds.
  editor->seek(2);
  panel->addPointButton()->click();
  // Two points and not three: the playhead's time is clamped to 0, where the seeded start already
  // stands, and that one is selected.
  ASSERT_EQ(sound(1).volumePoints.size(), 2U);
  EXPECT_EQ(panel->selectedPoint(), sound(1).volumePoints[0].id);
}

TEST(LevelAutomation, AddingOnTheCurveKeepsTheLevelAndAClampedTime) {
  VideoEditorClip clip;
  clip.sourceDuration = 10;
  clip.trimStart = 2;
  clip.trimEnd = 1;
  clip.timeMap = buildTimeMap(2, 9, {});
  VideoEditorSound sound;
  sound.volumePoints = {{QUuid::createUuid(), 2, 0.5}, {QUuid::createUuid(), 6, 1.5}};
  QUuid picked;
  // The trimmed window is source 2 to 9, so 2 seconds into the clip is source 4. That is halfway
  // between the points at 2 and 6, and the level halfway from 0.5 to 1.5 is 1.
  const auto added = soundWithPointAt(clip, sound, 2, picked);  // source 4, halfway
  ASSERT_EQ(added.volumePoints.size(), 3U);
  // The new point is appended, not sorted in: it has index 2 although its time, 4, lies before the
  // point at 6.
  EXPECT_EQ(added.volumePoints[2].id, picked);
  EXPECT_DOUBLE_EQ(added.volumePoints[2].sourceTime, 4);
  EXPECT_DOUBLE_EQ(added.volumePoints[2].gain, 1);
  const auto late = soundWithPointAt(clip, sound, 50, picked);  // clamped to the clip's end, source 9
  EXPECT_DOUBLE_EQ(late.volumePoints.back().sourceTime, 9);

  // The trimmed window decides which points a drag may take; on a tie the earlier.
  sound.volumePoints = {{QUuid::createUuid(), 1, 1}, {QUuid::createUuid(), 3, 1}, {QUuid::createUuid(), 5, 1}};
  // Seven seconds over a width of 70 make 10 units a second, so the points at source 3 and 5 stand
  // at 10 and 30. The one at source 1 would stand at -10, as near to 0 as the expected point and
  // earlier, so it would win the tie if trimmed points counted.
  EXPECT_EQ(automationPointNear(clip, sound, 0, 70), sound.volumePoints[1].id);
  EXPECT_EQ(automationPointNear(clip, sound, 20, 70), sound.volumePoints[1].id);  // 10 from both
  EXPECT_EQ(automationPointNear(clip, sound, 21, 70), sound.volumePoints[2].id);
  EXPECT_FALSE(automationPointNear(clip, {}, 21, 70));

  // Both ends of the clip still have a cursor, anything outside has none. A zero length gives 0
  // instead of a division by zero, and a time that is not a number gives no cursor.
  const std::tuple<double, double, std::optional<double>> cursors[] = {
      {0, 4, 0}, {4, 4, 100}, {2, 4, 50}, {-0.01, 4, std::nullopt}, {4.01, 4, std::nullopt},
      {0, 0, 0}, {std::nan(""), 4, std::nullopt}};
  for (const auto& [local, length, x] : cursors) EXPECT_EQ(automationCursorX(local, length, 100), x) << local;
}

// The playhead's line stands inside the plot, not over the graph's padding.
TEST(LevelAutomation, TheCursorLineStaysInsideThePlot) {
  VideoEditorClip clip;
  clip.sourceDuration = 4;
  clip.timeMap = buildTimeMap(0, 4, {});
  VideoEditorLevelAutomationGraph graph;
  graph.resize(200, graph.height());
  graph.setColors(Qt::white, QColor(0x0A, 0x84, 0xFF));
  graph.setClip(clip);
  // Draws the graph on black and returns the pixel column where the cursor belongs: 1 second of 4
  // is a quarter of the plot's width. Comparing the column with and without a playhead leaves the
  // cursor as the only difference.
  const auto column = [&](bool withCursor) {
    graph.setPlayhead(withCursor ? std::optional<double>(1) : std::nullopt);
    QImage picture(graph.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    graph.render(&picture);
    const int x = int(graph.plotArea().left() + graph.plotArea().width() / 4);
    std::vector<QRgb> pixels;
    for (int y = 0; y < picture.height(); ++y) pixels.push_back(picture.pixel(x, y));
    return pixels;
  };
  const auto bare = column(false);
  const auto marked = column(true);
  const int top = int(VideoEditorLevelAutomationGraph::padding);
  const int bottom = graph.height() - top;
  for (int y = 0; y < graph.height(); ++y) {
    // The two outermost rows at each end of the plot are checked neither way, so the exact end of
    // the line is left open.
    if (y < top || y >= bottom) {
      EXPECT_EQ(marked[std::size_t(y)], bare[std::size_t(y)]) << "padding row " << y;
    } else if (y > top + 1 && y < bottom - 2) {
      EXPECT_NE(marked[std::size_t(y)], bare[std::size_t(y)]) << "plot row " << y;
    }
  }
}

TEST_F(SoundPanelTest, ADragMovesTheNearestShownPointAsOneStep) {
  editor->seek(6);
  panel->addPointButton()->click();
  auto* graph = panel->levelGraph();
  // The playhead at 6 is 2 seconds into the clip, so the points stand at 0, 2 and 4. The end point
  // is kept by its id because its index changes below.
  const QUuid end = sound(1).volumePoints[2].id;
  const auto depth = editor->undoDepth();
  // A press near the end takes the end point; its top edge is 300 %.
  graphDrag(graphPoint(0.9, 0.5), graphPoint(0.9, 0));
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_EQ(panel->selectedPoint(), end);
  EXPECT_DOUBLE_EQ(sound(1).volumePoints[2].gain, 3);
  // 0.9 of the 4 seconds is 3.6; the tolerance covers the rounding to whole pixels.
  EXPECT_NEAR(sound(1).volumePoints[2].sourceTime, 3.6, 0.05);
  EXPECT_FALSE(graph->draggingPoint());

  // Past its neighbour and below the graph: reordered, silent, still the same point.
  graphDrag(graphPoint(0.9, 0.5), graphPoint(0.25, 1.5));
  // A quarter of the width is 1 second, before the point at 2, so the dragged point moves from
  // index 2 to 1. The level stops at 0 below the plot, and the selection holds on to the id, not
  // the index.
  const auto& points = sound(1).volumePoints;
  ASSERT_EQ(points.size(), 3U);
  EXPECT_EQ(points[1].id, end);
  EXPECT_DOUBLE_EQ(points[1].gain, 0);
  EXPECT_EQ(panel->selectedPoint(), end);
  EXPECT_EQ(panel->sliderLabel(SoundRow::pointLevel), "0%");

  drag(SoundRow::pointLevel, {0.5, 0.75});
  EXPECT_DOUBLE_EQ(sound(1).volumePoints[1].gain, 0.75);
  EXPECT_EQ(editor->undoDepth(), depth + 3);

  // Assistive tools see every point and can select one.
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(graph);
  ASSERT_EQ(access->childCount(), 3);
  EXPECT_EQ(access->child(0)->text(QAccessible::Name), "Level point at 0.00 seconds");
  EXPECT_EQ(access->child(1)->text(QAccessible::Value), "75 percent");
  access->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(panel->selectedPoint(), points[2].id);

  panel->removePointButton()->click();
  EXPECT_EQ(sound(1).volumePoints.size(), 2U);
  EXPECT_FALSE(panel->selectedPoint());
  EXPECT_FALSE(panel->removePointButton()->isVisibleTo(panel.get()));
  // The removal left no selection, and this press takes the nearest remaining point, so the reset
  // has a selected point to clear.
  graphDrag(graphPoint(0.9, 0.5), graphPoint(0.9, 0.5));
  panel->resetAutomationButton()->click();
  EXPECT_TRUE(sound(1).volumePoints.empty());
  EXPECT_FALSE(panel->selectedPoint());
  // Six steps since the first point was added: two graph drags, the level drag, the removal, the
  // press on the graph and the reset. Selecting through the accessible action adds none.
  EXPECT_EQ(editor->undoDepth(), depth + 6);
}

TEST_F(SoundPanelTest, AClipGoneFromTheModelKeepsItsCopyAndChangesNothing) {
  drag(SoundRow::pan, {-0.5});
  editor->removeClip(id(*editor, 1));
  ASSERT_EQ(editor->clips().size(), 4U);
  // The panel still holds the removed clip's id, so the drag finds nothing to change and the label
  // stays at the last stored pan.
  drag(SoundRow::pan, {0.9});
  EXPECT_EQ(panel->sliderLabel(SoundRow::pan), "L 50");
  panel->addPointButton()->click();
  // Index 1 now names another clip, so all the remaining ones are searched for a stray point.
  for (const auto& other : editor->clips()) EXPECT_TRUE(other.sound.volumePoints.empty());
}

// The fine sliders' title and value are 9 medium, as the colour panel's,
// under the panel's own 10; both grow with the text.
TEST_F(SoundPanelTest, TheFineSlidersRowsAreSmallerThanThePanelsText) {
  // Turns points into pixels at 96 to the inch: 6.75 points are 9 pixels.
  const auto pixels = [](const QWidget* widget) { return widget->font().pointSizeF() * 96 / 72; };
  for (const double scale : {1.0, 1.36}) {
    SCOPED_TRACE(scale);
    panel->setAppearance(Qt::white, Qt::cyan, scale);
    for (const auto row : {SoundRow::pan, SoundRow::highPass, SoundRow::threshold, SoundRow::pointLevel}) {
      // The slider's parent is its row, whose direct labels are the title and the value. The
      // threshold and point level sliders can be asked for even while their rows are not present.
      const auto labels = panel->slider(row)->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
      ASSERT_EQ(labels.size(), 2) << int(row);
      for (const QLabel* label : labels) {
        EXPECT_NEAR(pixels(label), 9 * scale, 0.01) << label->text().toStdString();
        EXPECT_EQ(label->font().weight(), QFont::Medium);
      }
    }
    EXPECT_NEAR(pixels(panel->automationToggle()), 10 * scale, 0.01);
  }
}

// The group chevrons and the automation buttons' plus, minus and reset
// grow and shrink with the panel's text while it is shown.
TEST_F(SoundPanelTest, ItsSymbolsFollowTheTextSize) {
  // Only the text scale varies between calls, so a change in a symbol's size can come from nothing
  // else in the appearance.
  OrvantaTest::expectSymbolsFollowTheText(*panel, [&](double factor) { panel->setAppearance(Qt::white, Qt::cyan, factor); });
}

}  // namespace
