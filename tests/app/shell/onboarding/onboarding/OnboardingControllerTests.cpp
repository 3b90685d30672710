// The onboarding controller over a real model: which run begin() opens, what
// finish() restores and stores, the staged desktop and the chooser's
// placements on a manual clock.
#include <QEnterEvent>
#include <QScopeGuard>
#include <QAbstractButton>
#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>


#include "app/kit/cards/ModuleDiscovery.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/kit/hover/ControlHover.h"
#include "app/shell/onboarding/DesktopTourView.h"
#include "app/shell/onboarding/OnboardingLaunchView.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/TextSizeWalk.h"
#include "app/shell/onboarding/OnboardingUserDesktop.h"
#include "app/support/ManualClock.h"
#include "app/support/MemoryModuleLibrary.h"
#include "app/support/ModelFixture.h"
#include "app/support/PointerHover.h"

using namespace Orvanta;

namespace {

class HidingLibrary final : public OrvantaTest::MemoryModuleLibrary {
 public:
  void setOnboardingHiddenIDs(QSet<QUuid> ids) override { hidden = std::move(ids); }
  QSet<QUuid> hidden;
};

// Runs a DesktopOnboardingController over the model and the store of ModelFixture, with time taken
// from a ManualClock. The controller asks for screens and pointer through hooks that read this
// fixture's members, so a test steers a run by assigning `screens` or `pointer` before begin().
// Results are then read from three places: the controller, the model and the store.
class OnboardingControllerTest : public OrvantaTest::ModelFixture {
 protected:
  void SetUp() override {
    CreatedModule made;
    made.id = QUuid::createUuid();
    made.visible = true;
    // One visible installed module is the least that makes hiding observable: the staging test
    // expects exactly one hidden id while the desktop is staged and none afterwards.
    library.document_.installed.append(made);
    model().setModuleCreator(&library);
    controller = std::make_unique<DesktopOnboardingController>(store(), clock);
    // The lambda returns the member as it is at the time of the call. A test may therefore replace
    // the list after SetUp(), even between two runs of the same controller.
    controller->screens = [this] { return screens; };
    controller->pointerLocation = [this] { return pointer; };
    controller->mainScreenIndex = [] { return 0; };
  }
  void TearDown() override {
    // The controller goes first, while the model, the clock and the library it works with still
    // exist. The creator is detached next because the model was given the address of a member of
    // this fixture, and the base class tears its model down last.
    controller.reset();
    // Closed panels go on the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    model().setModuleCreator(nullptr);
    ModelFixture::TearDown();
  }

  // The value is stored as a 64-bit integer, the type tourVersion() reads back. ASSERT_TRUE inside
  // a helper returns from the helper alone, so a failed write is reported but does not stop the
  // test that called it.
  void setTourVersion(int version) { ASSERT_TRUE(store().set(QStringLiteral("desktopGuidedTourVersion"), std::int64_t{version})); }
  // The tour alone, as a run that finished before opens it, through its
  // view; `prepare` sets the controller's hooks over the installed ones.
  DesktopTourView* openTour(const std::function<void()>& prepare = {}) {
    // With version 1 stored, an unforced begin() skips the setup and opens the tour at its layout
    // step, which is what the callers of this helper rely on.
    setTourVersion(1);
    installDesktopOnboardingViews(*controller);
    if (prepare) prepare();
    controller->begin(model(), false);
    // The cast gives null when the content is not a DesktopTourView, so callers assert the result
    // before using it. The panel itself is expected to exist, which needs a screen in `screens`
    // and no run already open.
    return qobject_cast<DesktopTourView*>(controller->panel()->content());
  }
  std::int64_t tourVersion() { return store().integer(QStringLiteral("desktopGuidedTourVersion")); }

  // The graphical setup through its views up to the welcome page and its
  // starter desktops.
  DesktopTourView* openWelcomePage() {
    // Opens a first run and presses the graphical setup button, which leads from the launch page
    // to the intro page. It relies on the stored version still being 0. After a finished run the
    // version is 1 and begin() would open the tour, where this button is not expected.
    installDesktopOnboardingViews(*controller);
    // This has to follow the install, which provides a chooser view of its own. Clearing the
    // factory afterwards keeps these page tests on the panel's own content.
    controller->makeChooserContent = {};
    controller->begin(model(), false);
    auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
    if (!view) return nullptr;
    view->findChild<QAbstractButton*>(QStringLiteral("graphicalSetup"))->click();
    return view;
  }
  // On to the backdrop page, with `starter` ("empty" or a starter desktop)
  // chosen on the way.
  DesktopTourView* openBackdropPage(const QString& starter) {
    // The order of the clicks matters: the starter button belongs to the intro page, and pressing
    // it opens the modules bar that carries `nextBackdrop`. The second button is therefore looked
    // up after the first click and not together with it. A null view is passed on for the caller
    // to assert.
    auto* view = openWelcomePage();
    if (!view) return nullptr;
    view->findChild<QPushButton*>(QStringLiteral("starter.") + starter)->click();
    view->findChild<QPushButton*>(QStringLiteral("nextBackdrop"))->click();
    return view;
  }

  // Two screens side by side: 1600 by 1000 at the origin, and the built-in one, marked true, of
  // 1280 by 800 to its right. The built-in screen spans x from 1600 to 2879, so the pointer at
  // (2000, 300) lies on it and runs open there unless a test moves the pointer.
  QList<OnboardingScreen> screens{{QRect(0, 0, 1600, 1000), false}, {QRect(1600, 0, 1280, 800), true}};
  QPoint pointer{2000, 300};
  // Shared with the controller. Delays and flights that run on this clock move when a test calls
  // advance(), which lets a test stop a millisecond before or after a change. Animations of the
  // views that use real time are awaited with qWaitFor instead.
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  HidingLibrary library;
  // Declared last, so it would be destroyed before the clock, the screens and the library even
  // without the reset in TearDown(). Tests also reset it themselves to act out a process that died
  // in the middle of a run.
  std::unique_ptr<DesktopOnboardingController> controller;
};

// One controller serves the three rows, so every pass has to end with finish(): a begin() during a
// run is ignored and the next row would see the old run. A first run opens the setup, a stored
// version 1 opens the tour, and force brings the setup back despite that version.
TEST_F(OnboardingControllerTest, BeginOpensTheSetupOrTheTourByStoredVersion) {
  struct Case {
    int version;
    bool forceSetup;
    OptionalDesktopSetupStage stage;
    DesktopTourStep step;
  };
  for (const auto& [version, force, stage, step] :
       {Case{0, false, DesktopSetupStage::launch, DesktopTourStep::welcome},
        Case{1, false, std::nullopt, DesktopTourStep::layout},
        Case{1, true, DesktopSetupStage::launch, DesktopTourStep::welcome}}) {
    SCOPED_TRACE(testing::Message() << "version " << version << " force " << force);
    // Written in every pass because finish() stores a version of its own at the end of the pass
    // before.
    setTourVersion(version);
    controller->begin(model(), force);
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_EQ(controller->setupStage(), stage);
    EXPECT_EQ(controller->step(), step);
    // The panel covers the screen under the pointer, above other windows.
    EXPECT_EQ(controller->panel()->geometry(), QRect(1600, 0, 1280, 800));
    EXPECT_EQ(controller->panel()->level(), 4);
    // A second begin while one runs changes nothing.
    controller->show(DesktopTourStep::search);
    controller->begin(model(), !force);
    EXPECT_EQ(controller->step(), DesktopTourStep::search);
    controller->finish();
  }
}

TEST_F(OnboardingControllerTest, BeginWithoutScreensDoesNothingAndSelectionSkipsHiddenModules) {
  // With no screen there is nowhere to put a panel, so begin() has to leave no run behind. The
  // later begin() on the same controller proves that: it would be ignored if the first had left
  // one open.
  screens.clear();
  controller->begin(model(), false);
  EXPECT_EQ(controller->panel(), nullptr);

  screens = {{QRect(0, 0, 1600, 1000), false}};
  pointer = {5000, 5000};  // off every screen: the main one
  // Visibility is set before begin() because the run takes its first selection from the model at
  // that point: the shown clock is in it, the hidden weather module is not.
  model().setModule(DesktopModule::clock, true);
  model().setModule(DesktopModule::weather, false);
  controller->begin(model(), false);
  ASSERT_NE(controller->panel(), nullptr);
  EXPECT_EQ(controller->panel()->geometry(), QRect(0, 0, 1600, 1000));
  EXPECT_TRUE(controller->selectedModules().contains(DesktopModule::clock));
  EXPECT_FALSE(controller->selectedModules().contains(DesktopModule::weather));
  EXPECT_FALSE(controller->selectedModules().contains(DesktopModule::rorirEvizar));
  // A first run starts both wallpaper choices on.
  EXPECT_TRUE(controller->usesAutoWallpaper());
  EXPECT_TRUE(controller->usesAnimation());
}

// Follows two pieces of state through a run that is not personalized. The temperature panel goes
// from off to on and back to off. The full desktop goes from moon to none at begin(), to the video
// editor during its own step, to none again at the voice step, and back to moon at finish().
TEST_F(OnboardingControllerTest, FinishWithoutPersonalizingRestoresPanelsAndFullDesktop) {
  model().setShowsDesktopTemperaturePanel(false);
  model().showFullDesktop(DesktopModule::moon);
  // An optional tells "not called" apart from "called with false". An empty optional does not
  // compare equal to false, so the later check also proves that the callback ran.
  std::optional<bool> reported;
  controller->onFinish = [&reported](bool personalized) { reported = personalized; };
  int opened = 0;
  QObject::connect(controller.get(), &DesktopOnboardingController::personalizedDesktopDidOpen, controller.get(),
                   [&opened] { ++opened; });
  controller->begin(model(), false);
  EXPECT_TRUE(model().showsDesktopTemperaturePanel());
  EXPECT_FALSE(model().fullDesktopModule().has_value());
  controller->show(DesktopTourStep::fullDesktop);
  EXPECT_EQ(model().fullDesktopModule(), DesktopModule::videoEditor);
  controller->show(DesktopTourStep::voice);
  EXPECT_FALSE(model().fullDesktopModule().has_value());

  controller->finish();
  EXPECT_EQ(controller->panel(), nullptr);
  EXPECT_EQ(reported, false);
  // The callback is dropped once it has reported, so it serves a single run. A caller that wants
  // to hear about another run has to set it again before that run ends.
  EXPECT_FALSE(controller->onFinish);
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(model().showsDesktopTemperaturePanel());
  EXPECT_EQ(model().fullDesktopModule(), DesktopModule::moon);
  EXPECT_EQ(tourVersion(), 1);

  // Without a run nothing is stored again.
  ASSERT_TRUE(store().set(QStringLiteral("desktopGuidedTourVersion"), std::int64_t{7}));
  controller->finish();
  EXPECT_EQ(tourVersion(), 7);
}

// The counterpart of the run above: once personalize() has succeeded, finish() reports true and
// does not put the earlier state back. The temperature panel that was off stays on, and the moon
// module that filled the desktop does not return.
TEST_F(OnboardingControllerTest, PersonalizeAppliesTheChoicesAndFinishKeepsThem) {
  model().setShowsDesktopTemperaturePanel(false);
  model().showFullDesktop(DesktopModule::moon);
  std::optional<bool> reported;
  int personalized = 0;
  controller->onFinish = [&reported](bool value) { reported = value; };
  controller->onPersonalize = [&personalized] { ++personalized; };
  controller->begin(model(), false);

  // Choosing a starter moves straight to the modules stage and fills the draft selection, without
  // a separate call to change the stage.
  controller->chooseStarterDesktop(StarterDesktop::focus);
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::modules);
  const auto draftModules = controller->selectedModules();
  EXPECT_FALSE(draftModules.empty());
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::backdrop);
  controller->setUsesAnimation(false);
  controller->setUsesAutoWallpaper(false);
  // Called twice in a row on purpose. The second call finds the run already personalized and must
  // neither apply the choices again nor call onPersonalize again, which the counter checks.
  controller->personalize();
  controller->personalize();
  EXPECT_EQ(personalized, 1);
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::personalizing);
  // The draft becomes the live layout at personalize(), not at finish(), so the model is compared
  // before the run ends.
  EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary).visibleModules, controller->selectedModules());
  EXPECT_FALSE(model().desktopAnimatedWallpaper().isEnabled);
  EXPECT_FALSE(model().automaticallyMatchesSystemWallpaperAppearance());
  EXPECT_TRUE(store().boolValue(QStringLiteral("tessarineHasShownWallpaperRecommendation")));
  // The animated configuration is stored, so a built-in picture keeps it off.
  EXPECT_TRUE(store().data(QStringLiteral("desktopAnimatedWallpaper")).has_value());

  controller->finish();
  EXPECT_EQ(reported, true);
  EXPECT_TRUE(model().showsDesktopTemperaturePanel());
  EXPECT_FALSE(model().fullDesktopModule().has_value());
  EXPECT_EQ(tourVersion(), 1);

  // A later run starts its choices from the model.
  controller->begin(model(), true);
  EXPECT_FALSE(controller->usesAnimation());
  EXPECT_FALSE(controller->usesAutoWallpaper());
  controller->finish();
}

// Walks the refusal and the way out of it. While the validator says no, personalize() leaves the
// run unpersonalized, records the error and returns to the modules stage. With the validator gone,
// the same draft goes through from the backdrop stage and the error is cleared.
TEST_F(OnboardingControllerTest, PersonalizeRefusedForRoomGoesBackToTheModules) {
  controller->begin(model(), false);
  controller->chooseStarterDesktop(StarterDesktop::everyday);
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  // The validator refuses any layout whatever its modules, so the outcome does not depend on how
  // much room the test's screen has.
  model().desktopLayoutFitValidator = [](const DesktopLayoutPreset&, DesktopDisplayContext) { return false; };
  controller->personalize();
  EXPECT_FALSE(controller->didPersonalize());
  EXPECT_EQ(controller->setupError(), DesktopOnboardingController::moduleRefusalText());
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::modules);
  model().desktopLayoutFitValidator = {};
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  controller->personalize();
  EXPECT_TRUE(controller->didPersonalize());
  EXPECT_FALSE(controller->setupError().has_value());
  controller->finish();
}

// Personalize refused for room goes back to the modules: their bar says why.
TEST_F(OnboardingControllerTest, ARefusedPersonalizeShowsWhyOnTheModulesBar) {
  auto* view = openBackdropPage(QStringLiteral("everyday"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->page(), DesktopTourView::Page::backdrop);
  // Installed once the backdrop page is open, so the steps that lead there are not refused and the
  // first refusal comes from the personalize button.
  model().desktopLayoutFitValidator = [](const DesktopLayoutPreset&, DesktopDisplayContext) { return false; };
  view->findChild<QPushButton*>(QStringLiteral("personalize"))->click();
  // Several labels may share this object name, one for a page, so the first that is visible within
  // the view is taken. isVisibleTo() looks at the widgets up to the view and does not need the
  // window itself to be on screen. An empty string means that no error is shown.
  const auto shownError = [view] {
    for (auto* line : view->findChildren<QLabel*>(QStringLiteral("setupError"))) {
      if (line->isVisibleTo(view)) return line->text();
    }
    return QString();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->page() == DesktopTourView::Page::modulesBar; }, 5000));
  // The text is waited for as well as the page, because the label may be filled a turn of the loop
  // after the page has changed. On failure the text that was shown is printed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownError() == DesktopOnboardingController::moduleRefusalText(); }, 5000))
      << shownError().toStdString();
  model().desktopLayoutFitValidator = {};
  controller->finish();
}

// An empty starter clears which modules are visible and nothing else. The order and the sides are
// compared with the layout read before the choice, so a module added later still comes up where
// the user had it.
TEST_F(OnboardingControllerTest, EmptyStarterKeepsSidesAndOrder) {
  controller->begin(model(), false);
  const auto before = model().desktopLayout(DesktopDisplayContext::primary);
  // A starting desktop ends a voice orientation still running.
  controller->setVoiceOrientation(true);
  // No value stands for the empty desktop; the named starters are passed as enumerators.
  controller->chooseStarterDesktop(std::nullopt);
  EXPECT_FALSE(controller->voiceOrientation());
  ASSERT_TRUE(controller->graphicalModuleDraft().has_value());
  EXPECT_TRUE(controller->selectedModules().empty());
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  // Leaving the modules stage keeps the live layout as the draft.
  EXPECT_TRUE(controller->graphicalModuleDraft()->visibleModules.empty());
  EXPECT_EQ(controller->graphicalModuleDraft()->moduleOrder, before.moduleOrder);
  EXPECT_EQ(controller->graphicalModuleDraft()->moduleSides, before.moduleSides);
  controller->finish();
}

// Staging replaces the user's layout, wallpaper and weather wallpaper for the length of the
// modules stage, and finish() has to give back exactly what was there. The loop repeats this with
// an opacity below and one above the limit that staging applies.
TEST_F(OnboardingControllerTest, StagingEmptiesTheDesktopAndLeavingRestoresIt) {
  for (const double opacity : {0.2, 0.6}) {
    SCOPED_TRACE(opacity);
    model().modifyDesktopAnimatedWallpaper([opacity](auto& configuration) {
      // Switched off and set to another animation than the staged one, so both the change made by
      // staging and the restoring afterwards can be seen.
      configuration.isEnabled = false;
      configuration.animation = DesktopWallpaperAnimation::fluidSilk;
      configuration.opacity = opacity;
    });
    model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::fullScreen);
    model().setModule(DesktopModule::clock, true);
    // Copies taken before begin() serve as the reference for the end of the pass. Taken any later,
    // they could already hold staged values and the comparison would prove nothing.
    const auto layout = model().desktopLayout(DesktopDisplayContext::primary);
    const auto wallpaper = model().desktopAnimatedWallpaper();

    controller->begin(model(), false);
    // A spotlit control of the setup window.
    controller->setTarget(QRect(40, 60, 120, 30));
    controller->chooseStarterDesktop(std::nullopt);
    EXPECT_TRUE(controller->isStagingDesktop());
    EXPECT_EQ(controller->target(), std::nullopt);
    EXPECT_TRUE(model().desktopLayout(DesktopDisplayContext::primary).visibleModules.empty());
    EXPECT_EQ(library.hidden.size(), 1);
    EXPECT_TRUE(model().isVoiceOnboardingDesktop());
    EXPECT_EQ(model().desktopWeatherWallpaper(), DesktopWeatherWallpaperMode::off);
    EXPECT_TRUE(model().desktopAnimatedWallpaper().isEnabled);
    EXPECT_EQ(model().desktopAnimatedWallpaper().animation, DesktopWallpaperAnimation::fractalTerrain);
    // Staging raises a faint wallpaper to 0.25 and leaves a stronger one as it is: 0.2 becomes
    // 0.25, while 0.6 stays 0.6.
    EXPECT_DOUBLE_EQ(model().desktopAnimatedWallpaper().opacity, std::max(opacity, 0.25));
    // The panel is a strip 24 above the bottom of its screen, a normal window.
    EXPECT_EQ(controller->panel()->geometry(), QRect(1990, 676, 500, 100));
    EXPECT_EQ(controller->panel()->level(), 0);
    // A second staging changes nothing.
    controller->stageVoiceDesktop(true);
    EXPECT_EQ(controller->setupStage(), DesktopSetupStage::modules);

    controller->finish();
    EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary), layout);
    EXPECT_EQ(model().desktopAnimatedWallpaper(), wallpaper);
    EXPECT_EQ(model().desktopWeatherWallpaper(), DesktopWeatherWallpaperMode::fullScreen);
    EXPECT_FALSE(model().isVoiceOnboardingDesktop());
    EXPECT_TRUE(library.hidden.empty());
  }
}

// Arranging modules is a run of its own, apart from setup and tour: it picks its screen from the
// display context and the display mode, puts the settings window away meanwhile, and leaves the
// stored tour version at 0 when it ends.
TEST_F(OnboardingControllerTest, ArrangementRunsOnTheChosenScreenAndWritesNoVersion) {
  struct Case {
    DesktopDisplayContext context;
    DesktopDisplayMode mode;
    QList<OnboardingScreen> screens;
    QRect screen;
  };
  const OnboardingScreen builtIn{QRect(1600, 0, 1280, 800), true};
  const OnboardingScreen external{QRect(0, 0, 1600, 1000), false};
  // In separate mode the primary context takes the built-in screen and the external context the
  // other one. With the built-in screen alone, the external context falls back to it. In
  // external-only mode even the primary context goes to the external screen. The built-in screen
  // comes second in the first row, so taking the first of the list would fail.
  for (const auto& [context, mode, list, screen] :
       {Case{DesktopDisplayContext::primary, DesktopDisplayMode::separate, {external, builtIn}, builtIn.frame},
        Case{DesktopDisplayContext::external, DesktopDisplayMode::separate, {external, builtIn}, external.frame},
        Case{DesktopDisplayContext::external, DesktopDisplayMode::separate, {builtIn}, builtIn.frame},
        Case{DesktopDisplayContext::primary, DesktopDisplayMode::externalOnly, {builtIn, external},
             external.frame}}) {
    SCOPED_TRACE(testing::Message() << screen.x() << " " << static_cast<int>(context));
    screens = list;
    model().setDesktopDisplayMode(mode);
    // The starting state is set in each pass: reordering off, wallpaper off and a module filling
    // the desktop. These are the opposite of what an arrangement needs, so both the change and its
    // undoing are visible.
    model().setIsReorderingDesktopModules(false);
    model().modifyDesktopAnimatedWallpaper([](auto& configuration) { configuration.isEnabled = false; });
    model().showFullDesktop(DesktopModule::moon);
    QWidget settings;
    settings.show();
    // The registered window is hidden while the arrangement runs and shown again by finish(). It
    // is shown before this call, so that there is something to hide and to bring back.
    controller->registerSettingsWindow(&settings);

    controller->arrangeModules(model(), context);
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_EQ(controller->setupScreenFrame(), screen);
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(model().isReorderingDesktopModules());
    EXPECT_TRUE(model().desktopAnimatedWallpaper().isEnabled);
    EXPECT_FALSE(model().fullDesktopModule().has_value());
    EXPECT_TRUE(controller->voiceModuleChooserVisible());
    // A tour cannot start meanwhile.
    controller->begin(model(), true);
    EXPECT_FALSE(controller->setupStage().has_value());

    controller->finish();
    EXPECT_FALSE(controller->isArrangingModules());
    EXPECT_TRUE(settings.isVisible());
    EXPECT_FALSE(model().isReorderingDesktopModules());
    EXPECT_FALSE(model().desktopAnimatedWallpaper().isEnabled);
    EXPECT_EQ(model().fullDesktopModule(), DesktopModule::moon);
    EXPECT_EQ(tourVersion(), 0);
  }
}

// Before any run the chooser offers the full list, as there is no model yet to compare with. Once
// an arrangement is open, modules already visible on the arranged display drop out.
TEST_F(OnboardingControllerTest, ChooserOffersOnlyModulesMissingFromTheArrangedDisplay) {
  EXPECT_EQ(controller->voiceChooserModules(), desktopModuleAllCases());
  EXPECT_TRUE(controller->usesDarkChooser());  // no model yet
  model().setModule(DesktopModule::clock, true);
  controller->arrangeModules(model(), DesktopDisplayContext::primary);
  const auto offered = controller->voiceChooserModules();
  EXPECT_FALSE(offered.contains(DesktopModule::clock));
  EXPECT_FALSE(offered.contains(DesktopModule::rorirEvizar));
  controller->finish();
}

// The chooser's colours follow the appearance setting, whatever the desktop
// reads; its panel is all but clear where a compositor blends it and of the
// background colour where none does.
TEST_F(OnboardingControllerTest, TheChooserFollowsTheAppearanceOnItsOwnPanel) {
  installDesktopOnboardingViews(*controller);
  // Cleared after the install, so the arrangement's flights get no view while the chooser and the
  // bar keep theirs.
  controller->makeFlightContent = {};
  for (const bool composited : {true, false}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(testing::Message() << "composited " << composited << " dark " << dark);
      // Set before arrangeModules() in each pass, so the panels of that pass are made under the
      // intended answer.
      controller->isComposited = [composited] { return composited; };
      model().setUsesDarkDesktopAppearance(dark);
      // The desktop reads the other shade: it changes nothing.
      model().setDesktopBackdropIsDark(!dark);
      controller->arrangeModules(model(), DesktopDisplayContext::primary);
      EXPECT_EQ(controller->usesDarkChooser(), dark);
      EXPECT_EQ(controller->chooserForegroundColor(), dark ? QColor(Qt::white) : QColor(Qt::black));
      auto* chooser = controller->chooserPanel();
      ASSERT_NE(chooser, nullptr);
      // The widget is rendered into a fully transparent image, so the alpha read afterwards is
      // what the panel painted itself and not what lies behind it on the screen. A plain screen
      // grab could not tell a clear panel from an opaque one.
      QImage drawn(chooser->size(), QImage::Format_ARGB32_Premultiplied);
      drawn.fill(Qt::transparent);
      chooser->render(&drawn, {}, {}, QWidget::DrawWindowBackground | QWidget::DrawChildren);
      // Where a compositor blends the panel it is all but clear (black at
      // 1 %, which still takes clicks); elsewhere it stands on the
      // appearance's own surface.
      const QColor panel = drawn.pixelColor(chooser->width() / 2, 30);
      if (composited) {
        // Black at 1 % has an alpha of about 0.01 × 255 = 2.55. The range from 1 to 4 allows for
        // rounding and still excludes 0, at which the panel would no longer take clicks.
        EXPECT_GE(panel.alpha(), 1) << panel.name(QColor::HexArgb).toStdString();
        EXPECT_LE(panel.alpha(), 4) << panel.name(QColor::HexArgb).toStdString();
        EXPECT_EQ(qGray(panel.rgb()), 0);
      } else {
        EXPECT_EQ(panel.alpha(), 255);
        // The surface must be light in the light appearance and dark in the dark one. Comparing
        // the two booleans covers both cases in one check, without tying the test to an exact
        // colour.
        EXPECT_EQ(panel.lightness() > 128, !dark) << panel.name(QColor::HexArgb).toStdString();
      }
      // The arrangement bar stands on the same surface.
      QWidget* bar = controller->panel()->content();
      ASSERT_NE(bar, nullptr);
      QImage barDrawn(bar->size(), QImage::Format_ARGB32_Premultiplied);
      barDrawn.fill(Qt::transparent);
      bar->render(&barDrawn, {}, {}, QWidget::DrawWindowBackground | QWidget::DrawChildren);
      // Sampled close to the left edge at half height, to hit the bar's ground and not its words
      // or buttons.
      const QColor surface = barDrawn.pixelColor(6, bar->height() / 2);
      EXPECT_GT(surface.alpha(), 150);
      EXPECT_EQ(surface.lightness() > 128, !dark) << surface.name(QColor::HexArgb).toStdString();
      controller->finish();
      // Closed panels are deleted on a later turn of the loop. Forcing that here keeps the widgets
      // of one pass out of the next one.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  model().setDesktopBackdropIsDark(std::nullopt);
}

// The amount follows an S-curve over 0.9 s up to 0.18. After 0.225 s a quarter of the time has
// gone: 3 × 0.25² - 2 × 0.25³ = 0.15625, and 0.15625 × 0.18 = 0.028125. Half the time gives half
// the amount, 0.09, and past the end it stays at 0.18.
TEST_F(OnboardingControllerTest, ChooserBackdropRisesOverNineTenthsOfASecond) {
  controller->begin(model(), false);
  EXPECT_EQ(controller->chooserBackdropAmount(clock->up), 0);
  controller->chooseStarterDesktop(std::nullopt);
  // The moment of opening, as the clock does not move by itself. The amount is asked for at given
  // times after it, so the curve can be checked without advancing the clock.
  const double shown = clock->up;
  for (const auto& [after, amount] : {std::pair{0.0, 0.0}, {0.225, 0.028125}, {0.45, 0.09}, {0.9, 0.18}, {3.0, 0.18}}) {
    EXPECT_NEAR(controller->chooserBackdropAmount(shown + after), amount, 1e-12) << after;
  }
  // Without a time the result is the settled amount: 0.18 while the chooser is open, and 0 once
  // the run is over.
  EXPECT_DOUBLE_EQ(controller->chooserBackdropAmount(std::nullopt), 0.18);
  controller->finish();
  EXPECT_EQ(controller->chooserBackdropAmount(std::nullopt), 0);
}

// Traced on the running total: no flight at 0.079 s, one at 0.081 s; the module still counts as
// arriving at 0.929 s and no longer at 0.931 s; the flight still exists at 1.998 s and is gone at
// 2.002 s. The changes therefore lie at about 0.08, 0.93 and 2 s after the choice.
TEST_F(OnboardingControllerTest, PlacementFliesOnTheTimelineAndHidingCancelsIt) {
  controller->begin(model(), false);
  controller->chooseStarterDesktop(std::nullopt);
  // The reported frame of the module on the desktop becomes the destination of its flight. It is
  // given before the choice, so it is known by the time the flight starts.
  controller->reportModuleFrame(DesktopModule::clock, QRectF(1700, 100, 300, 200));

  controller->chooseVoiceModule(DesktopModule::clock, DesktopSide::left);
  EXPECT_TRUE(controller->selectedModules().contains(DesktopModule::clock));
  EXPECT_EQ(model().side(DesktopModule::clock), DesktopSide::left);
  EXPECT_TRUE(controller->isArriving(DesktopModule::clock));
  clock->advance(0.079);
  EXPECT_TRUE(controller->voiceFlights().isEmpty());
  clock->advance(0.002);
  ASSERT_EQ(controller->voiceFlights().size(), 1);
  EXPECT_EQ(controller->voiceFlights().front().destination, QRectF(1700, 100, 300, 200));
  // No name reported: the flight rises from the strip just above the screen's centre.
  const QRectF screen(*controller->setupScreenFrame());
  // On this screen the centre is (2240, 400), so the strip starts at x 2240 - 120 = 2120 and y 400
  // - 80 - 30 = 290. Its lower edge at 320 lies a tenth of the screen's height above the centre.
  EXPECT_EQ(controller->voiceFlights().front().source,
            QRectF(screen.center().x() - 120, screen.center().y() - 0.1 * screen.height() - 30, 240, 30));
  clock->advance(0.848);
  EXPECT_TRUE(controller->isArriving(DesktopModule::clock));
  clock->advance(0.002);
  EXPECT_FALSE(controller->isArriving(DesktopModule::clock));
  EXPECT_EQ(controller->voiceFlights().size(), 1);
  clock->advance(1.067);
  EXPECT_EQ(controller->voiceFlights().size(), 1);
  clock->advance(0.004);
  EXPECT_TRUE(controller->voiceFlights().isEmpty());

  // The same arrow again takes the module off.
  controller->chooseVoiceModule(DesktopModule::clock, DesktopSide::left);
  EXPECT_FALSE(controller->selectedModules().contains(DesktopModule::clock));
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::clock));

  // Hiding the chooser mid-flight cancels every placement.
  controller->reportModuleFrame(DesktopModule::moon, QRectF(1700, 400, 300, 200));
  controller->chooseVoiceModule(DesktopModule::clock, DesktopSide::right);
  controller->chooseVoiceModule(DesktopModule::moon, DesktopSide::right);
  // Past the 0.08 s delay, so flights are under way when the chooser is hidden. Before that the
  // list would be empty anyway and the cancelling would prove nothing.
  clock->advance(0.1);
  EXPECT_FALSE(controller->voiceFlights().isEmpty());
  controller->hideVoiceModuleChooser();
  EXPECT_TRUE(controller->voiceFlights().isEmpty());
  EXPECT_TRUE(controller->voiceArrivingModules().empty());
  // Three seconds cover the whole timeline of a placement. A step still waiting on the clock after
  // the cancel would fire in this stretch and bring a flight back.
  clock->advance(3);
  EXPECT_TRUE(controller->voiceFlights().isEmpty());
  controller->finish();
}

// A flight rises from the name reported while the chooser is open; a name
// reported while it is closed is dropped, so the next chooser starts empty.
TEST_F(OnboardingControllerTest, ANameFrameCountsOnlyWhileTheChooserIsOpen) {
  controller->begin(model(), false);
  controller->chooseStarterDesktop(std::nullopt);
  const QRectF screen(*controller->setupScreenFrame());
  // The source used when no name is known, worked out in the same way as in the timeline test
  // above. A flight that starts here shows that the reported name was not used.
  const QRectF fallback(screen.center().x() - 120, screen.center().y() - 0.1 * screen.height() - 30, 240, 30);
  const QRectF name(screen.center().x() - 100, screen.top() + 200, 200, 30);
  // Places a module and returns where its flight starts, or no value if none started. The frame is
  // reported first to give the flight a destination, and the clock passes the 0.08 s delay. The
  // newest flight is the last in the list, as the one before may still be running.
  const auto flightSource = [&](DesktopModule module) -> std::optional<QRectF> {
    controller->reportModuleFrame(module, QRectF(screen.right() - 320, screen.top() + 100, 300, 200));
    controller->chooseVoiceModule(module, DesktopSide::left);
    clock->advance(0.081);
    if (controller->voiceFlights().isEmpty()) return std::nullopt;
    return controller->voiceFlights().back().source;
  };
  // The name is reported between hiding and showing the chooser, the one stretch in which it has
  // to be dropped. The clock module then starts from the fallback, while the moon module, reported
  // with the chooser open, starts from its name.
  controller->hideVoiceModuleChooser();
  controller->reportNameFrame(DesktopModule::clock, name);
  controller->showVoiceModuleChooser();
  ASSERT_TRUE(controller->voiceModuleChooserVisible());
  EXPECT_EQ(flightSource(DesktopModule::clock), fallback);

  controller->reportNameFrame(DesktopModule::moon, name);
  EXPECT_EQ(flightSource(DesktopModule::moon), name);
  controller->finish();
}

// Covers a refusal inside the chooser, where the change is undone and the stage stays. The layout
// with one module is kept as the reference, and the refused second module must leave neither a
// trace in that layout nor a flight.
TEST_F(OnboardingControllerTest, RefusedPlacementPutsTheKeptLayoutBack) {
  controller->begin(model(), false);
  controller->chooseStarterDesktop(std::nullopt);
  controller->chooseVoiceModule(DesktopModule::clock, DesktopSide::left);
  const auto kept = model().desktopLayout(DesktopDisplayContext::primary);
  // Accepts layouts of fewer than two modules. The clock alone fits, and adding the moon module
  // makes two and is refused.
  model().desktopLayoutFitValidator = [](const DesktopLayoutPreset& preset, DesktopDisplayContext) {
    return preset.visibleModules.size() < 2;
  };
  controller->reportModuleFrame(DesktopModule::moon, QRectF(1700, 400, 300, 200));
  controller->chooseVoiceModule(DesktopModule::moon, DesktopSide::right);
  EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary), kept);
  EXPECT_EQ(controller->voiceError(), DesktopOnboardingController::chooserRefusalText());
  EXPECT_FALSE(controller->isArriving(DesktopModule::moon));
  // One second is well past the 0.08 s start of a flight, so a refused placement that was still
  // queued would show up here.
  clock->advance(1);
  EXPECT_TRUE(controller->voiceFlights().isEmpty());
  model().desktopLayoutFitValidator = {};
  controller->finish();
}

// Wallpaper service for the test that knows a single built-in picture by its path and counts any
// other path as custom. Applying the picture changes nothing and just returns that path. An empty
// list holds no custom picture.
class PictureCheck final : public DesktopWallpaperServicing {
 public:
  std::expected<std::filesystem::path, DesktopWallpaperError> applyBuiltInPicture(DesktopWallpaperAppearance) override {
    return std::filesystem::path("/built-in.png");
  }
  bool containsCustomPicture(const std::vector<std::filesystem::path>& pictures) const override {
    return std::ranges::any_of(pictures, [](const auto& picture) { return picture != "/built-in.png"; });
  }
};

TEST_F(OnboardingControllerTest, ChooserTintsOnlyACustomPictureByTheDesktopAppearance) {
  model().wallpaperService = std::make_shared<PictureCheck>();
  std::vector<std::filesystem::path> pictures{"/built-in.png", "/built-in.png"};
  // Captured by reference, so the test swaps pictures by changing the vector. Nothing announces
  // such a change, which is why updateChooserBackdrop() is called by hand after the last swap,
  // while a change of appearance arrives by itself.
  controller->desktopPictures = [&pictures] { return pictures; };
  installDesktopOnboardingViews(*controller);
  controller->makeFlightContent = {};
  controller->begin(model(), false);
  controller->updateChooserBackdrop();  // closed: nothing
  EXPECT_EQ(controller->chooserBackdropStyle(), DesktopWallpaperTintStyle::off);
  // One custom picture among the screens is enough to ask for a tint. The tint follows the
  // appearance: white in the light one, dark in the dark one.
  pictures.back() = "/home/me/sea.jpg";
  model().setUsesDarkDesktopAppearance(false);
  controller->chooseStarterDesktop(std::nullopt);
  EXPECT_EQ(controller->chooserBackdropStyle(), DesktopWallpaperTintStyle::white);
  // The open chooser follows a change of appearance by itself.
  model().setUsesDarkDesktopAppearance(true);
  EXPECT_EQ(controller->chooserBackdropStyle(), DesktopWallpaperTintStyle::dark);
  pictures.back() = "/built-in.png";
  controller->updateChooserBackdrop();
  EXPECT_EQ(controller->chooserBackdropStyle(), DesktopWallpaperTintStyle::off);
  controller->finish();
  model().wallpaperService.reset();
}

// Through the setup's pages a screen reader hears each title as a heading
// and the step header's current step as the selected one.
TEST_F(OnboardingControllerTest, TheSetupPagesReadTheirTitleAsAHeadingAndTheirStepAsSelected) {
  installDesktopOnboardingViews(*controller);
  controller->makeChooserContent = {};
  controller->begin(model(), false);
  auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_NE(view, nullptr);
  struct Page {
    const char* button;
    DesktopTourView::Page page;
    const char* title;
    const char* step;
  };
  // Each row gives the button that leads to a page, the page, its title and the step that must
  // read as selected. The rows are in walking order, as each button exists on the page reached by
  // the row before. Titles and steps are UTF-8 because of the dots and the ellipsis.
  const std::array<Page, 3> pages{Page{"graphicalSetup", DesktopTourView::Page::intro, "Small app. Big possibilities.", "Welcome"},
                                  Page{"nextBackdrop", DesktopTourView::Page::backdrop, "Choose your atmosphere.", "2 · Backdrop"},
                                  Page{"personalize", DesktopTourView::Page::personalizing, "Personalizing Orvanta…",
                                       "3 · Your desktop"}};
  // Finds a label by its exact text among those visible within the view, since a page on its way
  // out may still hold a label with the same words.
  const auto shownLabel = [view](const QString& text) -> QLabel* {
    for (auto* label : view->findChildren<QLabel*>()) {
      if (label->text() == text && label->isVisibleTo(view)) return label;
    }
    return nullptr;
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.title);
    // The backdrop page is reached through the modules stage, so a starter has to be chosen first
    // to bring up the bar with `nextBackdrop`.
    if (page.page == DesktopTourView::Page::backdrop) view->findChild<QPushButton*>(QStringLiteral("starter.focus"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view->findChild<QAbstractButton*>(QString::fromLatin1(page.button))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(view->page(), page.page);
    QLabel* title = shownLabel(QString::fromUtf8(page.title));
    ASSERT_NE(title, nullptr);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(title);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Heading);
    EXPECT_EQ(read->text(QAccessible::Name), title->text());
    for (const char* step : {"Welcome", "1 · Modules", "2 · Backdrop", "3 · Your desktop"}) {
      QLabel* label = shownLabel(QString::fromUtf8(step));
      ASSERT_NE(label, nullptr) << step;
      QAccessibleInterface* stepRead = QAccessible::queryAccessibleInterface(label);
      ASSERT_NE(stepRead, nullptr) << step;
      // Compared as string views because the two names are C strings, for which == would compare
      // addresses. One step of the four may be selected, and the others must read as not selected.
      EXPECT_EQ(stepRead->state().selected, std::string_view(step) == page.step) << step;
      EXPECT_EQ(stepRead->text(QAccessible::Name), label->text()) << step;
    }
  }
  controller->finish();
}

// The times fit a total of 1800 ms shared among the rows with at most 180 ms for each: 1800 / 20 =
// 90 and 1800 / 27 = 66 after cutting the fraction. Ten rows or fewer stay at 180, and so does an
// empty list.
TEST(DesktopTourViewTimingTest, RevealStepsShortenForLongLists) {
  for (const auto& [count, ms] : {std::pair{0, 180}, {1, 180}, {10, 180}, {20, 90}, {27, 66}}) {
    EXPECT_EQ(DesktopTourView::revealStepMs(count), ms) << count;
  }
}

// The backdrop step's ticks show on their boxes: a checked box looks unlike
// an unchecked one (the words' white once drew the tick white on white).
TEST_F(OnboardingControllerTest, TheBackdropChoicesShowTheirTicks) {
  auto* view = openBackdropPage(QStringLiteral("empty"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->page(), DesktopTourView::Page::backdrop);
  EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("backdropModules")), nullptr) << "nothing chosen, no rows";
  for (const char* name : {"autoWallpaper", "animatedBackground"}) {
    auto* box = view->findChild<QCheckBox*>(QString::fromLatin1(name));
    ASSERT_NE(box, nullptr) << name;
    QStyleOptionButton option;
    option.initFrom(box);
    // The style is asked where it draws the indicator, so the pictures hold the box alone.
    // Compared with its words, a missing tick could go unnoticed.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const auto picture = [&](bool checked) {
      box->setChecked(checked);
      return box->grab(indicator).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage on = picture(true);
    const QImage off = picture(false);
    ASSERT_EQ(on.size(), off.size());
    int unlike = 0;
    for (int y = 0; y < on.height(); ++y) {
      for (int x = 0; x < on.width(); ++x) {
        // A pixel counts as different from a step of more than 64 in grey upwards, which passes
        // over faint changes at the edges. Eight such pixels are enough for a thin tick at a small
        // size.
        if (std::abs(qGray(on.pixel(x, y)) - qGray(off.pixel(x, y))) > 64) ++unlike;
      }
    }
    EXPECT_GE(unlike, 8) << name << ": the tick does not show on its box";
  }
  // Both cleared: the lines beside them follow at once; nothing chosen counts 0.
  for (const char* name : {"autoWallpaper", "animatedBackground"}) view->findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(false);
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("wallpaperSummary"))->text(), QStringLiteral("Your current wallpaper stays in place"));
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("animationSummary"))->text(), QStringLiteral("Animation off"));
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("backdropCount"))->text(), QStringLiteral("0 selected"));
}

// The setup's card keeps to min(W − 48, 800) by min(H − 150, 610) of the
// screen, centred; between the title and the footer the page's own content
// scrolls, so that a short screen cuts nothing. The backdrop page stands its
// parts 24 apart.
TEST_F(OnboardingControllerTest, TheSetupPagesScrollInACardFramedToTheScreen) {
  // Traced: 1280 × 800 gives min(1232, 800) by min(650, 610), so 800 × 610. On 1024 × 560 the
  // height is the limit: 560 - 150 = 410. On 700 × 900 it is the width: 700 - 48 = 652.
  for (const auto& [screen, frame] : {std::pair{QSize(1280, 800), QSize(800, 610)}, std::pair{QSize(1024, 560), QSize(800, 410)},
                                      std::pair{QSize(700, 900), QSize(652, 610)}}) {
    SCOPED_TRACE(testing::Message() << screen.width() << " x " << screen.height());
    // The finish() at the end of a pass stores version 1, after which an unforced begin() would
    // open the tour and the setup's buttons would be missing.
    setTourVersion(0);
    // The tested screen starts at x 1600 in each pass, and even the narrowest and the lowest of
    // the three contain the pointer at (2000, 300), so the panel opens on it.
    screens = {{QRect(0, 0, 1600, 1000), false}, {QRect(QPoint(1600, 0), screen), true}};
    auto* view = openBackdropPage(QStringLiteral("create"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
    // The backdrop comes first because the helper ends there. The intro page is then reached by
    // going back, which also covers a page that is built a second time.
    for (const auto stage : {DesktopSetupStage::backdrop, DesktopSetupStage::intro}) {
      if (stage == DesktopSetupStage::intro) controller->goToSetupStage(DesktopSetupStage::intro);
      // The page before goes on the next turn of the loop.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      // Layouts are otherwise worked out on a later turn of the loop. Activating this one makes
      // the sizes and positions below current.
      view->layout()->activate();
      auto* card = view->findChild<QWidget*>(QStringLiteral("tourCard"));
      ASSERT_NE(card, nullptr);
      ASSERT_EQ(view->size(), screen);
      EXPECT_EQ(card->size(), frame);
      EXPECT_EQ(QRect(card->mapTo(view, QPoint(0, 0)), card->size()).center(), view->rect().center());
      auto* scroll = card->findChild<QScrollArea*>(QStringLiteral("setupPageScroll"));
      ASSERT_NE(scroll, nullptr);
      const bool backdrop = stage == DesktopSetupStage::backdrop;
      const QString lead = backdrop ? QStringLiteral("Two independent choices. Your selection is applied when you personalize.")
                                    : QStringLiteral("Choose a starting desktop");
      const QString footer = backdrop ? QStringLiteral("Personalize Orvanta") : QStringLiteral("Choose my modules");
      // Looks for a label with the exact text and then for a button, so one helper serves the
      // title, the lead line and the footer. It gives null when neither has the text, which the
      // assertions check before use.
      const auto labelled = [&](const QString& text) -> QWidget* {
        for (auto* label : card->findChildren<QLabel*>()) {
          if (label->text() == text) return label;
        }
        for (auto* button : card->findChildren<QAbstractButton*>()) {
          if (button->text() == text) return button;
        }
        return nullptr;
      };
      ASSERT_NE(labelled(lead), nullptr);
      ASSERT_NE(labelled(footer), nullptr);
      // The lead line moves with the scrolled content, while the footer's button, the error line,
      // the step header and the title stay outside it and remain in view at any scroll position.
      EXPECT_TRUE(scroll->widget()->isAncestorOf(labelled(lead)));
      EXPECT_FALSE(scroll->widget()->isAncestorOf(labelled(footer)));
      EXPECT_FALSE(scroll->widget()->isAncestorOf(view->findChild<QLabel*>(QStringLiteral("setupError"))));
      for (const QString& outside : {QStringLiteral("Welcome"), backdrop ? QStringLiteral("Choose your atmosphere.")
                                                                         : QStringLiteral("Small app. Big possibilities.")}) {
        ASSERT_NE(labelled(outside), nullptr) << outside.toStdString();
        EXPECT_FALSE(scroll->isAncestorOf(labelled(outside))) << outside.toStdString();
      }
      // The footer's button lies whole inside the card.
      QWidget* button = labelled(footer);
      EXPECT_TRUE(card->rect().contains(QRect(button->mapTo(card, QPoint(0, 0)), button->size())));
      // Only the 560 high screen of the three is below 600. There the card has 410 for its height,
      // too little for the page, so the scroll bar must have a range.
      if (screen.height() < 600) EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "a short screen scrolls the page";
      if (backdrop) {
        QList<QWidget*> choices;
        for (auto* choice : scroll->widget()->findChildren<QWidget*>(QStringLiteral("choiceCard"))) choices.append(choice);
        ASSERT_EQ(choices.size(), 2);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height. The
        // extra 1 makes the result the true gap between the two cards.
        EXPECT_EQ(choices[1]->y() - choices[0]->geometry().bottom() - 1, 24);
      }
    }
    controller->finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The launch view fills the setup's frame, centred, with its column centred
// in it.
TEST_F(OnboardingControllerTest, TheLaunchViewFillsTheSetupFrame) {
  setTourVersion(0);
  screens = {{QRect(0, 0, 1600, 1000), false}, {QRect(1600, 0, 1280, 800), true}};
  installDesktopOnboardingViews(*controller);
  controller->begin(model(), false);
  auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->page(), DesktopTourView::Page::launch);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
  view->layout()->activate();
  auto* launch = view->findChild<OnboardingLaunchView*>();
  ASSERT_NE(launch, nullptr);
  ASSERT_EQ(view->size(), QSize(1280, 800));
  EXPECT_EQ(launch->size(), QSize(800, 610));
  EXPECT_EQ(QRect(launch->mapTo(view, QPoint(0, 0)), launch->size()).center(), view->rect().center());
  auto* title = launch->findChild<QLabel*>(QStringLiteral("launchTitle"));
  ASSERT_NE(title, nullptr);
  // The smallest rectangle round both cards, so its bottom is that of the lower one if they differ
  // in height.
  const QRect cards = launch->voiceCard()->geometry() | launch->graphicalCard()->geometry();
  const int above = title->geometry().top();
  const int below = launch->height() - cards.bottom() - 1;
  // The column counts as centred when the space above the title and the space below the cards
  // differ by 60 at most. That leaves room for spacing inside the column without fixing its exact
  // height.
  EXPECT_LE(std::abs(above - below), 60) << above << " above, " << below << " below";
  controller->finish();
}

// The backdrop page lists the chosen modules in desktop order, each with its side.
TEST_F(OnboardingControllerTest, TheBackdropPageListsTheChosenModulesWithTheirSides) {
  auto* view = openBackdropPage(QStringLiteral("focus"));
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->page(), DesktopTourView::Page::backdrop);
  // The expected rows come from the controller's own order and side labels, so the test checks
  // what the page shows against the run and does not repeat the contents of the starter.
  QStringList expected;
  for (const auto module : controller->selectedModulesInDesktopOrder()) {
    expected << title(module) + QStringLiteral(" ") + controller->sideLabel(module);
  }
  ASSERT_FALSE(expected.isEmpty());
  // The rows are the page's own: they scroll with it, in no box of their own.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* list = view->findChild<QWidget*>(QStringLiteral("backdropModules"));
  ASSERT_NE(list, nullptr);
  auto* page = view->findChild<QScrollArea*>(QStringLiteral("setupPageScroll"));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->widget()->isAncestorOf(list));
  // Climbs from the list to the page's scrolled widget and checks that no other scroll area lies
  // between. One there would give the list a scroll bar of its own inside the page.
  for (QWidget* above = list; above && above != page->widget(); above = above->parentWidget()) {
    EXPECT_EQ(qobject_cast<QScrollArea*>(above), nullptr);
  }
  QStringList shown;
  // Direct children are the rows, and the labels inside each are joined with a space to match the
  // form of the expected text. Rows are compared as one joined string, so a failure prints both
  // lists in full.
  for (auto* row : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    QStringList words;
    for (auto* text : row->findChildren<QLabel*>()) words << text->text();
    shown << words.join(QStringLiteral(" "));
  }
  EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(), expected.join(QStringLiteral(" | ")).toStdString());
  controller->finish();
}

// The hint stands in the callout beside the spotlight only where a
// compositor shows it; without one the panel is cut to the card, which then
// holds the hint. The title and body are centred.
TEST_F(OnboardingControllerTest, EveryStepsHintShowsWithOrWithoutACompositor) {
  setTourVersion(1);
  installDesktopOnboardingViews(*controller);
  for (const bool composited : {false, true}) {
    SCOPED_TRACE(testing::Message() << "composited " << composited);
    // The answer is set before begin(), and each pass opens a new tour, as the card is laid out
    // differently with and without a compositor.
    controller->isComposited = [composited] { return composited; };
    controller->begin(model(), false);
    auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(controller->step(), DesktopTourStep::layout);
    auto* hint = view->findChild<QLabel*>(QStringLiteral("tourHint"));
    ASSERT_NE(hint, nullptr);
    controller->setTarget(QRect(40, 30, 60, 20));
    // With a target and a compositor the hint moves out of the card into the callout; without a
    // compositor it stays in the card. Once the target is cleared, the card shows it in both
    // cases.
    EXPECT_EQ(hint->isVisibleTo(view), !composited);
    if (!composited) EXPECT_EQ(hint->text(), QStringLiteral("Sort / edit layout"));
    controller->setTarget(std::nullopt);
    EXPECT_TRUE(hint->isVisibleTo(view));
    // The step's symbol stands before the words.
    auto* symbol = view->findChild<QLabel*>(QStringLiteral("tourHintSymbol"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_TRUE(symbol->isVisibleTo(view));
    // Draws the named symbol with the size, weight and colour expected in the card and compares
    // the images. This tells which symbol is shown without the label having to name it.
    const auto drawnSymbol = [&](const char* name) {
      return symbol->pixmap().toImage() ==
             symbolIcon(QString::fromLatin1(name), Qt::white, 12, QFont::Medium).pixmap(12, 12).toImage();
    };
    EXPECT_TRUE(drawnSymbol("list.bullet"));
    EXPECT_LT(symbol->geometry().right(), hint->geometry().left());
    // The symbols only decorate the words: assistive technology passes over them.
    for (auto* decoration : {symbol, view->findChild<QLabel*>(QStringLiteral("tourSymbol"))}) {
      ASSERT_NE(decoration, nullptr);
      QAccessibleInterface* read = QAccessible::queryAccessibleInterface(decoration);
      ASSERT_NE(read, nullptr);
      EXPECT_TRUE(read->state().invisible) << decoration->objectName().toStdString();
      EXPECT_TRUE(read->text(QAccessible::Name).isEmpty()) << decoration->objectName().toStdString();
    }
    controller->show(DesktopTourStep::search);
    EXPECT_TRUE(drawnSymbol("magnifyingglass"));
    EXPECT_EQ(hint->text(), QStringLiteral("Search desktop modules"));
    EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("tourTitle"))->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("tourText"))->alignment() & Qt::AlignHCenter);
    controller->finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The card's title and body stand 14 apart, its buttons 18; the primary
// button is a white capsule 22 by 12 points round its words.
TEST_F(OnboardingControllerTest, TheTourCardSpacesItsPartsAndDrawsThePrimaryButtonAsACapsule) {
  // Drawn without its entry's fade.
  auto* view = openTour([this] { controller->reducesMotion = [] { return true; }; });
  ASSERT_NE(view, nullptr);
  auto* card = view->findChild<QWidget*>(QStringLiteral("tourCard"));
  auto* title = view->findChild<QLabel*>(QStringLiteral("tourTitle"));
  auto* text = view->findChild<QLabel*>(QStringLiteral("tourText"));
  auto* next = view->findChild<QPushButton*>(QStringLiteral("tourNext"));
  ASSERT_TRUE(card && title && text && next);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
  // Gives a widget's frame in the card's coordinates. The parts may have different parents, so
  // their own geometries could not be compared directly.
  const auto inCard = [card](const QWidget* widget) { return QRect(widget->mapTo(card, QPoint(0, 0)), widget->size()); };
  EXPECT_EQ(inCard(text).top() - inCard(title).bottom() - 1, 14);
  auto* backButton = card->findChild<QAbstractButton*>(QStringLiteral("tourBack"));
  ASSERT_NE(backButton, nullptr);
  EXPECT_EQ(inCard(next).left() - inCard(backButton).right() - 1, 18);
  const QFontMetrics words(next->font());
  EXPECT_EQ(next->font().weight(), QFont::DemiBold);
  // Twice 22 points on the sides make 44, added to the width of the words and the arrow; twice 12
  // above and below make the 24 added to the text height in the next check.
  EXPECT_GE(next->width(), words.horizontalAdvance(next->text()) + next->iconSize().width() + 44);
  EXPECT_GE(next->height(), words.height() + 24);
  // White in the middle and at the middle of each end, the card's dark ground
  // at the corners.
  const QImage drawn = card->grab().toImage();
  const QRect button = inCard(next);
  // Positions are in logical points and the image is in device pixels, so the point is scaled by
  // the image's ratio before it is read. Grey above 240 counts as white.
  const auto whiteAt = [&](QPoint point) { return qGray(drawn.pixel(point * drawn.devicePixelRatio())) > 240; };
  EXPECT_TRUE(whiteAt(QPoint(button.left() + 2, button.center().y())));
  EXPECT_TRUE(whiteAt(QPoint(button.right() - 2, button.center().y())));
  // Two points in from a corner lies outside the rounded end of a capsule but inside a plain or
  // slightly rounded rectangle. A button that lost its shape would be white here.
  EXPECT_FALSE(whiteAt(button.topLeft() + QPoint(2, 2)));
  EXPECT_FALSE(whiteAt(button.bottomRight() - QPoint(2, 2)));
  // The arrow stands 10 points after the words: the widest clear run between
  // the first and the last inked column of the label (a word space is less).
  const double ratio = drawn.devicePixelRatio();
  std::vector<bool> inked;
  // Builds one flag for each pixel column, true where the label has ink. Twelve points at each end
  // and four above and below are left out, or the dark ground beyond the rounded ends would be
  // taken for ink.
  for (int x = int((button.left() + 12) * ratio); x < int((button.right() - 12) * ratio); ++x) {
    bool any = false;
    for (int y = int((button.top() + 4) * ratio); y < int((button.bottom() - 4) * ratio) && !any; ++y) {
      any = qGray(drawn.pixel(x, y)) < 128;
    }
    inked.push_back(any);
  }
  const auto first = std::ranges::find(inked, true);
  // Searching backwards and taking base() gives the place just after the last inked column. The
  // clear columns behind the arrow are thus left out of the runs counted below.
  const auto last = std::ranges::find(inked | std::views::reverse, true).base();
  int widest = 0, run = 0;
  for (auto at = first; at != last; ++at) {
    run = *at ? 0 : run + 1;
    widest = std::max(widest, run);
  }
  // The run was counted in device pixels and is divided by the ratio to get points. The upper
  // limit of 14 allows for the clear space in the arrow's own picture.
  EXPECT_GE(widest / ratio, 10.0);
  EXPECT_LE(widest / ratio, 14.0);
  controller->finish();
}

// The primary button's words and arrow rest in black at 0.85 on the white
// capsule and turn pure black under the pointer.
TEST_F(OnboardingControllerTest, ThePrimaryTourButtonsLabelTurnsPureBlackUnderThePointer) {
  auto* view = openTour([this] { controller->reducesMotion = [] { return true; }; });
  ASSERT_NE(view, nullptr);
  auto* next = view->findChild<QPushButton*>(QStringLiteral("tourNext"));
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
  // Takes the smallest grey value in the button's picture, which belongs to the label's strokes.
  // The value falls when the label turns black and does not depend on where the strokes lie.
  const auto darkest = [next] {
    const QImage drawn = next->grab().toImage();
    int least = 255;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) least = std::min(least, qGray(drawn.pixel(x, y)));
    }
    return least;
  };
  const int resting = darkest();
  // Black at 0.85 over white leaves about 0.15 × 255 = 38, hence a floor of 30 at rest. Pure black
  // comes close to 0, and the limit of 8 leaves room for smoothing.
  EXPECT_GE(resting, 30);
  OrvantaTest::pointerEnters(*next);
  EXPECT_LE(darkest(), 8);
  // A new step under the pointer keeps the hover; leaving drops it.
  next->click();
  EXPECT_LE(darkest(), 8);
  OrvantaTest::pointerLeaves(*next);
  EXPECT_EQ(darkest(), resting);
  controller->finish();
}

// The tour card's title reads as a heading, and the progress dots' label
// gives the step numbers in the locale's digits.
TEST_F(OnboardingControllerTest, TheTourTitleIsAHeadingAndTheStepLabelUsesTheLocalesNumbers) {
  // Keeps the default locale as it was. The guard puts it back on any way out, including a failed
  // ASSERT, so the tests that follow do not run with Arabic digits.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
  auto* view = openTour();
  ASSERT_NE(view, nullptr);
  auto* title = view->findChild<QLabel*>(QStringLiteral("tourTitle"));
  auto* dots = view->findChild<QLabel*>(QStringLiteral("tourDots"));
  ASSERT_TRUE(title && dots);
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(title);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->role(), QAccessible::Heading);
  EXPECT_EQ(read->text(QAccessible::Name), title->text());
  controller->show(DesktopTourStep::presets);
  // The escapes are the Arabic-Indic digits three and nine, so presets is the third of nine steps
  // and voice, checked below, is the ninth. The words stay English; just the numbers follow the
  // locale.
  EXPECT_EQ(dots->accessibleName(), QStringLiteral("Step \u0663 of \u0669"));
  controller->show(DesktopTourStep::voice);
  EXPECT_EQ(dots->accessibleName(), QStringLiteral("Step \u0669 of \u0669"));
  controller->finish();
}

// With a compositor the header stands at the screen's top edge, where the
// spotlit layout button can lie: the ring leaves the header's button clear,
// which comes back to the edge once the spotlight moves away.
TEST_F(OnboardingControllerTest, TheSpotlightRingLeavesTheHeadersButtonClear) {
  auto* view = openTour([this] { controller->isComposited = [] { return true; }; });
  ASSERT_NE(view, nullptr);
  auto* skip = view->findChild<QAbstractButton*>(QStringLiteral("tourSkip"));
  ASSERT_NE(skip, nullptr);
  // Reads the button's frame after the layout is activated and pending events have run, so a shift
  // that is carried out through the event loop is included.
  const auto skipFrame = [&] {
    view->layout()->activate();
    QCoreApplication::processEvents();
    return QRect(skip->mapTo(view, QPoint(0, 0)), skip->size());
  };
  const QRect resting = skipFrame();
  ASSERT_TRUE(resting.isValid());
  // The layout button under the header button's right end, as on a screen
  // whose right column starts at the top.
  const QRect target(resting.right() - 14, resting.top() + 2, 16, 16);
  controller->setTarget(target);
  // The ring reaches 7 beyond the target at the sides and 6 above and below, which makes 30 by 28
  // round this one. The button has to clear the ring and not just the target itself.
  const QRect ring = target.adjusted(-7, -6, 7, 6);
  const QRect shifted = skipFrame();
  EXPECT_FALSE(shifted.intersects(ring)) << shifted.right() << " " << ring.left();
  // The button gives way sideways and keeps its height on the screen. With the target moved down
  // to y 300 it must return to exactly the frame it had at rest.
  EXPECT_EQ(shifted.top(), resting.top());
  controller->setTarget(QRect(40, 300, 60, 20));
  EXPECT_EQ(skipFrame(), resting);
  controller->finish();
}

// The header button and Back are plain hover buttons over the dark tour:
// no ground, their titles white at 0.86 at rest and pure white under the
// pointer.
TEST_F(OnboardingControllerTest, TheToursHeaderAndBackButtonsArePlainHoverButtons) {
  setTourVersion(1);
  installDesktopOnboardingViews(*controller);
  controller->begin(model(), false);
  auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_NE(view, nullptr);
  controller->show(DesktopTourStep::animation);
  for (const char* name : {"tourSkip", "tourBack"}) {
    SCOPED_TRACE(name);
    auto* button = view->findChild<HoverButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    // An invalid colour means that the button has no ground of its own, so the tour behind it
    // shows through.
    EXPECT_FALSE(button->groundColor().isValid());
    QColor resting(Qt::white);
    resting.setAlphaF(0.86f);
    EXPECT_EQ(button->titleColor(), resting);
    // The events are sent straight to the button, so the test does not depend on where the real
    // pointer is or on the window being active.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->titleColor(), QColor(Qt::white));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->titleColor(), resting);
  }
  controller->finish();
}

// The tour switched while open to the dark appearance at Extra Large shows
// what a tour begun in that state shows.
TEST_F(OnboardingControllerTest, TheTourSwitchedWhileOpenShowsWhatAFreshOneShows) {
  setTourVersion(1);
  installDesktopOnboardingViews(*controller);
  // The palette and the text size reach beyond this test's own views, so both are put back by the
  // guard, also when an assertion ends the test early.
  const QPalette light = QApplication::palette();
  const auto restore = qScopeGuard([&] {
    QApplication::setPalette(light);
    model().setAppFontSize(AppFontSize::standard);
  });
  // Brings the tour to one fixed step, lets posted events finish and records how its widgets look.
  // Both recordings use the same step, so what differs can only come from the way the state was
  // reached. Without a view the result is empty.
  const auto looks = [&] {
    controller->show(DesktopTourStep::animation);
    EXPECT_TRUE(OrvantaTest::waitForPostedEvents());
    auto* view = controller->panel()->content();
    using OrvantaTest::ViewLook;
    return view ? ViewLook(QStringLiteral("the tour"), *view, {}, ViewLook::widgetsOnly) : ViewLook();
  };
  controller->begin(model(), false);
  ASSERT_NE(controller->panel(), nullptr);
  // The result is dropped on purpose. The call takes the tour to the compared step and settles it
  // in the light state, so the changes that follow reach a tour already laid out.
  looks();
  model().setAppFontSize(AppFontSize::extraLarge);
  QApplication::setPalette(OrvantaTest::darkColours(light));
  const auto switched = looks();
  controller->finish();
  ASSERT_TRUE(OrvantaTest::waitForPostedEvents());
  setTourVersion(1);
  // The dark palette and the larger text are still in force, so this tour is built in them from
  // the start and serves as the reference.
  controller->begin(model(), false);
  ASSERT_NE(controller->panel(), nullptr);
  const auto fresh = looks();
  // Two empty recordings would show no difference, so the reference must hold something before the
  // comparison counts.
  ASSERT_FALSE(fresh.empty());
  const QStringList differences = OrvantaTest::ViewLook::differences(switched, fresh);
  EXPECT_TRUE(differences.isEmpty()) << differences.mid(0, 12).join(u'\n').toStdString();
  controller->finish();
}

// The modules bar's Next is a hover button: its title changes under the
// pointer, in either appearance.
TEST_F(OnboardingControllerTest, TheModulesBarsNextTakesTheHover) {
  auto* view = openWelcomePage();
  ASSERT_NE(view, nullptr);
  view->findChild<QPushButton*>(QStringLiteral("starter.empty"))->click();
  ASSERT_EQ(view->page(), DesktopTourView::Page::modulesBar);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    // Looked up again after the change of appearance and not kept from the pass before, as the bar
    // may have been built anew.
    auto* next = view->findChild<QPushButton*>(QStringLiteral("nextBackdrop"));
    ASSERT_NE(next, nullptr);
    const QImage resting = next->grab().toImage();
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(next, &enter);
    const QImage hovered = next->grab().toImage();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(next, &leave);
    // The first check asks for a visible reaction, the second for a full return: the picture after
    // leaving has to equal the one at rest pixel for pixel.
    EXPECT_NE(resting, hovered) << "Next looks the same under the pointer";
    EXPECT_EQ(next->grab().toImage(), resting) << "Next keeps the hover after the pointer left";
  }
  controller->finish();
}

// The starter cards and "Start with an empty desktop" are plain buttons:
// under the pointer they look as at rest.
TEST_F(OnboardingControllerTest, TheStarterChoicesLookTheSameUnderThePointer) {
  auto* view = openWelcomePage();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
  // The pointer moves over the panel as the user would, in the active window.
  controller->panel()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller->panel()));
  for (const char* name : {"starter.everyday", "starter.create", "starter.empty"}) {
    SCOPED_TRACE(name);
    auto* choice = view->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(choice && choice->isVisible());
    // The pointer is first parked in the view's corner, because after the previous choice it still
    // stands on a button. The picture at rest is taken once the button reports that the pointer is
    // off it.
    QTest::mouseMove(view, QPoint(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !choice->underMouse(); }, 2000));
    const QImage resting = choice->grab().toImage();
    // Close to the top right corner of the button, inside it. The grab waits until the button
    // knows of the pointer, or it could show the resting look without any hover having happened.
    QTest::mouseMove(choice, QPoint(choice->width() - 4, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice->underMouse(); }, 2000));
    EXPECT_EQ(choice->grab().toImage(), resting);
  }
  controller->finish();
}

// Walks a whole first run through the buttons a user presses, from the launch page to the desktop,
// and then opens the next run to see the tour. Pages change at once on a click, whereas the count
// and the last button are waited for.
TEST_F(OnboardingControllerTest, TourViewFollowsTheStagesAndUpdatesTheCardInPlace) {
  installDesktopOnboardingViews(*controller);
  controller->makeChooserContent = {};
  controller->begin(model(), false);
  auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->page(), DesktopTourView::Page::launch);
  auto* graphical = view->findChild<QAbstractButton*>(QStringLiteral("graphicalSetup"));
  ASSERT_NE(graphical, nullptr);
  graphical->click();
  EXPECT_EQ(view->page(), DesktopTourView::Page::intro);
  view->findChild<QPushButton*>(QStringLiteral("starter.empty"))->click();
  EXPECT_EQ(view->page(), DesktopTourView::Page::modulesBar);
  controller->chooseVoiceModule(DesktopModule::clock, DesktopSide::left);
  // The bar's count follows the selection through the event loop, so it is polled for up to five
  // seconds instead of being read straight after the choice.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return view->findChild<QLabel*>(QStringLiteral("selectedCount"))->text() == QStringLiteral("1 selected"); },
      5000));
  view->findChild<QPushButton*>(QStringLiteral("nextBackdrop"))->click();
  EXPECT_EQ(view->page(), DesktopTourView::Page::backdrop);
  view->findChild<QPushButton*>(QStringLiteral("personalize"))->click();
  EXPECT_EQ(view->page(), DesktopTourView::Page::personalizing);
  auto* done = view->findChild<QPushButton*>(QStringLiteral("goToDesktop"));
  ASSERT_NE(done, nullptr);
  // The last button is locked while the chosen modules are still being revealed row by row, and
  // unlocks when the list is complete.
  EXPECT_FALSE(done->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return done->isEnabled(); }, 5000));
  EXPECT_TRUE(model().isModuleVisible(DesktopModule::clock));
  done->click();
  EXPECT_EQ(controller->panel(), nullptr);
  EXPECT_EQ(tourVersion(), 1);

  // The next run is the tour of the controls; its card changes in place.
  controller->begin(model(), false);
  view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_EQ(view->page(), DesktopTourView::Page::tour);
  auto* title = view->findChild<QLabel*>(QStringLiteral("tourTitle"));
  EXPECT_EQ(title->text(), QStringLiteral("A place for everything."));
  auto* symbol = view->findChild<QLabel*>(QStringLiteral("tourSymbol"));
  ASSERT_NE(symbol, nullptr);
  EXPECT_FALSE(symbol->pixmap().isNull());
  EXPECT_GE(symbol->height(), 30);
  const QImage layoutSymbol = symbol->pixmap().toImage();
  view->findChild<QPushButton*>(QStringLiteral("tourNext"))->click();
  EXPECT_EQ(controller->step(), DesktopTourStep::presets);
  EXPECT_NE(symbol->pixmap().toImage(), layoutSymbol) << "each step its own symbol";
  // The same pointer proves that the card changed its text in place. A card built anew would have
  // a different label, and the one held here could already be gone.
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("tourTitle")), title);
  EXPECT_EQ(title->text(), QStringLiteral("One desktop. Three ways."));
  QTest::keyClick(controller->panel(), Qt::Key_Escape);
  EXPECT_EQ(controller->panel(), nullptr);
}

}  // namespace

namespace {

// Sets the flag once the settings pending at the time of the call have been written. The flag is
// taken by reference and is written after the coroutine resumes, so it has to outlive the returned
// task.
QCoro::Task<void> awaitSettingsWritten(bool& ended) {
  co_await UserDefaults::allSynchronized();
  ended = true;
}

}  // namespace

// What a quit or a kill in the middle of a setup leaves: not a finished run,
// and the user's own desktop rather than the staged one.
class LeftSetupTest : public OnboardingControllerTest {
 protected:
  // Sets up a desktop that differs from the staged one in what a run changes: temperature panel
  // off, wallpaper off with another animation, weather wallpaper centred. A value left over from
  // staging therefore shows in the comparison with the snapshot taken at the end.
  void arrangeUserDesktop() {
    model().setShowsDesktopTemperaturePanel(false);
    model().setModule(DesktopModule::clock, true);
    model().setModule(DesktopModule::moon, true);
    model().moveModule(DesktopModule::moon, std::nullopt, DesktopSide::right);
    model().setAutomaticallyMatchesSystemWallpaperAppearance(true);
    model().setDesktopWeatherWallpaper(DesktopWeatherWallpaperMode::centered);
    model().modifyDesktopAnimatedWallpaper([](auto& configuration) {
      configuration.isEnabled = false;
      configuration.animation = DesktopWallpaperAnimation::fluidSilk;
    });
    userDesktop = currentUserDesktop(model(), true);
  }
  // Takes the model as an argument because a relaunch is acted out with a second one over the same
  // store. Besides the desktop itself it checks that the saved record is gone, since a record left
  // behind would be applied again at the next launch.
  void expectUserDesktop(AppModel& shown) {
    EXPECT_EQ(currentUserDesktop(shown, true), userDesktop);
    EXPECT_FALSE(store().hasStoredValue(QString::fromLatin1(onboardingUserDesktopKey)));
  }
  bool recommended() { return store().boolValue(QStringLiteral("tessarineHasShownWallpaperRecommendation")); }

  OnboardingUserDesktop userDesktop;
};

TEST_F(LeftSetupTest, AQuitInAnyUnfinishedStageLeavesTheSetupToComeBackAndTheUserDesktop) {
  using Step = std::function<void(DesktopOnboardingController&, AppModel&)>;
  // Each entry takes a freshly begun run to one unfinished stage. The launch entry does nothing,
  // as begin() already stops there.
  const std::vector<std::pair<const char*, Step>> stages{
      {"launch", [](auto&, auto&) {}},
      {"modules",
       [](DesktopOnboardingController& controller, AppModel&) {
         controller.chooseStarterDesktop(StarterDesktop::create);
         controller.chooseVoiceModule(DesktopModule::calculator, DesktopSide::left);
       }},
      {"backdrop",
       [](DesktopOnboardingController& controller, AppModel&) {
         controller.chooseStarterDesktop(StarterDesktop::focus);
         controller.goToSetupStage(DesktopSetupStage::backdrop);
         // A choice made in the draft alone. Leaving must not let it reach the model, where the
         // user's own wallpaper settings are expected back.
         controller.setUsesAnimation(false);
       }},
      // The voice's placements count as the user's only once it completes.
      {"voice desktop", [](DesktopOnboardingController& controller, AppModel&) {
         controller.stageVoiceDesktop(true);
         controller.showVoiceModuleChooser();
         controller.chooseVoiceModule(DesktopModule::notepad, DesktopSide::right);
       }}};
  // Called once, ahead of the loop, so each stage starts from what the previous leave restored. A
  // leave that lost something would also fail the passes after it.
  arrangeUserDesktop();
  for (const auto& [name, reach] : stages) {
    SCOPED_TRACE(name);
    bool finished = false;
    controller->onFinish = [&finished](bool) { finished = true; };
    controller->begin(model(), false);
    reach(*controller, model());
    // Ends the run without calling it finished: the panel closes and the callback is dropped
    // uncalled, while the tour version and the recommendation flag stay as they were.
    controller->leaveAtQuit();
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(controller->onFinish);
    EXPECT_EQ(tourVersion(), 0);
    EXPECT_FALSE(recommended());
    expectUserDesktop(model());
    // The next launch opens the setup again.
    controller->begin(model(), false);
    EXPECT_EQ(controller->setupStage(), DesktopSetupStage::launch);
    controller->leaveAtQuit();
  }
}

// The same quit has two outcomes. Before personalize() the user's earlier desktop comes back;
// after it the chosen modules stay and the saved record is gone, so no later launch undoes the
// choice.
TEST_F(LeftSetupTest, AReplayedSetupLeftAtQuitKeepsTheUserLayoutAndAFinishedOneKeepsItsChoice) {
  setTourVersion(1);
  ASSERT_TRUE(store().set(QStringLiteral("tessarineHasShownWallpaperRecommendation"), true));
  arrangeUserDesktop();
  controller->begin(model(), true);
  controller->chooseStarterDesktop(StarterDesktop::everyday);
  controller->leaveAtQuit();
  EXPECT_EQ(tourVersion(), 1);
  expectUserDesktop(model());

  // Personalised, the chosen desktop is the user's: a quit keeps it.
  controller->begin(model(), true);
  controller->chooseStarterDesktop(std::nullopt);
  controller->chooseVoiceModule(DesktopModule::calculator, DesktopSide::left);
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  controller->personalize();
  controller->leaveAtQuit();
  EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary).visibleModules,
            DesktopModuleSet{DesktopModule::calculator});
  EXPECT_FALSE(store().hasStoredValue(QString::fromLatin1(onboardingUserDesktopKey)));
}

TEST_F(LeftSetupTest, AKilledSetupGivesTheUserDesktopBackAtTheNextLaunch) {
  arrangeUserDesktop();
  controller->begin(model(), false);
  controller->chooseStarterDesktop(StarterDesktop::create);
  // Killed: nothing ran, the staging is in the settings.
  controller.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A second model over the same store reads what the killed run left in the settings. The two
  // checks below make sure that it really starts from the staged desktop; otherwise the recovery
  // would have nothing to do.
  AppModel relaunched(store());
  EXPECT_TRUE(relaunched.desktopAnimatedWallpaper().isEnabled);
  EXPECT_NE(relaunched.desktopLayout(DesktopDisplayContext::primary), userDesktop.layout);

  DesktopOnboardingController next(store(), clock);
  next.recoverLeftRun(relaunched);
  expectUserDesktop(relaunched);
  EXPECT_EQ(tourVersion(), 0);
  // Nothing left to recover.
  relaunched.setModule(DesktopModule::weather, true);
  next.recoverLeftRun(relaunched);
  EXPECT_TRUE(relaunched.isModuleVisible(DesktopModule::weather));

  // A record that cannot be read is set aside and changes nothing.
  ASSERT_TRUE(store().set(QString::fromLatin1(onboardingUserDesktopKey), QByteArray("{\"layout\": 3")));
  next.recoverLeftRun(relaunched);
  EXPECT_TRUE(relaunched.isModuleVisible(DesktopModule::weather));
  EXPECT_FALSE(store().hasStoredValue(QString::fromLatin1(onboardingUserDesktopKey)));
  EXPECT_TRUE(store().hasStoredValue(QString::fromLatin1(onboardingUserDesktopKey) + QStringLiteral(".corrupt")));
}

// Checks both moments at which a run stores settings, personalize() and then finish() of the same
// run. In each the write must still be pending when the call returns, so the GUI thread does not
// wait for the disk.
TEST_F(LeftSetupTest, TheEndOfASetupWritesItsSettingsOnTheWriter) {
  controller->begin(model(), false);
  controller->chooseStarterDesktop(StarterDesktop::focus);
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  for (const bool personalizes : {true, false}) {
    SCOPED_TRACE(personalizes);
    if (personalizes) {
      controller->personalize();
    } else {
      controller->finish();
    }
    bool written = false;
    // Started straight after the call, before the event loop runs again. If nothing were pending
    // the task would end at once and set the flag, which the next check would report. The task is
    // kept in a variable until the flag is set.
    auto waiting = awaitSettingsWritten(written);
    EXPECT_FALSE(written) << "written on the GUI thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10'000));
  }
  EXPECT_EQ(tourVersion(), 1);
  EXPECT_TRUE(recommended());
}

// The full-desktop window of step 8 is mapped after the panel is raised and
// takes the keyboard as it comes; the tour's keys must still reach the panel.
TEST_F(OnboardingControllerTest, TheTourKeysWorkOnEveryStepThoughTheFullDesktopTakesTheKeyboard) {
  installDesktopOnboardingViews(*controller);
  controller->makeChooserContent = {};
  QWidget fullDesktop;
  // The plain widget plays the full-desktop window. It is shown from a zero timer, one turn of the
  // loop after the model's change, so it comes up after the controller has raised its panel and
  // takes the keyboard from it. The widget is also the context, so the connection ends with it.
  QObject::connect(&model(), &AppModel::fullDesktopModuleChanged, &fullDesktop, [this, &fullDesktop] {
    QTimer::singleShot(0, &fullDesktop, [this, &fullDesktop] {
      if (model().fullDesktopModule()) {
        fullDesktop.show();
        fullDesktop.activateWindow();
      } else {
        fullDesktop.hide();
      }
    });
  });
  // Records each window that gains focus, because the full desktop may hold the keyboard just for
  // a moment. Looking at the current focus alone could miss it, and the test would pass without
  // the case it is about.
  QList<QWindow*> focused;
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &fullDesktop,
                   [&focused](QWindow* window) { focused.append(window); });
  const auto tookKeyboard = [&] { return focused.contains(fullDesktop.windowHandle()); };
  setTourVersion(1);
  controller->begin(model(), false);
  ASSERT_EQ(controller->step(), DesktopTourStep::layout);
  // Without a widget, QTest sends the key to whatever has the focus, as a real key press would go.
  // Naming the panel here would bypass the very thing under test.
  const auto press = [](Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); };
  const auto panelHasKeyboard = [this] { return QGuiApplication::focusWindow() == controller->panel()->windowHandle(); };
  ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 5000));
  // Walks the steps by number from presets to voice, one Return for each. The focus is waited for
  // before the next key, or that key could go to the wrong window.
  for (int expected = static_cast<int>(DesktopTourStep::presets); expected <= static_cast<int>(DesktopTourStep::voice);
       ++expected) {
    press(Qt::Key_Return);
    ASSERT_EQ(static_cast<int>(controller->step()), expected);
    if (expected == static_cast<int>(DesktopTourStep::fullDesktop)) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return tookKeyboard(); }, 5000));
    }
    ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 5000));
  }
  EXPECT_FALSE(model().fullDesktopModule().has_value());
  // The left arrow goes back, into the full-desktop step and out of it again.
  focused.clear();
  press(Qt::Key_Left);
  EXPECT_EQ(controller->step(), DesktopTourStep::fullDesktop);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tookKeyboard(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 5000));
  press(Qt::Key_Left);
  EXPECT_EQ(controller->step(), DesktopTourStep::search);
  ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 5000));
  press(Qt::Key_Escape);
  EXPECT_EQ(controller->panel(), nullptr);
}

// Each new stage and tour step eases in (0.2 s, 0.18 s) and the entry's
// effect goes once it is done; with Reduce Motion every change is at once.
TEST_F(OnboardingControllerTest, StagesAndStepsEaseInUnlessMotionIsReduced) {
  bool reduced = false;
  installDesktopOnboardingViews(*controller);
  // The hook reads a local flag by reference, so the test can turn reduced motion on and off in
  // the middle of a run and the views follow at their next change.
  controller->reducesMotion = [&reduced] { return reduced; };
  controller->makeChooserContent = {};
  controller->begin(model(), false);
  auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_NE(view, nullptr);
  // An entry in progress is recognised by its opacity effect, so counting these effects below the
  // view tells whether anything is still easing in.
  const auto easing = [&] { return view->findChildren<QGraphicsOpacityEffect*>().size(); };
  view->findChild<QAbstractButton*>(QStringLiteral("graphicalSetup"))->click();
  EXPECT_GT(easing(), 0u);
  // Once an entry is done its effect goes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return easing() == 0; }, 5000));
  reduced = true;
  view->findChild<QPushButton*>(QStringLiteral("starter.empty"))->click();
  view->findChild<QPushButton*>(QStringLiteral("nextBackdrop"))->click();
  // Two pages have changed since the flag was set and no effect may exist, not even for an
  // instant. The check therefore comes without a wait.
  EXPECT_EQ(easing(), 0u);
  controller->finish();

  // The tour's card: a step eases in.
  reduced = false;
  // The finish() above stored version 1, so this unforced begin() opens the tour and its card
  // instead of the setup.
  controller->begin(model(), false);
  view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_EQ(view->page(), DesktopTourView::Page::tour);
  view->findChild<QPushButton*>(QStringLiteral("tourNext"))->click();
  EXPECT_GT(easing(), 0u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return easing() == 0; }, 5000));
  reduced = true;
  view->findChild<QPushButton*>(QStringLiteral("tourNext"))->click();
  EXPECT_EQ(easing(), 0u);
}

// The chooser's rows follow every change in place: the lit arrow and its
// "same arrow removes" label after a side change from either side, and in an
// arrangement the list itself.
TEST_F(OnboardingControllerTest, ChooserRowsFollowSideChangesAndTheArrangedList) {
  installDesktopOnboardingViews(*controller);
  controller->makeFlightContent = {};
  controller->reducesMotion = [] { return true; };
  controller->begin(model(), false);
  controller->chooseStarterDesktop(std::nullopt);
  auto* chooser = qobject_cast<VoiceModuleChooserView*>(controller->chooserPanel());
  ASSERT_NE(chooser, nullptr);
  // Every offered kind, in the order the settings' module list shows them.
  EXPECT_EQ(chooser->listedModules(), desktopModuleAllCases());
  // Captures the chooser variable by reference: the second half of the test assigns a new chooser
  // to it, and the helper then searches that one. It gives null when the module has no row in the
  // list.
  const auto arrow = [&chooser](const char* side, const char* module) {
    return chooser->findChild<QAbstractButton*>(QStringLiteral("chooser.%1.%2").arg(QLatin1String(side), QLatin1String(module)));
  };
  auto* left = arrow("left", "clock");
  auto* right = arrow("right", "clock");
  ASSERT_TRUE(left && right);
  // The label tells which arrow is lit: the arrow of the module's present side offers to hide it,
  // the other one to place it on its side. Both are compared together, so an arrow that stays lit
  // after a move is noticed.
  const auto labelsRead = [&](const char* leftLabel, const char* rightLabel) {
    return left->accessibleName() == QLatin1String(leftLabel) && right->accessibleName() == QLatin1String(rightLabel);
  };
  QTest::mouseClick(right, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelsRead("Place Clock in the left stack", "Hide Clock from desktop"); }, 5000));
  // The other arrow moves it; the selection stays as it was.
  QTest::mouseClick(left, Qt::LeftButton);
  EXPECT_EQ(model().side(DesktopModule::clock), DesktopSide::left);
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelsRead("Hide Clock from desktop", "Place Clock in the right stack"); }, 5000));
  // A move from elsewhere (the assistant, a drag) is followed too.
  model().moveModule(DesktopModule::clock, std::nullopt, DesktopSide::right);
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelsRead("Place Clock in the left stack", "Hide Clock from desktop"); }, 5000));
  // The module now stands on the right, after a move the chooser did not make itself. The right
  // arrow must therefore count as the same arrow and hide the module instead of placing it.
  QTest::mouseClick(right, Qt::LeftButton);
  EXPECT_FALSE(model().isModuleVisible(DesktopModule::clock));
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelsRead("Place Clock in the left stack", "Place Clock in the right stack"); }, 5000));
  controller->finish();

  // Arranging: an added module leaves the list, one taken off comes back in its place.
  model().setModule(DesktopModule::moon, false);
  controller->arrangeModules(model(), DesktopDisplayContext::primary);
  chooser = qobject_cast<VoiceModuleChooserView*>(controller->chooserPanel());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->listedModules(), controller->voiceChooserModules());
  ASSERT_TRUE(chooser->listedModules().contains(DesktopModule::moon));
  // Here the added module leaves the list, whereas in the setup above its row stays and just
  // changes its arrows. Taking the module off again must return it to the place the controller's
  // own list gives it.
  QTest::mouseClick(arrow("left", "moon"), Qt::LeftButton);
  EXPECT_TRUE(model().isModuleVisible(DesktopModule::moon));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser->listedModules().contains(DesktopModule::moon); }, 5000));
  EXPECT_EQ(arrow("left", "moon"), nullptr);
  model().setModule(DesktopModule::moon, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->listedModules().contains(DesktopModule::moon); }, 5000));
  EXPECT_EQ(chooser->listedModules(), controller->voiceChooserModules());
  controller->finish();
}

// The numbers fit a row that starts 0.045 s after the one before and takes 0.55 s. Row 26 starts
// at 26 × 0.045 = 1.17 s and ends at 1.72 s. Half-way a row is at 1 - 0.5² = 0.75, so it slows
// down towards the end. With reduced motion it is complete at time 0.
TEST(VoiceModuleChooserEntryTest, RowsEnterOneAfterAnotherUnlessMotionIsReduced) {
  struct Case {
    int index;
    double elapsed;
    bool reduces;
    double progress;
  };
  for (const auto& [index, elapsed, reduces, progress] :
       {Case{0, 0, false, 0}, Case{0, 0.55, false, 1}, Case{0, 0.275, false, 0.75}, Case{26, 1.17, false, 0},
        Case{26, 1.72, false, 1}, Case{26, 0, true, 1}}) {
    EXPECT_NEAR(VoiceModuleChooserView::rowEntryProgress(index, elapsed, reduces), progress, 1e-9)
        << index << " at " << elapsed;
  }
}

// A hover lights a row's arrows over 0.22 s, an arrival's end brings the
// name back over 0.3 s, both eased in and out and picked up from where a
// change found them; with Reduce Motion at once.
TEST(VoiceModuleChooserEntryTest, HoverAndArrivalChangeOverTheirTimesUnlessMotionIsReduced) {
  struct Case {
    double from, to, elapsed, duration;
    bool reduces;
    double level;
  };
  for (const auto& [from, to, elapsed, duration, reduces, level] :
       {Case{0, 1, 0, 0.22, false, 0}, Case{0, 1, 0.11, 0.22, false, 0.5}, Case{0, 1, 0.055, 0.22, false, 0.125},
        Case{0, 1, 0.22, 0.22, false, 1}, Case{1, 0, 0.15, 0.3, false, 0.5}, Case{1, 0, 0.3, 0.3, false, 0},
        Case{0.4, 1, 0.15, 0.3, false, 0.7}, Case{1, 0, 0, 0.3, true, 0}}) {
    EXPECT_NEAR(VoiceModuleChooserView::transitionLevel(from, to, elapsed, duration, reduces), level, 1e-9)
        << from << " to " << to << " at " << elapsed;
  }
}

// The voice step changes nothing on the desktop: with AI Chat hidden the
// card holds the step's hint.
TEST_F(OnboardingControllerTest, TheVoiceStepLeavesTheDesktopAsItIs) {
  installDesktopOnboardingViews(*controller);
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    model().setModule(DesktopModule::aiChat, shown);
    setTourVersion(1);
    controller->begin(model(), false);
    controller->show(DesktopTourStep::voice);
    EXPECT_EQ(model().isModuleVisible(DesktopModule::aiChat), shown);
    if (!shown) {
      auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
      ASSERT_NE(view, nullptr);
      auto* hint = view->findChild<QLabel*>(QStringLiteral("tourHint"));
      ASSERT_NE(hint, nullptr);
      EXPECT_TRUE(hint->isVisibleTo(view));
      EXPECT_EQ(hint->text(), QStringLiteral("Dictate a message in AI Chat"));
    }
    // The voice step is also entered from the full-desktop step, which does change the desktop, so
    // that the undoing of that step is covered before the run ends.
    controller->show(DesktopTourStep::fullDesktop);
    controller->show(DesktopTourStep::voice);
    controller->finish();
    EXPECT_EQ(model().isModuleVisible(DesktopModule::aiChat), shown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(OnboardingControllerTest, WithReducedMotionThePersonalizingListShowsAtOnce) {
  installDesktopOnboardingViews(*controller);
  controller->makeChooserContent = {};
  controller->reducesMotion = [] { return true; };
  controller->begin(model(), false);
  controller->chooseStarterDesktop(StarterDesktop::everyday);
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  controller->personalize();
  auto* view = qobject_cast<DesktopTourView*>(controller->panel()->content());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->page(), DesktopTourView::Page::personalizing);
  // Read straight after personalize() without a wait. In the animated run the same button starts
  // out locked and opens once the rows are revealed.
  EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("goToDesktop"))->isEnabled());
  const auto rows = view->findChildren<QWidget*>(QStringLiteral("moduleRow"));
  // One row for each selected module has to exist, and the next check makes sure that none of them
  // is still hidden and waiting for its turn.
  EXPECT_EQ(rows.size(), static_cast<qsizetype>(controller->selectedModules().size()));
  EXPECT_TRUE(std::ranges::all_of(rows, [](const QWidget* row) { return !row->isHidden(); }));
  controller->finish();
}

TEST_F(OnboardingControllerTest, TheSetupPagesHaveTheKeyboardBackAfterTheStagedDesktop) {
  installDesktopOnboardingViews(*controller);
  controller->makeChooserContent = {};
  controller->begin(model(), false);
  // The panel is tested first because it is null once a run has ended, and the condition is polled
  // repeatedly.
  const auto panelHasKeyboard = [this] {
    return controller->panel() && QGuiApplication::focusWindow() == controller->panel()->windowHandle();
  };
  ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 5000));
  controller->chooseStarterDesktop(StarterDesktop::focus);
  ASSERT_EQ(controller->setupStage(), DesktopSetupStage::modules);
  // During the modules stage the panel is a small strip over the staged desktop and still has to
  // hold the keyboard, since the Return that follows is sent to whatever has the focus.
  ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 5000));
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
  ASSERT_EQ(controller->setupStage(), DesktopSetupStage::backdrop);
  ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 5000));
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::personalizing);
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Escape);
  EXPECT_EQ(controller->panel(), nullptr);
}

// A flight starts from the name where the user sees it: the names report
// again as the list scrolls.
TEST_F(OnboardingControllerTest, AFlightStartsFromTheNameWhereTheScrolledListShowsIt) {
  installDesktopOnboardingViews(*controller);
  controller->makeFlightContent = {};
  controller->isComposited = [] { return true; };
  controller->reducesMotion = [] { return false; };
  controller->begin(model(), false);
  controller->chooseStarterDesktop(std::nullopt);
  auto* chooser = qobject_cast<VoiceModuleChooserView*>(controller->chooserPanel());
  ASSERT_NE(chooser, nullptr);
  auto* scroll = chooser->findChild<QScrollArea*>();
  auto* name = chooser->findChild<QWidget*>(QStringLiteral("chooser.name.moon"));
  ASSERT_TRUE(scroll && name);
  // The name's frame in global coordinates, the form in which flights give their source. It is
  // worked out on each call, so after scrolling it gives the new place.
  const auto nameFrame = [name] { return QRectF(QRect(name->mapToGlobal(QPoint(0, 0)), name->size())); };
  // Below the visible part at first; scrolled into its middle.
  ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }, 5000));
  const QRectF panel(controller->chooserPanel()->geometry());
  // Makes sure that the name starts out of sight. If the whole list fitted, scrolling would not
  // move it and the test could not tell an old position from a new one.
  ASSERT_GT(nameFrame().top(), panel.bottom());
  // Adds the distance from the panel's middle to the name's middle to the present scroll value,
  // which brings the name to the centre. The result is capped at the end of the range.
  scroll->verticalScrollBar()->setValue(
      std::min(scroll->verticalScrollBar()->maximum(),
               static_cast<int>(nameFrame().center().y() - panel.center().y()) + scroll->verticalScrollBar()->value()));
  // The name must lie inside the panel with a margin of 0.08 × 800 = 64 points at the top and at
  // the bottom, so that it is clearly in view when the flight starts.
  ASSERT_TRUE(panel.adjusted(0, 0.08 * 800, 0, -0.08 * 800).contains(nameFrame()));
  controller->reportModuleFrame(DesktopModule::moon, QRectF(1700, 400, 300, 200));
  controller->chooseVoiceModule(DesktopModule::moon, DesktopSide::right);
  clock->advance(0.081);
  ASSERT_EQ(controller->voiceFlights().size(), 1);
  // The source is compared with the name's frame after scrolling. A position kept from before the
  // scroll would lie below the panel.
  EXPECT_EQ(controller->voiceFlights().front().source, nameFrame());
  controller->finish();
}
