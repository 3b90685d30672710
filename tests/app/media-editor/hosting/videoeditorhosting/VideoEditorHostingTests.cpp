// The editor's hosts offscreen: the card's faces, height and play, the
// expanded panel's show, hide and pause table with the preview flag, its
// frame with injected screens, the shared expanded window leaving the
// editor alone, file drops, and the card's export block over a real export.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/interfaces/media-editor/VideoEditorFileDropHostingView.h"
#include "app/media-editor/hosting/DesktopVideoEditorModule.h"
#include "app/media-editor/hosting/DesktopVideoEditorPanelController.h"
#include "app/media-editor/hosting/ExpandedVideoEditorRoot.h"
#include "app/media-editor/readouts/VideoEditorExportProgressBar.h"
#include "app/media-editor/timeline/MediaTimelineRuler.h"
#include "app/media-editor/workbench/VideoEditorExportFeedback.h"
#include "app/media-editor/workbench/VideoEditorProgressBar.h"
#include "app/media-editor/workbench/VideoEditorWorkbenchLayout.h"
#include "app/kit/panels/DesktopExpandedModulePanelController.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/model/DesktopContentMetrics.h"
#include "tests/app/media-editor/model/videoeditormodel/ClipEditFixture.h"
#include "tests/app/support/MediaFixtures.h"
#include "tests/app/support/ModelFixture.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorFileDrops, LocalFilesFirstThenOnlyFileURLsWrittenOut) {
  auto urls = [](const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
  };
  auto raw = [](const QByteArray& list) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), list);
    return data;
  };
  const QUrl movie = QUrl::fromLocalFile(QStringLiteral("/tmp/a movie.mp4"));
  const QUrl web(QStringLiteral("https://example.com/b.mp4"));
  EXPECT_EQ(VideoEditorFileDropHostingView::fileURLs(urls({web, movie}).get()), QList<QUrl>{movie});
  EXPECT_TRUE(VideoEditorFileDropHostingView::fileURLs(urls({web}).get()).isEmpty());
  auto text = std::make_unique<QMimeData>();
  text->setText(QStringLiteral("/tmp/a.mp4"));
  EXPECT_TRUE(VideoEditorFileDropHostingView::fileURLs(text.get()).isEmpty()) << "plain text is no file";
  EXPECT_TRUE(VideoEditorFileDropHostingView::fileURLs(raw("/tmp/a.mp4\r\n").get()).isEmpty()) << "a bare path";
  EXPECT_EQ(VideoEditorFileDropHostingView::fileURLs(raw("# list\r\nfile:///tmp/a.mp4\r\n").get()),
            QList<QUrl>{QUrl(QStringLiteral("file:///tmp/a.mp4"))});
}

// What a drag is offered and what its drop does: a list of web links is
// offered the copy, then its drop fails and hands nothing over; text alone
// is refused at once, after the host was asked.
TEST(VideoEditorFileDrops, WebLinksAreOfferedTheCopyAndTheirDropFails) {
  VideoEditorFileDropHostingView host;
  host.resize(200, 200);
  int asked = 0;
  QList<QList<QUrl>> handed;
  host.offersEveryURLList = true;  // as the media editor's hosts set it
  host.acceptsFileDrop = [&] { return ++asked > 0; };
  host.onFileDrop = [&](const QList<QUrl>& files) {
    handed.append(files);
    return true;
  };
  struct Case {
    const char* drag;
    std::function<void(QMimeData&)> fill;
    bool offered, dropped;
  };
  const Case cases[] = {
      {"web links", [](QMimeData& data) { data.setUrls({QUrl(QStringLiteral("https://example.com/b.mp4"))}); }, true,
       false},
      {"a local file", [](QMimeData& data) { data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.mp4"))}); },
       true, true},
      {"text", [](QMimeData& data) { data.setText(QStringLiteral("/tmp/a.mp4")); }, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drag);
    QMimeData data;
    c.fill(data);
    asked = 0;
    handed.clear();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &enter);
    EXPECT_EQ(enter.isAccepted(), c.offered);
    EXPECT_EQ(asked, 1) << "the host is asked first";
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &drop);
    EXPECT_EQ(drop.isAccepted(), c.dropped);
    EXPECT_EQ(handed.size(), c.dropped ? 1 : 0);
  }
}

class HostingTest : public OrvantaTest::ClipEditFixture {
 protected:
  void TearDown() override {
    controller.reset();
    shared.reset();
    card.reset();
    appModel.reset();
  }
  // `onFirstUse`: the editor made on its first read, as the program makes it.
  AppModel& app(bool seeded = true, bool onFirstUse = false) {
    if (!appModel) {
      auto suite = UserDefaults::open(UserDefaults::standardSuiteName, temporary.path().toStdString());
      defaults = std::move(*suite);
      AppModelServices services;
      if (onFirstUse) {
        services.makeVideoEditor = [this](std::optional<std::filesystem::path>) -> std::unique_ptr<VideoEditorControlling> {
          ++editorsMade;
          auto made = start();
          editor = made.get();
          return made;
        };
      } else {
        auto made = seeded ? start() : std::make_unique<VideoEditorModel>(std::nullopt, clock);
        editor = made.get();
        services.videoEditor = std::move(made);
      }
      appModel = std::make_unique<AppModel>(*defaults, std::move(services));
    }
    return *appModel;
  }
  DesktopVideoEditorPanelController& panels() {
    if (!controller) {
      app();
      controller = std::make_unique<DesktopVideoEditorPanelController>(*defaults, screens, VideoEditorWorkbench::Dialogs{});
      controller->configure(app());
    }
    return *controller;
  }

  OrvantaTest::FakeScreenProvider screens;
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<AppModel> appModel;
  VideoEditorModel* editor = nullptr;
  int editorsMade = 0;
  std::unique_ptr<DesktopVideoEditorPanelController> controller;
  std::unique_ptr<DesktopExpandedModulePanelController> shared;
  std::unique_ptr<DesktopVideoEditorModule> card;
};

const DesktopScreen left{QStringLiteral("display-a"), QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000)};
const DesktopScreen right{QStringLiteral("display-b"), QRectF(1600, 200, 1280, 800), QRectF(1600, 200, 1280, 800)};

TEST_F(HostingTest, ThePanelFollowsTheFlagsAndTellsTheEditorWhetherItsPreviewShows) {
  screens.screens_ = {left};
  app();
  struct Row {
    bool dashboard, shows, expanded, menu;
    std::optional<DesktopModule> full;
    bool visible, presented;
  } rows[] = {
      {false, true, true, false, std::nullopt, false, false},
      {true, true, true, false, std::nullopt, true, true},
      {true, false, true, false, std::nullopt, false, false},
      {false, false, true, true, std::nullopt, true, true},
      {true, true, false, false, std::nullopt, false, false},
      {true, true, true, false, DesktopModule::videoEditor, false, true},
      {true, true, true, false, DesktopModule::weather, false, true},
      {true, true, false, false, DesktopModule::weather, false, false},
  };
  auto& panel = panels();
  for (const auto& row : rows) {
    app().setShowsVideoEditorModule(row.shows);
    app().setVideoEditorIsExpanded(row.expanded);
    app().setMenuLaunchedModule(row.menu ? OptionalDesktopModule(DesktopModule::videoEditor) : std::nullopt);
    app().setFullDesktopModule(row.full);
    panel.dashboardIsVisible = row.dashboard;
    panel.updatePanel();
    const auto where = ::testing::Message() << row.dashboard << row.shows << row.expanded << row.menu << row.full.has_value();
    EXPECT_EQ(panel.panel()->isVisible(), row.visible) << where;
    EXPECT_EQ(editor->isPreviewPresented(), row.presented) << where;
    if (row.visible) EXPECT_EQ(panel.panel()->hasShadow(), row.menu) << where;
  }
  // Escape collapses; the next update hides the panel.
  app().setFullDesktopModule(std::nullopt);
  app().setVideoEditorIsExpanded(true);
  panel.dashboardIsVisible = true;
  panel.updatePanel();
  ASSERT_TRUE(panel.panel()->isVisible());
  ASSERT_TRUE(panel.root()->workbench()) << "made when first shown";
  panel.panel()->escapeKeyAction();
  EXPECT_FALSE(app().videoEditorIsExpanded());
  panel.updatePanel();
  EXPECT_FALSE(panel.panel()->isVisible());
  // Quitting from Rado Redozuz keeps the preview presented.
  app().setFullDesktopModule(DesktopModule::videoEditor);
  panel.updatePanel();
  panel.shutdown();
  EXPECT_TRUE(editor->isPreviewPresented());
  app().setFullDesktopModule(std::nullopt);
  panel.shutdown();
  EXPECT_FALSE(editor->isPreviewPresented());
}

// The panel is made behind the columns at every start: the editor (and
// its archive's read) waits until the panel first shows.
TEST_F(HostingTest, TheHiddenPanelMakesNoEditorUntilItFirstShows) {
  screens.screens_ = {left};
  app(true, true);
  auto& panel = panels();
  app().setShowsVideoEditorModule(true);
  panel.dashboardIsVisible = true;
  panel.updatePanel();
  EXPECT_EQ(editorsMade, 0);
  EXPECT_EQ(panel.root()->workbench(), nullptr);
  app().setVideoEditorIsExpanded(true);
  panel.updatePanel();
  EXPECT_EQ(editorsMade, 1);
  EXPECT_TRUE(panel.root()->workbench());
  EXPECT_TRUE(panel.panel()->isVisible());
}

TEST_F(HostingTest, TheFrameIsSavedAtEveryMoveAndRestoredOntoAScreenItMeets) {
  screens.screens_ = {left, right};
  app();
  {
    auto& first = panels();
    // The content's own size, not narrowed to the room between the columns.
    EXPECT_EQ(first.panel()->frame().size(), QSizeF(920, 650));
    EXPECT_EQ(first.panel()->frame().center(), QPointF(800, 500)) << "first launch: centred on the main screen";
    EXPECT_FALSE(defaults->string(videoEditorPanelFrameKey)) << "placing it is no move of the user's";
    app().setShowsVideoEditorModule(true);
    app().setVideoEditorIsExpanded(true);
    first.dashboardIsVisible = true;
    first.updatePanel();
    first.panel()->setFrame(QRectF(1700, 250, 800, 600));
    QCoreApplication::processEvents();
    // Top-left coordinates of the window system: y = 1000 - 250 - 600.
    EXPECT_EQ(defaults->string(videoEditorPanelFrameKey), QStringLiteral("{{1700, 150}, {800, 600}}"));
  }
  controller.reset();
  EXPECT_EQ(panels().panel()->frame(), QRectF(1700, 250, 800, 600)) << "restored where it was";
  // Smaller than the least size: enlarged, keeping its corner.
  controller.reset();
  defaults->set(videoEditorPanelFrameKey, QStringLiteral("{{100, 100}, {300, 200}}"));
  EXPECT_EQ(panels().panel()->frame(), QRectF(100, 1000 - 100 - 520, 720, 520));
  // The screen it was on is gone: centred on the main one, and again when
  // a screen goes while it shows.
  controller.reset();
  defaults->set(videoEditorPanelFrameKey, QStringLiteral("{{1700, 150}, {800, 600}}"));
  screens.screens_ = {left};
  EXPECT_EQ(panels().panel()->frame().center(), QPointF(800, 500));
  screens.screens_ = {left, right};
  panels().panel()->setFrame(QRectF(1700, 250, 800, 600));
  screens.screens_ = {left};
  panels().keepPanelOnScreen();
  EXPECT_EQ(panels().panel()->frame().center(), QPointF(800, 500));
}

TEST_F(HostingTest, TheSharedExpandedWindowLeavesTheEditorToItsOwnPanel) {
  screens.screens_ = {left};
  app();
  shared = std::make_unique<DesktopExpandedModulePanelController>(
      *defaults, screens, [](AppModel&, QWidget* parent) { return new QWidget(parent); });
  shared->start(app());
  shared->dashboardIsVisible = true;
  app().setExpandedDesktopModule(DesktopModule::videoEditor);
  shared->updatePresentation();
  EXPECT_FALSE(shared->presentedModule());
  EXPECT_FALSE(shared->panel()->isVisible());
}

TEST_F(HostingTest, DropsOnThePanelImportLocalFilesAndNeedTheModel) {
  screens.screens_ = {left};
  auto& root = *panels().root();
  ASSERT_TRUE(root.acceptsFileDrop && root.onFileDrop);
  EXPECT_TRUE(root.acceptsFileDrop());
  const QUrl file = QUrl::fromLocalFile(temporary.filePath(QStringLiteral("new.wav")));
  EXPECT_TRUE(root.onFileDrop({file}));
  EXPECT_TRUE(editor->isImporting() || !editor->pendingImports().empty());
  // The file is missing: the import fails on its own, and must end before the model goes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isImporting() && editor->pendingImports().empty(); }, 10'000));
  appModel.reset();
  EXPECT_FALSE(root.onFileDrop({file})) << "with the model gone the drop is refused";
  controller.reset();
}

// With a storage root the model hands the editor its "Video Projects"
// folder, where the first project is saved; without one the editor keeps
// its own folder.
TEST_F(HostingTest, AStorageRootHoldsTheProjectsInVideoProjects) {
  const std::filesystem::path storage = std::filesystem::path(temporary.path().toStdString()) / "Storage";
  for (const bool rooted : {true, false}) {
    SCOPED_TRACE(rooted);
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, temporary.path().toStdString());
    ASSERT_TRUE(suite);
    AppModelServices services;
    if (rooted) services.storageRoot = storage;
    std::optional<std::optional<std::filesystem::path>> given;
    services.makeVideoEditor = [&](std::optional<std::filesystem::path> folder) -> std::unique_ptr<VideoEditorControlling> {
      given = folder;
      return std::make_unique<VideoEditorModel>(folder.value_or(root), clock);
    };
    AppModel model(**suite, std::move(services));
    auto* made = dynamic_cast<VideoEditorModel*>(model.videoEditor());
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(given.has_value());
    OrvantaTest::waitForProjectsLoad(*made);
    if (rooted) {
      EXPECT_EQ(*given, storage / "Video Projects");
      EXPECT_TRUE(std::filesystem::exists(storage / "Video Projects" / "projects.json"));
    } else {
      EXPECT_FALSE(given->has_value());
      EXPECT_TRUE(std::filesystem::exists(root / "projects.json"));
    }
  }
}

TEST_F(HostingTest, TheCardsHeightFacesAndPlay) {
  app(false);
  EXPECT_EQ(DesktopVideoEditorModule::estimatedHeight(*editor), 146);
  // The column's estimate is the card's own.
  EXPECT_EQ(desktopModuleEstimatedHeight(app(), DesktopModule::videoEditor), 146);
  card = std::make_unique<DesktopVideoEditorModule>(app(), *editor, nullptr);
  EXPECT_FALSE(card->showsClipFace());
  // The empty face's stack with its plus, drawn from the icon set.
  const auto* dropSymbol = card->findChild<QLabel*>(QStringLiteral("videoEditorDropSymbol"));
  ASSERT_NE(dropSymbol, nullptr);
  EXPECT_EQ(dropSymbol->property("symbol").toString(), QStringLiteral("rectangle.stack.badge.plus"));
  EXPECT_FALSE(dropSymbol->pixmap().isNull());
  appModel.reset();
  editor = nullptr;

  app(true);
  card = std::make_unique<DesktopVideoEditorModule>(app(), *editor, nullptr);
  // The seeded files are missing, so a status line shows: 157 + 17.
  ASSERT_TRUE(editor->feedback());
  EXPECT_EQ(DesktopVideoEditorModule::estimatedHeight(*editor), 174);
  EXPECT_EQ(desktopModuleEstimatedHeight(app(), DesktopModule::videoEditor), 174);
  // The title row's symbol follows the mode.
  const auto symbol = [&] { return moduleViewHeading(card.get()).value_or(ModuleHeading{}).systemImage; };
  EXPECT_EQ(symbol(), QStringLiteral("movieclapper"));
  editor->setAudioMode(true);
  EXPECT_EQ(symbol(), QStringLiteral("waveform"));
  EXPECT_EQ(DesktopVideoEditorModule::estimatedHeight(*editor), 151);
  EXPECT_EQ(desktopModuleEstimatedHeight(app(), DesktopModule::videoEditor), 151);
  editor->setAudioMode(false);
  EXPECT_EQ(symbol(), QStringLiteral("movieclapper"));
  ASSERT_TRUE(card->showsClipFace());
  EXPECT_EQ(card->clipCount()->text(), QStringLiteral("5 clips"));
  EXPECT_EQ(card->mediaCounts()->text(), QStringLiteral("4V · 1A"));
  EXPECT_EQ(card->playhead()->text(), QStringLiteral("0:00 / 0:00"));
  // The ruler spans the card's width over the whole project, at any width.
  card->resize(330, 400);
  card->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
  auto* ruler = card->findChild<MediaTimelineRuler*>(QStringLiteral("videoEditorCardRuler"));
  ASSERT_TRUE(ruler);
  EXPECT_EQ(ruler->height(), 28);
  ASSERT_GT(ruler->width(), 100);
  EXPECT_DOUBLE_EQ(ruler->pointsPerSecond(), ruler->width() / 0.01);
  card->resize(450, 400);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ruler->pointsPerSecond() == ruler->width() / 0.01 && ruler->width() > 220; },
                              2000));
  card->hide();
  EXPECT_EQ(card->progressBar()->valueText(), QStringLiteral("0 percent")) << "nothing to play yet";
  // The bar's scrub is the model's.
  card->progressBar()->onEditingChanged(true);
  EXPECT_TRUE(editor->isScrubbing());
  card->progressBar()->onEditingChanged(false);
  EXPECT_FALSE(editor->isScrubbing());
  // Play opens the panel and plays a turn later only if it is still open.
  card->pressPlay();
  EXPECT_TRUE(app().videoEditorIsExpanded());
  app().collapseModule(DesktopModule::videoEditor);
  QCoreApplication::processEvents();
  EXPECT_FALSE(editor->isPlaying());
  card.reset();
}


// The card's texts are sized at the application's text size, and follow it;
// its export block draws the export's own bar in the theme colour.
// The empty face is a plain hover button: its texts and symbol rest in the
// ink at their own strengths and turn to the full ink under the pointer,
// in either appearance.
TEST_F(HostingTest, TheCardsDropZoneTurnsToTheFullInkUnderThePointer) {
  app(false);
  card = std::make_unique<DesktopVideoEditorModule>(app(), *editor, nullptr);
  card->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
  HoverButton* zone = card->dropZone();
  QLabel* title = nullptr;
  QLabel* note = nullptr;
  QLabel* symbol = zone->findChild<QLabel*>(QStringLiteral("videoEditorDropSymbol"));
  for (auto* label : zone->findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("Drop video + audio")) title = label;
    if (label->text() == QStringLiteral("Multiple files · up to four tracks")) note = label;
  }
  ASSERT_TRUE(title && note && symbol);
  const auto ink = [](QLabel* label) { return label->palette().color(QPalette::WindowText); };
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    app().setUsesDarkDesktopAppearance(dark);
    const QColor full = DesktopDashboardPalette::forDarkAppearance(dark).ink;
    EXPECT_EQ(ink(title), withAlpha(full, 0.68));
    EXPECT_EQ(ink(note), withAlpha(full, 0.42));
    const QImage resting = symbol->pixmap().toImage();
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(zone, &enter);
    EXPECT_EQ(ink(title), full);
    EXPECT_EQ(ink(note), full);
    EXPECT_NE(symbol->pixmap().toImage(), resting);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(zone, &leave);
    EXPECT_EQ(ink(title), withAlpha(full, 0.68));
    EXPECT_EQ(symbol->pixmap().toImage(), resting);
  }
}

// "ADD" rests dimmer than the title and brightens under the pointer, in
// either appearance; the ruler only pictures the length and says nothing to
// assistive technology.
TEST_F(HostingTest, TheCardsAddRestsDimAndItsRulerIsSilent) {
  app(true);
  card = std::make_unique<DesktopVideoEditorModule>(app(), *editor, nullptr);
  card->resize(330, 400);
  card->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
  HoverButton* add = nullptr;
  for (auto* widget : QApplication::allWidgets()) {
    if (widget->objectName() == QStringLiteral("videoEditorCardAdd")) add = qobject_cast<HoverButton*>(widget);
  }
  ASSERT_TRUE(add);
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    app().setUsesDarkDesktopAppearance(dark);
    const QColor resting = withAlpha(DesktopDashboardPalette::forDarkAppearance(dark).ink, 0.52);
    EXPECT_EQ(add->titleColor(), resting);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(add, &enter);
    EXPECT_EQ(add->titleColor(), hoverForegroundColor(resting, true, true, true, dark));
    EXPECT_NE(add->titleColor(), resting);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(add, &leave);
    EXPECT_EQ(add->titleColor(), resting);
  }
  auto* ruler = card->findChild<MediaTimelineRuler*>(QStringLiteral("videoEditorCardRuler"));
  ASSERT_TRUE(ruler);
  auto* face = QAccessible::queryAccessibleInterface(ruler->parentWidget());
  ASSERT_TRUE(face);
  for (int index = 0; index < face->childCount(); ++index) {
    const auto* child = face->child(index);
    EXPECT_FALSE(child && child->object() == ruler && !child->state().invisible) << "the ruler is read out";
  }
  const auto* own = QAccessible::queryAccessibleInterface(ruler);
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->state().invisible);
  card.reset();
}

TEST_F(HostingTest, TheCardsTextsFollowTheApplicationsTextSize) {
  app(true);
  app().setAppFontSize(AppFontSize::standard);
  card = std::make_unique<DesktopVideoEditorModule>(app(), *editor, nullptr);
  QList<QLabel*> exportTexts = card->exportBlock()->findChildren<QLabel*>();
  ASSERT_EQ(exportTexts.size(), 2);
  // The block's bar is the export's own, in the theme colour.
  auto* bar = card->exportBlock()->findChild<VideoEditorExportProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->tint(), videoEditorAccent(app()));
  const std::pair<QWidget*, double> texts[] = {{card->clipCount(), 10},     {card->playhead(), 7},
                                               {card->mediaCounts(), 7},    {exportTexts[0], 8},
                                               {exportTexts[1], 8},         {card->feedback(), 7}};
  for (const double factor : {1.0, 1.36}) {
    if (factor != 1.0) app().setAppFontSize(AppFontSize::extraLarge);
    for (const auto& [widget, points] : texts) {
      SCOPED_TRACE(widget->objectName().toStdString() + " at " + std::to_string(factor));
      // A design point is a pixel at 96 dpi.
      EXPECT_NEAR(widget->font().pointSizeF() * 96 / 72, points * factor, 0.01);
    }
  }
  card.reset();
}

// The play button is its symbol on a faint disc, sized with the text; after
// a change to Extra Large the clip face takes its re-laid-out height, so both
// lanes of the sketch show whole, and back at Standard it shrinks again.
TEST_F(HostingTest, TheCardsPlayButtonAndFaceFollowTheTextSize) {
  app(true);
  app().setAppFontSize(AppFontSize::standard);
  card = std::make_unique<DesktopVideoEditorModule>(app(), *editor, nullptr);
  card->resize(330, 600);
  card->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
  ASSERT_TRUE(card->showsClipFace());
  auto* play = card->findChild<HoverButton*>(QStringLiteral("videoEditorCardPlay"));
  auto* faces = card->findChild<QWidget*>(QStringLiteral("videoEditorCardFaces"));
  auto* lanes = card->findChild<QWidget*>(QStringLiteral("videoEditorCardLanes"));
  ASSERT_TRUE(play && faces && lanes);
  EXPECT_EQ(play->size(), QSize(28, 28));
  EXPECT_EQ(play->symbolWeight(), QFont::DemiBold);
  const QColor disc = play->groundColor();
  EXPECT_EQ(disc.rgb(), videoEditorInk(app(), 1).rgb());
  EXPECT_NEAR(disc.alphaF(), 0.09 * (play->isEnabled() ? 1 : HoverButton::disabledOpacity), 0.002);
  const auto lanesShowWhole = [&] {
    QCoreApplication::processEvents();
    const QRect inFace(lanes->mapTo(faces, QPoint()), lanes->size());
    return lanes->height() >= lanes->sizeHint().height() && inFace.bottom() < faces->height();
  };
  std::vector<int> heights;
  for (const AppFontSize size : {AppFontSize::standard, AppFontSize::extraLarge, AppFontSize::standard}) {
    SCOPED_TRACE(scale(size));
    app().setAppFontSize(size);
    EXPECT_EQ(play->symbolSize(), static_cast<int>(std::lround(9 * scale(size))));
    EXPECT_TRUE(lanesShowWhole()) << "the AUDIO lane is cut off";
    heights.push_back(faces->height());
  }
  EXPECT_GT(heights[1], heights[0]);
  EXPECT_EQ(heights[2], heights[0]);
  card.reset();
}

// The block heard only of the clips, the play state and the messages: it
// stayed away through an export and came with its last message, then stayed
// at 100 % once the export had ended.
// The title row holds the card's own Rado Redozuz button after the expand
// button, named for the media editor; the card's shared one stands aside.
TEST_F(HostingTest, TheCardsTitleRowOpensTheEditorInRadoRedozuz) {
  app(false);
  card = std::make_unique<DesktopVideoEditorModule>(app(), *editor, nullptr);
  auto* button = card->findChild<DesktopIconButton*>(QStringLiteral("videoEditorFullDesktopButton"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->toolTip(), QStringLiteral("Open media editor in Rado Redozuz"));
  EXPECT_EQ(button->size(), QSize(18, 18));
  EXPECT_TRUE(moduleTitleAccessoryHoldsPresentation(card.get()));
  auto* row = moduleTitleAccessory(card.get());
  ASSERT_TRUE(row);
  auto* expand = card->findChild<QWidget*>(QStringLiteral("videoEditorExpandButton"));
  EXPECT_EQ(row->layout()->indexOf(button), row->layout()->indexOf(expand) + 1);
  button->click();
  EXPECT_EQ(app().fullDesktopModule(), DesktopModule::videoEditor);
  card.reset();
}

TEST_F(HostingTest, TheCardsExportBlockShowsWhileAnExportRuns) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto movie = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=2:size=320x180:rate=30", "-c:v",
                                        "libx264"});
  ASSERT_TRUE(movie) << movie.error().toStdString();
  QTemporaryDir output, working;
  auto seed = project();
  seed.clips = {OrvantaTest::clipEditSavedClip(v1, VideoEditorMediaKind::video, 2)};
  seed.clips[0].sourcePath = *movie;
  seed.textClips = std::nullopt;
  auto made = start(seed);
  editor = made.get();
  editor->setExportWorkingFolder(std::filesystem::path(working.path().toStdString()));
  auto suite = UserDefaults::open(UserDefaults::standardSuiteName, temporary.path().toStdString());
  defaults = std::move(*suite);
  AppModelServices services;
  services.videoEditor = std::move(made);
  appModel = std::make_unique<AppModel>(*defaults, std::move(services));
  clock->advance(0.06);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isRebuilding() && editor->canExport(); }, 20000));
  card = std::make_unique<DesktopVideoEditorModule>(app(), *editor, nullptr);
  EXPECT_FALSE(card->exportBlock()->isVisibleTo(card.get()));

  editor->exportTimeline(QUrl::fromLocalFile(QDir(output.path()).filePath(QStringLiteral("card.mp4"))),
                         VideoEditorExportResolution::hd, false, std::nullopt, std::nullopt, false);
  ASSERT_TRUE(editor->isExporting());
  EXPECT_TRUE(card->exportBlock()->isVisibleTo(card.get())) << "the block comes with the export";
  // One element to assistive tools: its percentage as the value, its texts
  // and bar hidden under it.
  QAccessibleInterface* block = QAccessible::queryAccessibleInterface(card->exportBlock());
  EXPECT_EQ(block->text(QAccessible::Name), QStringLiteral("Exporting…"));
  EXPECT_TRUE(block->text(QAccessible::Value).endsWith(QStringLiteral(" percent complete")))
      << block->text(QAccessible::Value).toStdString();
  EXPECT_TRUE(card->exportBlock()->accessibleDescription().isEmpty());
  for (int i = 0; i < block->childCount(); ++i) EXPECT_TRUE(block->child(i)->state().invisible) << i;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isExporting(); }, 120000));
  EXPECT_EQ(editor->exportResultMessage(), QStringLiteral("Video exported."));
  EXPECT_FALSE(card->exportBlock()->isVisibleTo(card.get())) << "and goes with it";
  card.reset();
}

}  // namespace
