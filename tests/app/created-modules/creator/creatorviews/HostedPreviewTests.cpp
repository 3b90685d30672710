// The recipe preview's hosted kinds: what a draft shows (local program
// previews, notes for the crawler, the compact world and the tracker), what
// an installed module shows over the creator's shared runtimes, and hosted
// views kept across rebuilds until their identity changes.
#include <QLabel>
#include <QPointer>

#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/created-modules/creator/views/ModuleCreatorDisclosure.h"
#include "app/created-modules/creator/views/ModuleHostedComponents.h"
#include "app/created-modules/creator/views/ModuleRecipeView.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/ModuleProgramSamples.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/programs/views/ModuleProgramView.h"
#include "app/created-modules/worlds/views/ModuleCrawlerControls.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "tests/app/created-modules/creator/creatorviews/CreatorViewsFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Searches labels at any depth and matches part of their text, case-sensitively. Hidden labels
// count too, so a match proves that the text exists, not that it can be seen.
bool showsText(const QWidget& root, const QString& text) {
  for (const auto* label : root.findChildren<QLabel*>())
    if (label->text().contains(text)) return true;
  return false;
}

// An interactive program and a crawler; a draft may also hold a tracker
// (and a speed no installed crawler has).
ModuleRecipe hostedRecipe(double crawlerSpeed = 3, bool withTracker = false) {
  // The sample brings the program, and the crawler is appended after it. With the default speed of
  // 3 the recipe passes validate, as the shared runtime test asserts. The draft test asks for 12,
  // which works because a view is built there without any validation.
  ModuleRecipe recipe = sampleRecipe(5);
  ModuleRecipe::Component crawler(u"terrainCrawler", crawlerSpeed);
  crawler.id = QStringLiteral("crawler");
  crawler.title = QStringLiteral("Crawler");
  recipe.components.append(crawler);
  if (withTracker) {
    ModuleRecipe::Component tracker(u"tracker", 100);
    tracker.id = QStringLiteral("price");
    tracker.title = QStringLiteral("Price");
    // The draft test looks for this text among the labels, so both strings have to change
    // together.
    tracker.tracking = ModuleTracker{QStringLiteral("Copper price per tonne"), 60};
    recipe.components.append(tracker);
  }
  return recipe;
}

// Adds nothing to the fixture it extends. The name groups these tests, which use the inherited
// creatorWith(), model() and settle().
class HostedPreview : public CreatorViewsFixture {};

TEST_F(HostedPreview, ADraftRunsItsProgramLocallyAndShowsNotes) {
  const auto recipe = hostedRecipe(12, true);
  // The options name neither an application nor an installed module, and that makes this a draft.
  // The same recipe is built again below in the compact form.
  ModuleRecipeView full(recipe, ModuleRecipeViewOptions{.interactive = true});
  EXPECT_EQ(full.findChildren<ModuleProgramPreview*>().size(), 1);
  EXPECT_TRUE(showsText(full, QStringLiteral("speed limit 12 m/s. Install, then choose Start crawler")));
  // A draft describes its crawler in words only. The controls belong to an installed module, as
  // the shared runtime test shows with the same kind of component.
  EXPECT_TRUE(full.findChildren<ModuleCrawlerControls*>().isEmpty());
  EXPECT_TRUE(showsText(full, QStringLiteral("Copper price per tonne")));
  EXPECT_TRUE(showsText(full, QStringLiteral("Tracker preview · updates start after installation")));

  ModuleRecipeView compact(recipe, ModuleRecipeViewOptions{.compact = true});
  EXPECT_TRUE(compact.findChildren<ModuleProgramPreview*>().isEmpty());
  const auto views = compact.findChildren<ModuleProgramView*>();
  ASSERT_EQ(views.size(), 1);
  EXPECT_EQ(views[0]->canvas(), nullptr) << "a compact program view has no runtime";
}

// The tracker's installation note is a secondary text (the ink at the
// preview's secondary strength, as its summary), and a new ink or text size
// draws it anew.
TEST_F(HostedPreview, TheTrackerNoteIsSecondaryInTheCurrentInkAndSize) {
  ModuleRecipeViewOptions options{.interactive = true};
  options.ink = QColor(240, 230, 200);
  ModuleRecipeView view(hostedRecipe(3, true), options);
  // Both labels are looked up again at each call. A new ink or size may replace them, and a stored
  // pointer would then dangle.
  const auto note = [&] { return view.findChild<QLabel*>(QStringLiteral("trackerInstallationNote")); };
  const auto summary = [&] { return view.findChild<QLabel*>(QStringLiteral("recipeSummary")); };
  ASSERT_NE(note(), nullptr);
  // The comparison includes the alpha, so a label in the right colour but at full strength fails.
  EXPECT_EQ(note()->palette().color(QPalette::WindowText), withAlpha(options.ink, 0.6));
  EXPECT_EQ(note()->palette().color(QPalette::WindowText), summary()->palette().color(QPalette::WindowText));
  // Taken before any scaling and used as the base for the last size check: a note of 10 points
  // here must measure 13.6 after the scale of 1.36.
  const double points = note()->font().pointSizeF();

  view.setInk(QColor(20, 20, 20));
  settle();
  ASSERT_NE(note(), nullptr);
  EXPECT_EQ(note()->palette().color(QPalette::WindowText), withAlpha(QColor(20, 20, 20), 0.6));
  view.setFontScale(1.36);
  settle();
  ASSERT_NE(note(), nullptr);
  EXPECT_NEAR(note()->font().pointSizeF(), points * 1.36, 0.01);
  // findChild returns a single match even where several exist, so the checks above would not
  // notice an old note left beside the new one. The count does.
  EXPECT_EQ(view.findChildren<QLabel*>(QStringLiteral("trackerInstallationNote")).size(), 1);
}

TEST_F(HostedPreview, AnInstalledModuleUsesTheCreatorsSharedRuntimes) {
  int made = 0;
  ModuleCreatorModel::Dependencies dependencies;
  installModuleProgramChecks(dependencies.checks);
  // Counts each call and then hands over to the real maker, so the views still get a working
  // runtime while the test sees how many were made.
  dependencies.runtimeMakers.makeProgramRuntime = [&made](const nlohmann::json& program) {
    ++made;
    return makeModuleProgramRuntime(program);
  };
  ModuleCreatorDocument document;
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = hostedRecipe();
  document.installed = {module};
  // A recipe that breaks a rule stops the test here with its message, not later as a puzzling
  // missing view. This has to come before the dependencies are moved into the creator, since it
  // reads their checks.
  const auto valid = validate(module.recipe, dependencies.checks);
  ASSERT_TRUE(valid) << valid.error().message.toStdString();
  creatorWith(document, false, std::move(dependencies));

  // The draft panel's form: no application, no module.
  ModuleRecipeView draft(module.recipe, ModuleRecipeViewOptions{.interactive = true});
  EXPECT_EQ(made, 0) << "a draft never reaches a shared runtime";

  // The application and the id of a module in its document go together here. They are what sets
  // this view apart from the draft above, which has the same recipe.
  ModuleRecipeViewOptions installedOptions{.interactive = true, .crawlerApp = &model(), .installedModuleID = module.id};
  installedOptions.ink = QColor(240, 230, 200);
  ModuleRecipeView window(module.recipe, installedOptions);
  EXPECT_EQ(made, 1);
  ASSERT_EQ(window.findChildren<ModuleProgramView*>().size(), 1);
  EXPECT_NE(window.findChildren<ModuleProgramView*>()[0]->canvas(), nullptr);
  ASSERT_EQ(window.findChildren<ModuleCrawlerControls*>().size(), 1);
  // The crawler's texts in the card's ink, a new ink taken in place.
  QPointer<ModuleCrawlerControls> controls = window.findChildren<ModuleCrawlerControls*>()[0];
  EXPECT_EQ(controls->palette().color(QPalette::WindowText), installedOptions.ink);
  window.setInk(QColor(20, 20, 20));
  settle();
  // The QPointer turns null when the widget is deleted. Still being set, it shows that the ink
  // reached the existing controls and that they were not rebuilt.
  ASSERT_TRUE(controls);
  EXPECT_EQ(controls->palette().color(QPalette::WindowText), QColor(20, 20, 20));
  installedOptions.compact = true;
  ModuleRecipeView card(module.recipe, installedOptions);
  EXPECT_EQ(card.findChildren<ModuleCrawlerControls*>().size(), 1) << "the crawler's controls in both forms";
  // The window is still open while the card shows the same module, and the count has not moved:
  // the second view caused no second runtime.
  EXPECT_EQ(made, 1);
}

// The using declaration makes setContrast callable from the tests, so they can switch the contrast
// without touching a desktop setting.
class FakeContrast final : public DesktopContrast {
 public:
  using DesktopContrast::setContrast;
};

// A 3D program wears the desktop's increased contrast (its ink the accent
// blended towards the card's ink by 0.45, even on a dark wallpaper), and a
// switch while it is shown reaches the same view.
TEST_F(HostedPreview, AnInstalledProgramFollowsTheDesktopsContrast) {
  ModuleCreatorModel::Dependencies dependencies;
  installModuleProgramChecks(dependencies.checks);
  dependencies.runtimeMakers.makeProgramRuntime = makeModuleProgramRuntime;
  ModuleCreatorDocument document;
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = orbitalSurveySample();
  document.installed = {module};
  creatorWith(document, false, std::move(dependencies));

  // The test and the view's options share this one object, so a later switch here is seen by the
  // view. It is set to increased before the view is built, which makes the first ink check cover
  // the starting state and not a change.
  auto contrast = std::make_shared<FakeContrast>();
  contrast->setContrast(ColorSchemeContrast::increased);
  ModuleRecipeViewOptions options{.interactive = true, .crawlerApp = &model(), .installedModuleID = module.id};
  options.ink = QColor(240, 230, 200);  // a dark wallpaper's
  options.contrast = contrast;
  ModuleRecipeView window(module.recipe, options);
  QPointer<ModuleProgramView> view = window.findChild<ModuleProgramView*>();
  ASSERT_TRUE(view && view->canvas());
  const QColor accent = appThemeColor(model());
  const QColor increased = moduleBlendedColor(accent, options.ink, 0.45);
  // Were the two colours equal, the ink checks would pass whatever the contrast did.
  ASSERT_NE(increased, accent);
  EXPECT_EQ(view->canvas()->ink(), increased);

  // The view starts at increased contrast, so standard comes first: each of the two steps is then
  // a real change, once down and once up.
  for (const auto [now, ink] : {std::pair{ColorSchemeContrast::standard, accent},
                                std::pair{ColorSchemeContrast::increased, increased}}) {
    contrast->setContrast(now);
    settle();
    ASSERT_TRUE(view) << "the program's view was made anew";
    EXPECT_EQ(view->canvas()->ink(), ink) << (now == ColorSchemeContrast::increased);
  }
}

// A draft's program preview is drawn as the card around it: its ink, its
// text size and the desktop's contrast, and later changes of the text size
// or contrast reach the preview that is open.
TEST_F(HostedPreview, ADraftsProgramPreviewWearsTheCardsLook) {
  auto contrast = std::make_shared<FakeContrast>();
  ModuleRecipeViewOptions options{.interactive = true};
  options.accent = QColor(10, 132, 255);
  options.ink = QColor(20, 20, 20);  // a light wallpaper's
  options.fontScale = scale(AppFontSize::small);
  options.contrast = contrast;
  ModuleRecipeView draft(orbitalSurveySample(), options);
  QPointer<ModuleProgramPreview> preview = draft.findChild<ModuleProgramPreview*>();
  ASSERT_TRUE(preview && preview->view().canvas());
  // Collects the labels anew at each call and reads preview by reference, so after preview is
  // pointed at another widget below it returns that widget's labels. Empty labels and the fault
  // label are left out of the colour check.
  const auto texts = [&] {
    QList<QLabel*> shown;
    for (auto* label : preview->view().findChildren<QLabel*>())
      if (!label->text().isEmpty() && label != preview->view().faultLabel()) shown << label;
    return shown;
  };
  // Without this an empty list would let the loop below pass with nothing checked.
  ASSERT_FALSE(texts().isEmpty());
  // rgb() ignores the alpha, so a label drawn at a weaker strength of the same ink still matches.
  for (const QLabel* label : texts())
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb(), options.ink.rgb()) << label->text().toStdString();
  // The ink blend has three cases in this test: a dark ink takes the accent 0.4 of the way towards
  // it, increased contrast raises that to 0.45, and a light ink at standard contrast leaves the
  // accent as it is.
  EXPECT_EQ(preview->view().canvas()->ink(), moduleBlendedColor(options.accent, options.ink, 0.4));

  // A second draft without a font scale gives the button's unscaled size to measure against.
  ModuleRecipeView standard(orbitalSurveySample(), ModuleRecipeViewOptions{.interactive = true});
  auto* standardPreview = standard.findChild<ModuleProgramPreview*>();
  ASSERT_NE(standardPreview, nullptr);
  QPushButton* reset = preview->view().resetButton();
  const double smallPoints = reset->font().pointSizeF();
  EXPECT_NEAR(smallPoints, standardPreview->view().resetButton()->font().pointSizeF() * scale(AppFontSize::small),
              0.01);
  draft.setFontScale(scale(AppFontSize::extraLarge));
  settle();
  ASSERT_TRUE(preview) << "a new text size reaches the open preview";
  // smallPoints already contains the small factor, so that is divided out before the new one
  // applies. If the factors were 0.9 and 1.2, a button of 9 points would have to become 12.
  EXPECT_NEAR(reset->font().pointSizeF(), smallPoints * scale(AppFontSize::extraLarge) / scale(AppFontSize::small),
              0.01);
  EXPECT_FALSE(reset->isEnabled());

  contrast->setContrast(ColorSchemeContrast::increased);
  settle();
  ASSERT_TRUE(preview) << "so does a new contrast";
  EXPECT_EQ(preview->view().canvas()->ink(), moduleBlendedColor(options.accent, options.ink, 0.45));

  // A dark wallpaper's light ink: the plain accent at standard contrast.
  contrast->setContrast(ColorSchemeContrast::standard);
  draft.setInk(QColor(240, 230, 200));
  settle();
  // The preview is looked up again because this test does not require a new ink to keep the same
  // widget, as it does for the text size and the contrast.
  preview = draft.findChild<ModuleProgramPreview*>();
  ASSERT_TRUE(preview && preview->view().canvas());
  EXPECT_EQ(preview->view().canvas()->ink(), options.accent);
  for (const QLabel* label : texts())
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb(), QColor(240, 230, 200).rgb());
}

TEST_F(HostedPreview, AHostedViewStaysUntilItsIdentityChanges) {
  int made = 0;
  // Registers a simple label as the view of this component kind. The identity comes from
  // connectionViewIdentity, so the test exercises the real rule for when a view is replaced, and
  // only the widget is made up.
  registerHostedComponentView(ModuleComponentKind::remoteValue,
                              {[](const HostedComponentContext& c) { return connectionViewIdentity(c.component); },
                               [&made](const HostedComponentContext&, QWidget* parent) -> QWidget* {
                                 ++made;
                                 auto* view = new QLabel(QStringLiteral("connection"), parent);
                                 view->setObjectName(QStringLiteral("hostedConnection"));
                                 return view;
                               }});
  ModuleRecipe recipe;
  recipe.schemaVersion = 3;
  recipe.name = QStringLiteral("Status");
  ModuleRecipe::Component value(u"remoteValue", 100);
  value.id = QStringLiteral("status");
  value.title = QStringLiteral("Status");
  value.connection = ModuleRecipe::Connection{QStringLiteral("https://example.com/a"), QStringLiteral("/v"), {}, false};
  recipe.components = {value};
  ModuleRecipeView view(recipe, {});
  auto* first = view.findChild<QLabel*>(QStringLiteral("hostedConnection"));
  ASSERT_NE(first, nullptr);

  // The title is no part of the identity: the text around the hosted view changes while the view
  // itself stays.
  recipe.components[0].title = QStringLiteral("Service status");
  view.setRecipe(recipe);
  settle();
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("hostedConnection")), first);
  EXPECT_TRUE(showsText(view, QStringLiteral("Service status")));
  // Equal pointers alone could mislead, because a new label might be given the address of a
  // deleted one. The count rules that out.
  EXPECT_EQ(made, 1);

  // The address of the connection is part of the identity, so this change makes a second view, and
  // the first must be gone afterwards.
  recipe.components[0].connection->url = QStringLiteral("https://example.com/b");
  view.setRecipe(recipe);
  settle();
  EXPECT_EQ(made, 2);
  EXPECT_EQ(view.findChildren<QLabel*>(QStringLiteral("hostedConnection")).size(), 1);
  // Replaces the test's registration with an empty one. Its factory holds a reference to made,
  // which ends with this test.
  registerHostedComponentView(ModuleComponentKind::remoteValue, {});
}

}  // namespace
}  // namespace OrvantaTest
