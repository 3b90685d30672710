// The desktop card and the one workspace window over a real library: a
// counter step lands in library.json, every module opens in the same
// window, and a module that goes away leaves its notice.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "app/created-modules/creator/views/CreatedModuleCard.h"
#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/created-modules/programs/ModuleWorld.h"
#include "app/created-modules/worlds/ModuleWorldSession.h"
#include "app/created-modules/worlds/views/ModuleCrawlerControls.h"
#include "app/created-modules/worlds/views/ModuleWorldView.h"
#include "app/created-modules/creator/views/ModuleHostedComponents.h"
#include "app/created-modules/creator/views/ModuleCreatorViews.h"
#include "app/created-modules/creator/views/ModuleCreatorDraftView.h"
#include "app/created-modules/creator/views/ModuleCreatorWindows.h"
#include "app/kit/windows/AppScenes.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/native-engines/ModuleNativeEngineSamples.h"
#include "app/native-engines/ModuleNativeLive.h"
#include "app/native-engines/views/ModuleNativeView.h"
#include "app/kit/geometry/DesktopColumnGeometry.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/model/ModuleMenu.h"
#include "app/created-modules/creator/creatorviews/CreatorViewsFixture.h"
#include "app/support/AppearanceSwitch.h"
#include "app/support/TextSizeWalk.h"
// The rally engine names a member "emit", which Qt's keyword macro would eat.
#pragma push_macro("emit")
#undef emit
#include "app/games/rally-session/RallySession.h"
#include "app/games/rally-views/RallyCanvas.h"
#pragma pop_macro("emit")

namespace {

using namespace Orvanta;

// Adds the shared window's clean-up and two lookups to the creator fixture. The tests read results
// back from three places: the widgets, the model's document and the library on disk.
class CreatedModuleWindowTest : public OrvantaTest::CreatorViewsFixture {
 protected:
  // The window belongs to a shared object that outlives a test, and it shows the fixture's model.
  // It is closed before the base class takes that model down, and so that the next test does not
  // inherit it.
  void TearDown() override {
    if (auto* window = ModuleCreatorWindows::shared().window()) window->close();
    CreatorViewsFixture::TearDown();
  }

  // Reads the library from disk through a store of its own, so it shows what was written and not
  // what the model holds in memory. A library that cannot be read, has no module or has no "water"
  // component gives -1, which the waiting tests treat as "not yet".
  static double storedWater(const std::filesystem::path& folder) {
    const auto stored = ModuleCreatorStorage(folder).loadLibrary();
    if (!stored || stored->installed.isEmpty()) return -1;
    for (const auto& component : stored->installed.front().recipe.components)
      if (component.id == QLatin1String("water")) return component.value;
    return -1;
  }

  // Several buttons can carry the same name, so the first one that is not hidden is taken.
  // isHidden() asks for the button's own state, which lets this work on a card that was not shown.
  // Returns null when no button qualifies.
  static QAbstractButton* visibleButton(QWidget* root, const QString& name) {
    for (auto* button : root->findChildren<QAbstractButton*>(name))
      if (!button->isHidden()) return button;
    return nullptr;
  }
};

TEST_F(CreatedModuleWindowTest, ACounterStepOnTheCardIsWrittenToTheLibrary) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  auto& creator = creatorWith(document);
  installModuleCreatorViews(model());
  std::unique_ptr<QWidget> card(createdModuleCardView(model(), document.installed.front(), nullptr));
  // The factory returns a plain QWidget; the cast proves that it built the real card and gives
  // access to its preview.
  auto* created = dynamic_cast<CreatedModuleCard*>(card.get());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->height(), static_cast<int>(CreatedModuleCard::cardHeight));
  // Its preview takes the system accent, as the window's does.
  EXPECT_EQ(created->preview()->accent(), QApplication::palette().color(QPalette::Highlight));
  auto* plus = visibleButton(created->preview(), QStringLiteral("counterIncrease"));
  ASSERT_TRUE(plus && plus->isEnabled());
  plus->click();
  // The click only starts the save, so the file is polled for up to five seconds. On a timeout the
  // failure prints the library's text.
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedWater(folder()) == 1; }, 5000)) << libraryText();
  // The file can be written before the model is free again. Waiting for both keeps the test from
  // ending in the middle of a save.
  EXPECT_TRUE(QTest::qWaitFor([&] { return creator.isAvailable(); }, 5000));
}

// A new text size reaches the card's preview, not only its height.
TEST_F(CreatedModuleWindowTest, TheCardFollowsTheTextSize) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  creatorWith(document);
  installModuleCreatorViews(model());
  // Sets a known size first, as the ratio below is measured from it.
  model().setAppFontSize(AppFontSize::standard);
  std::unique_ptr<QWidget> card(createdModuleCardView(model(), document.installed.front(), nullptr));
  auto* created = dynamic_cast<CreatedModuleCard*>(card.get());
  ASSERT_NE(created, nullptr);
  // Finds the label anew on each call, because a size change may replace the preview's labels.
  // Without a visible summary it returns 0, which the check for a positive standard size catches.
  const auto summarySize = [&] {
    for (const auto* summary : created->preview()->findChildren<QLabel*>(QStringLiteral("recipeSummary")))
      if (!summary->isHidden()) return summary->font().pointSizeF();
    return 0.0;
  };
  const double standard = summarySize();
  ASSERT_GT(standard, 0);
  model().setAppFontSize(AppFontSize::extraLarge);
  QCoreApplication::processEvents();
  // Extra large is 1.36 times standard. A standard summary of 10 points, for instance, has to
  // become 13.6.
  EXPECT_NEAR(summarySize(), standard * 1.36, 0.01);
  // The product is cut to whole pixels, not rounded, so this expectation truncates in the same
  // way.
  EXPECT_EQ(created->height(), static_cast<int>(CreatedModuleCard::cardHeight * 1.36));
}

// The card's checklist boxes stand out from the card in both appearances
// (an unchecked box is its outline alone), and the expand symbol rests in
// the card's ink, blue only under the pointer.
TEST_F(CreatedModuleWindowTest, TheCardDrawsItsChecklistBoxesAndRestsItsExpandSymbolInItsInk) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  creatorWith(document);
  installModuleCreatorViews(model());
  for (const bool dark : {false, true}) {
    // Set before the card is made, so each round looks at a card built in that appearance.
    model().setUsesDarkDesktopAppearance(dark);
    std::unique_ptr<QWidget> card(createdModuleCardView(model(), document.installed.front(), nullptr));
    // The card has to be on screen: the search below asks for visible boxes, and the drawing is
    // taken from the shown card.
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    QCheckBox* unchecked = nullptr;
    for (auto* box : card->findChildren<QCheckBox*>())
      if (!box->isChecked() && box->isVisible()) unchecked = box;
    ASSERT_NE(unchecked, nullptr);
    // The style says where the box itself lies within the checkbox. Without this the grab would
    // include the label, whose letters alone would bring in a second colour.
    QStyleOptionButton option;
    option.initFrom(unchecked);
    const QRect indicator = unchecked->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, unchecked);
    // Grabbed from the card and not from the checkbox, so the card's own background is in the
    // picture. The rectangle is therefore moved from the checkbox's coordinates to the card's.
    const QImage drawn =
        card->grab(QRect(unchecked->mapTo(card.get(), indicator.topLeft()), indicator.size())).toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) colours.insert(drawn.pixel(x, y));
    // A box that blends into the card leaves one colour in the rectangle; an outline adds at least
    // a second.
    EXPECT_GT(colours.size(), 1) << "no box drawn, dark: " << dark;

    auto* expand = card->findChild<DesktopIconButton*>(QStringLiteral("expandModule"));
    ASSERT_NE(expand, nullptr);
    // The expected tints come from the function the buttons' tints are made with, given the
    // palette's ink, so the check follows a change of the palette.
    const auto inkTints = desktopIconButtonTints(expand->systemName(),
                                                 DesktopDashboardPalette::forDarkAppearance(dark).ink, dark, true);
    EXPECT_EQ(expand->tints().resting, inkTints.resting) << "dark: " << dark;
    // The hover colour is written out because it stays the same blue in both appearances.
    EXPECT_EQ(expand->tints().hovered, QColor(0, 122, 255));
  }
  model().setUsesDarkDesktopAppearance(false);
}

// The crawler's controls in the card: the title and all four buttons take
// each new text size, as the readout does.
TEST_F(CreatedModuleWindowTest, TheCrawlerControlsInTheCardFollowTheTextSize) {
  ModuleCreatorDocument document;
  document.installed = {installed(3)};
  creatorWith(document);
  installModuleCreatorViews(model());
  model().setAppFontSize(AppFontSize::standard);
  std::unique_ptr<QWidget> card(createdModuleCardView(model(), document.installed.front(), nullptr));
  card->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
  // Goes up, down and back to standard. The return would reveal a font that is scaled from its
  // last size instead of from its base size.
  for (const AppFontSize size : {AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
    model().setAppFontSize(size);
    QCoreApplication::processEvents();
    // Looked up in each round, since a new size may replace the controls. Exactly one result also
    // shows that no old set was left beside a new one.
    const auto found = card->findChildren<ModuleCrawlerControls*>();
    ASSERT_EQ(found.size(), 1);
    const ModuleCrawlerControls& controls = *found.front();
    // The expectation comes from the shared font helper with a base of 11, so the six texts have
    // to match it exactly at the size of the round.
    const double expected = scaledFont(11, size, QFont::Normal).pointSizeF();
    // The names go into the failure message, as the loop's single check could not otherwise tell
    // which text kept its old size.
    const std::pair<const char*, QWidget*> texts[] = {
        {"title", controls.titleLabel()},      {"readout", controls.readoutLabel()}, {"Start crawler", controls.startButton()},
        {"Pause", controls.pauseButton()},     {"Stop", controls.stopButton()},      {"Reset view", controls.resetViewButton()}};
    for (const auto& [name, text] : texts) EXPECT_DOUBLE_EQ(text->font().pointSizeF(), expected) << name << " at " << int(size);
  }
}

// A card at the desktop column's width gives every line of the recipe's
// texts its room and scrolls what does not fit, instead of cutting a text.
TEST_F(CreatedModuleWindowTest, TheCardNeverCutsARecipeText) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.installed.front().recipe = interactiveSample(InteractiveSample::orbitalPatrol);
  ModuleCreatorModel::Dependencies dependencies;
  // The recipe holds a program, so the model is given the checks for program sections before it
  // loads the library.
  installModuleProgramChecks(dependencies.checks);
  creatorWith(document, false, std::move(dependencies));
  installModuleCreatorViews(model());
  // A narrower card wraps its texts into more lines, so the needed heights differ between the
  // three widths.
  for (const int width : {300, 328, 420}) {
    std::unique_ptr<QWidget> card(createdModuleCardView(model(), document.installed.front(), nullptr));
    auto* created = dynamic_cast<CreatedModuleCard*>(card.get());
    ASSERT_NE(created, nullptr);
    card->resize(width, card->height());
    card->show();
    QCoreApplication::processEvents();
    for (auto* label : created->preview()->findChildren<QLabel*>()) {
      // heightForWidth() has a useful answer for wrapping labels alone. Hidden and empty labels
      // take no room that could be cut.
      if (label->isHidden() || !label->wordWrap() || label->text().isEmpty()) continue;
      // Compares the height the layout gave with the height the text needs at the width it got. A
      // smaller height means that the last lines are cut off.
      EXPECT_GE(label->height(), label->heightForWidth(label->width()))
          << width << ": " << label->text().toStdString();
    }
  }
}

// At the desktop column's width every text of the card's preview stays left
// of the scroll view's right edge (so never under its scroll bar): a long
// text wraps or ends in "…", whatever its kind.
TEST_F(CreatedModuleWindowTest, TheCardKeepsEveryTextInsideItsWidth) {
  using Component = ModuleRecipe::Component;
  // Builds the id from the kind's number. That is unique as long as a recipe made here uses a kind
  // once, as both recipes below do.
  const auto component = [](ModuleComponentKind kind) {
    Component made;
    made.id = QStringLiteral("long_") + QString::number(static_cast<int>(kind));
    made.kind = kind;
    made.title = QStringLiteral("A component whose title runs on for quite a few words here");
    return made;
  };
  // Keeps the sample's name, summary and schema version, and swaps the components alone.
  const auto withComponents = [](QList<Component> components) {
    auto recipe = sampleRecipe(0);
    recipe.components = std::move(components);
    return recipe;
  };
  QList<ModuleRecipe> cases;
  {
    // A large negative number with a fraction, beside a unit without spaces. Hyphens are the
    // unit's only places to break, so it tests eliding as well as wrapping.
    auto metric = component(ModuleComponentKind::metric);
    metric.value = -999999.25;
    metric.text = QStringLiteral("kilowatt-hours-recorded-across-every-panel-of-the-array-this-season");
    auto counter = component(ModuleComponentKind::counter);
    counter.value = 999999;
    counter.maximum = 1000000;
    auto countdown = component(ModuleComponentKind::countdown);
    countdown.date = QStringLiteral("2100-12-31");
    cases.append(withComponents({metric, counter, countdown}));
  }
  {
    auto checklist = component(ModuleComponentKind::checklist);
    // 118 letters without a space cannot wrap between words, while the second item has many places
    // to wrap. The two together cover both ways in which a long text is made to fit.
    checklist.items = {{QStringLiteral("a"), QString(118, QLatin1Char('w')), false},
                       {QStringLiteral("b"), QStringLiteral("Water every plant on the balcony and the two by the "
                                                            "window, then note which ones need repotting"),
                        true}};
    // The address inside the sentence is one long run of characters between ordinary words, so a
    // wrapping label has to deal with both in one text.
    auto text = component(ModuleComponentKind::text);
    text.text = QStringLiteral("Readings come from https://example.org/stations/observations/latest/"
                               "hourly-averages-for-the-whole-region and refresh hourly.");
    cases.append(withComponents({checklist, text}));
  }
  for (int sample = 0; sample <= 7; ++sample) cases.append(sampleRecipe(sample));

  // A library holds at most four modules: one library per case.
  for (const auto& recipe : cases) {
    ModuleCreatorDocument document;
    document.installed = {installed(0)};
    document.installed.front().recipe = recipe;
    ModuleCreatorModel::Dependencies dependencies;
    installModuleProgramChecks(dependencies.checks);
    auto& creator = creatorWith(document, false, std::move(dependencies));
    // A recipe that the checks refuse would leave the library without its module, and the width
    // checks would then look at nothing. The library's text helps to find the cause.
    ASSERT_EQ(creator.document().installed.size(), 1) << libraryText();
    installModuleCreatorViews(model());
    // Taken from the model's document, so the card shows the recipe as the model loaded it and not
    // as the test wrote it.
    const auto module = creator.document().installed.front();
    for (const auto size : {AppFontSize::standard, AppFontSize::extraLarge}) {
      model().setAppFontSize(size);
      std::unique_ptr<QWidget> card(createdModuleCardView(model(), module, nullptr));
      auto* created = dynamic_cast<CreatedModuleCard*>(card.get());
      ASSERT_NE(created, nullptr);
      // The card's width is the column's width less the inset on both sides.
      card->resize(static_cast<int>(desktopColumnWidth - 2 * desktopColumnInset), card->height());
      card->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
      QCoreApplication::processEvents();
      // The preview's parent is the scroll view's viewport. Its width leaves out the scroll bar,
      // which is why it, and not the card, is the limit below.
      auto* viewport = created->preview()->parentWidget();
      ASSERT_NE(viewport, nullptr);
      // Names the widget in a failure by object name, class and the first 40 characters of its
      // text. Widgets that are neither label nor button get an empty text.
      const auto describe = [&](QWidget* widget) {
        const auto* label = qobject_cast<QLabel*>(widget);
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        return widget->objectName().toStdString() + " " + widget->metaObject()->className() + " '" +
               (label ? label->text() : button ? button->text() : QString()).left(40).toStdString() + "'";
      };
      EXPECT_LE(created->preview()->width(), viewport->width()) << module.recipe.components.front().title.toStdString();
      for (auto* widget : created->preview()->findChildren<QWidget*>()) {
        // Asks whether the widget would show if the preview does, which skips the parts that are
        // hidden on purpose.
        if (!widget->isVisibleTo(created->preview())) continue;
        // The point lies one pixel past the widget's last column, so a result equal to the
        // viewport's width still fits. Mapping to the viewport takes in the offsets of the parents
        // in between.
        const int right = widget->mapTo(viewport, QPoint(widget->width(), 0)).x();
        EXPECT_LE(right, viewport->width()) << describe(widget);
      }
    }
  }
}

// Every text of a created module's card and of its window follows live
// changes of the text size, and none is cut: samples of every kind of
// component, the program, the native engine, the world and the crawler
// among them.
TEST_F(CreatedModuleWindowTest, EveryTextOfTheCardAndTheWindowFollowsTheTextSize) {
  // One recipe per round, because the card and the window are looked at with a fresh library each
  // time.
  QList<ModuleRecipe> recipes;
  for (int sample = 0; sample <= 7; ++sample) recipes.append(sampleRecipe(sample));
  recipes.append(worldSampleRecipe());
  recipes.append(nativeEngineSampleRecipe(QStringLiteral("racing")));
  recipes.append(nativeEngineSampleRecipe(QStringLiteral("instrument")));
  for (const auto& recipe : recipes) {
    SCOPED_TRACE(recipe.components.front().title.toStdString());
    ModuleCreatorDocument document;
    document.installed = {installed(0)};
    document.installed.front().recipe = recipe;
    ModuleCreatorModel::Dependencies dependencies;
    installModuleProgramChecks(dependencies.checks);
    installModuleEngineChecks(dependencies.checks);
    // With real makers the program and the engines get live runtimes, so their own views, with
    // their own texts, are part of the walk.
    dependencies.runtimeMakers.makeProgramRuntime = makeModuleProgramRuntime;
    dependencies.runtimeMakers.makeNativeRuntime = [](const nlohmann::json& definition,
                                                      const std::optional<nlohmann::json>& state) {
      return makeModuleNativeRuntime(definition, state);
    };
    auto& creator = creatorWith(document, false, std::move(dependencies));
    ASSERT_EQ(creator.document().installed.size(), 1) << libraryText();
    installModuleCreatorViews(model());
    installModuleEngineViews();
    const auto module = creator.document().installed.front();
    // The card in a column's stand-in, which takes the text size as the column does.
    auto column = std::make_unique<QWidget>();
    followingAppFontSize(*column, model());
    // The column owns the card, which is why the raw pointer is enough and the column alone is
    // reset at the end of the round.
    auto* card = createdModuleCardView(model(), module, column.get());
    card->resize(static_cast<int>(desktopColumnWidth - 2 * desktopColumnInset), card->height());
    column->resize(card->size());
    column->show();
    // Opened beside the card, so a single change of the size has to reach both hosts.
    ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), module.id, false);
    QWidget* window = ModuleCreatorWindows::shared().window();
    ASSERT_NE(window, nullptr);
    settle();
    OrvantaTest::TextSizeWalk walk;
    // Ends on the size it began with, so a text that shrinks or grows a little more with each
    // change is found.
    for (const auto size : {AppFontSize::standard, AppFontSize::extraLarge, AppFontSize::small, AppFontSize::standard}) {
      model().setAppFontSize(size);
      settle();
      // Both roots go into one walk, and the size is added to the message because the trace names
      // the recipe alone.
      OrvantaTest::expectNoFaults(walk.faults({column.get(), window}, size), QStringLiteral("at ") + rawValueString(size));
    }
    // Both hosts go before the next round sets up another creator, since they show a module of
    // this one. The events that follow let pending deletions finish.
    window->close();
    column.reset();
    settle();
  }
}

// A counter step saves the library; the card and the window take the newer
// recipe in place, so the live connection each of them hosts stays.
TEST_F(CreatedModuleWindowTest, ACounterStepKeepsTheLiveConnectionOfTheCardAndTheWindow) {
  int made = 0;
  // Stands in for the real connection view. The first function gives the identity by which a
  // hosted view is recognised as still fitting its component; the second makes the view and counts
  // how often that happens.
  registerHostedComponentView(ModuleComponentKind::remoteValue,
                              {[](const HostedComponentContext& c) { return connectionViewIdentity(c.component); },
                               [&made](const HostedComponentContext&, QWidget* parent) -> QWidget* {
                                 ++made;
                                 auto* view = new QLabel(QStringLiteral("fetched 42"), parent);
                                 view->setObjectName(QStringLiteral("hostedConnection"));
                                 return view;
                               }});
  auto module = installed(0);
  module.recipe.schemaVersion = 3;
  ModuleRecipe::Component status(u"remoteValue", 100);
  status.id = QStringLiteral("status");
  status.title = QStringLiteral("Status");
  status.connection = ModuleRecipe::Connection{QStringLiteral("https://example.com/v"), QStringLiteral("/v"), {}, false};
  // Put in front, so the counter is no longer the first component. The lookup of the stored value
  // goes by id and does not mind.
  module.recipe.components.prepend(status);
  ModuleCreatorDocument document;
  document.installed = {module};
  auto& creator = creatorWith(document);
  installModuleCreatorViews(model());
  std::unique_ptr<QWidget> card(createdModuleCardView(model(), document.installed.front(), nullptr));
  auto* created = dynamic_cast<CreatedModuleCard*>(card.get());
  ASSERT_NE(created, nullptr);
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), module.id, false);
  auto* workspace = ModuleCreatorWindows::shared().window()->workspace();
  ASSERT_TRUE(workspace->showsModule());
  // These pointers turn null when their widget is deleted. That is how the test can tell later
  // that the widgets are still the same ones and were not replaced by equal ones.
  QPointer<ModuleRecipeView> windowPreview = workspace->preview();
  QPointer<QLabel> cardConnection = created->findChild<QLabel*>(QStringLiteral("hostedConnection"));
  QPointer<QLabel> windowConnection = workspace->findChild<QLabel*>(QStringLiteral("hostedConnection"));
  ASSERT_TRUE(cardConnection && windowConnection);
  // One view for the card and one for the window. The count has to stay at 2 through the step.
  ASSERT_EQ(made, 2);

  // The step is made in the window, so the card has to learn of it through the changed library.
  auto* plus = visibleButton(windowPreview, QStringLiteral("counterIncrease"));
  ASSERT_TRUE(plus && plus->isEnabled());
  plus->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedWater(folder()) == 1; }, 5000)) << libraryText();
  ASSERT_TRUE(QTest::qWaitFor([&] { return creator.isAvailable(); }, 5000));
  // As the dashboard does on the library's change.
  created->setModule(creator.document().installed.front());
  settle();
  EXPECT_EQ(workspace->preview(), windowPreview.data());
  // Keeping the old preview is not enough: it must also have taken the new recipe.
  EXPECT_EQ(windowPreview->recipe(), creator.document().installed.front().recipe);
  EXPECT_TRUE(cardConnection && windowConnection);
  // A view that was made anew and then dropped would leave the pointers alone but raise this
  // count.
  EXPECT_EQ(made, 2);
  // Each host must show exactly one reading, "1 / 8": the new value and the limit. A leftover of
  // the old reading would make the list longer.
  for (QWidget* root : {static_cast<QWidget*>(created), static_cast<QWidget*>(workspace)}) {
    QStringList readings;
    for (auto* reading : root->findChildren<QLabel*>(QStringLiteral("counterReading")))
      if (!reading->isHidden()) readings.append(reading->text());
    EXPECT_EQ(readings, QStringList{QStringLiteral("1 / 8")}) << root->objectName().toStdString();
  }
  // The registration is global and its maker refers to the local counter, so it is replaced with
  // an empty one before that counter goes out of scope.
  registerHostedComponentView(ModuleComponentKind::remoteValue, {});
}

// An installed world's view runs a session of its own, made with the view
// and gone with it; a saved vehicle setup is a changed world, so a new view
// with a new session shows the stored setup. A new desktop appearance
// restyles the same view. A world of seed 0 takes the wallpaper's terrain seed.
TEST_F(CreatedModuleWindowTest, EachWorldViewRunsItsOwnSessionAndASavedSetupStartsANewOne) {
  // A recognisable terrain seed, so the session's seed can be traced back to the wallpaper.
  auto wallpaper = model().desktopAnimatedWallpaper();
  wallpaper.terrainSeed = 4242;
  model().setDesktopAnimatedWallpaper(wallpaper);
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.installed.front().recipe = worldSampleRecipe();
  ModuleCreatorModel::Dependencies dependencies;
  installModuleProgramChecks(dependencies.checks);
  auto& creator = creatorWith(document, false, std::move(dependencies));
  installModuleCreatorViews(model());
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), document.installed[0].id, false);
  auto* workspace = ModuleCreatorWindows::shared().window()->workspace();
  ASSERT_TRUE(workspace->showsModule());
  // Tracked pointers, because the test has to see first that the view and session survive a
  // restyling and later that both are gone after a save.
  QPointer<ModuleWorldView> view = workspace->findChild<ModuleWorldView*>();
  ASSERT_TRUE(view && view->session());
  QPointer<ModuleWorldSession> session = view->session();
  // The session is a sibling of the view: both hang on the same parent, so they go together when
  // that parent goes.
  EXPECT_EQ(session->parent(), view->parentWidget());
  // The sample world has the seed 0, which stands for the wallpaper's seed, so the terrain is
  // built from 4242.
  EXPECT_EQ(session->engine().terrain->seed(), 4242);

  // The same view takes a new appearance in place, its session and setup kept.
  view->setupToggle()->click();
  // The setup panel was opened just before this. Its open state is something a view made anew
  // would lose, so it shows more than the pointer does.
  model().setUsesDarkDesktopAppearance(!model().usesDarkDesktopAppearance());
  settle();
  ASSERT_TRUE(view) << "the world's view was made anew by the appearance";
  EXPECT_EQ(view->session(), session);
  EXPECT_TRUE(view->setupToggle()->isChecked());
  // So does a new text size: the view's texts follow it.
  model().setAppFontSize(AppFontSize::extraLarge);
  settle();
  ASSERT_TRUE(view) << "the world's view was made anew by the text size";
  // The session has to survive as well; a view that kept its place but started a new session would
  // restart the world.
  EXPECT_EQ(view->session(), session);
  EXPECT_DOUBLE_EQ(view->vehicleLine(0)->font().pointSizeF(),
                   scaledFont(11, AppFontSize::extraLarge, QFont::Normal).pointSizeF());
  EXPECT_DOUBLE_EQ(view->noticeLabel()->font().pointSizeF(),
                   scaledFont(11, AppFontSize::extraLarge, QFont::Normal).pointSizeF());
  model().setAppFontSize(AppFontSize::standard);

  // Moved to the slider's end, a value that is easy to recognise both on disk and in the new view.
  auto* rideHeight = view->slider(0, ModuleWorldView::Quantity::rideHeight);
  rideHeight->setValue(rideHeight->maximum());
  // The slider's position, kept because this view will be gone by the time the new one is compared
  // with it. On disk the same setting reads 3.0.
  const int stored = rideHeight->maximum();
  view->saveButton()->click();
  // The store needs the program checks here too, as the library on disk holds a world.
  ModuleRecipeSectionChecks checks;
  installModuleProgramChecks(checks);
  // Answers -1 when the library, the module or its world is missing, so the wait below goes on
  // instead of reading from nothing.
  const auto storedRideHeight = [&] {
    const auto library = ModuleCreatorStorage(folder(), checks).loadLibrary();
    if (!library || library->installed.isEmpty()) return -1.0;
    const auto& world = library->installed.front().recipe.components.front().world;
    return world ? (*world)["vehicles"][0]["rideHeight"].get<double>() : -1.0;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return storedRideHeight() == 3.0; }, 5000)) << libraryText();
  // The save must be over and the old view and session deleted. Searching for the new view earlier
  // could still find the old one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return creator.isAvailable() && !view && !session; }, 5000));
  settle();
  auto* fresh = workspace->findChild<ModuleWorldView*>();
  ASSERT_TRUE(fresh && fresh->session());
  // One view, so the new one took the old one's place and did not join it.
  EXPECT_EQ(workspace->findChildren<ModuleWorldView*>().size(), 1);
  EXPECT_EQ(fresh->slider(0, ModuleWorldView::Quantity::rideHeight)->value(), stored);
}

// Saving a game's values makes them its program's: the next lookup stops
// the runtime that ran and shows a fresh one in a new view, starting from
// the saved values; a second save is no stale program.
TEST_F(CreatedModuleWindowTest, SavedProgramValuesStartAFreshRuntime) {
  ModuleCreatorModel::Dependencies dependencies;
  installModuleProgramChecks(dependencies.checks);
  dependencies.runtimeMakers.makeProgramRuntime = makeModuleProgramRuntime;
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.installed.front().recipe = interactiveSample(InteractiveSample::orbitalPatrol);
  auto& creator = creatorWith(document, false, std::move(dependencies));
  installModuleCreatorViews(model());
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), document.installed[0].id, false);
  auto* window = ModuleCreatorWindows::shared().window();
  auto* workspace = window->workspace();
  ASSERT_TRUE(workspace->showsModule());
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  ModuleRecipeSectionChecks checks;
  installModuleProgramChecks(checks);
  // Lists the stored values in the order of the program's variables, the order in which the
  // running machine holds them, so the two lists can be compared directly. An unreadable or empty
  // library gives an empty list.
  const auto storedValues = [&] {
    std::vector<double> values;
    const auto stored = ModuleCreatorStorage(folder(), checks).loadLibrary();
    if (!stored || stored->installed.isEmpty()) return values;
    const auto& program = stored->installed.front().recipe.components.front().program;
    for (const auto& variable : (*program)["variables"]) values.push_back(variable["value"].get<double>());
    return values;
  };
  // The second round saves against the program that the first one wrote. A runtime that still held
  // the earlier program would be refused as stale here, though the first round had passed.
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    // Found anew in each round, since the save of the round before replaced the view.
    QPointer<ModuleProgramView> view = workspace->findChild<ModuleProgramView*>();
    ASSERT_TRUE(view && view->playButton());
    ASSERT_EQ(creator.programRuntimes().size(), 1u);
    // Held across the save, so the replaced runtime can still be asked afterwards whether it
    // stopped.
    const auto running = creator.programRuntimes().begin()->second;
    auto& runtime = dynamic_cast<ModuleProgramRuntime&>(*running);
    view->playButton()->click();
    ASSERT_TRUE(runtime.running());
    // Six ticks without input let the game run on, so the values offered for saving are those of a
    // game in progress.
    for (int i = 0; i < 6; ++i) runtime.tick({});
    // Copied before the click, so the comparisons do not follow a machine that is still running.
    const auto offered = runtime.machine().values;
    view->saveButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedValues() == offered; }, 5000)) << libraryText();
    EXPECT_TRUE(QTest::qWaitFor([&] { return creator.isAvailable(); }, 5000));
    // The old view has to be gone before the workspace is searched, or the search below might
    // return it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view; }, 5000)) << "the old runtime's view stayed";
    settle();
    EXPECT_FALSE(creator.error()) << creator.error()->toStdString();
    EXPECT_FALSE(running->running()) << "the replaced runtime still runs";
    ASSERT_EQ(creator.programRuntimes().size(), 1u);
    const auto fresh = creator.programRuntimes().begin()->second;
    EXPECT_NE(fresh, running);
    // Saving does not carry the running state over: the fresh runtime waits until it is played.
    EXPECT_FALSE(fresh->running());
    EXPECT_EQ(fresh->program(), *creator.document().installed.front().recipe.components.front().program);
    EXPECT_EQ(dynamic_cast<ModuleProgramRuntime&>(*fresh).machine().values, offered);
    ASSERT_EQ(workspace->findChildren<ModuleProgramView*>().size(), 1);
    // Reset returns to the program's own start values. Since the save made the offered values part
    // of the program, Reset has to stop there and not go back to the sample's first values.
    workspace->findChild<ModuleProgramView*>()->resetButton()->click();
    EXPECT_EQ(dynamic_cast<ModuleProgramRuntime&>(*fresh).machine().values, offered)
        << "Reset went back past the saved values";
  }
}

// Full screen, the desktop appearance, the text size and the theme colour
// restyle the window in place: the game in it keeps its view and keeps
// running, while the header (its full-screen button) and the scene's ink
// follow.
TEST_F(CreatedModuleWindowTest, RestylingTheWindowKeepsTheGameInPlay) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.installed.front().recipe = interactiveSample(InteractiveSample::orbitalPatrol);
  ModuleCreatorModel::Dependencies dependencies;
  installModuleProgramChecks(dependencies.checks);
  dependencies.runtimeMakers.makeProgramRuntime = makeModuleProgramRuntime;
  auto& creator = creatorWith(document, false, std::move(dependencies));
  installModuleCreatorViews(model());
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), document.installed[0].id, false);
  auto* window = ModuleCreatorWindows::shared().window();
  auto* workspace = window->workspace();
  ASSERT_TRUE(workspace->showsModule());
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QPointer<ModuleProgramView> view = workspace->findChild<ModuleProgramView*>();
  ASSERT_TRUE(view && view->playButton());
  ASSERT_EQ(creator.programRuntimes().size(), 1u);
  // A reference into the model's runtime. It stays good as long as the model keeps that runtime,
  // which is part of what this test shows.
  auto& runtime = dynamic_cast<ModuleProgramRuntime&>(*creator.programRuntimes().begin()->second);
  view->playButton()->click();
  ASSERT_TRUE(runtime.running());
  // Joins the accessible name and the tool tip, so one comparison covers both. An empty text means
  // that no such button is showing.
  const auto presentation = [&] {
    auto* button = visibleButton(workspace, QStringLiteral("workspacePresentation"));
    return button ? button->accessibleName() + button->toolTip() : QString();
  };
  const QString windowed = presentation();
  EXPECT_EQ(windowed, QStringLiteral("Rado RedozuzRado Redozuz"));
  // The symbol is read separately, from the visible one of the buttons with this name, since the
  // header may hold a different button after the switch.
  const auto presentationSymbol = [&] {
    auto* button = qobject_cast<DesktopIconButton*>(visibleButton(workspace, QStringLiteral("workspacePresentation")));
    return button ? button->systemName() : QString();
  };
  EXPECT_EQ(presentationSymbol(), QStringLiteral("rectangle.inset.filled"));

  // Goes into full screen and back, as either direction could rebuild the window's content.
  for (const bool fullDesktop : {true, false}) {
    workspace->setFullDesktop(fullDesktop);
    settle();
    ASSERT_TRUE(view) << fullDesktop << ": the game's view was made anew";
    EXPECT_EQ(workspace->findChildren<ModuleProgramView*>().size(), 1) << fullDesktop;
    EXPECT_TRUE(runtime.running()) << fullDesktop << ": the game was stopped";
    // The button's text comes from the view, so it shows that the view still follows the running
    // game.
    EXPECT_EQ(view->playButton()->text(), QStringLiteral("Pause")) << fullDesktop;
    // The texts must equal the windowed ones exactly when the workspace is not in full screen, so
    // the way back is checked by the same line.
    EXPECT_EQ(presentation() == windowed, !fullDesktop) << fullDesktop;
    if (fullDesktop) {
      EXPECT_EQ(presentation(), QStringLiteral("Expanded viewExpanded view"));
      EXPECT_EQ(presentationSymbol(), QStringLiteral("arrow.down.right.and.arrow.up.left"));
    }
  }

  QPointer<ModuleRecipeView> preview = workspace->preview();
  // Noted before the changes, because the scene's ink depends on the theme colour and has to
  // differ afterwards.
  const QColor ink = view->canvas()->ink();
  // The three changes come without a pause between them, so a rebuild caused by one of them or by
  // their combination would show.
  model().setUsesDarkDesktopAppearance(!model().usesDarkDesktopAppearance());
  model().setAppFontSize(AppFontSize::large);
  model().setTessarineThemeColor({0.9, 0.3, 0.1});
  settle();
  EXPECT_TRUE(preview) << "the preview was made anew";
  EXPECT_EQ(workspace->preview(), preview.data());
  ASSERT_TRUE(view) << "the game's view was made anew";
  EXPECT_TRUE(runtime.running()) << "the game was stopped";
  EXPECT_NE(view->canvas()->ink(), ink) << "the scene kept the old theme colour";
  // The preview around the game keeps the desktop's accent, not the theme.
  const QColor accent = QApplication::palette().color(QPalette::Highlight);
  // If the system's accent happened to equal the new theme colour, the next line could not tell
  // the two apart. The test stops here in that case.
  ASSERT_NE(accent, QColor::fromRgbF(0.9f, 0.3f, 0.1f));
  EXPECT_EQ(preview->accent(), accent);
}

// A busy library (a save under way) and a new appearance change the native
// engine's view in place: a race that runs keeps running, and only the
// controls follow whether they may be used.
TEST_F(CreatedModuleWindowTest, ABusyLibraryKeepsARunningEngineRunning) {
  ModuleCreatorModel::Dependencies dependencies;
  installModuleProgramChecks(dependencies.checks);
  // An engine recipe needs its own checks in addition to those for programs; the library is
  // asserted below to have kept the module.
  installModuleEngineChecks(dependencies.checks);
  dependencies.runtimeMakers.makeNativeRuntime = [](const nlohmann::json& definition,
                                                    const std::optional<nlohmann::json>& state) {
    return makeModuleNativeRuntime(definition, state);
  };
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  document.installed.front().recipe = nativeEngineSampleRecipe(QStringLiteral("racing"));
  auto& creator = creatorWith(document, false, std::move(dependencies));
  ASSERT_EQ(creator.document().installed.size(), 1) << libraryText();
  installModuleCreatorViews(model());
  installModuleEngineViews();
  const auto& module = creator.document().installed.front();
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), module.id, false);
  auto* window = ModuleCreatorWindows::shared().window();
  auto* workspace = window->workspace();
  ASSERT_TRUE(workspace->showsModule());
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QPointer<ModuleNativeView> view = workspace->findChild<ModuleNativeView*>();
  ASSERT_TRUE(view && view->expanded());
  // Looks for the native engine among the components and falls back to the first one if there is
  // none.
  const auto* component = &module.recipe.components.front();
  for (const auto& candidate : module.recipe.components)
    if (candidate.kind == ModuleComponentKind::nativeEngine) component = &candidate;
  // Asking for the same definition returns the runtime that the window already shows, not a new
  // one, so activating it here runs the race in that view.
  auto live = std::dynamic_pointer_cast<ModuleNativeLive>(creator.nativeRuntime(module.id, *component));
  ASSERT_TRUE(live && live->rally());
  // Muted before the start, so the race makes no sound while the tests run.
  live->rally()->setMuted(true);
  live->activate();
  ASSERT_TRUE(live->isActive());
  // Takes the last slider that is not hidden. There may be none, which is why its check below is
  // conditional.
  QSlider* slider = nullptr;
  for (auto* candidate : view->findChildren<QSlider*>())
    if (!candidate->isHidden()) slider = candidate;

  // Takes the place of a save under way: the preview is told directly that its controls may not be
  // used.
  workspace->preview()->setInteractive(false);
  settle();
  ASSERT_TRUE(view) << "the engine's view was made anew";
  EXPECT_TRUE(live->isActive()) << "the race was stopped";
  if (slider) EXPECT_FALSE(slider->isEnabled());
  model().setUsesDarkDesktopAppearance(!model().usesDarkDesktopAppearance());
  settle();
  ASSERT_TRUE(view) << "the appearance made the engine's view anew";
  EXPECT_TRUE(live->isActive());
  // The controls have to come back as well, which the reset button shows below.
  workspace->preview()->setInteractive(true);
  settle();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->resetButton()->isEnabled());
  // A new text size sizes the engine's texts in place, the race going on.
  model().setAppFontSize(AppFontSize::extraLarge);
  settle();
  ASSERT_TRUE(view) << "the text size made the engine's view anew";
  EXPECT_TRUE(live->isActive());
  // With extra large at 1.36, as in the card's test, this is 11 * 1.36 * 0.75 = 11.22 points.
  EXPECT_DOUBLE_EQ(view->noticeLabel()->font().pointSizeF(), 11 * scale(AppFontSize::extraLarge) * 0.75)
      << "11 layout points at the text size, in Qt's points";
  // Ends the race before the window and the model go.
  live->deactivate();
}

TEST_F(CreatedModuleWindowTest, EveryModuleOpensInTheOneWindow) {
  ModuleCreatorDocument document;
  document.installed = {installed(0), installed(1)};
  creatorWith(document);
  auto& windows = ModuleCreatorWindows::shared();
  windows.openCreatedModuleWindow(model(), document.installed[0].id, false);
  // A tracked pointer, so the test can tell a kept window from a new one and see when the closed
  // one is deleted.
  QPointer<CreatedModuleWindow> first = windows.window();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), CreatedModuleWindow::defaultSize);
  EXPECT_EQ(first->minimumSize(), CreatedModuleWindow::minimumWindowSize);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Orvanta Created Module"));
  ASSERT_TRUE(first->workspace()->showsModule());
  // Different from the default size, so that the next opening shows whether it keeps the user's
  // size or sets its own.
  first->resize(500, 450);

  windows.openCreatedModuleWindow(model(), document.installed[1].id, false);
  settle();
  EXPECT_EQ(windows.window(), first.data());
  EXPECT_EQ(first->size(), QSize(500, 450));
  EXPECT_EQ(first->workspace()->moduleID(), document.installed[1].id);
  EXPECT_EQ(first->workspace()->preview()->recipe().name, document.installed[1].recipe.name);
  // The second module takes the first one's workspace over; a workspace added for it would show up
  // here.
  EXPECT_EQ(first->findChildren<CreatedModuleWorkspace*>().size(), 1);
  // The latest opening comes first, so the second module leads the list and the first one follows
  // it.
  const auto recent = model().moduleDiscovery().recent;
  ASSERT_GE(recent.size(), 2);
  EXPECT_EQ(recent[0], createdModuleIdentifier(document.installed[1].id));
  EXPECT_EQ(recent[1], createdModuleIdentifier(document.installed[0].id));

  // A closed window goes; the next opening makes a new one at the default size.
  first->close();
  // Closing does not delete the window at once; the pending deletion runs with the events.
  settle();
  EXPECT_FALSE(first);
  EXPECT_EQ(windows.window(), nullptr);
  windows.openCreatedModuleWindow(model(), document.installed[0].id, false);
  ASSERT_NE(windows.window(), nullptr);
  // The 500 by 450 of the closed window is not carried over to the new one.
  EXPECT_EQ(windows.window()->size(), CreatedModuleWindow::defaultSize);
}

// Where a compositor shows what lies behind (as offscreen), the window is
// clear and the workspace lays the palette's surface at 0.86 over it.
TEST_F(CreatedModuleWindowTest, TheWorkspaceSurfaceIsTranslucentUnderACompositor) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  creatorWith(document);
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), document.installed[0].id, false);
  auto* window = ModuleCreatorWindows::shared().window();
  // The window has to be on screen before its translucency is asked for and its picture taken.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Without a translucent window the picture would be opaque, so the alpha check below depends on
  // this.
  ASSERT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
  for (const bool dark : {false, true}) {
    model().setUsesDarkDesktopAppearance(dark);
    settle();
    // The format holds an alpha channel and colours that are not multiplied by it, so the red read
    // below can be compared with the palette's red.
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The foot of the preview's column, where nothing else is drawn.
    const QColor ground = QColor::fromRgba(drawn.pixel(4, drawn.height() - 4));
    // Eight bits cannot hold 0.86 exactly: 219 of 255 is about 0.859. The tolerance covers that
    // step.
    EXPECT_NEAR(ground.alphaF(), 0.86, 0.01) << (dark ? "dark" : "light");
    const QColor surface = DesktopDashboardPalette::forDarkAppearance(dark).surface;
    // Two steps of leeway allow for the rounding between multiplied and plain colours.
    EXPECT_NEAR(ground.red(), surface.red(), 2) << (dark ? "dark" : "light");
  }
}

TEST_F(CreatedModuleWindowTest, ARemovedModuleLeavesItsNotice) {
  ModuleCreatorDocument document;
  document.installed = {installed(0), installed(1)};
  auto& creator = creatorWith(document);
  auto& windows = ModuleCreatorWindows::shared();

  // An id that is not installed opens the window on the notice and records nothing.
  windows.openCreatedModuleWindow(model(), QUuid::createUuid(), false);
  EXPECT_FALSE(windows.window()->workspace()->showsModule());
  EXPECT_EQ(windows.window()->workspace()->noticeText(), QStringLiteral("Module removed"));
  // An opening that finds no module must not put its id among the recently used ones.
  EXPECT_TRUE(model().moduleDiscovery().recent.isEmpty());

  // The window that shows the notice is used again for a real module, so the notice is not final.
  windows.openCreatedModuleWindow(model(), document.installed[1].id, false);
  ASSERT_TRUE(windows.window()->workspace()->showsModule());
  // Waits for the removal to finish, since the window can only follow a library that has changed.
  QCoro::waitFor(creator.removeModule(document.installed[1].id));
  settle();
  EXPECT_FALSE(windows.window()->workspace()->showsModule());
  EXPECT_EQ(windows.window()->workspace()->noticeText(), QStringLiteral("Module removed"));
  // The removal reached the disk, and the other module is still there.
  EXPECT_EQ(ModuleCreatorStorage(folder()).loadLibrary()->installed.size(), 1);
}

TEST_F(CreatedModuleWindowTest, SafeModePausesTheWindow) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  // The second argument puts the creator into safe mode.
  creatorWith(document, true);
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), document.installed[0].id, false);
  auto* workspace = ModuleCreatorWindows::shared().window()->workspace();
  EXPECT_FALSE(workspace->showsModule());
  // The module is still installed, so the notice has to be the one for a pause and not "Module
  // removed".
  EXPECT_EQ(workspace->noticeText(), CreatedModuleWorkspace::pausedNotice());
}

TEST_F(CreatedModuleWindowTest, OnlyTheMenuOpeningLeavesFullScreen) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  creatorWith(document);
  installModuleCreatorViews(model());
  auto& windows = ModuleCreatorWindows::shared();
  windows.openCreatedModuleWindow(model(), document.installed[0].id, false);
  windows.window()->showFullScreen();
  // The workspace learns of the window's state through events, so the test waits instead of
  // reading it straight after the call.
  ASSERT_TRUE(QTest::qWaitFor([&] { return windows.window()->workspace()->isFullDesktop(); }, 2000));
  // Full screen has no drag area; the card's opening keeps full screen.
  EXPECT_EQ(windows.window()->findChild<QWidget*>(QStringLiteral("workspaceHeader"))->metaObject(),
            &QWidget::staticMetaObject);
  // The last argument says whether the opening may leave full screen. This test passes false and
  // true, first to the windows and then through the model.
  windows.openCreatedModuleWindow(model(), document.installed[0].id, false);
  EXPECT_TRUE(windows.window()->isFullScreen());
  // Through the model: the assistant's opening keeps full screen, the menu's leaves it.
  model().openCreatedModuleWindow(document.installed[0].id, false);
  EXPECT_TRUE(windows.window()->isFullScreen());
  model().openCreatedModuleWindow(document.installed[0].id, true);
  EXPECT_FALSE(windows.window()->isFullScreen());
}

TEST_F(CreatedModuleWindowTest, HelpOffersTheModuleSettingsAtTheStorePage) {
  ModuleCreatorDocument document;
  document.installed = {installed(0)};
  // Several lines at every text size.
  document.installed[0].recipe.summary = QStringLiteral(
      "Counts the glasses of water drunk today and keeps a short list of the day's habits; enable the reminder, "
      "then tick each habit as it is done.");
  creatorWith(document);
  // Settings opens as a window of its own that takes the focus.
  int settingsOpened = 0;
  // Local to the test and captured by reference in the action, so the action has to be taken out
  // again before the test ends.
  QWidget settingsWindow;
  installOpenSettingsAction([&] {
    ++settingsOpened;
    settingsWindow.show();
    settingsWindow.activateWindow();
  });
  ModuleCreatorWindows::shared().openCreatedModuleWindow(model(), document.installed[0].id, false);
  auto* window = ModuleCreatorWindows::shared().window();
  auto* workspace = window->workspace();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  visibleButton(workspace, QStringLiteral("workspaceHelp"))->click();
  ASSERT_TRUE(workspace->showingHelp());
  // Looks the popover up on each call, because a new appearance or size may replace it.
  const auto shownHelp = [&] { return workspace->findChild<QWidget*>(QStringLiteral("workspaceGettingStarted")); };
  ASSERT_NE(shownHelp(), nullptr);
  QStringList texts;
  for (auto* label : shownHelp()->findChildren<QLabel*>()) texts.append(label->text());
  // The list has to match in full and in order, so an additional label in the popover fails here.
  EXPECT_EQ(texts, (QStringList{document.installed[0].recipe.name, document.installed[0].recipe.summary}));
  // Switched while open, the popover looks as one opened in that appearance and
  // text size: the window's surface and ink, the name in the headline, the
  // summary whole at the popover's 310 points less its padding.
  for (const auto size : {AppFontSize::extraLarge, AppFontSize::small}) {
    for (const bool dark : {true, false}) {
      // Puts both settings into one number: the last digit is 1 for dark, the digits before it are
      // the size.
      SCOPED_TRACE(static_cast<int>(size) * 10 + dark);
      model().setAppFontSize(size);
      model().setUsesDarkDesktopAppearance(dark);
      settle();
      ASSERT_TRUE(workspace->showingHelp());
      auto* help = shownHelp();
      ASSERT_NE(help, nullptr);
      // A switch may rebuild the popover but must not leave the old one beside it.
      EXPECT_EQ(workspace->findChildren<QFrame*>(QStringLiteral("workspaceGettingStarted")).size(), 1);
      const auto& palette = DesktopDashboardPalette::forDarkAppearance(dark);
      EXPECT_EQ(help->palette().color(QPalette::Window), palette.surface);
      // The 310 points are the room inside the frame, so a border adds to the outer width.
      EXPECT_EQ(help->contentsRect().width(), 310);
      auto* name = help->findChild<QLabel*>(QStringLiteral("gettingStartedName"));
      auto* summary = help->findChild<QLabel*>(QStringLiteral("gettingStartedSummary"));
      ASSERT_TRUE(name && summary);
      for (QLabel* label : {name, summary})
        EXPECT_EQ(OrvantaTest::textInk(*label), withAlpha(palette.ink, 0.76)) << label->text().toStdString();
      // At 1.36 the name has 13 * 1.36 * 0.75 = 13.26 points.
      EXPECT_NEAR(name->font().pointSizeF(), 13 * scale(size) * 0.75, 0.01);
      EXPECT_GE(name->font().weight(), QFont::DemiBold);
      // The padding takes 20 on either side, which leaves 270 for the text.
      EXPECT_EQ(summary->width(), 310 - 40);
      EXPECT_GE(summary->height(), summary->heightForWidth(summary->width())) << "the summary is cut";
      // The label may be tall enough and still reach past the popover's foot, so its position is
      // checked as well.
      EXPECT_LE(summary->geometry().bottom(), help->height());
    }
  }
  auto* help = shownHelp();
  visibleButton(help, QStringLiteral("openModuleSettings"))->click();
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_EQ(model().settingsDestinationRequest(), SettingsSearchDestination::store);
  // The popover has to survive the loss of focus to another window, so that loss must really have
  // happened before it is checked.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&settingsWindow));
  QCoreApplication::processEvents();
  EXPECT_TRUE(workspace->showingHelp());
  EXPECT_TRUE(help->isVisible());
  // A click elsewhere in the module's window closes it; the help button opens it again.
  QTest::mouseClick(workspace->findChild<QWidget*>(QStringLiteral("workspaceHeader")), Qt::LeftButton);
  EXPECT_FALSE(workspace->showingHelp());
  visibleButton(workspace, QStringLiteral("workspaceHelp"))->click();
  EXPECT_TRUE(workspace->showingHelp());
  // The installed action refers to the counter and the window of this test, both of which end
  // here.
  installOpenSettingsAction({});
}

}  // namespace

// The native engine's summary on the desktop card and in the draft panel:
// the headline's wrapped lines show whole, above the summary line, at every
// text size.
TEST_F(CreatedModuleWindowTest, TheNativeSummaryShowsItsWrappedHeadlineWhole) {
  installModuleCreatorViews(model());
  installModuleEngineViews();
  for (const auto kind : {QStringLiteral("instrument"), QStringLiteral("racing")}) {
    for (const auto size : {AppFontSize::standard, AppFontSize::extraLarge}) {
      SCOPED_TRACE(kind.toStdString() + " at x" + std::to_string(scale(size)));
      model().setAppFontSize(size);
      // The same engine recipe is installed and set as the draft: the card shows the installed one
      // and the panel shows the draft.
      ModuleCreatorDocument document;
      document.installed = {installed(0)};
      document.installed.front().recipe = nativeEngineSampleRecipe(kind);
      document.draft = nativeEngineSampleRecipe(kind);
      ModuleCreatorModel::Dependencies dependencies;
      installModuleProgramChecks(dependencies.checks);
      installModuleEngineChecks(dependencies.checks);
      auto& creator = creatorWith(document, false, std::move(dependencies));
      ASSERT_EQ(creator.document().installed.size(), 1) << libraryText();
      std::unique_ptr<QWidget> card(createdModuleCardView(model(), creator.document().installed.front(), nullptr));
      card->resize(static_cast<int>(desktopColumnWidth - 2 * desktopColumnInset), card->height());
      auto draft = std::make_unique<ModuleCreatorDraftView>(model(), creator);
      // The panel is tall and the card short, so the lines are checked with room to spare and
      // without.
      draft->resize(360, 900);
      for (QWidget* host : {card.get(), static_cast<QWidget*>(draft.get())}) {
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
        QCoreApplication::processEvents();
        auto* view = host->findChild<ModuleNativeView*>();
        ASSERT_NE(view, nullptr);
        // The two labels are recognised by their wording. A new wording in the engine's view
        // leaves a pointer null, and the assertion below stops the test.
        QLabel* headline = nullptr;
        QLabel* summary = nullptr;
        for (auto* label : view->findChildren<QLabel*>()) {
          if (label->text().startsWith(QStringLiteral("Native procedural"))) headline = label;
          if (label->text().contains(QStringLiteral("custom controls"))) summary = label;
        }
        ASSERT_TRUE(headline && summary);
        // At least the height that the text needs at its width, so no wrapped line is missing.
        EXPECT_GE(headline->height(), headline->heightForWidth(headline->width()));
        // Makes sure that the headline really takes more than one line in the narrowest case with
        // the largest text. Without this the checks could pass on a text that did not wrap.
        if (host == card.get() && size == AppFontSize::extraLarge) {
          EXPECT_GT(headline->height(), headline->fontMetrics().lineSpacing()) << "the card's column wraps it";
        }
        EXPECT_LE(headline->geometry().bottom(), summary->geometry().top()) << "the lines overlap";
        EXPECT_TRUE(view->rect().contains(headline->geometry())) << "the view's foot cuts it";
        // A race's picture gives way to the lines in a short column.
        for (auto* picture : view->findChildren<RallyCanvas*>()) {
          // The picture may lie in a nested widget, so its corner is mapped to the view before it
          // is compared with the headline. A view without a picture has nothing to check here.
          const QRect shown(picture->mapTo(view, QPoint(0, 0)), picture->size());
          EXPECT_LE(shown.bottom(), headline->geometry().top()) << "the picture covers it";
        }
      }
    }
  }
}
