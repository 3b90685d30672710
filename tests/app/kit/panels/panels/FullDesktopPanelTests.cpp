/*
 * Drives a DesktopFullDesktopPanelController against the fixture's model, screens and recording
 * modules, and checks where its panel stands, what it shows and who gets keys, drops and clicks. A
 * test sets the screens and pointer, calls started() or synthesizerOnScreen(), changes the model
 * and then reads the panel, the model or the fixture's records. Showing or leaving a module
 * changes the model; updatePanel() carries that over to the panel, so most checks of visibility,
 * frame or content come after it. Tests that send keys through Qt first wait for the panel to be
 * the active window. Some removals finish only in the event loop, so those are awaited and not
 * checked at once.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/games/arena-views/DivaderaModuleViews.h"
#include "app/games/moon-lander/views/MoonLanderViews.h"
#include "app/games/rally-views/RallyViews.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/panels/DesktopFullDesktopPanelController.h"
#include "app/kit/panels/DesktopFullDesktopRoot.h"
#include "app/kit/panels/ExpandedModulePanel.h"
#include "app/kit/panels/FullDesktopMenuCoordinator.h"
#include "tests/app/kit/panels/panels/PanelFixture.h"
#include "tests/app/support/EventWait.h"
#include "tests/app/support/QuietGameSessions.h"

using namespace Orvanta;
using namespace OrvantaTest;

namespace {

class FullDesktopPanelTest : public PanelFixture {
 protected:
  void SetUp() override {
    // The screens stand side by side: x from 0 to 1600 is the left one, 1600 to 2880 the right
    // one. The 30 given for the left screen is kept off the panel's height, so a panel there is
    // 1000 - 30 = 970 high; the right one is filled to its whole 800.
    screens.screens_ = {panelScreen(QStringLiteral("display-left"), QRectF(0, 0, 1600, 1000), 30),
                        panelScreen(QStringLiteral("display-right"), QRectF(1600, 0, 1280, 800))};
  }

  // Brings a controller up in a fixed order: the pointer source and the module come first, since
  // the first updatePanel() uses them to pick the screen and the content. Without a module the
  // controller runs but the model has nothing to show.
  std::unique_ptr<DesktopFullDesktopPanelController> started(std::optional<DesktopModule> module) {
    auto controller = std::make_unique<DesktopFullDesktopPanelController>(screens);
    // Reads the fixture's field at each call, so a test can move the pointer after the start and
    // see it at the next updatePanel().
    controller->pointerLocation = [this] { return pointer; };
    if (module) model().showFullDesktop(*module);
    controller->start(model());
    // While this is false the panel stays hidden even with a module set, so it has to be on before
    // the update below.
    controller->dashboardIsVisible = true;
    controller->updatePanel();
    return controller;
  }

  // The synthesizer in Rado Redozuz, its panel shown and key.
  std::unique_ptr<DesktopFullDesktopPanelController> synthesizerOnScreen() {
    auto controller = started(DesktopModule::synthesizer);
    QApplication::setActiveWindow(controller->panel());
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowActive(controller->panel()));
    return controller;
  }

  // Hands the event straight to the controller, past Qt's focus and shortcut handling, so the
  // result is the controller's own answer: true when it takes the key, false when it leaves it to
  // others. The autoRepeat flag imitates a key held down.
  static bool send(DesktopFullDesktopPanelController& controller, QEvent::Type type, Qt::Key key, const QString& text,
                   bool autoRepeat = false, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    return controller.handleKeyEvent(&event, type == QEvent::KeyPress);
  }

  // Starts on the left screen; a test that wants the right one sets it before started().
  QPointF pointer{100, 100};
};

TEST_F(FullDesktopPanelTest, FillsTheScreenUnderThePointerAndLeavesWhenRadoRedozuzEnds) {
  // x 2000 lies between 1600 and 2880 and y 300 is below 800, so this is the right screen.
  pointer = QPointF(2000, 300);
  auto controller = started(DesktopModule::clock);
  auto* panel = controller->panel();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->frame(), QRectF(1600, 0, 1280, 800));
  EXPECT_EQ(panel->windowLevel(), DesktopWindowLevel::desktop);
  // Content is compared next, so a missing module ends the test here.
  ASSERT_NE(controller->root()->shownModule(), std::nullopt);
  EXPECT_NE(qobject_cast<GenericFullDesktopModuleView*>(controller->root()->moduleContent()), nullptr);
  EXPECT_EQ(controller->menuCoordinator()->activeModule(), DesktopModule::clock);

  // The pointer off every screen: the main screen.
  pointer = QPointF(-50, -50);
  model().showFullDesktop(DesktopModule::moon);
  controller->updatePanel();
  EXPECT_EQ(panel->frame(), QRectF(0, 0, 1600, 970));

  model().exitFullDesktop();
  controller->updatePanel();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(controller->menuCoordinator()->activeModule(), std::nullopt);
  EXPECT_EQ(controller->root()->shownModule(), std::nullopt);

  // With the columns hidden Rado Redozuz stays off.
  model().showFullDesktop(DesktopModule::moon);
  // The model still has a module to show; this flag alone must keep the panel away.
  controller->dashboardIsVisible = false;
  controller->updatePanel();
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(FullDesktopPanelTest, AScreenChangeMovesTheShownPanelAndKeepsItsView) {
  pointer = QPointF(2000, 300);
  auto controller = started(DesktopModule::clock);
  auto* panel = controller->panel();
  // Kept to compare addresses later: the same pointer after the move means the view was not built
  // anew, so whatever state it holds survives.
  auto* content = controller->root()->moduleContent();
  ASSERT_EQ(panel->frame(), QRectF(1600, 0, 1280, 800));

  // The right screen is gone: the main screen, the same view.
  screens.screens_.pop_back();
  // The pointer still reads (2000, 300), which no remaining screen contains, so the choice falls
  // back to the main screen and its 970 high frame.
  controller->keepPanelOnScreen();
  EXPECT_EQ(panel->frame(), QRectF(0, 0, 1600, 970));
  EXPECT_EQ(controller->root()->moduleContent(), content);

  // A hidden panel stays hidden.
  model().exitFullDesktop();
  controller->updatePanel();
  controller->keepPanelOnScreen();
  EXPECT_FALSE(panel->isVisible());
}

TEST_F(FullDesktopPanelTest, WithoutScreensThePanelStartsAtTheDefaultSize) {
  // Emptied before the controller is made, so the 1280 by 800 below cannot come from the right
  // screen, which happens to have the same size.
  screens.screens_.clear();
  auto controller = started(std::nullopt);
  EXPECT_EQ(controller->panel()->frame().size(), QSizeF(1280, 800));
}

TEST_F(FullDesktopPanelTest, EscapeLeavesRadoRedozuz) {
  auto controller = synthesizerOnScreen();
  QTest::keyClick(controller->panel(), Qt::Key_Escape);
  EXPECT_EQ(model().fullDesktopModule(), std::nullopt);
}

// Ctrl+K and Escape each reach one item at every press: while a main window
// carries its own application-wide Ctrl+K, and after a menu of the bar was
// opened and closed with Escape (which leaves the bar holding the keyboard).
TEST_F(FullDesktopPanelTest, CtrlKAndEscapeReachTheirItemsAtEveryPress) {
  // Stands for another window of the application with the same key. Qt calls no action's triggered
  // signal when two enabled shortcuts match one key press, so both counters are needed to see who
  // got it.
  QWidget mainWindow;
  int mainWindowSearches = 0;
  auto* search = new QAction(&mainWindow);
  search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  search->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(search, &QAction::triggered, [&] { ++mainWindowSearches; });
  mainWindow.addAction(search);
  mainWindow.show();
  int searches = 0;
  model().moduleSearchPresentationHandler = [&] { ++searches; };
  auto controller = started(DesktopModule::clock);
  QApplication::setActiveWindow(controller->panel());
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->panel()));
  auto* field = new QLineEdit(controller->root());
  field->show();
  field->setFocus(Qt::OtherFocusReason);

  // One press goes to a focused text field and one to the panel itself, which gives the count of 2
  // below. The casts give the braced list a single element type.
  for (QWidget* at : {static_cast<QWidget*>(field), static_cast<QWidget*>(controller->panel())}) {
    QTest::keyClick(at, Qt::Key_K, Qt::ControlModifier);
  }
  EXPECT_EQ(searches, 2);
  EXPECT_EQ(mainWindowSearches, 0);

  auto* bar = controller->panel()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QMenu* view = nullptr;
  for (auto* menu : bar->findChildren<QMenu*>()) {
    if (menu->title() == QStringLiteral("View")) view = menu;
  }
  ASSERT_NE(view, nullptr);
  // Opens the menu through the bar, as keyboard use does, so that the bar takes part in the focus
  // change when the menu closes.
  bar->setActiveAction(view->menuAction());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  QTest::keyClick(view, Qt::Key_Escape);
  ASSERT_TRUE(OrvantaTest::waitUntil([&] { return !view->isVisible(); })) << "Escape left the menu open";
  EXPECT_EQ(model().fullDesktopModule(), DesktopModule::clock) << "the menu's Escape left Rado Redozuz";
  // The second Escape goes to whatever widget has the focus now, not to a chosen one, because the
  // focus after the menu closes is what this part tests. The first Escape may close only the menu;
  // this one leaves.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_Escape);
  EXPECT_EQ(model().fullDesktopModule(), std::nullopt);
  // The handler refers to a local counter while the model belongs to the fixture, so it is taken
  // out before the counter goes.
  model().moduleSearchPresentationHandler = {};
}

// Checks the controller's key handling by its return values and by what the synthesizer recorded.
// Keys are left held on purpose along the way, so the order of the steps matters for the last
// checks.
TEST_F(FullDesktopPanelTest, TheComputerKeyboardPlaysTheSynthesizer) {
  auto controller = synthesizerOnScreen();
  auto& c = *controller;

  // Holding "z": one note, the repeats play nothing, the release ends it once.
  synth->octave = 4;
  EXPECT_TRUE(send(c, QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z")));
  // A repeat is still taken, so it goes nowhere else, but it must add no second 60 to the pressed
  // notes.
  EXPECT_TRUE(send(c, QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z"), true));
  EXPECT_TRUE(send(c, QEvent::KeyRelease, Qt::Key_Z, QStringLiteral("z")));
  EXPECT_EQ(synth->pressed, std::vector<int>{60});
  EXPECT_EQ(synth->noteOffs, std::vector<int>{60});
  EXPECT_EQ(synth->removed, std::vector<int>{60});

  // The top key at the top octave, and a drum pad.
  synth->octave = 7;
  // Z is 60 at octave 4 and so 60 + 3 * 12 = 96 at octave 7; the apostrophe lies 17 semitones
  // above it, which gives 113. It is not released here, nor is the C that follows.
  EXPECT_TRUE(send(c, QEvent::KeyPress, Qt::Key_Apostrophe, QStringLiteral("'")));
  synth->octave = 4;
  synth->drumKit = true;
  EXPECT_TRUE(send(c, QEvent::KeyPress, Qt::Key_C, QStringLiteral("c")));
  EXPECT_EQ(synth->pressed, (std::vector<int>{60, 113, 45}));

  // The arrows shift the octave once per press.
  EXPECT_TRUE(send(c, QEvent::KeyPress, Qt::Key_Up, {}));
  // Taken but without effect: the octave goes from 4 to 5 and not to 6.
  EXPECT_TRUE(send(c, QEvent::KeyPress, Qt::Key_Up, {}, true));
  EXPECT_TRUE(send(c, QEvent::KeyRelease, Qt::Key_Up, {}));
  EXPECT_EQ(synth->octave, 5);
  EXPECT_TRUE(send(c, QEvent::KeyPress, Qt::Key_Down, {}));
  EXPECT_EQ(synth->octave, 4);

  // Other printable keys are swallowed; space, accents and shortcuts are not.
  EXPECT_TRUE(send(c, QEvent::KeyPress, Qt::Key_Q, QStringLiteral("q")));
  EXPECT_FALSE(send(c, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" ")));
  EXPECT_FALSE(send(c, QEvent::KeyPress, Qt::Key_Eacute, QStringLiteral("é")));
  // The same Z that plays a note above is refused with Ctrl held, which leaves the combination
  // free for shortcuts.
  EXPECT_FALSE(send(c, QEvent::KeyPress, Qt::Key_Z, QStringLiteral("z"), false, Qt::ControlModifier));

  // Leaving Rado Redozuz ends the notes still held.
  synth->noteOffs.clear();
  model().exitFullDesktop();
  c.updatePanel();
  // The notes end under the numbers they began with. 113 was started at octave 7 and the octave is
  // 4 by now, so a number worked out again from the key would miss it and leave the note sounding.
  EXPECT_EQ(synth->noteOffs, (std::vector<int>{113, 45}));
  EXPECT_TRUE(c.pressedKeyboardNotes().empty());
  EXPECT_FALSE(send(c, QEvent::KeyPress, Qt::Key_X, QStringLiteral("x")));
}

// Unlike send(), QTest delivers these keys through the widgets, so this covers the way from the
// panel to the controller and the case where a text field has the first claim.
TEST_F(FullDesktopPanelTest, KeysReachTheSynthesizerThroughThePanelButNotPastAFocusedTextField) {
  auto controller = synthesizerOnScreen();
  auto* panel = controller->panel();
  QTest::keyPress(panel, Qt::Key_X, Qt::NoModifier);
  EXPECT_EQ(synth->pressed, std::vector<int>{62});
  QTest::keyRelease(panel, Qt::Key_X, Qt::NoModifier);
  EXPECT_EQ(synth->noteOffs, std::vector<int>{62});

  auto* field = new QLineEdit(controller->root());
  field->show();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_D);
  // Up is an octave key for the synthesizer; in a focused field it must leave the octave at 4,
  // just as D must add no note.
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(field->text(), QStringLiteral("d"));
  EXPECT_EQ(synth->pressed, std::vector<int>{62});
  EXPECT_EQ(synth->octave, 4);
}

// The key's release goes to the window that is active by then, so the controller cannot wait for
// it: losing activation has to end the note, here 61 for S.
TEST_F(FullDesktopPanelTest, LosingTheKeyboardReleasesHeldNotes) {
  auto controller = synthesizerOnScreen();
  EXPECT_TRUE(send(*controller, QEvent::KeyPress, Qt::Key_S, QStringLiteral("s")));
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(synth->noteOffs, std::vector<int>{61});
  EXPECT_TRUE(controller->pressedKeyboardNotes().empty());
}

// Switches modules in the model without calling updatePanel() between them, so the drop target has
// to follow the model's current module.
TEST_F(FullDesktopPanelTest, FileDropsGoToTheModuleInFront) {
  auto controller = started(DesktopModule::documents);
  auto& c = *controller;

  // Nine documents are too many: nothing is filed; the drop is taken and the
  // module says why.
  EXPECT_TRUE(c.acceptsFileDrop());
  // True means the drop was dealt with, not that something was filed: nine files return true and
  // file nothing, while a busy module returns false.
  EXPECT_TRUE(c.onFileDrop(files(9)));
  EXPECT_EQ(docs->error, QStringLiteral("Drop up to eight documents at once."));
  EXPECT_TRUE(docs->filed.isEmpty());
  EXPECT_TRUE(c.onFileDrop(files(8)));
  EXPECT_EQ(docs->filed.size(), 8);
  EXPECT_EQ(docs->activity, QStringLiteral("Filing originals and extracting text locally — nothing sent"));
  docs->busy = true;
  EXPECT_FALSE(c.acceptsFileDrop());
  EXPECT_FALSE(c.onFileDrop(files(1)));

  model().showFullDesktop(DesktopModule::imageEditor);
  // The documents module is still busy here, and that must not hold up another module. Of the
  // three files only the first is opened.
  EXPECT_TRUE(c.onFileDrop(files(3)));
  // ASSERT, since front() on an empty vector is undefined.
  ASSERT_EQ(image->opened.size(), 1u);
  EXPECT_EQ(image->opened.front().second, QStringLiteral("file-0.pdf"));
  image->busy = true;
  EXPECT_FALSE(c.acceptsFileDrop());
  EXPECT_FALSE(c.onFileDrop(files(1)));

  model().showFullDesktop(DesktopModule::videoEditor);
  EXPECT_TRUE(c.acceptsFileDrop());
  EXPECT_TRUE(c.onFileDrop(files(2)));
  // The video editor takes the whole list, in order, where the image editor takes one file.
  EXPECT_EQ(editor->imported, files(2));

  // No model viewer yet, and a module that takes no files.
  model().showFullDesktop(DesktopModule::modelViewer);
  EXPECT_FALSE(c.acceptsFileDrop());
  EXPECT_FALSE(c.onFileDrop(files(1)));
  model().showFullDesktop(DesktopModule::clock);
  EXPECT_FALSE(c.acceptsFileDrop());
  EXPECT_FALSE(c.onFileDrop(files(1)));
}

// The clear panel shows no wallpaper around the image editor and the model
// viewer: their frame draws the appearance's window ground, also after a
// switch.
TEST_F(FullDesktopPanelTest, TheImageEditorAndModelViewerStandOnTheWindowGround) {
  auto controller = started(DesktopModule::imageEditor);
  for (const DesktopModule module : {DesktopModule::imageEditor, DesktopModule::modelViewer}) {
    model().showFullDesktop(module);
    // The second false checks the way back from dark to light, which a single switch would not.
    for (const bool dark : {false, true, false}) {
      model().setUsesDarkDesktopAppearance(dark);
      // Looked up again on each pass, so no pointer is carried over a change of module or
      // appearance.
      QWidget* frame = controller->panel()->findChild<QWidget*>(QStringLiteral("fullDesktopModuleFrame"));
      ASSERT_NE(frame, nullptr);
      frame->resize(400, 300);
      const QImage picture = frame->grab().toImage();
      const QColor ground = DesktopDashboardPalette::forDarkAppearance(dark).surface;
      // In the margins, outside the header and the module's view.
      for (const QPoint at : {QPoint(2, 2), QPoint(397, 297), QPoint(2, 297)})
        EXPECT_EQ(picture.pixelColor(at * picture.devicePixelRatio()).rgba(), ground.rgba()) << dark;
    }
  }
}

TEST_F(FullDesktopPanelTest, TheMenuBarShowsAlongTheTopOfThePanelWhileRadoRedozuzIsOn) {
  auto controller = started(DesktopModule::synthesizer);
  auto* bar = controller->panel()->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList titles;
  for (QAction* menu : bar->actions()) titles << menu->text();
  // The order counts as well as the names: the synthesizer's own menus stand between the
  // application's menu and View.
  EXPECT_EQ(titles, (QStringList{"Orvanta", "Instrument", "Octave", "Performance", "View"}));
  model().exitFullDesktop();
  controller->updatePanel();
  // The bar is hidden at once but leaves the panel only later, so it is read through the old
  // pointer before the wait below lets events run.
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(OrvantaTest::waitUntil([&] { return controller->panel()->findChild<QMenuBar*>() == nullptr; }));
}

TEST_F(FullDesktopPanelTest, TheRootTakesLocalFilesOnlyAndADropOverTheLimitFilesNothing) {
  auto controller = started(DesktopModule::documents);
  auto* root = controller->root();
  // Sends the event directly to the root and returns whether it was accepted. The mime data lives
  // on the stack, which is enough because sendEvent returns only after the handler has run.
  const auto dragEnter = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root, &event);
    return event.isAccepted();
  };
  const auto drop = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // A drop goes to the target the drag entered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root, &event);
    return event.isAccepted();
  };
  EXPECT_FALSE(dragEnter({QUrl(QStringLiteral("https://example.com/a.pdf"))}));
  EXPECT_TRUE(dragEnter(files(2)));
  // Too many: the drop is taken, nothing is filed and the module says why.
  EXPECT_TRUE(drop(files(9)));
  EXPECT_EQ(docs->error, QStringLiteral("Drop up to eight documents at once."));
  EXPECT_TRUE(docs->filed.isEmpty());
  // Outside URLs are left out of what is filed.
  EXPECT_TRUE(drop(files(2) + QList<QUrl>{QUrl(QStringLiteral("https://example.com/b.pdf"))}));
  // The drop of nine filed nothing, so the list holds just the two local files of this drop.
  EXPECT_EQ(docs->filed, files(2));
}

// The menu's item owns Escape in Rado Redozuz: a game view's own shortcut
// for it made the key ambiguous, and neither left.
TEST_F(FullDesktopPanelTest, EscapeLeavesEachGamesRadoRedozuzFromWhereverTheKeysAre) {
  // Set before this test first calls model(), so that the services are in place when the views and
  // the controller use it.
  moreServices = [](AppModelServices& services) { OrvantaTest::installQuietGameSessions(services); };
  // Static because a message handler is a plain function pointer and its lambda can capture
  // nothing. It outlives the test body, hence the clear.
  static QStringList warnings;
  warnings.clear();
  // Holds the previous message handler as a bare pointer whose deleter installs it again, so it
  // comes back even when an ASSERT returns early.
  const std::unique_ptr<void, void (*)(void*)> restore(
      reinterpret_cast<void*>(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings << text;
      })),
      [](void* previous) { qInstallMessageHandler(reinterpret_cast<QtMessageHandler>(previous)); });
  // The views are installed before the controller starts and shows a game; otherwise the lookup of
  // each game's surface by name below could find nothing.
  installDivaderaViews();
  installRallyViews();
  installMoonLanderViews(model());
  auto controller = started(std::nullopt);
  // Each with the surface where a player has the keys.
  const std::pair<DesktopModule, const char*> games[] = {{DesktopModule::divaderaArena, "divaderaCanvas"},
                                                         {DesktopModule::radaRozev, "rallyCanvas"},
                                                         {DesktopModule::moonLander, "landerScene"}};
  for (const auto& [module, surface] : games) {
    SCOPED_TRACE(rawValueString(module).toStdString());
    model().showFullDesktop(module);
    controller->updatePanel();
    QApplication::setActiveWindow(controller->panel());
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->panel()));
    QWidget* content = controller->root()->moduleContent();
    ASSERT_NE(content, nullptr);
    auto* focus = content->findChild<QWidget*>(QString::fromLatin1(surface));
    ASSERT_NE(focus, nullptr) << "not the game's own view";
    focus->setFocus(Qt::OtherFocusReason);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The key goes to the widget that really has the focus, which may differ from the one asked if
    // that passes its focus on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(model().fullDesktopModule(), std::nullopt);
    // Hides the panel again, so each game starts from a closed one.
    controller->updatePanel();
  }
  // Qt logs a warning with this word when two shortcuts claim one key. Checking it catches a clash
  // as such, next to the exit checked in the loop.
  EXPECT_FALSE(warnings.join('\n').contains(QStringLiteral("Ambiguous"))) << warnings.join('\n').toStdString();
}

// Leaving through a click on the menu's own item takes the menu bar away
// while the menu is still handling that click, and a later exit through
// the key does the same from inside the item's shortcut.
TEST_F(FullDesktopPanelTest, ExitFromTheMenuItselfLeavesAndTheMenuBarGoesAfterTheClick) {
  auto controller = started(DesktopModule::clock);
  // As the application lays its panels out again on every change.
  model().desktopMonitorConfigurationHandler = [c = controller.get()] { c->updatePanel(); };
  QApplication::setActiveWindow(controller->panel());
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->panel()));
  QMenu* view = nullptr;
  for (auto* menu : controller->panel()->findChildren<QMenu*>()) {
    if (menu->title() == QStringLiteral("View")) view = menu;
  }
  ASSERT_NE(view, nullptr);
  QAction* exit = nullptr;
  for (auto* action : view->actions()) {
    if (action->text() == QStringLiteral("Exit Rado Redozuz")) exit = action;
  }
  ASSERT_NE(exit, nullptr);
  view->popup(controller->panel()->mapToGlobal(QPoint(20, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  // The item's place is in the menu's own coordinates, the same that the mouse calls below expect.
  const QPoint at = view->actionGeometry(exit).center();
  QTest::mouseMove(view, at);
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::processEvents();
  EXPECT_EQ(model().fullDesktopModule(), std::nullopt);
  EXPECT_FALSE(controller->panel()->isVisible());
  EXPECT_TRUE(OrvantaTest::waitUntil([&] { return controller->panel()->findChild<QMenuBar*>() == nullptr; }))
      << "the module's menu bar stayed";

  // The same controller is used again, and this test never calls updatePanel() itself: showing and
  // hiding the panel is left to the handler.
  model().showFullDesktop(DesktopModule::clock);
  QApplication::setActiveWindow(controller->panel());
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->panel()));
  QTest::keyClick(controller->panel(), Qt::Key_Escape);
  EXPECT_EQ(model().fullDesktopModule(), std::nullopt);
  EXPECT_TRUE(OrvantaTest::waitUntil([&] { return controller->panel()->findChild<QMenuBar*>() == nullptr; }))
      << "the module's menu bar stayed";
  model().desktopMonitorConfigurationHandler = {};
}

}  // namespace
