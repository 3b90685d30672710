// The library operations: installing the draft within the limit, the value
// carry-over, store installs and restores, removal and clearing the project.
#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/creator/ModuleRecipeValues.h"
#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"

namespace OrvantaTest {
namespace {

using Orvanta::CreatedModule;
using Orvanta::ModuleComponentKind;
using Orvanta::ModuleCreatorDocument;
using Orvanta::ModuleRecipe;
using Orvanta::ModuleStoreDownload;
using Orvanta::ModuleStoreOrigin;
using Component = ModuleRecipe::Component;

// The value is assigned after construction with no check here, so cases can start from a negative
// count such as -2.
Component counter(const char* id, double value, double maximum) {
  Component made(u"counter", maximum);
  made.id = QString::fromLatin1(id);
  made.title = QStringLiteral("Count");
  made.value = value;
  return made;
}

Component checklist(const char* id, QList<ModuleRecipe::Item> items) {
  Component made(u"checklist", 100);
  made.id = QString::fromLatin1(id);
  made.title = QStringLiteral("List");
  made.items = std::move(items);
  return made;
}

// The component id is the same for each call, so an old and a revised program match by id and only
// the mode can keep them apart. The range is not checked, which lets a case use a minimum above
// its maximum. The score is variable 0 and the lives are variable 1.
Component interactive(const char* mode, double value, double minimum, double maximum) {
  Component made(u"interactive", 100);
  made.id = QStringLiteral("game");
  made.title = QStringLiteral("Game");
  made.program = Json{{"mode", mode},
                      {"variables", Json::array({Json{{"id", "score"}, {"value", value}, {"minimum", minimum},
                                                      {"maximum", maximum}},
                                                 Json{{"id", "lives"}, {"value", 3}, {"minimum", 0}, {"maximum", 9}}})}};
  return made;
}

ModuleRecipe recipeOf(QList<Component> components, const char* name = "Tally") {
  ModuleRecipe recipe;
  recipe.schemaVersion = 6;
  recipe.name = QString::fromLatin1(name);
  recipe.summary = QStringLiteral("Counts things.");
  recipe.components = std::move(components);
  return recipe;
}

// Needs a component with a program and an index that exists in it: 0 reads the score that
// interactive() writes first.
double variable(const Component& component, int index) {
  return (*component.program)["variables"][index]["value"].get<double>();
}

TEST(RecipeCarryOver, CarriesEnteredValuesOnly) {
  struct Case {
    const char* name;
    Component old;
    Component revised;
    std::function<void(const Component&)> expect;
  };
  // Program values are raised to the minimum first and then cut to the maximum. 80 in 0 to 50
  // gives 50, 2 in 10 to 50 gives 10, and 2 in 30 to 25 goes up to 30 and then down to 25; the
  // other order would end at 30. Counters are only capped from above, so 7 becomes 5 but -2 stays.
  const std::vector<Case> cases = {
      {"counter capped at the new maximum", counter("c", 7, 10), counter("c", 0, 5),
       [](const Component& c) { EXPECT_EQ(c.value, 5); }},
      {"negative counter kept", counter("c", -2, 10), counter("c", 4, 5),
       [](const Component& c) { EXPECT_EQ(c.value, -2); }},
      {"same id, other kind: nothing", checklist("c", {}), counter("c", 4, 5),
       [](const Component& c) { EXPECT_EQ(c.value, 4); }},
      {"program clamped into the new range", interactive("game", 80, 0, 100), interactive("game", 1, 0, 50),
       [](const Component& c) { EXPECT_EQ(variable(c, 0), 50); }},
      {"program raised to its minimum", interactive("game", 2, 0, 100), interactive("game", 20, 10, 50),
       [](const Component& c) { EXPECT_EQ(variable(c, 0), 10); }},
      {"minimum above maximum ends at the maximum", interactive("game", 2, 0, 100), interactive("game", 20, 30, 25),
       [](const Component& c) { EXPECT_EQ(variable(c, 0), 25); }},
      {"other mode carries nothing", interactive("app", 80, 0, 100), interactive("game", 1, 0, 50),
       [](const Component& c) { EXPECT_EQ(variable(c, 0), 1); }},
      {"tick kept under a new label, dropped items not carried",
       checklist("c", {{QStringLiteral("a"), QStringLiteral("Old"), true}, {QStringLiteral("gone"), QStringLiteral("X"), true}}),
       checklist("c", {{QStringLiteral("a"), QStringLiteral("New"), false}, {QStringLiteral("b"), QStringLiteral("B"), false}}),
       [](const Component& c) {
         // Items are matched by id: "a" keeps its tick though its label changed. Labels and the
         // set of items come from the revision, so "b" starts unticked and "gone" does not return.
         EXPECT_TRUE(c.items[0].completed);
         EXPECT_EQ(c.items[0].label, QStringLiteral("New"));
         EXPECT_FALSE(c.items[1].completed);
         EXPECT_EQ(c.items.size(), 2);
       }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // A same-id component of another kind first is passed over.
    Component decoy(u"text", 100);
    decoy.id = test.revised.id;
    // The decoy stands before the real old component with the same id. A search by id alone would
    // stop there and carry nothing, leaving the first case at 0 instead of 5.
    const auto carried = Orvanta::carryingValues(recipeOf({test.revised}), {decoy, test.old});
    ASSERT_EQ(carried.components.size(), 1);
    test.expect(carried.components[0]);
    EXPECT_EQ(carried.components[0].title, test.revised.title);
  }
}

TEST(RecipeInteraction, CountersStepByOneWithinRangeAndChecklistsToggle) {
  auto recipe = recipeOf({counter("c", 5, 5), counter("z", 0, 5),
                          checklist("l", {{QStringLiteral("a"), QStringLiteral("A"), false}})});
  // The counter starts at its maximum of 5, so no step may move it: not a whole one, not a larger
  // or fractional one, and not zero.
  for (double step : {1.0, 2.0, 0.5, 0.0}) Orvanta::applyInteraction(recipe, QStringLiteral("c"), std::nullopt, step);
  EXPECT_EQ(recipe.components[0].value, 5);
  // Stepping down stops at 0, although carrying values over keeps a count that is already
  // negative.
  Orvanta::applyInteraction(recipe, QStringLiteral("z"), std::nullopt, -1);
  EXPECT_EQ(recipe.components[1].value, 0);
  // An unknown item id changes nothing; it does not fall back to the first item.
  Orvanta::applyInteraction(recipe, QStringLiteral("l"), QStringLiteral("nope"), 1);
  EXPECT_FALSE(recipe.components[2].items[0].completed);
  Orvanta::applyInteraction(recipe, QStringLiteral("l"), QStringLiteral("a"), 1);
  EXPECT_TRUE(recipe.components[2].items[0].completed);
}

class CreatorOperations : public CreatorModelFixture {
 protected:
  // Opens a store of its own on each call, so comparing with document() checks what was saved. The
  // result is dereferenced at once, so a library.json that loads must already exist.
  ModuleCreatorDocument stored() {
    const Orvanta::ModuleCreatorStorage store(folder(), permissiveChecks());
    return *store.loadDocument("library.json");
  }
};

TEST_F(CreatorOperations, InstallingTheDraftAddsOnceThenRevises) {
  auto model = loadedModel();
  finish(model->installDraft());
  EXPECT_FALSE(model->error());
  EXPECT_TRUE(eventuallyExists("library.json"));

  finish(model->setDraft(recipeOf({counter("c", 7, 10)})));
  finish(model->installDraft());
  ASSERT_EQ(model->document().installed.size(), 1);
  const auto id = model->document().installed[0].id;
  // Installing makes the new module the edited one. That link is what turns the next
  // installDraft() into a revision in place instead of a second module.
  EXPECT_EQ(model->document().editingID, id);
  EXPECT_FALSE(model->document().installed[0].desktopSide);

  // The user counts to 8; the revision's maximum is 5.
  finish(model->recordInteraction(QStringLiteral("c"), std::nullopt, id, 1));
  // The revision brings its own value of 0, which must lose to the user's count: 7 at install, 8
  // after one step, then cut to the new maximum of 5.
  auto revision = recipeOf({counter("c", 0, 5)}, "Tally two");
  finish(model->setDraft(revision));
  finish(model->installDraft());
  ASSERT_EQ(model->document().installed.size(), 1);
  const auto& revised = model->document().installed[0];
  EXPECT_EQ(revised.id, id);
  EXPECT_EQ(revised.recipe.name, QStringLiteral("Tally two"));
  EXPECT_EQ(revised.recipe.components[0].value, 5);
  // The previous recipe keeps the count as it stood when it was replaced, 8, and not the 7 it was
  // installed with. The cap of 5 touches only the new recipe.
  EXPECT_EQ(revised.previous->components[0].value, 8);
  EXPECT_EQ(stored(), model->document());
}

TEST_F(CreatorOperations, TheFifthModuleIsRefusedWhileRevisionsStillInstall) {
  auto document = sampleLibrary(4);
  // Without an edited id the draft counts as a new module, so installing it would make five. With
  // the id left in place it would be a revision and pass the limit.
  document.editingID.reset();
  storeLibrary(document);
  auto model = loadedModel();
  const auto before = model->document();
  finish(model->installDraft());
  EXPECT_EQ(model->error(), QStringLiteral("Prototype limit: four installed modules. Remove one first."));
  // The refusal comes without a trace: the draft and all four modules are as before.
  EXPECT_EQ(model->document(), before);
  EXPECT_FALSE(model->isBusy());

  finish(model->editModule(before.installed[2].id));
  EXPECT_EQ(model->document().editingID, before.installed[2].id);
  finish(model->installDraft());
  // The streamed text is evaluated only when the check fails, and that is just when error() holds
  // a value to dereference.
  EXPECT_FALSE(model->error()) << model->error()->toStdString();
  EXPECT_EQ(model->document().installed.size(), 4);
  // The draft replaced the module at its own position, 2, and the recipe it had is kept as the
  // previous one.
  EXPECT_TRUE(model->document().installed[2].previous);

  // Removing the revised module turns the draft into a new one.
  finish(model->removeModule(before.installed[2].id));
  EXPECT_FALSE(model->document().editingID);
  finish(model->installDraft());
  ASSERT_EQ(model->document().installed.size(), 4);
  // Three modules were left after the removal, so the draft is appended at index 3 and becomes the
  // edited module.
  EXPECT_EQ(model->document().editingID, model->document().installed[3].id);
}

TEST_F(CreatorOperations, RevisingAStoreModuleMarksItsOriginModified) {
  auto document = sampleLibrary(1);
  // The fields are the listing, its revision and whether the module was modified locally. The
  // sample's draft must be editing this module, or installing it would add another one.
  const ModuleStoreOrigin origin{QUuid::createUuid(), 3, false};
  document.installed[0].storeOrigin = origin;
  storeLibrary(document);
  auto model = loadedModel();
  finish(model->installDraft());
  const auto& module = model->document().installed[0];
  EXPECT_EQ(module.previousStoreOrigin, origin);
  // A local revision keeps the listing and revision number and only sets the modified flag. The
  // parentheses are needed because the macro would otherwise split its arguments at the commas
  // inside the braces.
  EXPECT_EQ(module.storeOrigin, (ModuleStoreOrigin{origin.listingID, 3, true}));
}

TEST_F(CreatorOperations, StoreDownloadsInstallNewerRevisionsOnly) {
  auto model = loadedModel();
  const QUuid listing = QUuid::createUuid();
  const auto text = [](const ModuleRecipe& recipe) { return QString::fromStdString(*Orvanta::writeModuleRecipe(recipe)); };
  // Turns a result into text, with an empty string for success, and checks after each call that
  // the model is idle again, whether the install worked or not.
  const auto install = [&](std::int64_t revision, QString recipe) {
    auto done = finish(model->installStoreDownload(ModuleStoreDownload{listing, revision, std::move(recipe)}));
    EXPECT_FALSE(model->isBusy());
    return done ? QString() : done.error().message;
  };
  // Both texts are broken JSON, yet the errors differ: the revision number is checked before the
  // recipe is parsed.
  EXPECT_EQ(install(0, QStringLiteral("{not json")), QStringLiteral("Invalid module revision."));
  EXPECT_EQ(install(1, QStringLiteral("{not json")), QStringLiteral("The recipe is not valid JSON."));
  EXPECT_EQ(install(2, text(recipeOf({counter("c", 8, 10)}))), QString());
  // This reference is read again after later installs and restores, so it relies on the model
  // updating the same document object instead of handing out copies.
  const auto& installed = model->document().installed;
  ASSERT_EQ(installed.size(), 1);
  EXPECT_EQ(installed[0].storeOrigin, (ModuleStoreOrigin{listing, 2, false}));
  EXPECT_TRUE(installed[0].visible);
  // Being equal to the installed revision 2 or older than it is refused with the same text.
  for (std::int64_t revision : {2, 1}) {
    EXPECT_EQ(install(revision, text(recipeOf({counter("c", 1, 10)}))), QStringLiteral("This revision is already installed."));
  }
  // The update's own value is 0, but the installed count of 8 is carried over and cut to the new
  // maximum of 6.
  EXPECT_EQ(install(3, text(recipeOf({counter("c", 0, 6)}, "Tally three"))), QString());
  EXPECT_EQ(installed[0].recipe.components[0].value, 6);
  EXPECT_EQ(installed[0].previousStoreOrigin, (ModuleStoreOrigin{listing, 2, false}));

  // Restore brings the old recipe back with today's value, twice returns.
  finish(model->restorePrevious(installed[0].id));
  EXPECT_EQ(installed[0].recipe.name, QStringLiteral("Tally"));
  // The old recipe was put away with 8 and allows up to 10, so 6 can only come from the module in
  // use just before the restore.
  EXPECT_EQ(installed[0].recipe.components[0].value, 6);
  EXPECT_EQ(installed[0].storeOrigin->revision, 2);
  // Restoring swaps the current and previous recipes together with their store origins, so a
  // second restore leads back to revision 3.
  finish(model->restorePrevious(installed[0].id));
  EXPECT_EQ(installed[0].recipe.name, QStringLiteral("Tally three"));
  EXPECT_EQ(installed[0].storeOrigin->revision, 3);
  EXPECT_EQ(stored(), model->document());
}

TEST_F(CreatorOperations, FourModulesRefuseANewListingButTakeAnUpdate) {
  auto document = sampleLibrary(4);
  const QUuid listing = QUuid::createUuid();
  // Marked as modified and at revision 1: a local change does not block the update to revision 2.
  document.installed[1].storeOrigin = ModuleStoreOrigin{listing, 1, true};
  storeLibrary(document);
  auto model = loadedModel();
  const QString recipe = QString::fromStdString(*Orvanta::writeModuleRecipe(Orvanta::sampleRecipe(2)));
  auto added = finish(model->installStoreDownload({QUuid::createUuid(), 1, recipe}));
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message, QStringLiteral("Remove a local module before installing another. The current limit is four."));
  // The listing id matches an installed module, so this one is replaced and the count stays at
  // four. The call before used a fresh id and would have needed a fifth place.
  EXPECT_TRUE(finish(model->installStoreDownload({listing, 2, recipe})));
  EXPECT_EQ(model->document().installed[1].recipe, Orvanta::sampleRecipe(2));
}

TEST_F(CreatorOperations, RemovalClearsTheEditedIDAndDeletesTokensOnlyOnceRemoved) {
  storeLibrary(sampleLibrary(2));
  QList<QUuid> tokensRemoved;
  auto model = loadedModel([&](Orvanta::ModuleCreatorModel::Dependencies& d) {
    // Records the ids it is called with, which makes it visible whether and for which module the
    // model deletes tokens.
    d.removeConnectionTokens = [&](QUuid id) -> QCoro::Task<void> {
      tokensRemoved.append(id);
      co_return;
    };
  });
  // The ids are taken before the removal because positions shift: the second module moves to index
  // 0 once the first is gone.
  const auto first = model->document().installed[0].id;
  const auto second = model->document().installed[1].id;
  // Busy: nothing happens, the tokens stay.
  commitGate = std::make_shared<Gate>();
  // This commit is held at the gate and keeps the model busy. It is also a real change, so its
  // draft must be there after the gate opens and must outlive the removal below.
  auto holding = model->setDraft(Orvanta::sampleRecipe(1));
  spin();
  ASSERT_TRUE(model->isBusy());
  finish(model->removeModule(first));
  EXPECT_TRUE(tokensRemoved.isEmpty());
  commitGate->open();
  finish(std::move(holding));
  // Without this reset, later commits would still go through the gate of the finished step.
  commitGate.reset();

  finish(model->removeModule(first));
  EXPECT_EQ(tokensRemoved, QList<QUuid>{first});
  ASSERT_EQ(model->document().installed.size(), 1);
  EXPECT_EQ(model->document().installed[0].id, second);
  EXPECT_FALSE(model->document().editingID);
  EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(1));
}

TEST_F(CreatorOperations, ClearingTheProjectKeepsInstalledModules) {
  storeLibrary(sampleLibrary(4));
  auto model = loadedModel();
  finish(model->checkDraftLocally());  // leaves a stored report
  ASSERT_TRUE(model->localTest());
  ASSERT_TRUE(exists("local-test.json"));
  // Messages and a prompt are filled in first, since the checks for emptiness would otherwise pass
  // without any clearing.
  model->appendMessage(Orvanta::AIChatMessage::Role::user, QStringLiteral("hello"));
  model->setPrompt(QStringLiteral("draft text"));
  const auto installed = model->document().installed;
  // The second round clears a project that is already empty and must end the same way, without an
  // error for the missing report.
  for (int round = 0; round < 2; ++round) {
    finish(model->clearProject());
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->document().installed, installed);
    EXPECT_FALSE(model->document().draft);
    EXPECT_FALSE(model->document().editingID);
    EXPECT_TRUE(model->messages().isEmpty());
    EXPECT_TRUE(model->prompt().isEmpty());
    EXPECT_TRUE(model->notice().isEmpty());
    EXPECT_FALSE(model->localTest());
    EXPECT_FALSE(exists("local-test.json"));
  }
  EXPECT_EQ(stored(), model->document());
}

TEST_F(CreatorOperations, OperationsDoNothingInSafeMode) {
  storeLibrary(sampleLibrary(2));
  auto crashed = makeModel();
  // The marker is written after construction but before the load, as it is the load that looks for
  // it. The file is empty here and holds text in other tests: its presence counts, not its
  // contents.
  write("session.active", "");
  finish(crashed->loadLibraryIfNeeded(true));
  ASSERT_TRUE(crashed->isSafeMode());
  const auto before = crashed->document();
  crashed->setPrompt(QStringLiteral("kept"));
  finish(crashed->clearProject());
  finish(crashed->installDraft());
  finish(crashed->removeModule(before.installed[0].id));
  EXPECT_EQ(crashed->document(), before);
  EXPECT_EQ(crashed->prompt(), QStringLiteral("kept"));
  EXPECT_FALSE(crashed->error());
  // The empty recipe is not what gets refused. Availability is checked first, and unlike the three
  // calls above, which do nothing silently, a store install returns an error.
  auto refused = finish(crashed->installStoreDownload({QUuid::createUuid(), 1, QString()}));
  EXPECT_EQ(refused.error().message, QStringLiteral("The module library is busy or unavailable."));
}

}  // namespace
}  // namespace OrvantaTest
