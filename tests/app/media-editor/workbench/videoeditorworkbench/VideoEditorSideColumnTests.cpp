// The inspector column offscreen over a real editor on a temporary projects
// folder: which rows each mode and selection shows, the project name and
// frame rate, the clip's header, level and fades, and a title's styling.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/media-editor/workbench/VideoEditorEqualizerGraph.h"
#include "app/media-editor/adjust/VideoEditorCompressionKnob.h"
#include "app/media-editor/adjust/VideoEditorSoundPanel.h"
#include "app/media-editor/adjust/VideoEditorColorPanel.h"
#include "app/media-editor/model/VideoEditorModel.h"
#include "app/media-editor/workbench/VideoEditorSideColumn.h"
#include "app/kit/hover/ControlHover.h"
#include "app/model/AppModel.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/PointerHover.h"
#include "tests/app/support/QtPrinters.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorInspectorValues, ReadoutsCutOrRoundAsShown) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(inspectorCropText(1.0), "100%");
  EXPECT_EQ(inspectorCropText(1.256), "125%");
  EXPECT_EQ(inspectorLevelText(1), "LEVEL 100%");
  EXPECT_EQ(inspectorLevelText(0.999), "LEVEL 99%");
  EXPECT_EQ(inspectorLevelText(3), "LEVEL 300%");
  EXPECT_EQ(inspectorPositionText({0.1234, -0.05}), "POSITION  X +12%  ·  Y -5%");
  EXPECT_EQ(inspectorPositionText({0, -0.001}), "POSITION  X +0%  ·  Y +0%");
  EXPECT_EQ(inspectorSliderValueText(48), "48.00");
  EXPECT_EQ(inspectorSliderValueText(-1.5), "-1.50");
  QStringList fades;
  for (double seconds : clipFadeDurations) fades << fadeDurationTitle(seconds);
  EXPECT_EQ(fades, QStringList({"0 s", "0.25 s", "0.5 s", "1 s", "2 s"}));
  EXPECT_EQ(frameRateTitle(VideoEditorFrameRate::fps23976), "23.976 fps");
  EXPECT_EQ(frameRateTitle(VideoEditorFrameRate::fps120), "120 fps");
}

TEST(VideoEditorInspectorValues, ColourTextIsSRGBRoundedHalfAwayElseWhite) {
  EXPECT_EQ(textColorHex(QColor::fromRgbF(1, 0.5, 0)), "#FF8000");
  EXPECT_EQ(textColorHex(QColor(18, 52, 86)), "#123456");
  EXPECT_EQ(textColorHex(QColor::fromHsvF(0, 1, 1)), "#FF0000");
  EXPECT_EQ(textColorHex(QColor()), "#FFFFFF");
  EXPECT_EQ(textColorHex(QColor::fromRgbF(1.4F, 0.2F, -0.1F).toExtendedRgb()), "#FFFFFF");
  // What the well reads back is what it writes.
  for (const char* hex : {"#ff8000", "FF8000", "  #FF8000  "}) EXPECT_EQ(textColorHex(textClipColor(hex)), "#FF8000");
  for (const char* hex : {"#FFF", "#GG0000", "#12345", "red"}) EXPECT_EQ(textColorHex(textClipColor(hex)), "#FFFFFF");
}

TEST(VideoEditorInspectorValues, TheSelectionSectionFollowsModeKindAndSound) {
  using S = VideoEditorInspectorSelection;
  using K = VideoEditorSelectionKind;
  VideoEditorClip silent, sounding;
  sounding.hasAudio = true;
  const std::tuple<bool, K, bool, std::optional<VideoEditorClip>, S> cases[] = {
      {false, K::text, true, sounding, S::textStyling},
      {false, K::text, false, sounding, S::mediaClip},  // the title is gone
      {false, K::text, false, std::nullopt, S::prompt},
      {false, K::media, true, silent, S::mediaClip},
      {true, K::text, true, sounding, S::mediaClip},   // audio mode never styles titles
      {true, K::text, true, silent, S::prompt},
      {true, K::media, false, silent, S::prompt},
      {true, K::media, false, std::nullopt, S::prompt},
  };
  for (const auto& [audio, kind, hasText, clip, expected] : cases) {
    EXPECT_EQ(inspectorSelection(audio, kind, hasText, clip), expected) << audio << " " << hasText;
  }
}

class InspectorTest : public OrvantaTest::ClipEditFixture {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, temporary.path().toStdString());
    defaults = std::move(*suite);
    appModel = std::make_unique<AppModel>(*defaults);
  }
  void TearDown() override {
    column.reset();
    editor.reset();
  }
  VideoEditorInspectorColumn& make(const VideoEditorSavedProject& seed) {
    editor = start(seed);
    column = std::make_unique<VideoEditorInspectorColumn>(
        *appModel, *editor, [this](QWidget*, const QColor& current, std::function<void(const QColor&)> chosen) {
          offeredColor = current;
          if (chosenColor) chosen(*chosenColor);
        });
    column->resize(260, 900);
    column->show();
    return *column;
  }
  VideoEditorInspectorColumn& make() { return make(project()); }

  // The names of the rows shown, top to bottom.
  QStringList shownRows() const {
    QStringList rows;
    for (int i = 0; i < column->layout()->count(); ++i) {
      QWidget* row = column->layout()->itemAt(i)->widget();
      if (row && row->isVisibleTo(column.get())) rows << row->objectName().section(':', 0, 0) + rowSuffix(row);
    }
    return rows;
  }
  static QString rowSuffix(QWidget* row) {
    const QString name = row->objectName();
    return name.contains(':') ? QStringLiteral(" ") + name.section(':', 1) : QString();
  }
  QString stat(const QString& name) const {
    for (auto* row : column->findChildren<QWidget*>(QStringLiteral("inspectorStat:") + name)) {
      if (row->isVisibleTo(column.get())) return row->findChild<QLabel*>(QStringLiteral("value"))->text();
    }
    return {};
  }
  QString text(const char* name) const { return column->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
  static void choose(QWidget* menu, const QString& title) {
    for (QAction* action : menu->findChild<QMenu*>()->actions()) {
      if (action->text() == title) return action->trigger();
    }
    ADD_FAILURE() << "no item " << title.toStdString();
  }

  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> appModel;
  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorInspectorColumn> column;
  std::optional<QColor> chosenColor;
  std::optional<QColor> offeredColor;
};

TEST_F(InspectorTest, EachModeAndSelectionShowsItsRowsInOrder) {
  auto seed = project();
  seed.clips[2].hasAudio = false;
  seed.clips[1].includesAudio = false;
  seed.textClips = std::vector{OrvantaTest::clipEditTitle(0, 2)};
  make(seed);
  const QStringList top = {"inspectorProjectRow", "inspectorStat VIDEO", "inspectorStat AUDIO", "inspectorStat TEXT",
                           "inspectorStat TRACKS", "inspectorStat LENGTH", "inspectorFrameRateRow",
                           "videoEditorCaptionInspector", "inspectorDivider", "inspectorStat CROP", "inspectorDivider"};
  const QStringList audioTop = {"inspectorProjectRow", "inspectorProjectDetails", "inspectorDivider"};
  editor->selectTrack(v1);
  ASSERT_FALSE(editor->selectedClip());
  EXPECT_EQ(shownRows(), (top + QStringList{"inspectorPrompt", "inspectorGestureHint"}));

  editor->selectClip(id(*editor, 0));
  EXPECT_EQ(shownRows(), (top + QStringList{"inspectorClipHeader", "inspectorLevel", "inspectorDivider",
                                           "videoEditorColorInspector", "inspectorClipHint", "videoEditorKeyframeInspector",
                                           "inspectorGestureHint"}));
  // A zoomed video clip shows where its crop sits.
  editor->updatePreviewCropScale(1.01);
  EXPECT_EQ(shownRows(), (top + QStringList{"inspectorClipHeader", "inspectorPosition", "inspectorLevel",
                                           "inspectorDivider", "videoEditorColorInspector", "inspectorClipHint",
                                           "videoEditorKeyframeInspector", "inspectorGestureHint"}));
  editor->updatePreviewCropScale(1);
  EXPECT_FALSE(column->findChild<QLabel*>("inspectorPosition")->isVisibleTo(column.get()));
  // The header's button turns the section to the clip's sound and back.
  // The 0.25 divider stands above the colour inspector alone.
  column->findChild<HoverButton*>("inspectorClipSettings")->click();
  EXPECT_EQ(shownRows(), (top + QStringList{"inspectorClipHeader", "inspectorLevel", "videoEditorSoundInspector",
                                           "inspectorSoundShaping", "inspectorClipHint",
                                           "videoEditorKeyframeInspector", "inspectorGestureHint"}));
  column->findChild<HoverButton*>("inspectorClipSettings")->click();
  EXPECT_TRUE(column->findChild<QWidget*>("videoEditorColorInspector")->isVisibleTo(column.get()));

  editor->selectTextClip(editor->textClips()[0].id);
  EXPECT_EQ(shownRows(), (top + QStringList{"inspectorTextStyling", "inspectorGestureHint"}));

  editor->setAudioMode(true);
  editor->selectTrack(a1);
  EXPECT_EQ(shownRows(), (audioTop + QStringList{"inspectorPrompt"}));
  editor->selectClip(id(*editor, 2));
  EXPECT_EQ(shownRows(), (audioTop + QStringList{"inspectorPrompt"}));
  const QStringList soundSection = {"inspectorClipHeader",       "inspectorLevel",        "inspectorLevelAndFades",
                                    "videoEditorSoundInspector", "inspectorSoundShaping", "inspectorClipHint",
                                    "videoEditorKeyframeInspector"};
  editor->selectClip(id(*editor, 4));
  EXPECT_EQ(shownRows(), audioTop + soundSection);
  // A video clip whose sound was detached still has sound to shape here.
  editor->selectClip(id(*editor, 1));
  EXPECT_EQ(shownRows(), audioTop + soundSection);
  EXPECT_EQ(text("inspectorClipHint"),
            "Right-click for audio level, fades, copy and paste. Video soundtrack edits also affect the video clip.");
  // A title selected in audio mode leaves the clip's settings or the prompt.
  editor->selectTextClip(editor->textClips()[0].id);
  EXPECT_EQ(shownRows(), (audioTop + QStringList{"inspectorPrompt"}));
}

TEST_F(InspectorTest, TheCompressionKnobWritesTheClipAndFollowsUndoAndLocks) {
  make(project());
  editor->setAudioMode(true);
  editor->selectClip(id(*editor, 4));
  auto* knob = column->compressionKnob();
  ASSERT_TRUE(knob->isVisibleTo(column.get()));
  const auto depth = editor->undoDepth();
  knob->select(2);
  EXPECT_EQ(clip(*editor, 4).compression, VideoEditorCompression::balanced);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  editor->undo();
  EXPECT_EQ(knob->value(), VideoEditorCompression::off);
  EXPECT_TRUE(column->soundPanel()->isEnabled());
  editor->selectClip(id(*editor, 3));  // on the locked track
  EXPECT_FALSE(knob->isEnabled());
  EXPECT_FALSE(column->soundPanel()->isEnabled());
}

TEST(EqualizerGraph, ADragPicksTheBandUnderThePointerAndItsGain) {
  const std::tuple<double, double, int, double> cases[] = {
      {0, 50, 0, 0},     {300 * 0.5 / 30, 0, 1, 12}, {300, 100, 30, -12}, {-40, -5, 0, 12},
      {340, 130, 30, -12}, {150, 25, 15, 6},        {300 * 0.49 / 30, 75, 0, -6}};
  for (const auto& [x, y, band, gain] : cases) {
    const auto set = equalizerBandAt(x, y, 300, 100);
    ASSERT_TRUE(set) << x;
    EXPECT_EQ(set->first, band) << x;
    EXPECT_DOUBLE_EQ(set->second, gain) << y;
  }
  EXPECT_FALSE(equalizerBandAt(10, 10, 0, 100));
  EXPECT_FALSE(equalizerBandAt(10, 10, 300, 0));
}

TEST_F(InspectorTest, TheFiveBandsDrawALineThroughTheirAnchorsAndTheGraphPaintsOneBand) {
  make(project());
  editor->setAudioMode(true);
  editor->selectClip(id(*editor, 4));
  auto* bands = column->fiveBandEqualizer();
  ASSERT_TRUE(bands->isVisibleTo(column.get()));
  const auto depth = editor->undoDepth();
  auto* slider = bands->slider(2);
  slider->setSliderDown(true);
  slider->setRealValue(3);
  slider->setRealValue(6);
  slider->setSliderDown(false);
  const auto& gains = clip(*editor, 4).equalizer.gains;
  ASSERT_EQ(gains.size(), 31U);
  EXPECT_DOUBLE_EQ(gains[11], 0);
  EXPECT_DOUBLE_EQ(gains[14], 3);
  EXPECT_DOUBLE_EQ(gains[17], 6);
  EXPECT_DOUBLE_EQ(gains[20], 3);
  EXPECT_EQ(bands->gainText(2), "+6");
  EXPECT_EQ(editor->undoDepth(), depth + 1);

  // A double click on the gain text puts the band back.
  auto* text = bands->findChildren<QLabel*>().at(2 * 2 + 1);
  ASSERT_EQ(text->text(), "+6");
  QTest::mouseDClick(text, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(clip(*editor, 4).equalizer.gains[17], 0);
  EXPECT_EQ(editor->undoDepth(), depth + 2);

  column->show();
  column->equalizerDetailButton()->click();
  auto* graph = column->equalizerGraph();
  ASSERT_TRUE(graph);
  auto* plot = graph->plot();
  QTest::mousePress(plot, Qt::LeftButton, {}, QPoint(1, 0));  // (0, 0) would mean the centre
  QTest::mouseRelease(plot, Qt::LeftButton, {}, QPoint(1, 0));
  EXPECT_DOUBLE_EQ(clip(*editor, 4).equalizer.gains[0], 12);
  EXPECT_DOUBLE_EQ(clip(*editor, 4).equalizer.gains[1], 0);
  graph->resetButton()->click();
  EXPECT_DOUBLE_EQ(clip(*editor, 4).equalizer.gains[0], 0);
  EXPECT_EQ(editor->undoDepth(), depth + 4);
  column->toggleDetailedEqualizer();
  EXPECT_TRUE(QTest::qWaitFor([&] { return column->equalizerGraph() == nullptr; }, 2000));
}

// The 31-band popover lies on the desktop's surface of the appearance,
// also after a switch while it is open, beside its button rather than over it.
TEST_F(InspectorTest, TheDetailedEqualizerLiesOnTheSurfaceOfTheAppearance) {
  appModel->setUsesDarkDesktopAppearance(true);
  make();
  editor->setAudioMode(true);
  editor->selectClip(id(*editor, 4));
  // Where the screen leaves room after the button, the popover opens there;
  // near the screen's end, before the button.
  column->resize(200, 600);
  const QRect screen = column->screen()->availableGeometry();
  QWidget* popup = nullptr;
  for (const bool trailing : {false, true}) {
    SCOPED_TRACE(trailing ? "room after the button" : "at the screen's end");
    column->move(trailing ? screen.left() : screen.right() + 1 - column->width(), screen.top());
    column->equalizerDetailButton()->click();
    ASSERT_TRUE(column->equalizerGraph());
    popup = column->equalizerGraph()->window();
    const QRect button(column->equalizerDetailButton()->mapToGlobal(QPoint(0, 0)), column->equalizerDetailButton()->size());
    if (trailing) {
      EXPECT_GT(popup->x(), button.right());
    } else {
      EXPECT_LT(popup->x() + popup->width(), button.left());
    }
    if (!trailing) {
      column->toggleDetailedEqualizer();
      ASSERT_TRUE(QTest::qWaitFor([&] { return column->equalizerGraph() == nullptr; }, 2000));
    }
  }
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    appModel->setUsesDarkDesktopAppearance(dark);
    const QImage drawn = popup->grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(3, drawn.height() - 4)).rgb(), DesktopDashboardPalette::forDarkAppearance(dark).surface.rgb());
    // Its texts in the appearance's ink, readable on that surface.
    EXPECT_EQ(popup->palette().color(QPalette::WindowText).rgb(), DesktopDashboardPalette::forDarkAppearance(dark).ink.rgb());
  }
  column->toggleDetailedEqualizer();
  EXPECT_TRUE(QTest::qWaitFor([&] { return column->equalizerGraph() == nullptr; }, 2000));
}

// Each band reads its gain in decibels while its number stays the real
// gain; the detailed graph reads how to shape it. None is a description.
TEST_F(InspectorTest, TheEqualizersReadTheirGainsAndTheirGestureAsValues) {
  make(project());
  editor->setAudioMode(true);
  editor->selectClip(id(*editor, 4));
  auto* bands = column->fiveBandEqualizer();
  const std::pair<double, const char*> gains[] = {{6, "+6 decibels"}, {-2.6, "-3 decibels"}, {0, "+0 decibels"}};
  for (const auto& [gain, spoken] : gains) {
    bands->slider(2)->setRealValue(gain);
    QAccessibleInterface* band = QAccessible::queryAccessibleInterface(bands->slider(2));
    EXPECT_EQ(band->role(), QAccessible::Slider);
    EXPECT_EQ(band->text(QAccessible::Value), QString::fromUtf8(spoken)) << gain;
    ASSERT_TRUE(band->valueInterface());
    EXPECT_NEAR(band->valueInterface()->currentValue().toDouble(), gain, 0.01);
    EXPECT_TRUE(bands->slider(2)->accessibleDescription().isEmpty());
  }
  column->show();
  column->equalizerDetailButton()->click();
  ASSERT_TRUE(column->equalizerGraph());
  QWidget* plot = column->equalizerGraph()->plot();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(plot)->text(QAccessible::Value),
            QStringLiteral("Drag to shape; double-click to reset"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(plot)->text(QAccessible::Name), QStringLiteral("31-band equalizer graph"));
  EXPECT_TRUE(plot->accessibleDescription().isEmpty());
}

TEST_F(InspectorTest, TheSummaryCountsWhatEachModeCountsAndTheDetailsStartClosed) {
  auto seed = project();
  seed.clips[1].includesAudio = false;
  seed.clips[2].hasAudio = false;
  seed.textClips = std::vector{OrvantaTest::clipEditTitle(0, 2)};
  make(seed);
  EXPECT_EQ(stat("VIDEO"), "4 clips");
  EXPECT_EQ(stat("AUDIO"), "1 clips");
  EXPECT_EQ(stat("TEXT"), "1 clips");
  EXPECT_EQ(stat("TRACKS"), "3 / 4");
  EXPECT_EQ(stat("LENGTH"), "0:00");
  EXPECT_EQ(stat("CROP"), "100%");

  editor->setAudioMode(true);
  auto* details = column->findChild<QWidget*>("inspectorProjectDetails");
  ASSERT_TRUE(details->isVisibleTo(column.get()));
  EXPECT_FALSE(column->audioProjectDetailsExpanded());
  EXPECT_EQ(stat("AUDIO"), "");
  column->findChild<HoverButton*>("inspectorProjectDetailsToggle")->click();
  EXPECT_TRUE(column->audioProjectDetailsExpanded());
  // Two video clips without their sound drop out; the audio clip counts.
  EXPECT_EQ(stat("AUDIO"), "3 clips");
  EXPECT_EQ(stat("TRACKS"), "3 / 4");
}

TEST_F(InspectorTest, TypingRenamesAtEveryKeystrokeWithoutAnUndoStep) {
  make();
  auto* field = column->projectNameField();
  EXPECT_EQ(field->text(), "Clip edits");
  EXPECT_EQ(field->placeholderText(), "Project name");
  const auto depth = editor->undoDepth();
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "Trip");
  EXPECT_EQ(editor->projectName(), "Trip");
  QTest::keyClicks(field, QString(90, u'x'));
  EXPECT_EQ(editor->projectName().size(), 80);
  EXPECT_EQ(field->text(), editor->projectName());
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_EQ(editor->projectName(), "");
  EXPECT_EQ(editor->undoDepth(), depth);
  letSaveFinish(*editor);
  EXPECT_EQ(editor->savedProjects().front()->name, "Untitled Project");
}

// The project's name is plain text on the column's ground, in its ink: the
// field paints no box behind it in either appearance.
TEST_F(InspectorTest, TheProjectNameIsPlainTextOnTheColumnsGround) {
  make();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(column.get()));
  auto* field = column->projectNameField();
  field->setText(QStringLiteral("A"));
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    appModel->setUsesDarkDesktopAppearance(dark);
    const QColor ink = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    EXPECT_EQ(field->palette().color(QPalette::Text), ink);
    EXPECT_FALSE(field->hasFrame());
    const QImage picture = column->grab().toImage();
    // Left of the right-aligned text, inside the field, against the gap
    // between the row's title and the field.
    const QPoint inside = field->mapTo(column.get(), QPoint(4, field->height() / 2));
    const QPoint outside = field->mapTo(column.get(), QPoint(-4, field->height() / 2));
    EXPECT_EQ(picture.pixelColor(inside), picture.pixelColor(outside)) << "the field fills a box";
  }
}

TEST_F(InspectorTest, TheFrameRatePickerChangesTheRateAsOneStepAndTheSameRateChangesNothing) {
  make();
  auto* picker = column->frameRatePicker();
  ASSERT_EQ(picker->count(), 9);
  EXPECT_EQ(picker->itemText(3), "29.97 fps");
  EXPECT_EQ(picker->currentText(), "30 fps");
  const auto depth = editor->undoDepth();
  emit picker->activated(picker->findText("30 fps"));
  EXPECT_EQ(editor->undoDepth(), depth);
  emit picker->activated(picker->findText("24 fps"));
  EXPECT_EQ(editor->frameRate(), VideoEditorFrameRate::fps24);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  editor->undo();
  EXPECT_EQ(picker->currentText(), "30 fps");
}

TEST_F(InspectorTest, ChoosingAnotherClipClosesTheThirtyOneBands) {
  make(project());
  editor->setAudioMode(true);
  editor->selectClip(id(*editor, 4));
  column->show();
  column->equalizerDetailButton()->click();
  ASSERT_TRUE(column->equalizerGraph());
  // Chosen without a click in the window, as the assistant does.
  editor->selectClip(id(*editor, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return column->equalizerGraph() == nullptr; }, 2000));
}

TEST_F(InspectorTest, TheSettingsButtonSwitchesAVideoClipsSoundAndANewClipStartsOnThePicture) {
  auto seed = project();
  seed.clips[1].includesAudio = false;
  seed.clips[0].title = QString("A very long clip title that keeps going ").repeated(6);
  make(seed);
  auto* settings = column->settingsButton();
  editor->selectClip(id(*editor, 0));
  ASSERT_TRUE(settings->isVisibleTo(column.get()));
  EXPECT_EQ(settings->accessibleName(), "Show audio settings");
  EXPECT_TRUE(column->colorPanel()->isVisibleTo(column.get()));
  settings->click();
  EXPECT_TRUE(column->inspectorShowsAudio());
  EXPECT_FALSE(column->colorPanel()->isVisibleTo(column.get()));
  EXPECT_EQ(settings->toolTip(), "Show video settings");
  // The title takes two lines at most, the second cut.
  const QStringList lines = column->clipTitleLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(u'…'));

  editor->selectClip(id(*editor, 2));
  EXPECT_FALSE(column->inspectorShowsAudio());
  EXPECT_EQ(settings->accessibleName(), "Show audio settings");
  // Detached sound, an audio clip, or audio mode: the title alone.
  for (std::size_t index : {std::size_t(1), std::size_t(4)}) {
    editor->selectClip(id(*editor, index));
    EXPECT_FALSE(settings->isVisibleTo(column.get())) << index;
  }
  editor->setAudioMode(true);
  editor->selectClip(id(*editor, 0));
  EXPECT_FALSE(settings->isVisibleTo(column.get()));
}

// Both symbols of the clip's settings button, the film and the waveform,
// sit in the middle of its ground.
TEST_F(InspectorTest, TheSettingsSymbolIsCentredInItsButton) {
  make();
  auto* settings = column->settingsButton();
  editor->selectClip(id(*editor, 0));
  ASSERT_TRUE(settings->isVisibleTo(column.get()));
  for (const bool audio : {false, true}) {
    if (column->inspectorShowsAudio() != audio) settings->click();
    QImage drawn(settings->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    settings->render(&drawn, {}, {}, QWidget::DrawChildren);
    QRect symbol;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        if (qAlpha(drawn.pixel(x, y)) > 64) symbol |= QRect(x, y, 1, 1);
    ASSERT_FALSE(symbol.isEmpty()) << settings->leadingSymbol().toStdString();
    EXPECT_LE(std::abs(symbol.left() - (drawn.width() - 1 - symbol.right())), 1)
        << settings->leadingSymbol().toStdString() << " from " << symbol.left() << " to " << symbol.right();
    // The glyphs' own ink sits a little high in their square.
    EXPECT_LE(std::abs(symbol.top() - (drawn.height() - 1 - symbol.bottom())), 2)
        << settings->leadingSymbol().toStdString() << " from " << symbol.top() << " to " << symbol.bottom();
  }
}

TEST_F(InspectorTest, FadeMenusKeepBothFadesInsideTheClipAndReachTheUnlockedSelection) {
  auto seed = project();
  for (auto& clip : seed.clips) clip.sourceDuration = 1.5;
  make(seed);
  editor->setAudioMode(true);
  editor->selectClip(id(*editor, 4));
  QStringList items;
  for (QAction* action : column->fadeInMenu()->findChild<QMenu*>()->actions()) items << action->text();
  EXPECT_EQ(items, QStringList({"0 s", "0.25 s", "0.5 s", "1 s", "2 s"}));
  choose(column->fadeInMenu(), "2 s");
  EXPECT_DOUBLE_EQ(clip(*editor, 4).fadeIn, 1.5);
  EXPECT_DOUBLE_EQ(clip(*editor, 4).fadeOut, 0);
  choose(column->fadeInMenu(), "1 s");
  choose(column->fadeOutMenu(), "1 s");
  EXPECT_DOUBLE_EQ(clip(*editor, 4).fadeOut, 0.5);
  choose(column->fadeInMenu(), "0 s");
  EXPECT_DOUBLE_EQ(clip(*editor, 4).fadeIn, 0);

  // With a locked clip in the selection, only the others fade.
  editor->selectClip(id(*editor, 0));
  editor->selectClip(id(*editor, 3), VideoEditorSelecting::extending);
  editor->selectClip(id(*editor, 4), VideoEditorSelecting::extending);
  choose(column->fadeInMenu(), "0.5 s");
  EXPECT_DOUBLE_EQ(clip(*editor, 0).fadeIn, 0.5);
  EXPECT_DOUBLE_EQ(clip(*editor, 4).fadeIn, 0.5);
  EXPECT_DOUBLE_EQ(clip(*editor, 3).fadeIn, 0);
}

// The fade menus are borderless: at rest only their title and chevron are
// drawn, in the column's ink; under the pointer the label lights up.
TEST_F(InspectorTest, TheFadeMenusAreBorderlessHoverMenus) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    appModel->setUsesDarkDesktopAppearance(dark);
    make();
    editor->setAudioMode(true);
    editor->selectClip(id(*editor, 4));
    HoverButton* fade = column->fadeInMenu();
    ASSERT_TRUE(fade->isVisibleTo(column.get()));
    EXPECT_EQ(fade->trailingSymbol(), QStringLiteral("chevron.down"));
    EXPECT_EQ(fade->titleColor().lightnessF() > 0.5, dark) << "the title in the appearance's ink";
    QImage drawn(fade->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    fade->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // No face or frame: the corners and the edges' middles stay clear.
    for (const QPoint at : {QPoint(0, 0), QPoint(drawn.width() - 1, drawn.height() - 1), QPoint(drawn.width() / 2, 0),
                            QPoint(0, drawn.height() / 2)}) {
      EXPECT_EQ(qAlpha(drawn.pixel(at)), 0) << at.x() << "," << at.y();
    }
    const QColor rest = fade->titleColor();
    OrvantaTest::pointerEnters(*fade);
    EXPECT_TRUE(fade->isHovered());
    EXPECT_NE(fade->titleColor(), rest);
    OrvantaTest::pointerLeaves(*fade);
    column.reset();
    editor.reset();
  }
}

TEST_F(InspectorTest, TheLevelSliderSetsTheVolumeAsOneStepPerDragAndIsOffOnALockedTrack) {
  make();
  editor->setAudioMode(true);
  editor->selectClip(id(*editor, 4));
  auto* level = column->levelSlider();
  ASSERT_TRUE(level->isVisibleTo(column.get()));
  EXPECT_EQ(level->accessibleName(), "Audio level");
  EXPECT_DOUBLE_EQ(level->realValue(), 1);
  const auto depth = editor->undoDepth();
  level->setSliderDown(true);
  for (double volume : {1.2, 1.6, 2.5}) level->setRealValue(volume);
  level->setSliderDown(false);
  EXPECT_DOUBLE_EQ(clip(*editor, 4).volume, 2.5);
  EXPECT_EQ(text("inspectorLevel"), "LEVEL 250%");
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  // Straight after the drag, the next change is a step of its own.
  level->setRealValue(0.5);
  EXPECT_EQ(editor->undoDepth(), depth + 2);
  editor->undo();
  EXPECT_DOUBLE_EQ(clip(*editor, 4).volume, 2.5);
  EXPECT_DOUBLE_EQ(level->realValue(), 2.5);
  // Assistive tools read and set the level itself, not the widget's steps.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(level);
  ASSERT_TRUE(accessible && accessible->valueInterface());
  EXPECT_EQ(accessible->text(QAccessible::Name), "Audio level");
  EXPECT_DOUBLE_EQ(accessible->valueInterface()->currentValue().toDouble(), 2.5);
  EXPECT_DOUBLE_EQ(accessible->valueInterface()->maximumValue().toDouble(), 3);
  accessible->valueInterface()->setCurrentValue(1.25);
  EXPECT_DOUBLE_EQ(clip(*editor, 4).volume, 1.25);

  // The clip on the locked track: level and fades off, the readout stays.
  editor->selectClip(id(*editor, 3));
  ASSERT_EQ(column->sectionClip()->id, id(*editor, 3));
  EXPECT_FALSE(level->isEnabled());
  EXPECT_FALSE(column->fadeInMenu()->isEnabled());
  EXPECT_FALSE(column->fadeOutMenu()->isEnabled());
  EXPECT_TRUE(column->findChild<QLabel*>("inspectorLevel")->isEnabled());
  editor->selectClip(id(*editor, 4));
  EXPECT_TRUE(level->isEnabled());
}

class InspectorTitleTest : public InspectorTest {
 protected:
  void SetUp() override {
    InspectorTest::SetUp();
    auto seed = project();
    std::vector<VideoEditorTextClip> titles;
    for (int i = 0; i < 3; ++i) titles.push_back(OrvantaTest::clipEditTitle(i, 1));
    titles[1].linkedClipID = seed.clips[0].id;
    titles[2].colorHex = QStringLiteral("#12345");
    titles[2].fontName = QStringLiteral("Not An Installed Family");
    seed.textClips = titles;
    make(seed);
  }
  QUuid title(std::size_t index) const { return editor->textClips().at(index).id; }
  const VideoEditorTextClip& titleAt(std::size_t index) const { return editor->textClips().at(index); }
};

// The header's symbols grow with "Text" and "Linked" beside them.
TEST_F(InspectorTitleTest, TheHeadersSymbolsFollowTheTextSize) {
  appModel->setAppFontSize(AppFontSize::standard);
  editor->selectTextClip(title(1));
  const char* symbols[] = {"inspectorTextSymbol", "inspectorTextLinkedSymbol"};
  const auto side = [&](const char* name) {
    return column->findChild<QLabel*>(QString::fromLatin1(name))->pixmap().deviceIndependentSize().width();
  };
  std::vector<double> standard;
  for (const char* name : symbols) standard.push_back(side(name));
  appModel->setAppFontSize(AppFontSize::extraLarge);
  for (std::size_t i = 0; i < std::size(symbols); ++i) {
    SCOPED_TRACE(symbols[i]);
    ASSERT_GT(standard[i], 0);
    EXPECT_NEAR(side(symbols[i]) / standard[i], 1.36, 0.05);
  }
}

TEST_F(InspectorTitleTest, TheTextFieldWritesEachEditAndKeepsFiveHundredCharacters) {
  editor->selectTextClip(title(0));
  auto* field = column->titleTextField();
  EXPECT_EQ(field->toPlainText(), "Title");
  EXPECT_EQ(field->placeholderText(), "Enter text");
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "Hi");
  EXPECT_EQ(titleAt(0).text, "Hi");
  field->selectAll();
  field->insertPlainText(QString(600, u'a'));
  EXPECT_EQ(titleAt(0).text.size(), 500);
  EXPECT_EQ(field->toPlainText(), titleAt(0).text);
  // Another title brings its own text without writing over either.
  editor->selectTextClip(title(1));
  EXPECT_EQ(field->toPlainText(), "Title");
  EXPECT_EQ(titleAt(0).text.size(), 500);
}

TEST_F(InspectorTitleTest, SlidersShowTheStoredValueClampAndMoveTheWholeSelectionAsOneStep) {
  editor->selectTextClip(title(0));
  for (std::size_t i : {1, 2}) editor->selectTextClip(title(i), VideoEditorSelecting::extending);
  editor->selectTextClip(title(0), VideoEditorSelecting::extending);
  ASSERT_EQ(column->sectionTextClipID(), title(0));
  EXPECT_FALSE(column->findChild<QLabel*>("inspectorTextLinked")->isVisibleTo(column.get()));
  auto* opacityValue = column->findChild<QWidget*>("inspectorSlider:OPACITY")->findChildren<QLabel*>().back();
  EXPECT_EQ(opacityValue->text(), "1.00");
  EXPECT_DOUBLE_EQ(column->titleOpacitySlider()->realValue(), 1);

  const auto depth = editor->undoDepth();
  auto* size = column->titleSizeSlider();
  size->setSliderDown(true);
  size->setRealValue(60);
  size->setRealValue(400);
  size->setSliderDown(false);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(titleAt(i).fontSize, 180) << i;
  EXPECT_EQ(column->findChild<QWidget*>("inspectorSlider:FONT SIZE")->findChildren<QLabel*>().back()->text(), "180.00");
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  editor->undo();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(titleAt(i).fontSize, 40) << i;
  EXPECT_DOUBLE_EQ(size->realValue(), 40);

  column->titleSpacingSlider()->setRealValue(-9);
  EXPECT_DOUBLE_EQ(titleAt(0).characterSpacing, -5);
  column->titleOpacitySlider()->setRealValue(0.25);
  EXPECT_DOUBLE_EQ(*titleAt(2).baseOpacity, 0.25);
}

TEST_F(InspectorTitleTest, FontColourShadowAndLinkWriteOrShowTheSectionsTitle) {
  editor->selectTextClip(title(2));
  auto* font = column->titleFontPicker();
  QStringList offered;
  for (int i = 0; i < font->count(); ++i) offered << font->itemText(i);
  EXPECT_EQ(offered, availableTextFontNames());
  EXPECT_EQ(offered.front(), "System");
  // A family that is not installed stays stored and is not offered.
  EXPECT_EQ(font->currentIndex(), -1);
  EXPECT_EQ(titleAt(2).fontName, "Not An Installed Family");
  // A colour the well cannot read shows white and stays until one is picked.
  EXPECT_EQ(textColorHex(column->titleColorWell()->color()), "#FFFFFF");
  column->titleColorWell()->click();
  EXPECT_EQ(titleAt(2).colorHex, "#12345");
  chosenColor = QColor::fromRgbF(1, 0.5, 0);
  column->titleColorWell()->click();
  EXPECT_EQ(textColorHex(*offeredColor), "#FFFFFF");
  EXPECT_EQ(titleAt(2).colorHex, "#FF8000");
  EXPECT_EQ(textColorHex(column->titleColorWell()->color()), "#FF8000");

  emit font->activated(0);
  EXPECT_EQ(titleAt(2).fontName, "System");
  column->titleShadowSwitch()->click();
  EXPECT_TRUE(titleAt(2).dropShadow);

  editor->selectTextClip(title(1));
  EXPECT_TRUE(column->findChild<QLabel*>("inspectorTextLinked")->isVisibleTo(column.get()));
  EXPECT_FALSE(column->titleShadowSwitch()->isChecked());
}

}  // namespace
