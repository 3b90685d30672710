// The workbench offscreen: its measures, the header's export control, the
// status row's buttons, the preview's crop gestures and the stored preview
// size, over a real editor on a temporary projects folder.
#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QMessageBox>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "app/media-editor/adjust/VideoEditorColorPanel.h"
#include "app/support/PoolWorkDrain.h"
#include "app/media-editor/adjust/VideoEditorCompressionKnob.h"
#include "app/media-editor/adjust/VideoEditorKeyframeGraph.h"
#include "app/media-editor/adjust/VideoEditorKeyframeSection.h"
#include "app/media-editor/adjust/VideoEditorLevelAutomation.h"
#include "app/media-editor/adjust/VideoEditorOutputMeters.h"
#include "app/media-editor/adjust/VideoEditorSoundPanel.h"
#include "app/media-editor/adjust/VideoEditorToneCurves.h"
#include "app/media-editor/workbench/VideoEditorFullscreenPreview.h"
#include "app/media-editor/workbench/VideoEditorPreviewArea.h"
#include "app/media-editor/workbench/VideoEditorProgressBar.h"
#include "app/media-editor/workbench/VideoEditorProjectsView.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/timeline/VideoEditorMarkerControls.h"
#include "app/media-editor/timeline/VideoEditorTextTimelineLane.h"
#include "app/media-editor/timeline/VideoEditorTimelineLane.h"
#include "app/media-editor/workbench/VideoEditorSideColumn.h"
#include "app/media-editor/workbench/VideoEditorStatusRow.h"
#include "app/media-editor/adjust/VideoEditorCaptionLane.h"
#include "app/media-editor/workbench/VideoEditorTimelineArea.h"
#include "app/platform/media/MediaComposition.h"
#include "app/media-editor/workbench/VideoEditorTimelineToolbar.h"
#include "app/media-editor/workbench/VideoEditorWorkbench.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchHeader.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/kit/dialogs/DestructiveMenuEntries.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/text/ModuleText.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "tests/app/support/MediaFixtures.h"
#include "tests/app/support/PointerHover.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/ModelFixture.h"
#include "app/kit/controls/TourAnchor.h"
#include "app/kit/cards/ModulePresentationControls.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorWorkbenchLayout, RegionsOfRadoRedozuzAndThePanel) {
  const auto full = workbenchRegions(true), panel = workbenchRegions(false);
  EXPECT_EQ(std::tuple(full.padding, full.viewerMinimumWidth, full.inspectorMinimumWidth, full.inspectorIdealWidth,
                       full.inspectorMaximumWidth, full.dragBandHeight),
            std::tuple(28, 460, 240, 290, 440, 0));
  EXPECT_EQ(std::tuple(panel.padding, panel.viewerMinimumWidth, panel.inspectorMinimumWidth, panel.inspectorIdealWidth,
                       panel.inspectorMaximumWidth, panel.dragBandHeight),
            std::tuple(22, 380, 220, 250, 440, 82));
}

TEST(VideoEditorWorkbenchLayout, ThePreviewFitsTheCropShapeShrunkByTheFraction) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    QSizeF area;
    double ratio, fraction;
    QSizeF expected;
  } cases[] = {
      {{1000, 500}, 16.0 / 9, 1, {888.889, 500}},  {{1000, 500}, 9.0 / 16, 1, {281.25, 500}},
      {{1000, 500}, 16.0 / 9, 0.5, {444.444, 250}}, {{1000, 500}, 16.0 / 9, 0.1, {355.556, 200}},
      {{1000, 500}, 16.0 / 9, 1.7, {888.889, 500}}, {{1000, 500}, 16.0 / 9, nan, {888.889, 500}},
      {{400, 1000}, 1, 1, {400, 400}},              {{0, 500}, 1, 1, {0, 0}},
      {{nan, 500}, 1, 1, {0, 0}},                   {{1000, 500}, 0, 1, {0, 0}},
  };
  for (const auto& c : cases) {
    const QSizeF size = fitPreviewSize(c.area, c.ratio, c.fraction);
    EXPECT_NEAR(size.width(), c.expected.width(), 0.001) << c.area.width() << " " << c.ratio << " " << c.fraction;
    EXPECT_NEAR(size.height(), c.expected.height(), 0.001) << c.area.width() << " " << c.ratio << " " << c.fraction;
  }
}

TEST(VideoEditorWorkbenchLayout, ExportSizesFollowTheCropShape) {
  using R = VideoEditorExportResolution;
  using A = VideoEditorCropAspect;
  const std::tuple<R, A, QSize> cases[] = {
      {R::uhd8K, A::widescreen, {7680, 4320}}, {R::uhd4K, A::widescreen, {3840, 2160}},
      {R::fullHD, A::widescreen, {1920, 1080}}, {R::hd, A::widescreen, {1280, 720}},
      {R::fullHD, A::vertical, {1080, 1920}},   {R::fullHD, A::cinema, {1920, 822}},
      {R::hd, A::cinema, {1280, 548}},          {R::uhd4K, A::portrait, {2160, 2700}},
      {R::fullHD, A::square, {1080, 1080}},
  };
  for (const auto& [resolution, aspect, size] : cases) {
    EXPECT_EQ(exportRenderSize(resolution, aspect), size) << label(resolution).toStdString();
  }
  EXPECT_EQ(wholePercent(0.999), 99);
  EXPECT_EQ(wholePercent(1.0), 100);
  EXPECT_EQ(wholePercent(0.4567), 45);
}

// A popover beside its button opens on the trailing side, and before the
// button only where the screen ends first.
TEST(VideoEditorWorkbenchLayout, PopoversOpenOnTheTrailingSideWhereTheScreenHasRoom) {
  const QRect screen(0, 0, 1000, 800);
  const struct {
    QRect anchor;
    QSize size;
    QRect screen;
    QPoint expected;
  } cases[] = {
      {{100, 400, 20, 20}, {300, 200}, screen, {126, 309}},   // room after the button
      {{674, 400, 20, 20}, {300, 200}, screen, {700, 309}},   // ends exactly at the screen's edge
      {{675, 400, 20, 20}, {300, 200}, screen, {369, 309}},   // a pixel too far: before it
      {{675, 400, 20, 20}, {300, 200}, QRect(), {701, 309}},  // no screen known
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trailingPopoverOrigin(c.anchor, c.size, c.screen, 6), c.expected) << c.anchor.x();
  }
}

class WorkbenchTest : public OrvantaTest::ClipEditFixture {
 protected:
  void SetUp() override { editor = start(); }
  void TearDown() override {
    workbench.reset();
    editor.reset();
    // A waveform or frame read the workbench started ends with the test.
    OrvantaTest::finishPoolWork();
  }
  VideoEditorWorkbench& make(bool full = false) {
    VideoEditorWorkbench::Dialogs dialogs;
    dialogs.chooseMedia = [this](QWidget*, bool audioOnly) -> QCoro::Task<QList<QUrl>> {
      chooserAudioOnly = audioOnly;
      co_return QList<QUrl>();
    };
    dialogs.chooseMovieDestination = [this](QWidget*) -> QCoro::Task<std::optional<QUrl>> {
      ++destinationAsked;
      co_return std::nullopt;
    };
    workbench = std::make_unique<VideoEditorWorkbench>(app(), *editor, full, dialogs);
    workbench->resize(1100, 720);
    workbench->show();
    return *workbench;
  }
  AppModel& app() {
    if (!appModel) {
      auto suite = UserDefaults::open(UserDefaults::standardSuiteName, temporary.path().toStdString());
      defaults = std::move(*suite);
      appModel = std::make_unique<AppModel>(*defaults);
    }
    return *appModel;
  }

  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> appModel;
  std::unique_ptr<VideoEditorModel> editor;
  std::unique_ptr<VideoEditorWorkbench> workbench;
  std::optional<bool> chooserAudioOnly;
  int destinationAsked = 0;
};

TEST_F(WorkbenchTest, TheSplitKeepsThePanesInTheirBoundsAndThePreviewFitsTheViewer) {
  for (bool full : {false, true}) {
    auto& bench = make(full);
    const auto regions = workbenchRegions(full);
    EXPECT_EQ(bench.viewerPane()->minimumWidth(), regions.viewerMinimumWidth);
    EXPECT_EQ(bench.inspectorPane()->minimumWidth(), regions.inspectorMinimumWidth);
    EXPECT_EQ(bench.inspectorPane()->maximumWidth(), 440);
    EXPECT_EQ(bench.layout()->contentsMargins().left(), regions.padding);
    // The preview takes the crop's shape inside the viewer.
    const QSize preview = bench.preview()->size();
    ASSERT_GT(preview.height(), 0);
    EXPECT_NEAR(double(preview.width()) / preview.height(), 16.0 / 9, 0.02);
    EXPECT_LE(preview.width(), bench.viewerPane()->width());
  }
}

TEST_F(WorkbenchTest, ThePreviewSizeIsStoredRawAndReadClamped) {
  auto& bench = make();
  const int full = bench.preview()->width();
  EXPECT_DOUBLE_EQ(bench.previewSizeFraction(), 1.0) << "absent: the whole pane";
  bench.setPreviewSizeFraction(0.1);
  EXPECT_DOUBLE_EQ(app().defaults().doubleValue(previewSizeFractionKey), 0.1);
  EXPECT_DOUBLE_EQ(bench.previewSizeFraction(), 0.4);
  EXPECT_NEAR(bench.preview()->width(), full * 0.4, 1.5);
  bench.setPreviewSizeFraction(1.7);
  EXPECT_DOUBLE_EQ(bench.previewSizeFraction(), 1.0);
}

TEST_F(WorkbenchTest, TheExportControlIsAMenuOfSizesOnlyInVideoModeWithVideo) {
  auto& bench = make();
  auto* header = bench.header();
  // The title and the switch carry their modes' symbols.
  auto* titleSymbol = header->findChild<QLabel*>(QStringLiteral("videoEditorTitleSymbol"));
  ASSERT_NE(titleSymbol, nullptr);
  const QImage videoSymbol = titleSymbol->pixmap().toImage();
  EXPECT_FALSE(videoSymbol.isNull());
  EXPECT_EQ(header->videoButton()->leadingSymbol(), QStringLiteral("film"));
  EXPECT_EQ(header->audioButton()->leadingSymbol(), QStringLiteral("waveform"));
  ASSERT_TRUE(header->exportUsesMenu());
  EXPECT_EQ(header->exportMenuTitles(),
            (QStringList{QStringLiteral("MP4 · 8K (HEVC) · 7680 × 4320"), QStringLiteral("MP4 · 4K · 3840 × 2160"),
                         QStringLiteral("MP4 · 1080p · 1920 × 1080"), QStringLiteral("MP4 · 720p · 1280 × 720")}));
  editor->setCropAspect(VideoEditorCropAspect::vertical);
  EXPECT_EQ(header->exportMenuTitles().at(2), QStringLiteral("MP4 · 1080p · 1080 × 1920"));
  // A video export asks where to write; the audio export has its own panel.
  bench.startExport(VideoEditorExportResolution::hd);
  EXPECT_EQ(destinationAsked, 1);
  header->audioButton()->click();
  EXPECT_TRUE(editor->isAudioMode());
  EXPECT_NE(titleSymbol->pixmap().toImage(), videoSymbol) << "the waveform in audio mode";
  EXPECT_FALSE(header->exportUsesMenu());
  EXPECT_EQ(header->addButton()->accessibleName(), QStringLiteral("Add Audio"));
  bench.startExport(std::nullopt);
  EXPECT_EQ(destinationAsked, 1) << "audio mode never opens the movie dialog";
  bench.chooseFiles();
  EXPECT_EQ(chooserAudioOnly, true);
  header->videoButton()->click();
  EXPECT_FALSE(editor->isAudioMode());
  EXPECT_EQ(header->addButton()->accessibleName(), QStringLiteral("Add Media"));
}

TEST_F(WorkbenchTest, TheStatusRowOffersWhatTheEditorCanDoNow) {
  auto& bench = make();
  auto* row = bench.statusRow();
  // The seeded clips name files that do not exist: one item a clip.
  ASSERT_FALSE(row->missingMedia()->isHidden());
  row->missingMedia()->menu()->aboutToShow();
  EXPECT_EQ(row->missingMedia()->menu()->actions().size(), 5);
  // A save that ran: its status, without Retry Save.
  ASSERT_TRUE(editor->saveProjectNow());
  row->refresh();
  EXPECT_FALSE(row->saveStatus()->isHidden());
  EXPECT_TRUE(row->retrySave()->isHidden());
  // The folder turned into a file: the save fails and Retry Save shows,
  // whatever words the status uses.
  std::filesystem::remove_all(root);
  std::ofstream(root) << "not a folder";
  EXPECT_FALSE(editor->saveProjectNow());
  EXPECT_TRUE(editor->saveFailed());
  EXPECT_FALSE(row->retrySave()->isHidden());
  // Retry goes to the save worker: the click returns with the save under
  // way, and once the folder can be made again it lands.
  std::filesystem::remove(root);
  row->retrySave()->click();
  EXPECT_EQ(editor->saveStatus(), QStringLiteral("Saving\u2026"));
  EXPECT_TRUE(row->retrySave()->isHidden());
  OrvantaTest::waitForSaves(*editor);
  EXPECT_FALSE(editor->saveFailed());
  EXPECT_TRUE(std::filesystem::exists(root / "projects.json"));
  EXPECT_TRUE(row->retrySave()->isHidden());
}

// The triangle of Locate Missing Media is drawn in the row's ink of the
// appearance shown, also after a switch with offline clips listed.
TEST_F(WorkbenchTest, TheMissingMediaTriangleTakesTheInkOfASwitchedAppearance) {
  auto& bench = make();
  auto* missing = bench.statusRow()->missingMedia();
  ASSERT_FALSE(missing->isHidden());
  const auto inkIsLight = [&] {
    const QImage drawn = missing->icon().pixmap(12, 12).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor strongest(Qt::transparent);
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        if (drawn.pixelColor(x, y).alpha() > strongest.alpha()) strongest = drawn.pixelColor(x, y);
      }
    }
    EXPECT_GT(strongest.alpha(), 0) << "a triangle is drawn";
    return strongest.lightnessF() > 0.5;
  };
  for (const bool dark : {!app().usesDarkDesktopAppearance(), app().usesDarkDesktopAppearance()}) {
    app().setUsesDarkDesktopAppearance(dark);
    EXPECT_EQ(inkIsLight(), dark) << (dark ? "dark" : "light");
  }
}

// A long status stays on one line: cut with an ellipsis where the row has
// no room, whole where it has, and it never widens the row.
TEST_F(WorkbenchTest, ALongPreparationStatusIsCutOnlyWhereTheRowEnds) {
  auto& bench = make();
  auto* row = bench.statusRow();
  auto* status = dynamic_cast<ElidedLineLabel*>(row->statusText());
  ASSERT_NE(status, nullptr);
  status->setText(QStringLiteral("Importing a.mov\u2026"));
  status->show();
  const int least = row->minimumSizeHint().width();
  row->layout()->activate();
  EXPECT_EQ(status->shownText(), status->text()) << "a short status is whole";
  status->setText(QStringLiteral("Importing %1.mov\u2026").arg(QString(300, u'n')));
  EXPECT_EQ(row->minimumSizeHint().width(), least);
  row->layout()->activate();
  EXPECT_LE(status->geometry().right(), row->width());
  EXPECT_TRUE(status->shownText().endsWith(QChar(0x2026)));
  EXPECT_LT(status->shownText().size(), status->text().size());
}

// After a load that read nothing, Open Backup shows while the backup reads,
// and its click opens the backup's projects.
TEST_F(WorkbenchTest, TheStatusRowOffersTheBackupOfAnUnreadableArchive) {
  editor.reset();
  std::filesystem::copy_file(root / "projects.json", root / "projects.backup.json",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(root / "projects.json", std::ios::binary | std::ios::trunc) << "{ not an archive";
  editor = restart();
  ASSERT_TRUE(editor->canOpenBackup());
  auto& bench = make();
  auto* row = bench.statusRow();
  EXPECT_FALSE(row->openBackup()->isHidden());
  row->openBackup()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->canOpenBackup(); }, 10000));
  EXPECT_TRUE(row->openBackup()->isHidden());
  EXPECT_EQ(editor->projectName(), QStringLiteral("Clip edits"));
  OrvantaTest::waitForSaves(*editor);
  EXPECT_FALSE(editor->saveFailed());
  EXPECT_TRUE(std::filesystem::exists(root / "projects.json.corrupt"));
}

TEST_F(WorkbenchTest, PinchDragAndDoubleClickCropTheSelectedVideoClip) {
  auto& bench = make();
  auto* preview = bench.preview();
  editor->selectClip(id(*editor, 0));
  preview->resetGestureStart();
  preview->pinch(2);
  EXPECT_DOUBLE_EQ(editor->previewScale(), 2);
  preview->pinch(9);
  EXPECT_DOUBLE_EQ(editor->previewScale(), 4) << "clamped";
  preview->endPinch();
  EXPECT_DOUBLE_EQ(preview->gestureStartScale(), 4) << "the next pinch starts from the clamped scale";
  EXPECT_DOUBLE_EQ(clip(*editor, 0).cropScale, 4);
  const auto steps = editor->undoDepth();
  // A drag across the whole width moves the offset one frame, within bounds.
  preview->pan(QPointF(preview->width() * 0.25, 0));
  EXPECT_NEAR(editor->previewOffset().x, 0.25, 0.01);
  preview->endPan();
  EXPECT_FALSE(preview->isPanning());
  EXPECT_EQ(editor->undoDepth(), steps + 1);
  QTest::mouseDClick(preview, Qt::LeftButton, Qt::NoModifier, preview->rect().center());
  EXPECT_DOUBLE_EQ(clip(*editor, 0).cropScale, 1);
  EXPECT_DOUBLE_EQ(preview->gestureStartScale(), 1);
  // The locked track's clip stays as it is.
  editor->selectClip(id(*editor, 3));
  preview->pinch(2);
  preview->endPinch();
  EXPECT_DOUBLE_EQ(clip(*editor, 3).cropScale, 1);
  // An audio clip is no crop target.
  editor->selectClip(id(*editor, 4));
  const auto before = editor->undoDepth();
  preview->pinch(2);
  preview->endPinch();
  EXPECT_EQ(editor->undoDepth(), before);
}

}  // namespace

namespace {

TEST_F(WorkbenchTest, TheSizePopoverShowsTheClampedShareAndFitsAgain) {
  auto& bench = make();
  app().defaults().set(previewSizeFractionKey, 0.25);
  bench.showPreviewSizing();
  auto* sizing = bench.previewSizing();
  ASSERT_TRUE(sizing);
  auto* percent = sizing->findChild<QLabel*>(QStringLiteral("previewSizePercent"));
  auto* slider = sizing->findChild<QSlider*>(QStringLiteral("previewSizeSlider"));
  EXPECT_EQ(percent->text(), QStringLiteral("40%"));
  EXPECT_EQ(slider->value(), 40);
  slider->setValue(75);
  EXPECT_DOUBLE_EQ(app().defaults().doubleValue(previewSizeFractionKey), 0.75);
  EXPECT_EQ(percent->text(), QStringLiteral("75%"));
  sizing->findChild<QPushButton*>(QStringLiteral("previewSizeFit"))->click();
  EXPECT_DOUBLE_EQ(app().defaults().doubleValue(previewSizeFractionKey), 1.0);
  EXPECT_EQ(slider->value(), 100);
}

// Open popovers follow a switch of appearance: the size popover's note in the
// secondary ink of its own surface, the range form on the new surface.
TEST_F(WorkbenchTest, OpenPopoversFollowASwitchOfAppearance) {
  app().setUsesDarkDesktopAppearance(true);
  auto& bench = make();
  bench.showPreviewSizing();
  auto* note = bench.previewSizing()->findChild<QLabel*>(QStringLiteral("previewSizeNote"));
  ASSERT_NE(note, nullptr);
  bench.showRangeEditor();
  ASSERT_TRUE(bench.rangeEditor());
  for (const bool dark : {true, false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    app().setUsesDarkDesktopAppearance(dark);
    // The range form, open beside it, takes the new surface too.
    EXPECT_EQ(bench.rangeEditor()->palette().color(QPalette::Window).rgb(),
              DesktopDashboardPalette::forDarkAppearance(dark).surface.rgb());
    const QColor shown = note->palette().color(QPalette::WindowText);
    EXPECT_EQ(shown.rgb(), DesktopDashboardPalette::forDarkAppearance(dark).ink.rgb());
    EXPECT_NEAR(shown.alphaF(), 0.55, 0.01);
  }
}

// Popovers are windows of their own: kept inside the screen at its edge,
// drawn in the desktop's palette rather than the light default.
TEST_F(WorkbenchTest, PopoversStayOnTheirScreenInTheDesktopPalette) {
  auto& bench = make();
  const QRect area = bench.screen()->availableGeometry();
  bench.window()->move(area.right() - bench.window()->width() / 2, area.bottom() - bench.window()->height() / 2);
  bench.window()->show();
  bench.showAllProjects();
  bench.showPreviewSizing();
  const auto& desktop = DesktopDashboardPalette::forDarkAppearance(app().usesDarkDesktopAppearance());
  for (QWidget* popover : {bench.allProjects(), bench.previewSizing()}) {
    ASSERT_TRUE(popover);
    // The offscreen platform adds a 2-pixel frame to every window, popups too.
    EXPECT_TRUE(area.adjusted(-2, -2, 2, 2).contains(popover->frameGeometry())) << popover->objectName().toStdString();
    const QImage drawn = popover->grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(2, drawn.height() - 3)).rgb(), desktop.surface.rgb()) << popover->objectName().toStdString();
  }
}

// Drawn by the default style, a translucent button colour came out as an
// opaque black block under black text. A disabled button dims.
TEST_F(WorkbenchTest, ThePopoversButtonsAreReadableOnTheirOwnBackground) {
  const auto luminance = [](QRgb pixel) {
    const auto channel = [](int value) {
      const double c = value / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
  };
  const auto contrast = [&](QRgb a, QRgb b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  for (const bool dark : {false, true}) {
    app().setUsesDarkDesktopAppearance(dark);
    auto& bench = make();
    bench.window()->show();
    int disabled = 0;
    bench.showPreviewSizing();
    bench.showRangeEditor();
    const auto& desktop = DesktopDashboardPalette::forDarkAppearance(dark);
    int checked = 0;
    for (QWidget* popover : {bench.previewSizing(), bench.rangeEditor()}) {
      ASSERT_TRUE(popover);
      for (auto* button : popover->findChildren<QPushButton*>()) {
        const QImage drawn = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The commonest colour is the button's face, the farthest from it its text.
        std::map<QRgb, int> counts;
        for (int y = 0; y < drawn.height(); ++y) {
          for (int x = 0; x < drawn.width(); ++x) ++counts[drawn.pixel(x, y)];
        }
        const QRgb face = std::ranges::max_element(counts, {}, &std::pair<const QRgb, int>::second)->first;
        double text = 1;
        for (const auto& [pixel, count] : counts) text = std::max(text, contrast(face, pixel));
        const std::string name = (dark ? "dark " : "light ") + button->text().toStdString();
        if (button->isEnabled()) {
          EXPECT_GE(text, 4.5) << name;
        } else {
          // Dimmed as the desktop's disabled buttons, still there.
          EXPECT_LT(text, 4.5) << name << ": a disabled button drawn like an enabled one";
          EXPECT_GT(text, 1.3) << name;
          ++disabled;
        }
        EXPECT_LT(contrast(face, desktop.surface.rgb()), 3.0) << name << ": the face stays near the surface, no dark block";
        ++checked;
      }
    }
    EXPECT_GE(checked, 2);
    EXPECT_GE(disabled, 1) << "the range editor's Loop Range waits for a range";
  }
}

// The inspector scrolls behind the desktop's thin handle in the pane's ink,
// never the style's light track and arrows (white squares on the dark pane).
TEST_F(WorkbenchTest, TheInspectorScrollsBehindAThinHandleInEitherTheme) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    app().setUsesDarkDesktopAppearance(dark);
    auto& bench = make();
    bench.resize(1100, 360);
    auto* scroll = bench.findChild<QScrollArea*>(QStringLiteral("videoEditorInspectorScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->isVisible(); }, 5000));
    EXPECT_LE(bar->width(), 8);
    const QImage drawn = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int light = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        const QRgb pixel = drawn.pixel(x, y);
        if (qAlpha(pixel) > 200 && qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200) ++light;
      }
    }
    EXPECT_EQ(light, 0) << "no light block of the style's own";
    // The timeline's lanes scroll behind the same handle once they outgrow it.
    auto* lanes = bench.findChild<QScrollArea*>(QStringLiteral("videoEditorTimelineScroll"));
    ASSERT_NE(lanes, nullptr);
    EXPECT_LE(lanes->verticalScrollBar()->sizeHint().width(), 8);
  }
}

// Its own palette only blackened the window: the readout was black on black.
TEST_F(WorkbenchTest, TheFullscreenReadoutIsLightOnTheBlackPanel) {
  auto& bench = make();
  bench.presentFullscreenPreview();
  auto* controller = bench.fullscreenPreviewController();
  ASSERT_TRUE(controller && controller->panel());
  QLabel* readout = nullptr;
  for (auto* label : controller->view()->findChildren<QLabel*>()) {
    if (label->text().contains(u'/')) readout = label;
  }
  ASSERT_TRUE(readout);
  const QImage drawn = readout->grab().toImage();
  int brightest = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) brightest = std::max(brightest, qGray(drawn.pixel(x, y)));
  }
  EXPECT_GT(brightest, 150);
}

// On the black panel the exit button stands on a dark plate and the play
// button on a faint light disc.
TEST_F(WorkbenchTest, TheFullscreenButtonsStandOnTheirGrounds) {
  auto& bench = make();
  bench.presentFullscreenPreview();
  auto* controller = bench.fullscreenPreviewController();
  ASSERT_TRUE(controller && controller->panel());
  auto* exit = controller->view()->findChild<HoverButton*>(QStringLiteral("fullscreenPreviewExit"));
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->groundColor(), QColor::fromRgbF(0, 0, 0, 0.56F));
  // With nothing to play the disc is dimmed as the button is.
  const HoverButton* play = controller->view()->playButton();
  const QColor disc = play->groundColor();
  EXPECT_EQ(disc.rgb(), QColor(Qt::white).rgb());
  EXPECT_NEAR(disc.alphaF(), 0.12 * (play->isEnabled() ? 1 : HoverButton::disabledOpacity), 0.002);
}

TEST_F(WorkbenchTest, TheCornersOfferFullscreenAndTheCropAspects) {
  auto& bench = make();
  auto* preview = bench.preview();
  EXPECT_TRUE(preview->fullscreenButton()->isEnabled());
  EXPECT_EQ(preview->cropAspectMenu()->text(), QStringLiteral("100% CROP 16:9"));
  preview->cropAspectMenu()->menu()->aboutToShow();
  const auto items = preview->cropAspectMenu()->menu()->actions();
  ASSERT_EQ(items.size(), 8);
  int checked = 0;
  for (auto* item : items) {
    checked += item->isChecked();
    // The check marks the current shape; the others carry the frame symbol.
    EXPECT_EQ(item->icon().isNull(), item->isChecked()) << item->text().toStdString();
  }
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(items.front()->text(), QStringLiteral("21:9"));
  const auto steps = editor->undoDepth();
  items.at(1)->trigger();  // the aspect already chosen
  EXPECT_EQ(editor->undoDepth(), steps);
  items.back()->trigger();
  EXPECT_EQ(editor->cropAspect(), VideoEditorCropAspect::vertical);
  EXPECT_EQ(preview->cropAspectMenu()->text(), QStringLiteral("100% CROP 9:16"));
  EXPECT_LT(preview->width(), preview->height()) << "the preview takes the new shape";
}

// The count followed the title three spaces on: it stands at the trailing
// end, beside the chevron, however wide the link is.
TEST_F(WorkbenchTest, TheProjectsLinkPutsItsCountBesideTheChevron) {
  auto& bench = make();
  auto* link = bench.findChild<HoverButton*>(QStringLiteral("videoEditorAllProjects"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), QStringLiteral("All Projects"));
  EXPECT_EQ(link->trailingText(), QLocale().toString(qlonglong(editor->savedProjectCount())));
  link->resize(320, link->sizeHint().height());
  QImage drawn(link->size(), QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  link->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  const auto inkBetween = [&](int from, int to) {
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = from; x < to; ++x) inked += qAlpha(drawn.pixel(x, y)) > 80;
    }
    return inked;
  };
  const int chevron = 320 - 14;
  EXPECT_GT(inkBetween(chevron - 6 - 20, chevron - 2), 0) << "the count beside the chevron";
  EXPECT_EQ(inkBetween(160, chevron - 6 - 30), 0) << "nothing in the flexible space";
}

// Both modes looked alike: nothing showed which one was on.
TEST_F(WorkbenchTest, TheModeSwitchMarksTheModeShown) {
  auto& bench = make();
  const auto ground = [](QWidget* button) {
    QImage drawn(button->size(), QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    {
      QPainter painter(&drawn);
      button->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    return qGray(drawn.pixel(3, drawn.height() / 2));
  };
  for (const bool audio : {false, true}) {
    editor->setAudioMode(audio);
    QApplication::processEvents();
    QWidget* shown = audio ? bench.header()->audioButton() : bench.header()->videoButton();
    QWidget* other = audio ? bench.header()->videoButton() : bench.header()->audioButton();
    EXPECT_LT(ground(shown), ground(other) - 15) << (audio ? "audio" : "video") << " mode: its button lies on a ground";
  }
}

// The rows' buttons kept the light ink of a dark surface: the open mark and
// the trash were near-white on the light theme's white popover.
TEST_F(WorkbenchTest, TheProjectRowsButtonsShowOnThePopoversSurfaceInEitherTheme) {
  for (const bool dark : {false, true}) {
    app().setUsesDarkDesktopAppearance(dark);
    auto& bench = make();
    bench.window()->show();
    bench.showAllProjects();
    ASSERT_TRUE(bench.allProjects());
    const QColor surface = bench.allProjects()->palette().color(QPalette::Window);
    int checked = 0;
    for (auto* row : bench.allProjects()->findChildren<QWidget*>(QStringLiteral("videoEditorProjectRow"))) {
      for (auto* button : row->findChildren<HoverButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        QImage drawn(button->size(), QImage::Format_ARGB32);
        drawn.fill(surface);
        {
          QPainter painter(&drawn);
          // The button's own mark, not the labels laid in it.
          button->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
        }
        int farthest = 0;
        for (int y = 0; y < drawn.height(); ++y) {
          for (int x = 0; x < drawn.width(); ++x) farthest = std::max(farthest, std::abs(qGray(drawn.pixel(x, y)) - qGray(surface.rgb())));
        }
        // The mark's ink laid whole on the surface: what its strongest pixel can reach.
        QImage ink(1, 1, QImage::Format_ARGB32);
        ink.fill(surface);
        {
          QPainter painter(&ink);
          painter.fillRect(ink.rect(), button->titleColor());
        }
        const int whole = std::abs(qGray(ink.pixel(0, 0)) - qGray(surface.rgb()));
        EXPECT_GT(whole, 80) << (dark ? "dark " : "light ") << button->accessibleName().toStdString();
        EXPECT_GT(farthest, whole * 4 / 5) << (dark ? "dark " : "light ") << button->accessibleName().toStdString();
        ++checked;
      }
    }
    EXPECT_GE(checked, 2) << "the open mark and the trash";
    bench.allProjects()->hide();
  }
}

// The corner controls over a flat picture of `backdrop`: the grey of the
// backing beside the left edge, and the brightest grey of the label.
std::pair<double, double> cornerControlOver(QWidget& control, const QColor& backdrop) {
  QImage picture(control.size(), QImage::Format_ARGB32);
  picture.fill(backdrop);
  {
    QPainter painter(&picture);
    control.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  const double backing = qGray(picture.pixel(5, picture.height() / 2)) / 255.0;
  double brightest = 0;
  for (int y = 2; y < picture.height() - 2; ++y) {
    for (int x = 6; x < picture.width() - 6; ++x) brightest = std::max(brightest, qGray(picture.pixel(x, y)) / 255.0);
  }
  return {backing, brightest};
}

// They were dark and bare over the picture: a black frame hid the label,
// and in the light theme the glyph took the editor's dark ink.
TEST_F(WorkbenchTest, TheCornerControlsReadOnABlackAndOnAWhitePictureInEitherTheme) {
  for (const bool dark : {false, true}) {
    app().setUsesDarkDesktopAppearance(dark);
    auto* preview = make().preview();
    for (QWidget* control : std::initializer_list<QWidget*>{preview->cropAspectMenu(), preview->fullscreenButton()}) {
      ASSERT_FALSE(control->size().isEmpty());
      for (const QColor& backdrop : {QColor(Qt::black), QColor(Qt::white)}) {
        const auto [backing, brightest] = cornerControlOver(*control, backdrop);
        const std::string name = (dark ? "dark " : "light ") + control->objectName().toStdString() + " over " +
                                 backdrop.name().toStdString();
        EXPECT_LT(backing, 0.6) << name << ": a dark backing";
        EXPECT_GT(brightest - backing, 0.3) << name << ": a light label on it";
      }
    }
  }
}

TEST_F(WorkbenchTest, TheFullscreenTransportHidesASecondAfterThePointerRestsAndStaysWhileScrubbing) {
  auto& bench = make();
  bench.setClock(clock);
  bench.presentFullscreenPreview();
  auto* controller = bench.fullscreenPreviewController();
  ASSERT_TRUE(controller && controller->panel());
  EXPECT_TRUE(controller->panel()->isVisible());
  EXPECT_EQ(controller->panel()->windowTitle(), QStringLiteral("Video fullscreen preview"));
  auto* view = controller->view();
  EXPECT_TRUE(view->controlsAreVisible());
  clock->advance(0.9);
  view->revealControls();  // the pointer moved
  clock->advance(0.9);
  EXPECT_TRUE(view->controlsAreVisible());
  clock->advance(0.2);
  EXPECT_FALSE(view->controlsAreVisible());
  // A scrub on the bar brings it back and keeps it past the delay.
  view->position()->onEditingChanged(true);
  ASSERT_TRUE(editor->isScrubbing());
  EXPECT_TRUE(view->controlsAreVisible());
  clock->advance(3);
  EXPECT_TRUE(view->controlsAreVisible());
  view->position()->onEditingChanged(false);
  clock->advance(1.01);
  EXPECT_FALSE(view->controlsAreVisible());
  // The picture keeps the crop's shape; the second press reuses the window.
  const QRect picture = view->pictureRect();
  EXPECT_NEAR(double(picture.width()) / picture.height(), 16.0 / 9, 0.01);
  QWidget* first = controller->panel();
  controller->dismiss();
  EXPECT_FALSE(first->isVisible());
  bench.presentFullscreenPreview();
  EXPECT_EQ(controller->panel(), first);
  EXPECT_TRUE(first->isVisible());
  // Audio mode takes it away.
  editor->setAudioMode(true);
  EXPECT_FALSE(first->isVisible());
}

}  // namespace

namespace {

class ProjectsViewTest : public OrvantaTest::ClipEditFixture {};

// The header's chevron is a plain hover button, the chevron alone, that
// opens the one-item menu below itself.
TEST_F(ProjectsViewTest, TheDuplicateMenuIsAChevronThatOpensItsItem) {
  auto editor = start();
  VideoEditorProjectsView view(*editor, {}, {});
  view.resize(440, 360);
  view.show();
  HoverButton* more = nullptr;
  for (auto* button : view.findChildren<HoverButton*>()) {
    if (button->accessibleName() == QStringLiteral("Duplicate Project")) more = button;
  }
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->leadingSymbol(), QStringLiteral("chevron.down"));
  EXPECT_TRUE(more->text().isEmpty());
  EXPECT_TRUE(more->trailingSymbol().isEmpty());
  auto* menu = more->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  more->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Duplicate Project"));
  menu->hide();
}

// A row's name takes the hover colour with the row under the pointer, in
// either ink.
TEST_F(ProjectsViewTest, ARowsNameLightsUnderThePointer) {
  for (const QColor ink : {QColor(Qt::black), QColor(Qt::white)}) {
    auto editor = start();
    VideoEditorProjectsView view(*editor, {}, {});
    QPalette palette = view.palette();
    palette.setColor(QPalette::WindowText, ink);
    view.setPalette(palette);
    auto* mark = view.findChild<HoverButton*>(QStringLiteral("openProjectMark"));
    ASSERT_NE(mark, nullptr);
    auto* name = mark->findChild<QLabel*>(QStringLiteral("projectName"));
    ASSERT_NE(name, nullptr);
    const QColor rest = name->palette().color(QPalette::WindowText);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(mark, &enter);
    EXPECT_EQ(name->palette().color(QPalette::WindowText), ink) << ink.name().toStdString();
    EXPECT_NE(rest, ink) << ink.name().toStdString();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(mark, &leave);
    EXPECT_EQ(name->palette().color(QPalette::WindowText), rest) << ink.name().toStdString();
  }
}

// A row writes its last change as an abbreviated date and a short time,
// marks the open project in the accent, and its trash is red.
TEST_F(ProjectsViewTest, RowsWriteTheDateAbbreviatedAndMarkTheOpenProject) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale before = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  EXPECT_TRUE(projectUpdatedText(QDateTime(QDate(2027, 1, 5), QTime(12, 0), Qt::UTC))
                  .startsWith(QStringLiteral("Jan 5, 2027")));
  icu::Locale::setDefault(before, status);

  auto editor = start();
  VideoEditorProjectsView view(*editor, {}, {});
  QPalette palette = view.palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(10, 120, 240));
  view.setPalette(palette);
  auto* mark = view.findChild<HoverButton*>(QStringLiteral("openProjectMark"));
  auto* trash = view.findChild<HoverButton*>(QStringLiteral("projectTrash"));
  auto* subtitle = view.findChild<QLabel*>(QStringLiteral("projectsSubtitle"));
  ASSERT_TRUE(mark && trash && subtitle);
  EXPECT_EQ(mark->titleColor().rgb(), QColor(10, 120, 240).rgb());
  EXPECT_EQ(trash->titleColor().rgb(), systemRed().rgb());
  EXPECT_NEAR(trash->titleColor().alphaF(), 0.72, 0.01);
  EXPECT_NEAR(subtitle->palette().color(QPalette::WindowText).alphaF(), 0.45, 0.01);
  // The details inside the row's button draw in the role they inherit from it.
  for (auto* details : view.findChildren<QLabel*>(QStringLiteral("projectDetails")))
    EXPECT_NEAR(details->palette().color(details->foregroundRole()).alphaF(), 0.42, 0.01) << details->text().toStdString();
  // The open project's check in its filled circle; "New Project" filled
  // with the accent, its plus beside it.
  EXPECT_EQ(mark->leadingSymbol(), QStringLiteral("checkmark.circle.fill"));
  auto* create = view.findChild<HoverButton*>(QStringLiteral("videoEditorNewProject"));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->leadingSymbol(), QStringLiteral("plus"));
  EXPECT_EQ(create->text(), QStringLiteral("New Project"));
  EXPECT_EQ(create->groundColor().rgb(), QColor(10, 120, 240).rgb());
  // The row is a rounded rectangle: its corner shows the ground beneath.
  auto* row = view.findChild<QWidget*>(QStringLiteral("videoEditorProjectRow"));
  ASSERT_NE(row, nullptr);
  row->resize(300, 60);
  QImage drawn(row->size(), QImage::Format_ARGB32);
  drawn.fill(Qt::white);
  row->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white)) << "a square corner";
  EXPECT_LT(drawn.pixelColor(150, 2).lightness(), 250) << "the fill reaches the top edge away from the corners";
}

// A long name ends in "…" before the trash button; the details are five
// texts 7 points apart.
TEST_F(ProjectsViewTest, ALongNameIsCutWithAnEllipsisAndTheDetailsStand7PointsApart) {
  auto editor = start();
  editor->setProjectName(QStringLiteral("A very long project name that goes on and on past the row's end"));
  VideoEditorProjectsView view(*editor, {}, {});
  view.resize(440, 360);
  view.show();
  auto* row = view.findChild<QWidget*>(QStringLiteral("videoEditorProjectRow"));
  ASSERT_NE(row, nullptr);
  auto* name = row->findChild<ElidedLineLabel*>(QStringLiteral("projectName"));
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return name->width() > 0 && row->width() > 0; }, 5000));
  EXPECT_EQ(name->text(), editor->projectName());
  EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
  auto* trash = row->findChild<HoverButton*>(QStringLiteral("projectTrash"));
  EXPECT_LE(name->mapTo(row, QPoint(name->width(), 0)).x(), trash->x());
  auto details = row->findChildren<QLabel*>(QStringLiteral("projectDetails"));
  ASSERT_EQ(details.size(), 5);
  std::ranges::sort(details, {}, [](QLabel* label) { return label->x(); });
  EXPECT_EQ(details[1]->text(), QStringLiteral("\u00b7"));
  EXPECT_EQ(details[3]->text(), QStringLiteral("\u00b7"));
  for (int i = 0; i + 1 < 5; ++i) EXPECT_EQ(details[i + 1]->x() - (details[i]->x() + details[i]->width()), 7) << i;
}

TEST_F(ProjectsViewTest, ListsNewestFirstAndOpensCreatesAndDeletesOnTheRealStore) {
  auto editor = start();
  int dismissed = 0;
  std::optional<bool> answer;
  VideoEditorProjectsView view(*editor, [&] { ++dismissed; }, [&](QWidget*, const QString&) -> QCoro::Task<bool> { co_return *answer; });
  EXPECT_EQ(view.rowNames(), QStringList{QStringLiteral("Clip edits")});
  const QUuid first = editor->currentProjectID();
  clock->advance(5);
  view.createProject();
  // The new project opens, and the list closes, once the open one is saved on a worker.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->currentProjectID() != first; }, 10000));
  EXPECT_EQ(dismissed, 1);
  // Both were dated at the switch; the new one, captured later, is newer.
  clock->advance(5);
  editor->captureCurrentProject();
  view.reload();
  ASSERT_EQ(view.rowNames().size(), 2);
  EXPECT_EQ(view.rowNames().front(), QStringLiteral("Untitled Project")) << "the newest first";
  view.openProject(first);
  EXPECT_EQ(editor->currentProjectID(), first);
  EXPECT_EQ(dismissed, 2);
  // The trash asks first; a refusal keeps the project.
  answer = false;
  view.deleteProject(first, QStringLiteral("Clip edits"));
  EXPECT_EQ(editor->savedProjectSummaries().size(), 2u);
  answer = true;
  view.deleteProject(first, QStringLiteral("Clip edits"));
  EXPECT_EQ(editor->savedProjectSummaries().size(), 1u);
  EXPECT_NE(editor->currentProjectID(), first) << "the newest left opens";
  EXPECT_EQ(dismissed, 2) << "deleting keeps the list open";
  // Written to the folder, as a restart reads it.
  ASSERT_TRUE(editor->saveProjectNow());
  auto again = restart();
  EXPECT_EQ(again->savedProjectSummaries().size(), 1u);
}

// New Project saves the open project first: while that save fails the list
// stays open beside its error and no project is made.
TEST_F(ProjectsViewTest, NewProjectKeepsTheListOpenWhileTheOpenProjectCannotBeSaved) {
  auto editor = start();
  int dismissed = 0;
  VideoEditorProjectsView view(*editor, [&] { ++dismissed; }, {});
  const QUuid first = editor->currentProjectID();
  std::filesystem::remove(root / "projects.json");
  std::filesystem::create_directory(root / "projects.json");
  clock->advance(1);
  view.createProject();
  EXPECT_EQ(dismissed, 0) << "not before the save ended";
  const auto saveError = [&] {
    return editor->feedback() && editor->feedback()->startsWith(QStringLiteral("Could not save project: "));
  };
  ASSERT_TRUE(QTest::qWaitFor(saveError, 10000));
  EXPECT_TRUE(editor->saveFailed());
  EXPECT_EQ(dismissed, 0);
  EXPECT_EQ(editor->currentProjectID(), first);
  EXPECT_EQ(editor->savedProjectSummaries().size(), 1u);
  // Once it can be saved the next press opens the new project and closes the list.
  std::filesystem::remove(root / "projects.json");
  view.createProject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed == 1; }, 10000));
  EXPECT_NE(editor->currentProjectID(), first);
}

TEST_F(ProjectsViewTest, ALongListMakesRowsOnlyAsItScrollsToThem) {
  auto seed = project();
  std::vector<VideoEditorSavedProject> projects;
  for (int i = 0; i < 300; ++i) {
    auto copy = seed;
    copy.id = QUuid::createUuid();
    copy.name = QStringLiteral("Project %1").arg(i);
    // Newest last in the file, first in the list; the newest is open.
    copy.updatedAt = seed.updatedAt.addSecs(i);
    projects.push_back(std::move(copy));
  }
  std::filesystem::create_directories(root);
  std::ofstream(root / "projects.json", std::ios::binary) << *encodeArchive({1, projects.back().id, projects});
  auto editor = restart();
  ASSERT_EQ(editor->savedProjectSummaries().size(), 300u);

  QWidget popover;
  popover.resize(440, 360);
  auto* layout = new QVBoxLayout(&popover);
  auto* view = new VideoEditorProjectsView(*editor, {}, {}, &popover);
  layout->addWidget(view);
  popover.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
  const auto made = [&] { return view->rowNames().size(); };
  EXPECT_LE(made(), qsizetype(2 * VideoEditorProjectsView::rowBatch));
  ASSERT_FALSE(view->rowNames().isEmpty());
  EXPECT_EQ(view->rowNames().front(), QStringLiteral("Project 299")) << "the newest first, as before";

  // Scrolled to the end of what is made: the next rows come, in order.
  auto* scroll = view->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  const auto before = made();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  ASSERT_TRUE(QTest::qWaitFor([&] { return made() > before; }, 5000));
  EXPECT_LT(made(), 300);
  const auto names = view->rowNames();
  EXPECT_EQ(names.at(before), QStringLiteral("Project %1").arg(299 - before));

  // A change to the list starts again from its top.
  editor->deleteProject(projects[299].id);
  EXPECT_LE(made(), qsizetype(2 * VideoEditorProjectsView::rowBatch));
  EXPECT_EQ(view->rowNames().front(), QStringLiteral("Project 298"));
}



TEST(VideoEditorWorkbenchLayout, TimelineHeightAndZooms) {
  EXPECT_EQ(timelineHeight(false, false, 2), 208);
  EXPECT_EQ(timelineHeight(false, true, 4), 406);
  EXPECT_EQ(timelineHeight(true, false, 1), 208);
  EXPECT_EQ(timelineHeight(false, false, 3), 288);
  EXPECT_EQ(pinchZoom(4, 10), 32);
  EXPECT_EQ(pinchZoom(1, 0.2), 0.5);
  EXPECT_EQ(pinchZoom(2, 1.5), 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::tuple<double, double, double, double> selections[] = {
      {100, 0, 2, 32}, {100, 0, 10, 8}, {100, 0, 100, 0.8}, {100, 5, 5, 32}, {2, 1, 1, 16}, {nan, 0, 1, 0.5}};
  for (const auto& [extent, start, end, zoom] : selections) {
    EXPECT_DOUBLE_EQ(selectionZoom(extent, start, end), zoom) << extent << " " << start << " " << end;
  }
}

// The timeline of the workbench over the real editor: the fixture's three
// video clips on V1, one on the locked V2, one audio clip on A1.
class TimelineTest : public WorkbenchTest {
 protected:
  VideoEditorTimelineLane& lane(const QUuid& track) { return *workbench->timelineArea()->lane(track); }
  QPoint handle(const QUuid& track, const QUuid& clip, bool trailing) {
    const QRectF block = lane(track).blockRect(clip);
    return QPoint(int(trailing ? block.right() - 3 : block.left() + 3), int(block.center().y()));
  }
  void dragHandle(const QUuid& track, const QUuid& clip, double dx, Qt::KeyboardModifiers keys = {}) {
    const QPoint from = handle(track, clip, true);
    QTest::mousePress(&lane(track), Qt::LeftButton, keys, from);
    QTest::mouseMove(&lane(track), from + QPoint(int(dx / 2), 0));
    QTest::mouseMove(&lane(track), from + QPoint(int(dx), 0));
    QTest::mouseRelease(&lane(track), Qt::LeftButton, keys, from + QPoint(int(dx), 0));
  }
  double pps() const { return workbench->timelineArea()->scale().pointsPerSecond; }
  // The bench with the first two clips selected and snapping off.
  void makeWithTwoSelected() {
    make();
    editor->setSnappingEnabled(false);
    editor->selectClip(id(*editor, 0));
    editor->selectClip(id(*editor, 1), VideoEditorSelecting::extending);
    QCoreApplication::processEvents();
  }
  // Ten empty seconds built, for a marker to move within.
  void buildTenSeconds() {
    MediaComposition composition;
    composition.addTrack(MediaTrackKind::video, 1);
    composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(10)});
    editor->adoptComposition(composition, {});
  }
};

TEST_F(TimelineTest, TheLanesFollowTheTracksAndTheScaleTheAreasWidth) {
  auto& bench = make();
  auto* area = bench.timelineArea();
  ASSERT_NE(area, nullptr);
  for (const auto& track : {v1, v2, a1}) ASSERT_NE(area->lane(track), nullptr);
  // Beside the rows' scroll bar, when they scroll.
  const auto* rows = area->scrollArea()->verticalScrollBar();
  const int lanesWidth = area->width() - (rows->isVisibleTo(area) ? rows->width() : 0);
  const auto scale = timelineScale(lanesWidth, editor->timelineExtent(), editor->timelineZoom());
  EXPECT_DOUBLE_EQ(area->scale().pointsPerSecond, scale.pointsPerSecond);
  // Clips stand at time × scale.
  EXPECT_NEAR(lane(v1).blockRect(id(*editor, 1)).left(), 4 * pps(), 1);
  // A locked lane takes no clicks.
  EXPECT_TRUE(lane(v2).testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(lane(v1).testAttribute(Qt::WA_TransparentForMouseEvents));
  // The preview keeps room above the timeline.
  EXPECT_GT(bench.preview()->height(), 0);
}

// The progress strip spans the seconds the lanes cover: zoomed out, a click
// on it seeks to the time under the pointer, where the playhead then stands.
TEST_F(TimelineTest, TheProgressStripSeeksToTheTimeUnderThePointerAtAnyZoom) {
  auto& bench = make();
  auto* area = bench.timelineArea();
  auto* strip = area->findChild<VideoEditorProgressBar*>();
  ASSERT_NE(strip, nullptr);
  buildEmptyTimeline(*editor, 8);
  editor->setTimelineZoom(0.5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(area->scale().secondsCovered - 2 * editor->timelineExtent()) < 1e-6; },
                              5000));
  EXPECT_DOUBLE_EQ(strip->duration(), area->scale().secondsCovered);
  ASSERT_GT(strip->duration(), editor->duration() + 1) << "the lanes reach past the content here";
  const int x = static_cast<int>(std::lround(3 * pps()));
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() / 2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(editor->currentTime() - 3) < 2 / pps(); }, 5000))
      << editor->currentTime();
  EXPECT_NEAR(editor->currentTime() * pps(), x, 2);
}

TEST_F(TimelineTest, ATrailingTrimOfADoubleSpeedClipCutsTwoSourceSecondsPerSecondInOneStep) {
  auto& bench = make();
  const QUuid last = id(*editor, 2);
  editor->setClipSpeed(last, 2);
  bench.timelineToolbar()->button(QStringLiteral("snapping"))->click();
  ASSERT_FALSE(editor->snappingEnabled());
  QCoreApplication::processEvents();
  const auto depth = editor->undoDepth();
  dragHandle(v1, last, -pps());
  const auto trimmed = std::find_if(editor->clips().begin(), editor->clips().end(),
                                    [&](const auto& c) { return c.id == last; });
  EXPECT_NEAR(trimmed->trimEnd, 2, 0.07) << "one timeline second is two source seconds";
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_FALSE(editor->isTrimming());
  editor->undo();
  EXPECT_EQ(clip(*editor, 2).trimEnd, 0);
}

// A trim selects its clip as a click with the same keys would: with Ctrl a
// selected clip is toggled out of the selection, and it is still trimmed.
TEST_F(TimelineTest, ACtrlDragTrimTogglesItsClipAsACtrlClickAndAPlainClickMovesNothing) {
  makeWithTwoSelected();
  dragHandle(v1, id(*editor, 0), -pps() / 2, Qt::ControlModifier);
  EXPECT_EQ(editor->selectedClipIDs(), QSet<QUuid>{id(*editor, 1)});
  EXPECT_GT(clip(*editor, 0).trimEnd, 0);
  // A click on the title selects the clip alone and records nothing.
  const auto depth = editor->undoDepth();
  const QRectF block = lane(v1).blockRect(id(*editor, 2));
  QTest::mouseClick(&lane(v1), Qt::LeftButton, {}, QPoint(int(block.center().x()), int(block.top() + 12)));
  EXPECT_EQ(editor->selectedClipIDs(), QSet<QUuid>{id(*editor, 2)});
  EXPECT_EQ(editor->undoDepth(), depth);
}

// A block's title and info rows stand as one stack in the middle of the
// block, at every text size.
TEST_F(TimelineTest, TheBlocksLabelsStackInTheMiddleOfTheBlock) {
  auto& bench = make();
  bench.resize(1100, 700);
  bench.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench));
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    app().setAppFontSize(size);
    QCoreApplication::processEvents();
    const QRectF block = lane(v1).blockRect(id(*editor, 2));
    const double handle = clipHandleWidth(block.width());
    const QImage drawn = lane(v1).grab().toImage();
    // The leading strip of the rows (the kind symbol, the info's first
    // figure), against the block's own ground just inside its top.
    const int left = int(block.left() + handle + 8), right = left + 8;
    const QColor ground = drawn.pixelColor(left, int(block.top() + 3));
    int first = -1, last = -1;
    for (int y = int(block.top() + 3); y < int(block.bottom() - 3); ++y) {
      for (int x = left; x < right; ++x) {
        const QColor c = drawn.pixelColor(x, y);
        if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                std::abs(c.blue() - ground.blue()) > 30) {
          if (first < 0) first = y;
          last = y;
        }
      }
    }
    ASSERT_GE(first, 0) << rawValue(size);
    EXPECT_NEAR(first - block.top(), block.bottom() - last, 4) << rawValue(size) << ": rows " << first << "…" << last
                                                               << " in " << block.top() << "…" << block.bottom();
  }
}

// Play sat bare beside the steps, and the tools were the ink's arrows and
// letters: play has its faint disc, each tool its symbol and raised key,
// the active one in the accent.
TEST_F(TimelineTest, PlayLiesOnAFaintDiscAndOnlyTheActiveToolIsInTheAccent) {
  auto& bench = make();
  auto* toolbar = bench.timelineToolbar();
  auto* play = toolbar->button(QStringLiteral("playPause"));
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->size(), QSize(30, 30));
  // Dimmed with the button while the timeline is being built.
  const QColor disc = play->groundColor();
  EXPECT_EQ(disc.rgb(), videoEditorInk(app(), 1).rgb());
  EXPECT_NEAR(disc.alphaF(), 0.09 * (play->isEnabled() ? 1 : HoverButton::disabledOpacity), 0.005);
  const QColor accent = videoEditorAccent(app());
  const auto accentPixels = [&](const QString& name) {
    auto* button = toolbar->button(name);
    const QImage drawn = button->grab().toImage();
    int near = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        const QColor c = drawn.pixelColor(x, y);
        if (c.alpha() > 160 && std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                                       std::abs(c.blue() - accent.blue()) < 40) {
          ++near;
        }
      }
    }
    return near;
  };
  for (const auto* name : {"selectTool", "splitTool"}) {
    auto* button = toolbar->button(QString::fromLatin1(name));
    EXPECT_GE(button->width(), 28) << name;
    EXPECT_GE(button->height(), 24) << name;
  }
  EXPECT_EQ(toolbar->button(QStringLiteral("selectTool"))->leadingSymbol(), QStringLiteral("cursorarrow"));
  EXPECT_GT(accentPixels(QStringLiteral("selectTool")), 8);
  EXPECT_EQ(accentPixels(QStringLiteral("splitTool")), 0);
  editor->setTool(VideoEditorTool::split);
  EXPECT_EQ(accentPixels(QStringLiteral("selectTool")), 0);
  EXPECT_GT(accentPixels(QStringLiteral("splitTool")), 8);
}

// The playhead's handle and line are the platform's red, the line at 0.78.
TEST_F(TimelineTest, ThePlayheadIsThePlatformsRed) {
  auto& bench = make();
  auto* cursor = bench.timelineArea()->cursor();
  ASSERT_NE(cursor, nullptr);
  ASSERT_GT(cursor->height(), 20);
  QImage drawn(cursor->size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::black);
  cursor->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
  const QColor red = systemRed();
  const QColor handle = drawn.pixelColor(VideoEditorTimelineCursor::boxWidth / 2, 4);
  EXPECT_NEAR(handle.red(), red.red(), 3) << handle.name().toStdString();
  EXPECT_NEAR(handle.green(), red.green(), 3) << handle.name().toStdString();
  EXPECT_NEAR(handle.blue(), red.blue(), 3) << handle.name().toStdString();
  const QColor line = drawn.pixelColor(VideoEditorTimelineCursor::boxWidth / 2, cursor->height() / 2);
  // Partly covered by the 1.5-point line: the same hue, fainter.
  ASSERT_GT(line.red(), 100) << line.name().toStdString();
  EXPECT_LE(line.red(), int(red.red() * 0.78) + 2) << line.name().toStdString();
  EXPECT_NEAR(double(line.green()) / line.red(), double(red.green()) / red.red(), 0.03) << line.name().toStdString();
}

// A track named with an "&" shows it as a character and takes no Alt
// shortcut from it.
TEST_F(TimelineTest, ATrackNameShowsAnAmpersandAsItself) {
  for (const QString& written : {QStringLiteral("Rock & Roll"), QStringLiteral("A && B")}) {
    workbench.reset();
    auto seed = project();
    (*seed.tracks)[0].name = written;
    editor = start(seed);
    auto& bench = make();
    auto* name = bench.timelineArea()->trackHeader(v1)->findChild<HoverButton*>(QStringLiteral("trackName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->shownText(), written);
    EXPECT_TRUE(name->shortcut().isEmpty()) << name->shortcut().toString().toStdString();
  }
}

// A track's header shows its kind and flags as symbols, and its menu marks
// Delete Track as destructive, in red, with the trash.
QString spokenValue(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Value); }

// The preview's zoom, the snapping and track switches and the size
// popover's slider read their state as values, never as descriptions.
TEST_F(TimelineTest, TheWorkbenchControlsReadTheirStateAsValues) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  auto& bench = make();
  auto* preview = bench.preview();
  EXPECT_EQ(spokenValue(preview), QStringLiteral("100 percent crop zoom"));
  editor->selectClip(id(*editor, 0));
  preview->resetGestureStart();
  preview->pinch(2.5);
  preview->endPinch();
  EXPECT_EQ(spokenValue(preview), QStringLiteral("250 percent crop zoom"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(preview)->text(QAccessible::Name), QStringLiteral("Video preview"));
  // The picture inside is the preview's: no element of its own.
  auto* surface = preview->findChild<QWidget*>(QStringLiteral("videoEditorPlayerSurface"));
  ASSERT_TRUE(surface && surface->isVisible());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(surface)->state().invisible);

  auto* snapping = bench.timelineToolbar()->button(QStringLiteral("snapping"));
  editor->setSnappingEnabled(true);
  EXPECT_EQ(spokenValue(snapping), QStringLiteral("On"));
  snapping->click();
  EXPECT_EQ(spokenValue(snapping), QStringLiteral("Off"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(snapping)->text(QAccessible::Name), QStringLiteral("Timeline snapping"));

  auto* header = bench.timelineArea()->trackHeader(v1);
  for (const char* flag : {"mute", "solo", "lock"}) {
    QWidget* button = header->flagButton(QString::fromLatin1(flag));
    EXPECT_EQ(spokenValue(button), QStringLiteral("Off")) << flag;
    editor->toggleTrackFlag(v1, QString::fromLatin1(flag));
    button = bench.timelineArea()->trackHeader(v1)->flagButton(QString::fromLatin1(flag));
    EXPECT_EQ(spokenValue(button), QStringLiteral("On")) << flag;
    EXPECT_TRUE(button->accessibleDescription().isEmpty()) << flag;
  }
  EXPECT_EQ(spokenValue(bench.timelineArea()->trackHeader(v2)->flagButton(QStringLiteral("lock"))), QStringLiteral("On"));

  app().defaults().set(previewSizeFractionKey, 0.85);
  bench.showPreviewSizing();
  auto* slider = bench.previewSizing()->findChild<QSlider*>(QStringLiteral("previewSizeSlider"));
  EXPECT_EQ(spokenValue(slider), QStringLiteral("85%"));
  slider->setValue(40);
  EXPECT_EQ(spokenValue(slider), QStringLiteral("40%"));
  EXPECT_TRUE(slider->accessibleDescription().isEmpty());
  QLocale::setDefault(QLocale::c());
}

// The crop label lies on a capsule at every text size: its corners show
// what is behind it, its middle the backing.
TEST_F(WorkbenchTest, TheCropLabelIsACapsuleAtEveryTextSize) {
  auto& bench = make();
  auto* label = bench.preview()->findChild<QToolButton*>(QStringLiteral("videoEditorCropAspectMenu"));
  ASSERT_TRUE(label);
  for (const auto size : {AppFontSize::small, AppFontSize::standard, AppFontSize::extraLarge}) {
    app().setAppFontSize(size);
    QCoreApplication::processEvents();
    const QImage picture = label->grab().toImage();
    const int h = picture.height();
    ASSERT_EQ(h, label->sizeHint().height());
    const auto alpha = [&](int x, int y) { return picture.pixelColor(x, y).alpha(); };
    const std::string name = rawValueString(size).toStdString();
    // The corners stand off the backing; half way along the height the
    // curve reaches the edge.
    EXPECT_LT(alpha(0, 0), alpha(h / 2, h / 2)) << name;
    EXPECT_LT(alpha(0, h - 1), alpha(h / 2, h / 2)) << name;
    EXPECT_LT(alpha(label->width() - 1, 0), alpha(h / 2, h / 2)) << name;
    EXPECT_GT(alpha(0, h / 2), alpha(0, 0) + 40) << name;
    EXPECT_EQ(h % 2, 0) << name << ": a whole-pixel radius of half the height";
  }
}

// With a video clip the player's opaque picture fills the preview, cut to
// its rounded corners: the corner shows what lies behind the preview.
TEST_F(WorkbenchTest, ThePictureIsCutToThePreviewsRoundedCorners) {
  auto& bench = make();
  auto* preview = bench.preview();
  auto* surface = preview->findChild<QWidget*>(QStringLiteral("videoEditorPlayerSurface"));
  ASSERT_TRUE(surface && surface->isVisible());
  const QImage picture = bench.grab().toImage();
  const QPoint origin = preview->mapTo(&bench, QPoint(0, 0));
  const QColor behind = picture.pixelColor(origin - QPoint(2, 2));
  const QColor inside = picture.pixelColor(origin + QPoint(14, 14));
  const QPoint corners[] = {{0, 0}, {preview->width() - 1, 0}, {0, preview->height() - 1},
                            {preview->width() - 1, preview->height() - 1}};
  ASSERT_NE(behind.rgb(), inside.rgb());
  for (const QPoint corner : corners) {
    EXPECT_EQ(picture.pixelColor(origin + corner).rgb(), behind.rgb()) << corner.x() << "," << corner.y();
  }
  EXPECT_EQ(picture.pixelColor(origin + QPoint(preview->width() / 2, 0)).rgb(), inside.rgb()) << "the straight edge";
}

TEST_F(TimelineTest, TrackHeadersShowSymbolsAndTheirMenuMarksDeleteAsDestructive) {
  auto& bench = make();
  auto* header = bench.timelineArea()->trackHeader(v1);
  ASSERT_NE(header, nullptr);
  auto* name = header->findChild<HoverButton*>(QStringLiteral("trackName"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->leadingSymbol(), QStringLiteral("film"));
  EXPECT_EQ(static_cast<HoverButton*>(header->flagButton(QStringLiteral("lock")))->leadingSymbol(),
            QStringLiteral("lock.open"));
  EXPECT_EQ(static_cast<HoverButton*>(bench.timelineArea()->trackHeader(v2)->flagButton(QStringLiteral("lock")))
                ->leadingSymbol(),
            QStringLiteral("lock.fill"));
  QMenu menu;
  header->fillMenu(menu);
  QAction* remove = nullptr;
  for (QAction* action : menu.actions()) {
    if (action->text() == QStringLiteral("Delete Track")) remove = action;
    if (action->text() == QStringLiteral("Add Video Track") || action->text() == QStringLiteral("Duplicate Track")) {
      EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
      EXPECT_FALSE(isDestructive(*action));
    }
  }
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(isDestructive(*remove));
  EXPECT_EQ(remove->icon().cacheKey(), symbolIcon(QStringLiteral("trash"), systemRed()).cacheKey());
}

// A right click on a track's name opens the header's menu, as the user
// does; the menu that comes up.
QMenu* openTrackMenu(VideoEditorTrackHeader& header) {
  auto* name = header.findChild<HoverButton*>(QStringLiteral("trackName"));
  const QPoint at = name->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, name->mapToGlobal(at));
  QApplication::sendEvent(name, &event);
  QMenu* menu = nullptr;
  QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000);
  return menu;
}

QAction* menuAction(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

std::vector<QUuid> clipIDsOn(const VideoEditorModel& editor, const QUuid& track) {
  std::vector<QUuid> ids;
  for (const auto& clip : editor.clipsOnTrack(track)) ids.push_back(clip.id);
  return ids;
}

// Delete Track from a header's own menu removes the header that opened the
// menu while the menu still handles the click: the menu must outlive it
// (a menu deleted under its own click corrupts the heap, which the
// sanitizer does not see from inside the toolkit).
TEST_F(TimelineTest, DeleteTrackFromItsHeadersMenuRemovesTheTrackAndUndoBringsItBack) {
  for (const bool holdsClips : {true, false}) {
    SCOPED_TRACE(holdsClips ? "a track with clips" : "an empty track");
    workbench.reset();
    editor = start();
    auto& bench = make();
    QUuid track = v1;
    if (!holdsClips) {
      const auto added = editor->addTrack(VideoEditorMediaKind::audio);
      ASSERT_TRUE(added);
      track = *added;
    }
    const auto clips = clipIDsOn(*editor, track);
    ASSERT_EQ(clips.empty(), !holdsClips);
    const std::size_t tracks = editor->tracks().size();
    QPointer<VideoEditorTrackHeader> header = bench.timelineArea()->trackHeader(track);
    ASSERT_TRUE(header);
    QPointer<QMenu> menu = openTrackMenu(*header);
    ASSERT_TRUE(menu);
    QAction* remove = menuAction(*menu, QStringLiteral("Delete Track"));
    ASSERT_TRUE(remove && remove->isEnabled());
    // Connected after the header's own slot, so it runs once the track is gone.
    bool ran = false, menuLived = false;
    QObject probe;
    QObject::connect(remove, &QAction::triggered, &probe, [&] {
      ran = true;
      menuLived = !menu.isNull();
    });
    QTest::mouseClick(menu.data(), Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    EXPECT_TRUE(ran) << "the action went with the menu in the middle of its click";
    EXPECT_TRUE(menuLived) << "the menu went with its header while its click ran";
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 5000)) << "the closed menu goes";

    EXPECT_TRUE(header.isNull());
    EXPECT_EQ(bench.timelineArea()->trackHeader(track), nullptr);
    EXPECT_EQ(editor->tracks().size(), tracks - 1);
    EXPECT_TRUE(clipIDsOn(*editor, track).empty());
    editor->undo();
    EXPECT_EQ(editor->tracks().size(), tracks);
    EXPECT_EQ(clipIDsOn(*editor, track), clips);
    EXPECT_NE(bench.timelineArea()->trackHeader(track), nullptr);
  }
}

// The menu holds the pointer while it is open, so the name it opened over
// hears no leave: closed away from the name, the name loses its hover look;
// closed with the pointer still on it, keeps it.
TEST_F(TimelineTest, ATrackNameLosesItsHoverWhenItsMenuClosesAwayFromIt) {
  auto& bench = make();
  editor->selectTrack(a1);
  auto* header = bench.timelineArea()->trackHeader(v1);
  auto* name = header->findChild<HoverButton*>(QStringLiteral("trackName"));
  ASSERT_TRUE(name);
  const QColor resting = name->titleColor();
  for (const bool pointerStays : {true, false}) {
    SCOPED_TRACE(pointerStays ? "closed over the name" : "closed away from it");
    const QPoint over = name->mapToGlobal(name->rect().center());
    QCursor::setPos(over);
    ASSERT_EQ(QCursor::pos(), over);
    OrvantaTest::pointerEnters(*name);
    ASSERT_TRUE(name->isHovered());
    ASSERT_NE(name->titleColor(), resting);
    QPointer<QMenu> menu = openTrackMenu(*header);
    ASSERT_TRUE(menu);
    if (pointerStays) {
      QTest::keyClick(menu.data(), Qt::Key_Escape);
      EXPECT_TRUE(name->isHovered());
    } else {
      QAction* duplicate = menuAction(*menu, QStringLiteral("Duplicate Track"));
      ASSERT_TRUE(duplicate);
      const QPoint item = menu->actionGeometry(duplicate).center();
      // The open menu takes the pointer's move onto its item.
      QCursor::setPos(menu->mapToGlobal(item));
      ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() == duplicate; }, 5000));
      QTest::mouseClick(menu.data(), Qt::LeftButton, {}, item);
      ASSERT_EQ(editor->tracks().size(), 4u) << "the item ran";
      EXPECT_TRUE(QTest::qWaitFor([&] { return !name->isHovered(); }, 5000));
      EXPECT_EQ(name->titleColor(), resting);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 5000));
  }
}

TEST_F(TimelineTest, APlainTrimOfASelectedClipSelectsItAloneSoADeleteTakesOnlyIt) {
  makeWithTwoSelected();
  const auto trimmed = id(*editor, 0);
  dragHandle(v1, trimmed, -pps() / 2);
  EXPECT_EQ(editor->selectedClipIDs(), QSet<QUuid>{trimmed});
  EXPECT_GT(clip(*editor, 0).trimEnd, 0);
  const auto clips = editor->clips().size();
  editor->deleteSelection();
  EXPECT_EQ(editor->clips().size(), clips - 1);
  EXPECT_TRUE(std::none_of(editor->clips().begin(), editor->clips().end(), [&](const auto& c) { return c.id == trimmed; }));
}

TEST_F(TimelineTest, KeysYieldToTheProjectNameAndReachTheToolsElsewhere) {
  auto& bench = make();
  bench.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bench));
  editor->selectClip(id(*editor, 0));
  const auto clips = editor->clips().size();
  QLineEdit* name = bench.inspectorColumn()->projectNameField();
  name->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return name->hasFocus(); }, 2000));
  QTest::keyClick(name, Qt::Key_End);
  QTest::keyClick(name, Qt::Key_S);
  QTest::keyClick(name, Qt::Key_Delete);
  QTest::keyClick(name, Qt::Key_Backspace);
  EXPECT_EQ(editor->tool(), VideoEditorTool::select);
  EXPECT_EQ(editor->clips().size(), clips);
  EXPECT_TRUE(name->text().endsWith(QStringLiteral("edit")) || name->text().endsWith(QStringLiteral("edits")));
  // Away from any field the keys act.
  name->clearFocus();
  bench.setFocus();
  QTest::keyClick(&bench, Qt::Key_S);
  EXPECT_EQ(editor->tool(), VideoEditorTool::split);
  QTest::keyClick(&bench, Qt::Key_A);
  EXPECT_EQ(editor->tool(), VideoEditorTool::select);
  QTest::keyClick(&bench, Qt::Key_Delete);
  EXPECT_EQ(editor->clips().size(), clips - 1);
  QTest::keyClick(&bench, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->clips().size(), clips);
}

TEST_F(TimelineTest, RadoRedozuzLeavesUndoAndSplitToTheMenuBar) {
  auto& bench = make(true);
  auto* toolbar = bench.timelineToolbar();
  EXPECT_EQ(toolbar->shortcutAction(QStringLiteral("undo")), nullptr);
  EXPECT_EQ(toolbar->shortcutAction(QStringLiteral("redo")), nullptr);
  EXPECT_EQ(toolbar->shortcutAction(QStringLiteral("splitAtCursor")), nullptr);
  ASSERT_NE(toolbar->shortcutAction(QStringLiteral("splitTool")), nullptr);
  EXPECT_NE(toolbar->shortcutAction(QStringLiteral("forwardDelete")), nullptr);
}

TEST_F(TimelineTest, TheCommandsMenuZoomsToTheSelectionAndTracksMarkers) {
  auto& bench = make();
  editor->selectClip(id(*editor, 1));
  QMenu menu;
  bench.fillTimelineCommands(menu);
  QAction* zoom = nullptr;
  for (auto* action : menu.actions()) {
    if (action->text() == QStringLiteral("Zoom to Selection")) zoom = action;
  }
  ASSERT_NE(zoom, nullptr);
  ASSERT_TRUE(zoom->isEnabled());
  zoom->trigger();
  EXPECT_DOUBLE_EQ(editor->timelineZoom(), selectionZoom(editor->timelineExtent(), 4, 8));
  editor->addMarker(2.0);
  QMenu again;
  bench.fillTimelineCommands(again);
  const auto entries = again.actions();
  const auto hasMarkers = std::any_of(entries.begin(), entries.end(),
                                      [](QAction* a) { return a->text() == QStringLiteral("Markers"); });
  EXPECT_TRUE(hasMarkers);
}

// The menu opened from its button, as the user opens it, follows a change
// made elsewhere (the assistant's) while it stays open.
TEST_F(TimelineTest, TheOpenCommandsMenuFollowsTheEditorAtOnce) {
  auto& bench = make();
  editor->selectClip(id(*editor, 1));
  editor->addMarker(2.0);
  auto* button = bench.timelineToolbar()->button(QStringLiteral("timelineActions"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000));
  const QStringList followed = {QStringLiteral("Add Marker at Playhead"), QStringLiteral("Edit Range…"),
                                QStringLiteral("Loop Selected Range"), QStringLiteral("Copy Selected Clips"),
                                QStringLiteral("Duplicate Selected Clips"), QStringLiteral("Ripple Delete"),
                                QStringLiteral("Zoom to Selection")};
  const auto enabled = [&](const QString& text) {
    const QAction* action = menuAction(*menu, text);
    return action && action->isEnabled();
  };
  for (const QString& text : followed) EXPECT_TRUE(enabled(text)) << text.toStdString();
  ASSERT_NE(menuAction(*menu, QStringLiteral("Markers")), nullptr);
  EXPECT_NE(menuAction(*menu, QStringLiteral("Enable Loop")), nullptr);

  editor->clearTimeline();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !enabled(QStringLiteral("Zoom to Selection")); }, 5000));
  EXPECT_TRUE(menu->isVisible());
  for (const QString& text : followed) {
    ASSERT_NE(menuAction(*menu, text), nullptr) << text.toStdString();
    EXPECT_FALSE(enabled(text)) << text.toStdString();
  }
  EXPECT_EQ(menuAction(*menu, QStringLiteral("Markers")), nullptr);
  EXPECT_TRUE(enabled(QStringLiteral("Select All Clips")));

  // A state of the workbench's own is followed as well.
  bench.timelineArea()->setFollowsPlayhead(false);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QAction* follow = menuAction(*menu, QStringLiteral("Follow Playhead"));
        return follow && !follow->isChecked();
      },
      5000));
  menu->close();
}


TEST_F(TimelineTest, TheCommandsMenuOpensTheRangeFormAndOffersTheSelectionsExport) {
  auto& bench = make();
  editor->selectClip(id(*editor, 1));
  QMenu menu;
  bench.fillTimelineCommands(menu);
  auto entry = [&](const QString& text) -> QAction* {
    for (auto* action : menu.actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  };
  QAction* edit = entry(QStringLiteral("Edit Range…"));
  QAction* exportRange = entry(QStringLiteral("Export Selected Range…"));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(exportRange, nullptr);
  // Missing media cannot be exported.
  EXPECT_EQ(exportRange->isEnabled(), editor->canExport());
  ASSERT_TRUE(exportRange->menu());
  EXPECT_EQ(exportRange->menu()->actions().size(), 4);
  ASSERT_TRUE(edit->isEnabled());
  edit->trigger();
  ASSERT_NE(bench.rangeEditor(), nullptr);
  EXPECT_TRUE(bench.rangeEditor()->isVisible());
  EXPECT_EQ(bench.rangeEditor()->width(), 340);
  // Closed, it goes; the next showing starts anew.
  bench.rangeEditor()->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench.rangeEditor() == nullptr; }, 2000));
  edit->trigger();
  ASSERT_NE(bench.rangeEditor(), nullptr);
  EXPECT_TRUE(bench.rangeEditor()->isVisible());
}

TEST_F(TimelineTest, AssistiveActionsNudgeTrimAndRemoveABlockAStepEach) {
  make();
  editor->setSnappingEnabled(false);
  // No modifier left held by an earlier test's events: selection reads them.
  QTest::keyRelease(&this->lane(v1), Qt::Key_Shift);
  const QUuid last = id(*editor, 2);
  auto* lane = QAccessible::queryAccessibleInterface(&this->lane(v1));
  ASSERT_NE(lane, nullptr);
  ASSERT_EQ(lane->childCount(), 3);
  QAccessibleInterface* block = lane->child(2);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->text(QAccessible::Name), QStringLiteral("Clip · Missing Media"));
  EXPECT_EQ(block->text(QAccessible::Value), QStringLiteral("VIDEO, ") +
                                                 MediaTimelineRuler::timeLabel(4, RoundingRule::towardZero));
  EXPECT_EQ(block->parent(), lane);
  const auto frame = frameDuration(editor->frameRate());
  const double step = double(frame.value) / frame.timescale;
  const double before = *editor->timelinePosition(last);
  const auto depth = editor->undoDepth();
  block->actionInterface()->doAction(QStringLiteral("Move Later"));
  EXPECT_NEAR(*editor->timelinePosition(last), before + step, 1e-6);
  EXPECT_EQ(editor->selectedClipIDs(), QSet<QUuid>{last});
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  // The trailing handle trims one frame more per increment.
  QAccessibleInterface* trailing = block->child(1);
  ASSERT_NE(trailing, nullptr);
  EXPECT_EQ(trailing->text(QAccessible::Name), QStringLiteral("Adjust clip end"));
  EXPECT_EQ(trailing->parent(), block);
  trailing->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  const auto trimmed = std::find_if(editor->clips().begin(), editor->clips().end(),
                                    [&](const VideoEditorClip& c) { return c.id == last; });
  ASSERT_NE(trimmed, editor->clips().end());
  EXPECT_NEAR(trimmed->trimEnd, step, 1e-6);
  EXPECT_EQ(editor->undoDepth(), depth + 2);
  QAccessibleInterface* mute = block->child(2);
  ASSERT_NE(mute, nullptr);
  EXPECT_EQ(mute->text(QAccessible::Name), QStringLiteral("Mute clip"));
  mute->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(std::find_if(editor->clips().begin(), editor->clips().end(),
                         [&](const VideoEditorClip& c) { return c.id == last; })->volume, 0);
  EXPECT_EQ(mute->text(QAccessible::Name), QStringLiteral("Unmute clip"));
  const auto muted = editor->undoDepth();
  // The move left a gap before the block: an element of its own.
  ASSERT_EQ(lane->childCount(), 4);
  EXPECT_EQ(lane->child(2)->text(QAccessible::Name), QStringLiteral("Timeline gap"));
  EXPECT_EQ(lane->child(3), block);
  block->actionInterface()->doAction(QStringLiteral("Delete Clip"));
  EXPECT_EQ(lane->childCount(), 2);
  EXPECT_EQ(editor->undoDepth(), muted + 1);
}

TEST_F(TimelineTest, ATitlesTrimIsOneStepAndItsMoveLandsOnTheDraggedTime) {
  auto seeded = project();
  const auto title = OrvantaTest::clipEditTitle(1, 2);
  seeded.textClips = std::vector<VideoEditorTextClip>{title};
  editor.reset();
  editor = start(seeded);
  editor->setSnappingEnabled(false);
  auto& bench = make();
  auto* lane = bench.timelineArea()->textLane();
  ASSERT_NE(lane, nullptr);
  ASSERT_TRUE(lane->isVisible());
  const auto depth = editor->undoDepth();
  const QRectF block = lane->blockRect(title.id);
  ASSERT_NEAR(block.left(), pps(), 1);
  const QPoint grip(int(block.right() - 4), int(block.center().y()));
  QTest::mousePress(lane, Qt::LeftButton, {}, grip);
  QTest::mouseMove(lane, grip + QPoint(int(pps() / 2), 0));
  QTest::mouseMove(lane, grip + QPoint(int(pps()), 0));
  QTest::mouseRelease(lane, Qt::LeftButton, {}, grip + QPoint(int(pps()), 0));
  ASSERT_EQ(editor->textClips().size(), 1u);
  EXPECT_NEAR(editor->textClips().front().duration, 3, 0.05);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  EXPECT_EQ(editor->selectedTextClipIDs(), QSet<QUuid>{title.id});
  // The body carries the title 2 s later.
  const QPoint body(int(lane->blockRect(title.id).center().x()), int(block.center().y()));
  QTest::mousePress(lane, Qt::LeftButton, {}, body);
  QTest::mouseMove(lane, body + QPoint(int(pps()), 0));
  QTest::mouseRelease(lane, Qt::LeftButton, {}, body + QPoint(int(2 * pps()), 0));
  EXPECT_NEAR(editor->textClips().front().timelineStart, 3, 0.05);
  EXPECT_EQ(editor->undoDepth(), depth + 2);
}


TEST(VideoEditorMarkerEdit, ANameThatIsNotBlankAndATimeWithinTheTimeline) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::tuple<QString, double, bool> cases[] = {
      {"Intro", 0, true},   {"Intro", 12, true},  {"Intro", 12.001, false}, {"Intro", -0.1, false},
      {"  \n ", 2, false}, {"", 2, false},       {"Intro", nan, false},     {" a ", 2, true},
  };
  for (const auto& [name, time, valid] : cases) {
    EXPECT_EQ(markerEditIsValid(name, time, 12), valid) << name.toStdString() << " " << time;
  }
}

TEST_F(TimelineTest, TheMarkerSheetSavesATrimmedNameAndTimeInOrderAndRefusesTheInvalid) {
  auto& bench = make();
  // A marker moves within what is built.
  buildTenSeconds();
  editor->addMarker(2.0, QStringLiteral("First"));
  editor->addMarker(5.0, QStringLiteral("Second"));
  const VideoEditorMarker first = editor->markers().front();
  bench.editMarker(first);
  auto* sheet = qobject_cast<VideoEditorMarkerControls*>(bench.markerSheet());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("First"));
  EXPECT_DOUBLE_EQ(sheet->time(), 2);
  sheet->nameField()->setText(QStringLiteral("   "));
  EXPECT_FALSE(sheet->saveButton()->isEnabled());
  sheet->nameField()->setText(QStringLiteral("  Intro  "));
  sheet->timeField()->setText(QLocale().toString(99.0));
  EXPECT_FALSE(sheet->saveButton()->isEnabled()) << "past the timeline's end";
  sheet->timeField()->setText(QLocale().toString(7.5));
  ASSERT_TRUE(sheet->saveButton()->isEnabled());
  const auto depth = editor->undoDepth();
  QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
  ASSERT_EQ(editor->markers().size(), 2u);
  EXPECT_EQ(editor->markers().back().name, QStringLiteral("Intro"));
  EXPECT_DOUBLE_EQ(editor->markers().back().time, 7.5);
  EXPECT_EQ(editor->undoDepth(), depth + 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench.markerSheet() == nullptr; }, 2000));
}

// A locale change rewrites the sheet's time in the new number format, the
// number kept; text that is no number stays as typed.
TEST_F(TimelineTest, TheMarkerSheetsTimeFollowsTheLocale) {
  auto& bench = make();
  buildTenSeconds();
  editor->addMarker(2.25, QStringLiteral("First"));
  const QLocale before;
  const std::unique_ptr<const QLocale, void (*)(const QLocale*)> restore(&before, [](const QLocale* locale) {
    QLocale::setDefault(*locale);
  });
  QLocale::setDefault(QLocale::c());
  bench.editMarker(editor->markers().front());
  auto* sheet = qobject_cast<VideoEditorMarkerControls*>(bench.markerSheet());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->timeField()->text(), QStringLiteral("2.25"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QEvent changed(QEvent::LocaleChange);
  QCoreApplication::sendEvent(sheet, &changed);
  EXPECT_EQ(sheet->timeField()->text(), QStringLiteral("2,25"));
  EXPECT_DOUBLE_EQ(sheet->time(), 2.25);
  EXPECT_TRUE(sheet->saveButton()->isEnabled());
  sheet->timeField()->setText(QStringLiteral("soon"));
  QLocale::setDefault(QLocale::c());
  QCoreApplication::sendEvent(sheet, &changed);
  EXPECT_EQ(sheet->timeField()->text(), QStringLiteral("soon"));
  EXPECT_FALSE(sheet->saveButton()->isEnabled());
}

// An open sheet follows the timeline: once the rebuild leaves it shorter
// than the sheet's time, Save is off.
TEST_F(TimelineTest, TheMarkerSheetRefusesATimeTheShortenedTimelineNoLongerReaches) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto movie = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=2:size=160x90:rate=30", "-c:v",
                                              "libx264"});
  ASSERT_TRUE(movie) << movie.error().toStdString();
  auto seed = project();
  seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2)};
  seed.clips[0].sourcePath = *movie;
  seed.clips[0].includesAudio = false;
  editor.reset();
  editor = start(seed);
  const auto settled = [&](double seconds) {
    return QTest::qWaitFor(
        [&] {
          clock->advance(0.06);
          return !editor->isRebuilding() && std::abs(editor->duration() - seconds) < 0.01;
        },
        20000);
  };
  ASSERT_TRUE(settled(2));
  auto& bench = make();
  editor->addMarker(1.5, QStringLiteral("Late"));
  bench.editMarker(editor->markers().front());
  QPointer<VideoEditorMarkerControls> sheet = qobject_cast<VideoEditorMarkerControls*>(bench.markerSheet());
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->saveButton()->isEnabled());
  // Twice as fast: the clip lasts a second once the timeline is rebuilt.
  editor->setClipSpeed(editor->clips().front().id, 2.0);
  ASSERT_TRUE(settled(1));
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->saveButton()->isEnabled());
}

// The application's text size reaches the texts the workbench sizes itself:
// the title, the message row, the timecode, the compression label and the
// timeline's clip and title labels.
TEST_F(WorkbenchTest, TheTextsFollowTheApplicationsTextSize) {
  app().setAppFontSize(AppFontSize::standard);
  auto& bench = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench.inspectorColumn() != nullptr; }, 5000));
  auto* title = bench.header()->findChild<QLabel*>(QStringLiteral("videoEditorTitle"));
  ASSERT_NE(title, nullptr);
  auto* area = bench.timelineArea();
  ASSERT_NE(area->lane(v1), nullptr);
  struct Text {
    const char* name;
    std::function<double()> size;
  };
  const auto points = [](QWidget* widget) { return [widget] { return widget->font().pointSizeF(); }; };
  const Text texts[] = {
      {"title", points(title)},
      {"mode buttons", points(bench.header()->videoButton())},
      {"projects link", points(bench.findChild<QWidget*>(QStringLiteral("videoEditorAllProjects")))},
      {"message row", points(bench.exportFeedback())},
      {"compression", points(bench.inspectorColumn()->compressionKnob())},
      {"timecode", points(bench.timelineToolbar()->readout())},
      {"clip labels", [&] { return area->lane(v1)->contents().fontScale; }},
      {"title labels", [&] { return area->textLane()->fontScale(); }},
      // Symbols grow with the texts beside them.
      {"mode symbols", [&] { return double(bench.header()->videoButton()->symbolSize()); }},
      {"export symbol",
       [&] { return double(bench.header()->findChild<QToolButton*>(QStringLiteral("videoEditorExport"))->iconSize().width()); }},
      {"fade menus", points(bench.inspectorColumn()->fadeInMenu())},
      {"fade chevrons", [&] { return double(bench.inspectorColumn()->fadeOutMenu()->symbolSize()); }},
  };
  std::vector<double> standard;
  for (const auto& text : texts) standard.push_back(text.size());
  // The clip's level ends at its place before the trailing grip, the mute
  // button before it: a larger level moves the button, never off the block.
  const QUuid first = editor->clipsOnTrack(v1).front().id;
  const QRectF mute = area->lane(v1)->muteButtonRect(first);
  app().setAppFontSize(AppFontSize::extraLarge);
  QCoreApplication::processEvents();
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i].name);
    ASSERT_GT(standard[i], 0);
    EXPECT_NEAR(texts[i].size() / standard[i], 1.36, 0.05);
  }
  const QRectF largerMute = area->lane(v1)->muteButtonRect(first);
  EXPECT_LT(largerMute.left(), mute.left() - 3) << "the larger level takes its room before the grip";
  EXPECT_EQ(largerMute.size(), mute.size());
}

// Texts the design sizes in points are that many pixels, fractions kept;
// the gesture hint names the pinch, and the tour's Rado Redozuz step finds
// the header's options.
TEST_F(WorkbenchTest, DesignPointsArePixelsAndTheHeaderCarriesTheToursAnchor) {
  app().setAppFontSize(AppFontSize::standard);
  auto& bench = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench.inspectorColumn() != nullptr; }, 5000));
  auto* lane = bench.findChild<QWidget*>(QStringLiteral("videoEditorTextLaneHeader"));
  auto* hint = bench.findChild<QLabel*>(QStringLiteral("inspectorGestureHint"));
  auto* trackName = bench.findChild<QWidget*>(QStringLiteral("trackName"));
  ASSERT_NE(lane, nullptr);
  ASSERT_NE(hint, nullptr);
  ASSERT_NE(trackName, nullptr);
  EXPECT_EQ(hint->text(), QStringLiteral("Pinch to crop \u00B7 Drag to position \u00B7 Double-click to reset"));
  const std::tuple<const char*, QWidget*, double> texts[] = {{"text lane header", lane, 7.5},
                                                             {"gesture hint", hint, 8},
                                                             {"track name", trackName, 8}};
  // The projects link: 9 semibold.
  auto* projects = bench.findChild<QWidget*>(QStringLiteral("videoEditorAllProjects"));
  ASSERT_NE(projects, nullptr);
  EXPECT_NEAR(projects->font().pointSizeF() * 96 / 72, 9, 0.01);
  EXPECT_EQ(projects->font().weight(), QFont::DemiBold);
  for (const auto& [name, widget, pixels] : texts) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(widget->font().pointSizeF() * 96 / 72, pixels, 0.01);
    EXPECT_EQ(widget->font().weight(), QFont::Bold);
  }
  const auto* options = bench.header()->findChild<ModulePresentationControls*>();
  ASSERT_NE(options, nullptr);
  const auto anchors = options->findChildren<TourAnchor*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(anchors.size(), 1);
  EXPECT_EQ(anchors.front()->step(), DesktopTourStep::fullDesktop);
}

// At the inspector's default width every row fits: a clip of each kind in
// both modes scrolls only up and down, at the standard and the largest text.
TEST_F(WorkbenchTest, TheInspectorAtItsDefaultWidthNeverScrollsSideways) {
  // Clips whose files exist, so every row of a real clip shows.
  auto seed = project();
  const QString file = QDir(temporary.path()).filePath(QStringLiteral("present.mov"));
  QFile(file).open(QIODevice::WriteOnly);
  for (auto& clip : seed.clips) clip.sourcePath = file;
  editor.reset();
  editor = start(seed);
  ASSERT_FALSE(editor->clips().at(4).isOffline);
  for (const auto textSize : {AppFontSize::standard, AppFontSize::extraLarge})
  for (const bool full : {false, true}) {
  SCOPED_TRACE(textSize == AppFontSize::standard ? "standard text" : "largest text");
  app().setAppFontSize(textSize);
  auto& bench = make(full);
  auto* scroll = bench.inspectorPane()->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench.inspectorColumn() != nullptr; }, 5000));
  for (const bool audioMode : {false, true}) {
    editor->setAudioMode(audioMode);
    for (const std::size_t index : {std::size_t(0), std::size_t(4)}) {
      editor->selectClip(id(*editor, index));
      QApplication::processEvents();
      // Every group open, as a user opens them to work: Properties showed
      // the sideways bar.
      for (auto* toggle : scroll->widget()->findChildren<QAbstractButton*>()) {
        if (toggle->objectName().endsWith(QStringLiteral("Toggle")) && toggle->isCheckable() &&
            toggle->isVisibleTo(scroll->widget()) && !toggle->isChecked()) {
          toggle->click();
        }
      }
      QApplication::processEvents();
      ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->widget()->width() > 0; }, 5000));
      QApplication::processEvents();
      // Wider only as the text grows.
      EXPECT_LE(bench.inspectorPane()->width(),
                workbenchRegions(full).inspectorIdealWidth * (textSize == AppFontSize::standard ? 1 : 1.36));
      QStringList wide;
      for (auto* child : scroll->widget()->findChildren<QWidget*>()) {
        if (child->isVisibleTo(scroll->widget()) && child->minimumSizeHint().width() > scroll->viewport()->width()) {
          wide << child->metaObject()->className() + QStringLiteral(":") + child->objectName() +
                      QStringLiteral(" ") + QString::number(child->minimumSizeHint().width());
        }
      }
      EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
          << (full ? "full desktop" : "panel") << ", audio mode " << audioMode << ", clip " << index << ", viewport "
          << scroll->viewport()->width() << ": " << wide.join(QStringLiteral(", ")).toStdString();
      // A value at a row's end keeps clear of the vertical bar.
      if (scroll->verticalScrollBar()->maximum() > 0) {
        EXPECT_LE(bench.inspectorColumn()->geometry().right(), scroll->viewport()->width() - 8)
            << (full ? "full desktop" : "panel") << ", audio mode " << audioMode << ", clip " << index;
      }
    }
  }
  }
}

// A drag of the playhead seeks from where it began by the pointer's travel,
// snapped and on the frame grid outside audio mode.
TEST_F(TimelineTest, ThePlayheadDragTimeSnapsAndRoundsToFrames) {
  make();
  editor->setFrameRate(VideoEditorFrameRate::fps24);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    bool snapping, audioMode;
    double start, dx, pps, expected;
  } cases[] = {
      // 2.2 s is 52.8 frames: frame 53.
      {false, false, 2.0, 10, 50, 53.0 / 24},
      {false, true, 2.0, 10, 50, 2.2},
      {false, false, 2.0, -500, 50, 0},
      {false, false, nan, 10, 50, 0},
      // The second clip starts at 4 s: 3.95 s lies within 7 points of it.
      {true, false, 3.95, 0, 100, 4},
      {true, false, 3.5, 0, 100, 84.0 / 24},
  };
  for (const auto& c : cases) {
    editor->setSnappingEnabled(c.snapping);
    editor->setAudioMode(c.audioMode);
    EXPECT_NEAR(VideoEditorTimelineCursor::dragTime(*editor, c.start, c.dx, c.pps), c.expected, 1e-9)
        << c.start << " + " << c.dx << " at " << c.pps << (c.audioMode ? " audio" : " video")
        << (c.snapping ? " snapping" : "");
  }
}

// The handle stands at the playhead, is hidden without a timeline, passes
// clicks through in the split tool, and a drag is one scrub.
TEST_F(TimelineTest, ThePlayheadHandleDragsAsOneScrub) {
  auto& bench = make();
  auto* cursor = bench.timelineArea()->cursor();
  ASSERT_NE(cursor, nullptr);
  EXPECT_FALSE(cursor->isVisible()) << "no timeline length yet";
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(12)});
  editor->adoptComposition(composition, {});
  editor->setSnappingEnabled(false);
  editor->seek(2);
  QCoreApplication::processEvents();
  ASSERT_TRUE(cursor->isVisible());
  EXPECT_EQ(cursor->width(), 12);
  EXPECT_NEAR(cursor->geometry().center().x() + 0.5, 2 * pps(), 1.5);
  EXPECT_EQ(cursor->toolTip(), "Drag to seek");

  const QPoint press(cursor->width() / 2, 20);
  const QPoint target = cursor->mapToGlobal(press) + QPoint(int(std::lround(pps())), 0);
  QTest::mousePress(cursor, Qt::LeftButton, {}, press);
  EXPECT_TRUE(editor->isScrubbing());
  // The handle follows the seek: each event is placed where the pointer is.
  QTest::mouseMove(cursor, cursor->mapFromGlobal(target));
  QTest::mouseRelease(cursor, Qt::LeftButton, {}, cursor->mapFromGlobal(target));
  EXPECT_FALSE(editor->isScrubbing());
  EXPECT_FALSE(cursor->isDragging());
  // One second of travel from 2 s, on the frame grid.
  const double frame = 1.0 / 30;
  EXPECT_NEAR(editor->currentTime(), 3, 1.5 / pps() + frame);
  EXPECT_NEAR(std::fmod(editor->currentTime() / frame + 0.5, 1.0), 0.5, 1e-6);

  editor->setTool(VideoEditorTool::split);
  QCoreApplication::processEvents();
  EXPECT_TRUE(cursor->testAttribute(Qt::WA_TransparentForMouseEvents));
  editor->setTool(VideoEditorTool::select);
  QCoreApplication::processEvents();
  EXPECT_FALSE(cursor->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Gone mid-drag: the scrub ends with it.
  QTest::mousePress(cursor, Qt::LeftButton, {}, press);
  ASSERT_TRUE(editor->isScrubbing());
  cursor->hide();
  EXPECT_FALSE(editor->isScrubbing());

  // A drag on the progress bar under the ruler is one scrub as well.
  auto* bar = bench.timelineArea()->findChild<VideoEditorProgressBar*>();
  ASSERT_NE(bar, nullptr);
  const QPoint middle = bar->rect().center();
  QTest::mousePress(bar, Qt::LeftButton, {}, middle);
  EXPECT_TRUE(editor->isScrubbing());
  QTest::mouseRelease(bar, Qt::LeftButton, {}, middle);
  EXPECT_FALSE(editor->isScrubbing());
}

// Held near either end of the visible strip, a playhead drag scrolls the
// timeline by half the pointer's depth into the 36-point zone each tick (13
// points at 10 inside) while the button is held, the playhead staying under
// the pointer; letting go stops it.
TEST_F(TimelineTest, APlayheadHeldNearAnEdgeScrollsTheTimelineUntilLetGo) {
  buildEmptyTimeline(*editor, 60);
  editor->setTimelineZoom(8);
  auto& bench = make();
  editor->setSnappingEnabled(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench));
  auto* area = bench.timelineArea();
  auto* bar = area->scrollArea()->horizontalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 1000; }, 5000));
  QWidget* shown = area->scrollArea()->viewport();
  auto* cursor = area->cursor();
  QWidget* content = cursor->parentWidget();
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "the right edge" : "the left edge");
    area->viewport()->scrollToX(bar->maximum() / 2.0);
    editor->seek((bar->value() + shown->width() / 2.0) / pps());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cursor->isVisible(); }, 5000));
    const QPoint press = cursor->mapToGlobal(QPoint(cursor->width() / 2, 20));
    ASSERT_TRUE(shown->rect().contains(shown->mapFromGlobal(press)));
    QCursor::setPos(press);
    QTest::mousePress(bench.windowHandle(), Qt::LeftButton, {}, bench.mapFromGlobal(press));
    ASSERT_TRUE(cursor->isDragging());
    std::vector<int> values{bar->value()};
    const auto recording = QObject::connect(bar, &QScrollBar::valueChanged, [&](int value) { values.push_back(value); });
    const QPoint hold(shown->mapToGlobal(QPoint(right ? shown->width() - 10 : 10, 0)).x(), press.y());
    QCursor::setPos(hold);
    EXPECT_TRUE(QTest::qWaitFor([&] { return values.size() >= 5; }, 5000));
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_EQ(values[i] - values[i - 1], right ? 13 : -13) << i;
    // The seek follows the pointer over the content that slid under it.
    EXPECT_NEAR(editor->currentTime() * pps(), content->mapFromGlobal(hold).x(), pps() / 30 + 1.5);
    QTest::mouseRelease(bench.windowHandle(), Qt::LeftButton, {}, bench.mapFromGlobal(hold));
    EXPECT_FALSE(cursor->isDragging());
    const int stopped = bar->value();
    // As many ticks of a timer of the same interval pass without a scroll.
    int beats = 0;
    QTimer beat;
    beat.setInterval(33);
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return beats >= 4; }, 5000));
    EXPECT_EQ(bar->value(), stopped);
    QObject::disconnect(recording);
  }
}

// The clip menu acts on the clip it was opened on: opening it on an
// unselected clip leaves the selection as it was, and a level chosen there
// reaches that clip alone.
TEST_F(TimelineTest, TheClipMenuActsOnItsClipWithoutSelectingIt) {
  makeWithTwoSelected();
  const QSet<QUuid> selected{id(*editor, 0), id(*editor, 1)};
  const QRectF block = lane(v1).blockRect(id(*editor, 2));
  const QPoint at(int(block.center().x()), int(block.top() + 12));
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, lane(v1).mapToGlobal(at));
  QApplication::sendEvent(&lane(v1), &event);
  QPointer<QMenu> menu;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000));
  EXPECT_EQ(editor->selectedClipIDs(), selected) << "opening the menu selects nothing";
  QAction* levels = menuAction(*menu, QStringLiteral("Audio Level"));
  ASSERT_TRUE(levels && levels->menu());
  QAction* half = menuAction(*levels->menu(), QStringLiteral("50%"));
  ASSERT_TRUE(half);
  half->trigger();
  menu->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 5000));
  EXPECT_DOUBLE_EQ(clip(*editor, 2).volume, 0.5);
  EXPECT_DOUBLE_EQ(clip(*editor, 0).volume, 1);
  EXPECT_DOUBLE_EQ(clip(*editor, 1).volume, 1);
  EXPECT_EQ(editor->selectedClipIDs(), selected);
}

// The readout reads the timecode, then the project's length.
TEST_F(TimelineTest, TheTransportReadoutShowsTheLength) {
  auto& bench = make();
  MediaComposition composition;
  composition.addTrack(MediaTrackKind::video, 1);
  composition.insertEmptyTimeRange({MediaTime::fromSeconds(0), MediaTime::fromSeconds(65.9)});
  editor->adoptComposition(composition, {});
  editor->setFrameRate(VideoEditorFrameRate::fps25);
  editor->seek(1.5);
  QCoreApplication::processEvents();
  auto* readout = bench.timelineToolbar()->findChild<QLabel*>(QStringLiteral("videoEditorTransportReadout"));
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->text(), "00:00:01:13 / 1:05");
  EXPECT_EQ(readout->toolTip(), "Project timecode · non-drop-frame");
}

// How far the Export label stands out of the panel's surface, as drawn.
int exportLabelContrast(VideoEditorWorkbench& bench, const QColor& surface) {
  QToolButton* button = bench.header()->exportControl();
  QImage image(button->size(), QImage::Format_ARGB32);
  image.fill(surface);
  button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  int most = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      most = std::max(most, std::abs(qGray(c.rgb()) - qGray(surface.rgb())));
    }
  }
  return most;
}

// The Export label reads in either theme, and as unavailable while nothing
// can be exported.
TEST_F(WorkbenchTest, TheExportLabelReadsInEitherThemeAndFadesWhileNothingCanBeExported) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    app().setUsesDarkDesktopAppearance(dark);
    auto& bench = make();
    QApplication::processEvents();
    const QColor surface = DesktopDashboardPalette::forDarkAppearance(dark).surface;
    auto* button = bench.header()->exportControl();
    button->setEnabled(true);
    const int enabled = exportLabelContrast(bench, surface);
    button->setEnabled(false);
    const int disabled = exportLabelContrast(bench, surface);
    EXPECT_GT(enabled, 120);
    EXPECT_LT(disabled, enabled * 2 / 3);
  }
}

// Four tracks in the panel at its first size (920 × 650): the timeline stays
// inside the workbench and its rows scroll, each header level with its lane;
// Rado Redozuz has room for every row.
TEST_F(TimelineTest, FourTracksScrollInsideThePanelWithTheirHeaders) {
  ASSERT_TRUE(editor->addTrack(VideoEditorMediaKind::audio));
  const auto tracks = editor->displayedTracks();
  ASSERT_EQ(tracks.size(), 4u);
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "Rado Redozuz" : "panel");
    auto& bench = make(full);
    const QSize size = full ? QSize(1600, 1000) : QSize(920, 650);
    bench.resize(size);
    QCoreApplication::processEvents();
    // The workbench asks for no more than its window's size.
    EXPECT_EQ(bench.size(), size);
    auto* area = bench.timelineArea();
    auto* shown = area->scrollArea()->viewport();
    auto* bar = area->scrollArea()->verticalScrollBar();
    EXPECT_LE(area->mapTo(&bench, QPoint(0, area->height())).y(), bench.height());
    EXPECT_GT(bench.preview()->height(), 100);
    // At zoom 1 the lanes fill the width beside the bar and never scroll sideways.
    EXPECT_EQ(area->scrollArea()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(bar->maximum() > 0, !full);
    for (int value : {0, bar->maximum()}) {
      bar->setValue(value);
      const auto& last = tracks.back().id;
      if (value == bar->maximum()) {
        const QRect lastLane(area->lane(last)->mapTo(shown, QPoint()), area->lane(last)->size());
        EXPECT_TRUE(shown->rect().contains(lastLane)) << lastLane.y() << " " << shown->height();
      }
      EXPECT_LE(area->headerColumn()->height(), shown->height());
      QRect above;
      for (const auto& track : tracks) {
        auto* header = area->trackHeader(track.id);
        EXPECT_EQ(header->mapTo(area, QPoint()).y(), area->lane(track.id)->mapTo(area, QPoint()).y());
        const QRect rect(header->mapTo(area, QPoint()), header->size());
        EXPECT_FALSE(rect.intersects(above));
        above = rect;
      }
    }
  }
  // The panel at its smallest (720 × 520) still holds the workbench's height.
  EXPECT_LE(make().minimumSizeHint().height(), 520);
  // The wheel over the headers scrolls the rows as over the lanes.
  auto& bench = make();
  bench.resize(920, 650);
  QCoreApplication::processEvents();
  auto* area = bench.timelineArea();
  auto* column = area->headerColumn();
  area->scrollArea()->verticalScrollBar()->setValue(0);
  QWheelEvent wheel(QPointF(10, 60), column->mapToGlobal(QPointF(10, 60)), {}, QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(column, &wheel);
  EXPECT_GT(area->scrollArea()->verticalScrollBar()->value(), 0);
}

// The header column marks the caption lane while cues exist, outside audio mode.
TEST_F(TimelineTest, TheCaptionsMarkStandsBesideTheCaptionLane) {
  auto& bench = make();
  auto* area = bench.timelineArea();
  EXPECT_FALSE(area->captionsMark()->isVisibleTo(area));
  ASSERT_TRUE(editor->importCaptions("1\n00:00:01,000 --> 00:00:02,000\nHello\n"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(area->captionLane()->isVisibleTo(area));
  EXPECT_TRUE(area->captionsMark()->isVisibleTo(area));
  EXPECT_EQ(area->captionsMark()->height(), 30);
  EXPECT_EQ(area->captionsMark()->mapTo(area, QPoint()).y(), area->captionLane()->mapTo(area, QPoint()).y());
  editor->setAudioMode(true);
  QCoreApplication::processEvents();
  EXPECT_FALSE(area->captionsMark()->isVisibleTo(area));
}

// The standard confirmations answer Return with their safe button: the
// project is not deleted and the export goes on.
TEST_F(WorkbenchTest, ConfirmationsKeepTheProjectAndTheExportOnReturn) {
  QWidget parent;
  parent.show();
  const auto dialogs = VideoEditorWorkbench::Dialogs::standard();
  struct Case {
    const char* confirmation;
    std::function<bool()> ask;
  };
  const Case cases[] = {
      {"delete project", [&] { return QCoro::waitFor(dialogs.confirmProjectDelete(&parent, QStringLiteral("Trip"))); }},
      {"cancel export", [&] { return QCoro::waitFor(dialogs.confirmCancelExport(&parent, *editor)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.confirmation);
    // Return once the alert is up; a default that never comes is refused
    // after a while, so that the alert cannot stay open.
    QTimer press;
    int waited = 0;
    QObject::connect(&press, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      if (waited++ == 0) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused && box->isAncestorOf(focused) ? focused : box, Qt::Key_Return);
      } else if (waited > 100) {
        box->reject();
      }
    });
    press.start(20);
    EXPECT_FALSE(c.ask());
    EXPECT_EQ(waited, 1) << "Return closed the alert";
  }
}

// An export that ends while its cancel question is open closes the question
// unanswered, so "Cancel Export" cannot reach a later export.
TEST_F(WorkbenchTest, TheCancelExportQuestionClosesWhenTheExportEnds) {
  QWidget parent;
  parent.show();
  const auto dialogs = VideoEditorWorkbench::Dialogs::standard();
  ASSERT_FALSE(editor->isExporting());
  int ticks = 0;
  bool shown = false;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (!shown) {
      shown = true;
      emit editor->isExportingChanged();
    } else if (++ticks > 100) {
      box->reject();
    }
  });
  tick.start(20);
  EXPECT_FALSE(QCoro::waitFor(dialogs.confirmCancelExport(&parent, *editor)));
  EXPECT_TRUE(shown);
  EXPECT_EQ(ticks, 0) << "the question stayed open after the export had ended";
}

}  // namespace

namespace {

// The wheel over the inspector's frame-rate box scrolls the inspector; the
// project's rate stays until the box is clicked.
TEST_F(WorkbenchTest, TheWheelOverTheInspectorsFrameRateBoxLeavesTheRate) {
  auto& bench = make();
  bench.resize(1100, 420);
  QTest::qWait(0);
  auto* rate = bench.findChild<QComboBox*>(QStringLiteral("inspectorFrameRate"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    rate = bench.findChild<QComboBox*>(QStringLiteral("inspectorFrameRate"));
    return rate && rate->isVisible();
  }, 5000));
  const auto before = editor->frameRate();
  const int index = rate->currentIndex();
  for (int step = 0; step < 6; ++step) {
    QWheelEvent wheel(QPointF(20, 10), rate->mapToGlobal(QPointF(20, 10)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(rate, &wheel);
  }
  EXPECT_EQ(editor->frameRate(), before);
  EXPECT_EQ(rate->currentIndex(), index);
}

}  // namespace

namespace {

// The sound panel's hum picker in the workbench, switched while shown: the
// panel's 10 medium times the text size, its text well apart from a ground
// of its own in either appearance, as a column built in that state has it.
TEST_F(WorkbenchTest, TheHumPickerReadsInEitherAppearanceAtEveryTextSize) {
  auto& bench = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench.inspectorColumn() != nullptr; }, 5000));
  auto* panel = bench.inspectorColumn()->soundPanel();
  panel->setShowsCleanup(true);
  const auto luminance = [](const QColor& colour) {
    const auto channel = [](double value) {
      return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
  };
  // The text as laid on its ground, against that ground.
  const auto contrast = [&](const QComboBox& picker) {
    const QColor ground = picker.palette().color(QPalette::Button);
    const QColor text = picker.palette().color(QPalette::ButtonText);
    const QColor shown = inkOver(ground, text, text.alphaF());
    const double a = luminance(ground) + 0.05, b = luminance(shown) + 0.05;
    return std::max(a, b) / std::min(a, b);
  };
  for (const auto& [dark, size] : {std::pair{true, AppFontSize::extraLarge}, std::pair{false, AppFontSize::small},
                                   std::pair{true, AppFontSize::small}, std::pair{false, AppFontSize::extraLarge}}) {
    SCOPED_TRACE(::testing::Message() << (dark ? "dark" : "light") << " at size " << static_cast<int>(size));
    app().setUsesDarkDesktopAppearance(dark);
    app().setAppFontSize(size);
    const QComboBox* hum = panel->humPicker();
    EXPECT_NEAR(hum->font().pointSizeF() * 96 / 72, 10 * scale(size), 0.01);
    EXPECT_EQ(hum->font().weight(), QFont::Medium);
    EXPECT_EQ(hum->palette().color(QPalette::Button).alpha(), 255) << "a style paints its ground opaque";
    EXPECT_GE(contrast(*hum), 4.5);
    VideoEditorInspectorColumn fresh(app(), *editor);
    const QComboBox* built = fresh.soundPanel()->humPicker();
    EXPECT_EQ(hum->font(), built->font());
    for (const auto role : {QPalette::Button, QPalette::ButtonText, QPalette::Base, QPalette::Text}) {
      EXPECT_EQ(hum->palette().color(role), built->palette().color(role)) << int(role);
    }
    EXPECT_EQ(hum->sizeHint(), built->sizeHint());
  }
}

// The workbench handed the style's blue to its panels as the accent: the
// theme colour is the tint of every panel of the inspector, the transport's
// meters and the keyframe graph's title symbol, and follows a change.
TEST_F(WorkbenchTest, TheThemeColourTintsTheInspectorsPanelsAndFollowsAChange) {
  app().setTessarineThemeColor({0.9, 0.2, 0.1});
  auto& bench = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench.inspectorColumn() != nullptr; }, 5000));
  for (const TessarineThemeColor theme : {TessarineThemeColor{0.9, 0.2, 0.1}, TessarineThemeColor{0.2, 0.8, 0.3}}) {
    SCOPED_TRACE(theme.green);
    app().setTessarineThemeColor(theme);
    const QColor accent = videoEditorAccent(app());
    auto* column = bench.inspectorColumn();
    EXPECT_EQ(column->palette().color(QPalette::Highlight), accent);
    EXPECT_EQ(column->compressionKnob()->accent(), accent);
    EXPECT_EQ(column->soundPanel()->palette().color(QPalette::Highlight), accent) << "the sound panel's tint";
    EXPECT_EQ(column->soundPanel()->levelGraph()->accent(), accent);
    EXPECT_EQ(column->colorPanel()->palette().color(QPalette::Highlight), accent);
    column->colorPanel()->setChannel(0);
    EXPECT_EQ(column->colorPanel()->curvePlot()->curveColor(), accent) << "the RGB curve";
    auto* pan = column->keyframePanel()->panGraph();
    EXPECT_EQ(pan->tint(), accent);
    auto* title = pan->findChild<HoverButton*>(QStringLiteral("keyframeGraphTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->leadingSymbolColor(), accent) << "its symbol, a colour the hover leaves";
    EXPECT_EQ(bench.timelineToolbar()->meters()->accent(), accent);
  }
}

// The header: the title's text in the row's ink at 0.6, as its symbol; the
// mode buttons in the scaled 10-point semibold, the one shown at 0.95.
TEST_F(WorkbenchTest, TheHeadersTitleAndModesTakeTheRowsInk) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    app().setUsesDarkDesktopAppearance(dark);
    auto& bench = make();
    auto* title = bench.header()->findChild<QLabel*>(QStringLiteral("videoEditorTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), videoEditorInk(app(), 0.6));
    for (const bool audio : {false, true}) {
      editor->setAudioMode(audio);
      QCoreApplication::processEvents();
      HoverButton* shown = audio ? bench.header()->audioButton() : bench.header()->videoButton();
      HoverButton* other = audio ? bench.header()->videoButton() : bench.header()->audioButton();
      // Through the hover's rule, as every neutral title is.
      const auto resting = [&](double opacity) { return hoverForegroundColor(videoEditorInk(app(), opacity), true, false, true, dark); };
      EXPECT_EQ(shown->titleColor(), resting(0.95));
      EXPECT_EQ(other->titleColor(), resting(0.55));
      EXPECT_NE(resting(0.95), resting(0.55));
      EXPECT_NEAR(shown->font().pointSizeF() * 96 / 72, 10, 0.01);
      EXPECT_EQ(shown->font().weight(), QFont::DemiBold);
    }
    editor->setAudioMode(false);
  }
}

// The small looks of the inspector and the corners: the detail button's
// chart, the projects link in ink at 0.58 to its chevron, the fullscreen
// button's blue hover and the crop label's capsule with its chevron.
TEST_F(WorkbenchTest, TheInspectorLinksAndTheCornerLabelsLook) {
  auto& bench = make();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bench.inspectorColumn() != nullptr; }, 5000));
  EXPECT_EQ(bench.inspectorColumn()->equalizerDetailButton()->leadingSymbol(), QStringLiteral("chart.xyaxis.line"));
  auto* link = bench.findChild<HoverButton*>(QStringLiteral("videoEditorAllProjects"));
  ASSERT_NE(link, nullptr);
  const QColor projects = videoEditorInk(app(), 0.58);
  EXPECT_EQ(link->titleColor(), projects);
  EXPECT_EQ(link->trailingTextColor(), projects);
  EXPECT_EQ(link->trailingSymbolColor(), projects);
  auto* preview = bench.preview();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(preview->fullscreenButton(), &enter);
  ASSERT_TRUE(preview->fullscreenButton()->isEnabled());
  EXPECT_EQ(preview->fullscreenButton()->labelColor(), systemBlue());
  for (const AppFontSize size : {AppFontSize::standard, AppFontSize::extraLarge}) {
    app().setAppFontSize(size);
    QCoreApplication::processEvents();
    const double factor = scale(size);
    SCOPED_TRACE(factor);
    QToolButton* label = preview->cropAspectMenu();
    EXPECT_NEAR(label->font().pointSizeF() * 96 / 72, 7 * factor, 0.01);
    EXPECT_EQ(label->font().weight(), QFont::Bold);
    // Padded 5 above and below the text's line (the style may add a frame's
    // pixels, and an odd height one more below for a whole capsule).
    const int line = QFontMetrics(label->font()).height();
    EXPECT_GE(label->height(), line + 10);
    EXPECT_LE(label->height(), line + 15);
    const int chevron = static_cast<int>(std::lround(5 * factor));
    EXPECT_EQ(preview->cropAspectChevron()->size(), QSize(chevron, chevron));
    // 8 from the capsule's trailing end, 4 after the text's room.
    EXPECT_EQ(preview->cropAspectChevron()->geometry().right() + 1, label->width() - 8);
  }
}

// The crop menu's text and chevron are one hover unit: in the dark
// appearance they turn pure white under the pointer; in the light one their
// white at 0.78 is no colour of the dark ink and stays. Switched while shown,
// the menu follows.
TEST_F(WorkbenchTest, TheCropMenuLightsUnderThePointerOnlyUnderLightInk) {
  app().setUsesDarkDesktopAppearance(false);
  auto* preview = make().preview();
  QToolButton* menu = preview->cropAspectMenu();
  const QColor resting = QColor::fromRgbF(1, 1, 1, 0.78F);
  const auto drawnIn = [&](const QColor& colour) {
    const int side = preview->cropAspectChevron()->width();
    const QImage chevron = symbolIcon(QStringLiteral("chevron.down"), colour, side, QFont::Bold)
                               .pixmap(QSize(side, side), preview->devicePixelRatioF())
                               .toImage();
    return preview->cropAspectInk().rgba() == colour.rgba() && menu->palette().color(QPalette::ButtonText).rgba() == colour.rgba() &&
           preview->cropAspectChevron()->pixmap().toImage() == chevron;
  };
  for (const bool dark : {false, true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    app().setUsesDarkDesktopAppearance(dark);
    EXPECT_TRUE(drawnIn(resting));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(menu, &enter);
    EXPECT_TRUE(drawnIn(dark ? QColor(Qt::white) : resting));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(menu, &leave);
    EXPECT_TRUE(drawnIn(resting));
  }
}

// The header column: the captions mark is the captions symbol in ink at
// 0.45; a selected track's name and the selected text lane's header are in
// the accent at 0.9, and the text header's symbol stands 2 above its word.
TEST_F(TimelineTest, TheHeadersMarkCaptionsAndTheSelectionInTheAccent) {
  auto& bench = make();
  auto* area = bench.timelineArea();
  ASSERT_TRUE(editor->importCaptions("1\n00:00:01,000 --> 00:00:02,000\nHello\n"));
  QCoreApplication::processEvents();
  QLabel* mark = area->captionsMark();
  EXPECT_TRUE(mark->text().isEmpty()) << "a symbol, not letters";
  ASSERT_FALSE(mark->pixmap().isNull());
  const QImage expected = symbolIcon(QStringLiteral("captions.bubble"), videoEditorInk(app(), 0.45), 10)
                              .pixmap(QSize(10, 10), mark->devicePixelRatioF())
                              .toImage();
  EXPECT_EQ(mark->pixmap().toImage(), expected);

  // The accent in the palette's form that reads on either surface.
  const auto& palette = DesktopDashboardPalette::forDarkAppearance(app().usesDarkDesktopAppearance());
  const QColor selected = withAlpha(palette.textAccent(videoEditorAccent(app())), 0.9);
  buildEmptyTimeline(*editor, 10);
  editor->selectTrack(v1);
  QCoreApplication::processEvents();
  auto* name = area->trackHeader(v1)->findChild<HoverButton*>(QStringLiteral("trackName"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->titleColor(), selected);
  {
    // On the light surface the default theme colour deepens to be read.
    const bool dark = app().usesDarkDesktopAppearance();
    app().setUsesDarkDesktopAppearance(false);
    const QColor accent = videoEditorAccent(app());
    EXPECT_LT(name->titleColor().valueF(), accent.valueF());
    EXPECT_NEAR(name->titleColor().hsvHueF(), accent.hsvHueF(), 0.02);
    app().setUsesDarkDesktopAppearance(dark);
    EXPECT_EQ(name->titleColor(), selected);
  }
  EXPECT_EQ(area->trackHeader(v2)->findChild<HoverButton*>(QStringLiteral("trackName"))->titleColor(),
            videoEditorInk(app(), 0.5));
  auto* text = bench.findChild<HoverButton*>(QStringLiteral("videoEditorTextLaneHeader"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->titleColor(), videoEditorInk(app(), 0.5));
  editor->addTextClip();
  ASSERT_FALSE(editor->textClips().empty());
  editor->selectTextClip(editor->textClips().front().id);
  QCoreApplication::processEvents();
  EXPECT_EQ(text->titleColor(), selected);
  // Its symbol (10 high), 2 apart, then the line; a track's name stands 3 apart.
  EXPECT_EQ(text->sizeHint().height(), 10 + 2 + QFontMetrics(text->font()).height());
  EXPECT_EQ(name->sizeHint().height(), 10 + 3 + QFontMetrics(name->font()).height());
}

// The marker sheet writes its time as the range form does: no trailing zeros.
TEST_F(TimelineTest, TheMarkerSheetWritesItsTimeWithoutTrailingZeros) {
  auto& bench = make();
  buildEmptyTimeline(*editor, 10);
  for (const auto& [time, shown] : {std::pair{2.5, QStringLiteral("2.5")}, std::pair{1.0, QStringLiteral("1")}}) {
    editor->addMarker(time, QStringLiteral("Mark"));
    const auto& markers = editor->markers();
    const auto marker = std::find_if(markers.begin(), markers.end(), [&](const auto& m) { return m.time == time; });
    ASSERT_NE(marker, markers.end());
    bench.editMarker(*marker);
    auto* sheet = qobject_cast<VideoEditorMarkerControls*>(bench.markerSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->timeField()->text(), shown);
    sheet->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.markerSheet() == nullptr; }, 2000));
  }
}

// The row's context menu offers Show in Files with the folder symbol.
TEST_F(ProjectsViewTest, TheRowsMenuShowsTheFolderSymbol) {
  auto editor = start();
  VideoEditorProjectsView view(*editor, {}, {});
  view.show();
  auto* row = view.findChild<QWidget*>(QStringLiteral("videoEditorProjectRow"));
  ASSERT_NE(row, nullptr);
  emit row->customContextMenuRequested(QPoint(10, 10));
  QMenu* menu = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = row->findChild<QMenu*>()) != nullptr; }, 2000));
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions.front()->text(), QStringLiteral("Show in Files"));
  EXPECT_EQ(actions.front()->icon().pixmap(16, 16).toImage(),
            symbolIcon(QStringLiteral("folder"), menu->palette().color(QPalette::Text)).pixmap(16, 16).toImage());
  menu->close();
}

}  // namespace

namespace {

// A title at the picture's edge is cut there: the fullscreen titles lie in
// the picture's rectangle, not over the black bars around it.
TEST_F(WorkbenchTest, TheFullscreenTitlesStayInsideThePicture) {
  auto& bench = make();
  buildEmptyTimeline(*editor, 10);
  editor->addTextClip();
  ASSERT_FALSE(editor->textClips().empty());
  const QUuid title = editor->textClips().front().id;
  editor->setTextClipText(title, QStringLiteral("A title at the edge"));
  bench.presentFullscreenPreview();
  auto* controller = bench.fullscreenPreviewController();
  ASSERT_TRUE(controller && controller->panel());
  auto* view = controller->view();
  // Wider than the picture: bars at both sides.
  controller->panel()->resize(1600, 500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->width() > 2 * view->height(); }, 5000));
  const QRect picture = view->pictureRect();
  ASSERT_GT(picture.left(), 100);
  editor->applyTextPosition(title, 0.99, 0.5);
  QCoreApplication::processEvents();
  const auto overlays = view->titles()->overlays();
  ASSERT_EQ(overlays.size(), 1u);
  VideoEditorTextOverlay* overlay = overlays.front();
  const QRect placed(overlay->mapTo(view, QPoint()), overlay->size());
  ASSERT_GT(placed.right(), picture.right()) << "the title reaches past the picture";
  EXPECT_EQ(overlay->parentWidget()->geometry(), picture);
  // Past the picture's edge, beside the title, the bar stays black.
  QImage drawn(view->size(), QImage::Format_ARGB32);
  drawn.fill(Qt::black);
  view->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
  int lit = 0;
  for (int y = placed.top(); y <= placed.bottom(); ++y) {
    for (int x = picture.right() + 1; x <= std::min(placed.right(), view->width() - 1); ++x) {
      lit += qGray(drawn.pixel(x, y)) > 40;
    }
  }
  EXPECT_EQ(lit, 0);
}

}  // namespace
