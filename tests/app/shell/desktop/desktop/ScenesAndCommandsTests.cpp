// The application's scenes (identifiers, titles, sizes, reuse, the text-size
// wrapper and tint), the module-search command, the options of the module
// header, and card titles that do not fit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

#include <memory>

#include "app/shell/desktop/desktop/DesktopFixture.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/shell/desktop/ModuleSearchCommand.h"

using namespace Orvanta;
using OrvantaTest::EventCounter;

namespace {

// Checks which windows AppScenes opens, reuses or refuses, how they follow the model's text size
// and theme colour, and how the search command, the module options and the card titles act on the
// same model. The fixture keeps one AppScenes over the fixture's model, and a test installs a
// content factory for a scene before opening it, since a scene without one opens no window. The
// counting factory writes to made and lastModule, so a reused window shows as an unchanged count.
// Handlers and actions that capture a test's state are cleared before that state goes.
class Scenes : public OrvantaTest::DesktopFixture {
 protected:
  // Made on first use, so a test that builds its own AppScenes does not get a second one over the
  // same model.
  AppScenes& scenes() {
    if (!scenes_) scenes_ = std::make_unique<AppScenes>(model());
    return *scenes_;
  }

  // Content that counts how often it was made and for which kind.
  void installCounting(AppScene scene) {
    // Runs when a window's content is made, not when a window is reused, so lastModule tells of
    // the latest window made.
    scenes().installContent(scene, [this](AppModel&, std::optional<DesktopModule> module) {
      ++made;
      lastModule = module;
      return new QLabel(QStringLiteral("content"));
    });
  }

  void TearDown() override {
    // The action may call scenes(), which would build a new AppScenes if it ran after the reset
    // below, so it is removed first.
    installOpenSettingsAction({});
    // The scenes were built over model(), so they go before the base class tears down.
    scenes_.reset();
    DesktopFixture::TearDown();
  }

  int made = 0;
  std::optional<DesktopModule> lastModule;

 private:
  std::unique_ptr<AppScenes> scenes_;
};

TEST_F(Scenes, EachIdentifierOpensItsWindowWithTitleAndDefaultSize) {
  struct Case {
    const char* identifier;
    AppScene scene;
    const char* title;
    QSize size;
  };
  const Case cases[] = {
      {"tessarine-main", AppScene::tessarineMain, "Orvanta", {390, 560}},
      {"temperature-history", AppScene::temperatureHistory, "Temperature History", {980, 680}},
      {"earthquake-map", AppScene::earthquakeMap, "Earthquake Map", {640, 500}},
      {"module-documentation", AppScene::moduleDocumentation, "Module Documentation", {760, 720}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    installCounting(c.scene);
    // The value "moon" is passed for every identifier; scenes that show no module must open with
    // it all the same.
    auto* window = scenes().openWindow(QString::fromLatin1(c.identifier), QStringLiteral("moon"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->scene(), c.scene);
    EXPECT_EQ(window->windowTitle(), c.title);
    EXPECT_EQ(window->size(), c.size);
    EXPECT_TRUE(window->isVisible());
  }
  EXPECT_FALSE(sceneForIdentifier(QString()).has_value());  // the settings scene has no identifier
  // An unknown identifier gives null instead of falling back to some other scene.
  EXPECT_EQ(scenes().openWindow(QStringLiteral("no-such-scene")), nullptr);
}

TEST_F(Scenes, WithoutInstalledContentNothingOpens) {
  // topLevelWidgets() also lists hidden windows, so one that was made but never shown would still
  // change this count.
  const auto before = QApplication::topLevelWidgets().size();
  for (const auto& scene : appSceneDescriptions()) {
    EXPECT_EQ(scenes().openWindow(scene.scene), nullptr);
  }
  // "moon" is a valid kind, so the refusal here comes from the absent content and not from the
  // value.
  EXPECT_EQ(scenes().openWindow(QStringLiteral("module-documentation"), QStringLiteral("moon")), nullptr);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST_F(Scenes, SingleWindowsAndDocumentationKindsOpenOnceTheMainGroupAgain) {
  for (auto scene : {AppScene::tessarineMain, AppScene::temperatureHistory, AppScene::moduleDocumentation}) {
    installCounting(scene);
  }
  auto* history = scenes().openWindow(AppScene::temperatureHistory);
  EXPECT_EQ(scenes().openWindow(AppScene::temperatureHistory), history);

  auto* first = scenes().openWindow(AppScene::tessarineMain);
  // The main scene is a group: each open adds a window, where the history scene hands back the one
  // it has.
  EXPECT_NE(scenes().openWindow(AppScene::tessarineMain), first);
  EXPECT_EQ(scenes().windows(AppScene::tessarineMain).size(), 2u);

  auto* moon = scenes().openWindow(QStringLiteral("module-documentation"), QStringLiteral("moon"));
  EXPECT_EQ(lastModule, DesktopModule::moon);
  // Opening by the stored string and opening by the enum value must lead to the same window, with
  // one window for each kind.
  EXPECT_EQ(scenes().openWindow(AppScene::moduleDocumentation, DesktopModule::moon), moon);
  EXPECT_NE(scenes().openWindow(AppScene::moduleDocumentation, DesktopModule::tides), moon);
  EXPECT_EQ(made, 5);  // history, two main windows, moon, tides

  // A closed single window is made again on the next open.
  history->close();
  // No event loop runs between the close and the next open, so a deletion that close() left queued
  // is delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The new pointer is not compared with the old one, because a new window may be allocated at the
  // freed address; the count going from 5 to 6 shows that it was made again.
  EXPECT_NE(scenes().openWindow(AppScene::temperatureHistory), nullptr);
  EXPECT_EQ(made, 6);
}

TEST_F(Scenes, DocumentationWithoutARestorableKindIsEmptyAndUntinted) {
  installCounting(AppScene::moduleDocumentation);
  // A value that is absent and one that names no module must end alike: a window opens, but
  // without a module.
  for (const auto& value : {std::optional<QString>(), std::optional<QString>(QStringLiteral("not-a-module"))}) {
    auto* window = scenes().openWindow(QStringLiteral("module-documentation"), value);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->module().has_value());
    EXPECT_FALSE(window->isTinted());
  }
  // The factory is installed, yet without a module it is not called; the window stays empty.
  EXPECT_EQ(made, 0);
  EXPECT_EQ(scenes().windows(AppScene::moduleDocumentation).size(), 1u);  // the empty one is reused
  EXPECT_TRUE(scenes().openWindow(AppScene::moduleDocumentation, DesktopModule::moon)->isTinted());
}

TEST_F(Scenes, EveryWindowFollowsTheTextSizeAndTintedOnesTheThemeColour) {
  installCounting(AppScene::earthquakeMap);
  installCounting(AppScene::settings);
  auto* map = scenes().openWindow(AppScene::earthquakeMap);
  auto* settings = scenes().openSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(map->isTinted());
  EXPECT_FALSE(settings->isTinted());

  struct Case {
    AppFontSize size;
    double factor;
    DynamicTypeSize typeSize;
  };
  // Each size is applied on top of the one before, to show that factors do not accumulate: after
  // 1.36, small must give 0.88 times the base and not 1.36 x 0.88 = 1.1968.
  const Case cases[] = {
      {AppFontSize::extraLarge, 1.36, DynamicTypeSize::xxxLarge},
      {AppFontSize::small, 0.88, DynamicTypeSize::medium},
      {AppFontSize::large, 1.18, DynamicTypeSize::xxLarge},
      {AppFontSize::standard, 1.0, DynamicTypeSize::large},
  };
  // Read before the first size change, so it is the unscaled size that the factors below multiply.
  const double basePoints = QApplication::font().pointSizeF();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.size));
    model().setAppFontSize(c.size);
    for (auto* window : {map, settings}) {
      EXPECT_DOUBLE_EQ(appFontScale(*window->content()), c.factor);
      EXPECT_EQ(window->property("dynamicTypeSize").toInt(), static_cast<int>(c.typeSize));
      // Point sizes get a tolerance of 0.01, as a font may round them; the factor itself is
      // compared as a double above.
      EXPECT_NEAR(window->content()->font().pointSizeF(), basePoints * c.factor, 0.01);
    }
  }

  // The untinted window is compared with its own earlier highlight, since that colour depends on
  // the platform's palette.
  const QColor before = settings->palette().color(QPalette::Highlight);
  model().setTessarineThemeColor({1.0, 0.0, 0.5});
  EXPECT_EQ(map->palette().color(QPalette::Highlight), QColor::fromRgbF(1.0F, 0.0F, 0.5F));
  EXPECT_EQ(settings->palette().color(QPalette::Highlight), before);
  // Stored components are not clamped; the tint must still be a colour.
  EXPECT_TRUE(tintColor({1.7, -0.2, std::nan("")}).isValid());
  // 1.7 is cut to 1 and -0.2 to 0. NaN needs its own handling, since comparisons with it are false
  // and std::clamp would return it unchanged; it counts as 0.
  EXPECT_EQ(tintColor({1.7, -0.2, std::nan("")}), QColor::fromRgbF(1.0F, 0.0F, 0.0F));
}

TEST_F(Scenes, PlatformButtonsTakeTheHoverLookByTheWindowsScheme) {
  QPushButton* plain = nullptr;
  QPushButton* disabled = nullptr;
  QPushButton* coloured = nullptr;
  // The factory fills the three pointers through references, so they may be read once
  // openSettings() has run it.
  scenes().installContent(AppScene::settings, [&](AppModel&, std::optional<DesktopModule>) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    plain = new QPushButton(QStringLiteral("Plain"), content);
    disabled = new QPushButton(QStringLiteral("Disabled"), content);
    disabled->setEnabled(false);
    coloured = new QPushButton(QStringLiteral("Own colour"), content);
    // A button whose palette sets its own text colour must keep it in both schemes, hovered look
    // or not.
    QPalette own = coloured->palette();
    own.setColor(QPalette::ButtonText, Qt::red);
    coloured->setPalette(own);
    for (auto* button : {plain, disabled, coloured}) layout->addWidget(button);
    return content;
  });
  auto* settings = scenes().openSettings();
  ASSERT_NE(settings, nullptr);
  // Reads the Active group by name: without it the palette would answer for the widget's current
  // group, which is Disabled for the disabled button.
  const auto label = [](const QPushButton* button) { return button->palette().color(QPalette::Active, QPalette::ButtonText); };

  struct Case {
    QColor window;
    QColor resting;
    QColor hovered;
  };
  // The window's own background decides the scheme: on the light gray 240 the text rests dark and
  // turns black, on the dark gray 30 it rests light and turns white.
  const Case cases[] = {
      {QColor(240, 240, 240), QColor::fromRgbF(0.18F, 0.18F, 0.18F), QColor(Qt::black)},
      {QColor(30, 30, 30), QColor::fromRgbF(0.86F, 0.86F, 0.86F), QColor(Qt::white)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.name().toStdString());
    // An appearance switch while the window is shown.
    QPalette scheme = settings->palette();
    scheme.setColor(QPalette::Window, c.window);
    settings->setPalette(scheme);
    settings->show();
    EXPECT_EQ(label(plain), c.resting);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // sendEvent delivers at once and needs no real pointer, so the colour can be read on the next
    // line.
    QApplication::sendEvent(plain, &enter);
    EXPECT_EQ(label(plain), c.hovered);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plain, &leave);
    EXPECT_EQ(label(plain), c.resting);
    // The disabled button gets the same enter event but must stay at the resting colour.
    QApplication::sendEvent(disabled, &enter);
    EXPECT_EQ(label(disabled), c.resting);
    EXPECT_EQ(label(coloured), QColor(Qt::red));
  }
}

TEST_F(Scenes, MainContentConnectsOnEveryAppearance) {
  installCounting(AppScene::tessarineMain);
  int appearances = 0;
  // Set before the window opens, because the first show already counts as an appearance.
  scenes().onMainContentAppear = [&] { ++appearances; };
  auto* window = scenes().openWindow(AppScene::tessarineMain);
  EXPECT_EQ(appearances, 1);
  // Hiding and showing the same window counts again: the callback follows shows, not the making of
  // content.
  window->hide();
  window->show();
  EXPECT_EQ(appearances, 2);
}

TEST_F(Scenes, ModuleSearchCountsAndPresentsThroughTheHandlerOrAMainWindow) {
  struct Case {
    const char* name;
    bool handler;
    bool mainContent;
    ModuleSearchOutcome outcome;
    std::size_t mainWindows;
  };
  const Case cases[] = {
      {"handler", true, true, ModuleSearchOutcome::presentedByHandler, 0},
      {"main window", false, true, ModuleSearchOutcome::openedMainWindow, 1},
      {"nothing installed", false, false, ModuleSearchOutcome::nothingToShow, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Hides the fixture's scenes() on purpose: each case starts with no windows and no content
    // left from the case before.
    AppScenes scenes(model());
    if (c.mainContent) {
      scenes.installContent(AppScene::tessarineMain,
                            [](AppModel&, std::optional<DesktopModule>) { return new QWidget(); });
    }
    int presented = 0;
    model().moduleSearchPresentationHandler = c.handler ? std::function<void()>([&] { ++presented; }) : nullptr;
    // The model is shared by the cases and its counter keeps rising, so each case compares with
    // the value just before its trigger.
    const int requests = model().moduleLauncherFocusRequest();
    ModuleSearchCommands commands(model(), scenes);
    commands.action()->trigger();
    EXPECT_EQ(model().moduleLauncherFocusRequest(), requests + 1);
    EXPECT_EQ(presented, c.handler ? 1 : 0);
    EXPECT_EQ(scenes.windows(AppScene::tessarineMain).size(), c.mainWindows);
    // Asks a second time, directly, for the outcome that the action does not return; the counts
    // above are read first, because this call raises them again.
    EXPECT_EQ(performModuleSearch(model(), scenes), c.outcome);
  }
  model().moduleSearchPresentationHandler = nullptr;
}

// At a first run the main window waits, active, under the welcome panel. Ctrl+K presents the search
// through the handler and leaves the windows' stacking alone: that window is neither lifted over the
// panel nor joined by another.
TEST_F(Scenes, CtrlKUnderTheFirstRunPanelPresentsTheSearchWithoutLiftingTheMainWindow) {
  installCounting(AppScene::tessarineMain);
  ModuleSearchCommands commands(model(), scenes());
  int presented = 0;
  model().moduleSearchPresentationHandler = [&] { ++presented; };
  auto* main = scenes().openWindow(AppScene::tessarineMain);
  ASSERT_NE(main, nullptr);
  QWidget welcome;
  welcome.show();
  main->activateWindow();
  // The shortcut belongs to the window, so the key press reaches the action once the window is
  // active; showing the panel may have taken that from it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  int raised = 0;
  // Counting starts after the activation, so stacking changes from opening and activating the
  // window are left out.
  EventCounter zOrder(*main, QEvent::ZOrderChange, raised);
  QTest::keyClick(main, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(raised, 0) << "the main window was lifted over the first-run panel";
  EXPECT_EQ(scenes().windows(AppScene::tessarineMain).size(), 1u);
  // The handler refers to the local counter and the model outlives this function, so it is removed
  // here.
  model().moduleSearchPresentationHandler = nullptr;
}

TEST_F(Scenes, SearchCommandIsCtrlKInTheFileMenuOfEveryMainWindow) {
  installCounting(AppScene::tessarineMain);
  // One window is opened before the commands exist and one after, as both must receive the action.
  auto* earlier = scenes().openWindow(AppScene::tessarineMain);
  ModuleSearchCommands commands(model(), scenes());
  auto* later = scenes().openWindow(AppScene::tessarineMain);
  EXPECT_EQ(commands.action()->text(), "Search modules");
  EXPECT_EQ(commands.action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
  for (auto* window : {earlier, later}) EXPECT_TRUE(window->actions().contains(commands.action()));
  // Made without a parent, so the test owns the menu and deletes it.
  std::unique_ptr<QMenu> menu(commands.makeFileMenu(nullptr));
  EXPECT_EQ(menu->title(), "File");
  EXPECT_TRUE(menu->actions().contains(commands.action()));
}

TEST_F(Scenes, ModuleSettingsAsksForTheModulesSectionExceptForRadoRedozuz) {
  installCounting(AppScene::settings);
  // The controls know nothing of this AppScenes; they reach the settings window through the
  // installed action.
  installOpenSettingsAction([this] { scenes().openSettings(); });
  struct Case {
    DesktopModule module;
    bool requests;
  };
  for (const auto& c : {Case{DesktopModule::moon, true}, Case{DesktopModule::rorirEvizar, false}}) {
    SCOPED_TRACE(rawValueString(c.module).toStdString());
    // Cleared for each module, or the request left by moon would make the second case seem to ask
    // for a section.
    model().setModuleSettingsRequest(std::nullopt);
    for (bool compact : {false, true}) {
      ModulePresentationControls controls(model(), c.module, compact);
      controls.openModuleSettings();
      ASSERT_EQ(model().moduleSettingsRequest().has_value(), c.requests);
      if (c.requests) {
        EXPECT_EQ(model().moduleSettingsRequest()->module, c.module);
      }
    }
  }
  // Four presses, two modules in two layouts each, share one window whose content was made once.
  EXPECT_EQ(scenes().windows(AppScene::settings).size(), 1u);
  EXPECT_EQ(made, 1);

  // Minimized, the same press brings it back, shown and not minimized.
  AppSceneWindow* settings = scenes().windows(AppScene::settings).front();
  settings->showMinimized();
  ASSERT_TRUE(settings->isMinimized());
  ModulePresentationControls(model(), DesktopModule::moon, false).openModuleSettings();
  EXPECT_FALSE(settings->isMinimized());
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(made, 1);
}

TEST_F(Scenes, CompactOptionsMenuActsOnTheValueItsTitleShowed) {
  showModules({{DesktopModule::moon, DesktopSide::right}});
  ModulePresentationControls controls(model(), DesktopModule::moon, true);
  ASSERT_NE(controls.optionsMenu(), nullptr);
  // The items are renewed on this signal, so emitting it stands in for opening the menu without
  // showing a popup.
  emit controls.optionsMenu()->aboutToShow();
  auto items = controls.optionsMenu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "Remove from desktop");
  EXPECT_EQ(items[1]->text(), "Module settings");
  EXPECT_EQ(items[2]->text(), "Getting started");
  items[0]->trigger();
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::moon));
  items[0]->trigger();  // the captured value: still removes, never toggles back
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::moon));
  emit controls.optionsMenu()->aboutToShow();
  // The list is fetched anew, since the actions held in items belong to the earlier opening.
  EXPECT_EQ(controls.optionsMenu()->actions()[0]->text(), "Add to desktop");

  ModulePresentationControls retired(model(), DesktopModule::rorirEvizar, true);
  emit retired.optionsMenu()->aboutToShow();
  EXPECT_EQ(retired.optionsMenu()->actions()[0]->text(), "Add to desktop");
  // The title offers to add this module, but triggering it leaves the module hidden.
  retired.optionsMenu()->actions()[0]->trigger();
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::rorirEvizar));
}

TEST(CardTitle, ElidesWithAnEllipsisInPlainText) {
  QFont font;
  const QString markup = QStringLiteral("<b>Bold</b> name that is much too long for a narrow card");
  const QFontMetrics metrics(font);
  // Four pixels more than the text needs, so nothing is cut.
  const QString whole = elidedTitle(markup, font, metrics.horizontalAdvance(markup) + 4);
  EXPECT_EQ(whole, markup);
  const int narrow = metrics.horizontalAdvance(markup) / 3;
  const QString cut = elidedTitle(markup, font, narrow);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
  EXPECT_TRUE(cut.startsWith(QStringLiteral("<b>")));  // markup stays text
  // The ellipsis counts towards the width, so the cut text as a whole must fit.
  EXPECT_LE(metrics.horizontalAdvance(cut), narrow);
}

TEST_F(Scenes, CardTitleFitsTheRowAndComesBackWhole) {
  showModules({{DesktopModule::moon, DesktopSide::right}});
  ModuleCard card(model(), DesktopModule::moon);
  card.resize(1000, 200);
  card.show();
  EXPECT_EQ(card.shownTitle(), moduleHeading(DesktopModule::moon).title);

  model().setAppFontSize(AppFontSize::extraLarge);
  card.resize(150, 200);  // narrower than the controls and the name
  // Lets posted layout and resize events run before the title is read.
  QCoreApplication::processEvents();
  const QString shown = card.shownTitle();
  // With no room even for the ellipsis the title may be empty; otherwise it must end in one.
  EXPECT_TRUE(shown.isEmpty() || shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_NE(shown, moduleHeading(DesktopModule::moon).title);

  card.resize(1000, 200);
  QCoreApplication::processEvents();
  // The text is still extra large here, so the whole title returns because of the width alone, and
  // it is not built from the shortened text.
  EXPECT_EQ(card.shownTitle(), moduleHeading(DesktopModule::moon).title);
}

}  // namespace
