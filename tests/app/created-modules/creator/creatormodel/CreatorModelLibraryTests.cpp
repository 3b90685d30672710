// Commits and the runtimes that follow them, library edits, the recovery
// choices and the creator mode.
#include "app/created-modules/creator/ModuleRecipeSamples.h"
#include "app/created-modules/programs/ModuleProgramRuntime.h"
#include "app/created-modules/programs/ModuleProgramSectionCheck.h"
#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"

namespace OrvantaTest {
namespace {

using Orvanta::CreatedModule;
using Orvanta::ModuleCreatorDocument;
using Orvanta::ModuleComponentKind;
using Orvanta::ModuleRecipe;

// A module with a program, a native engine, a tracker and a data explorer
// without a connection.
CreatedModule liveModule() {
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe.schemaVersion = 9;
  module.recipe.name = QStringLiteral("Live");
  module.recipe.summary = QStringLiteral("Live parts.");
  ModuleRecipe::Component program(u"interactive", 100);
  program.id = QStringLiteral("game");
  program.title = QStringLiteral("Game");
  program.program = Json{{"mode", "game"}};
  ModuleRecipe::Component engine(u"nativeEngine", 100);
  engine.id = QStringLiteral("synth");
  engine.title = QStringLiteral("Synth");
  engine.native = Json{{"kind", "instrument"}};
  ModuleRecipe::Component tracker(u"tracker", 100);
  tracker.id = QStringLiteral("price");
  tracker.title = QStringLiteral("Price");
  tracker.tracking = Orvanta::ModuleTracker{QStringLiteral("gold price"), 60};
  ModuleRecipe::Component explorer(u"dataExplorer", 100);
  explorer.id = QStringLiteral("data");
  explorer.title = QStringLiteral("Data");
  explorer.explorer = Json::object();
  // Tests address these by position: 0 is the program, 1 the engine, 2 the tracker and 3 the
  // explorer.
  module.recipe.components = {program, engine, tracker, explorer};
  return module;
}

using CreatorLibrary = CreatorModelFixture;

// Commit cleans the document before storing it: an engine state survives if it belongs to an
// engine of the recipe and passes its check.
TEST_F(CreatorLibrary, CommitPrunesEngineStatesAndWritesFirst) {
  auto model = loadedModel();
  auto module = liveModule();
  // This state names no kind, which the permissive check accepts for any engine.
  module.engineStates = std::map<QString, Json>{{QStringLiteral("synth"), Json{{"fits", true}}}};
  auto orphan = module;
  orphan.id = QUuid::createUuid();
  // "game" is the id of the program component, so no engine owns this state and it is dropped.
  orphan.engineStates = std::map<QString, Json>{{QStringLiteral("game"), Json{{"fits", true}}}};
  auto unfit = module;
  unfit.id = QUuid::createUuid();
  // The owner exists here, but the state says that it does not fit.
  unfit.engineStates = std::map<QString, Json>{{QStringLiteral("synth"), Json{{"fits", false}}}};
  ModuleCreatorDocument document;
  document.installed = {module, orphan, unfit};
  ASSERT_TRUE(finish(model->commit(document)));
  const auto& installed = model->document().installed;
  EXPECT_EQ(installed[0].engineStates->size(), 1u);
  // Dropping the last entry leaves an empty map, not an absent one.
  EXPECT_TRUE(installed[1].engineStates->empty());
  EXPECT_TRUE(installed[2].engineStates->empty());
  const Orvanta::ModuleCreatorStorage store(folder(), permissiveChecks());
  // Read back through a second store: what is on disk must equal the cleaned document, not the one
  // passed in.
  EXPECT_EQ(*store.loadDocument("library.json"), model->document());
  // The tracker's cache stays; the explorer without a connection has none.
  ASSERT_FALSE(prunedKeeping.empty());
  // Three modules with one tracker each make three keys, since a key joins the module's id with
  // the component's.
  EXPECT_EQ(prunedKeeping.back().size(), 3);
  EXPECT_TRUE(prunedKeeping.back().contains(Orvanta::ModuleCreatorModel::runtimeKey(module.id, QStringLiteral("price"))));
}

// Takes one module through being shown, hidden, changed and badly edited, and checks after each
// commit which runtimes are kept, stopped or dropped.
TEST_F(CreatorLibrary, RuntimesFollowTheCommittedLibrary) {
  auto model = loadedModel();
  const auto module = liveModule();
  ModuleCreatorDocument document;
  document.installed = {module};
  ASSERT_TRUE(finish(model->commit(document)));
  const auto& components = module.recipe.components;
  auto program = model->programRuntime(module.id, *components[0].program);
  ASSERT_TRUE(program);
  // Asking again returns the same runtime, so a program keeps its progress when its view is
  // rebuilt.
  EXPECT_EQ(model->programRuntime(module.id, *components[0].program), program);
  program->setRunning(true);
  // The cast holds because the fixture's maker creates nothing but FakeTrackerRuntime.
  auto tracker = std::static_pointer_cast<FakeTrackerRuntime>(model->trackerRuntime(module.id, components[2]));
  ASSERT_TRUE(tracker);
  // An explorer without a connection has nothing to fetch, so it gets no runtime.
  EXPECT_FALSE(model->trackerRuntime(module.id, components[3]));
  const QString nativeKey = Orvanta::ModuleCreatorModel::runtimeKey(module.id, QStringLiteral("synth"));
  auto native = std::make_shared<FakeNativeRuntime>(*components[1].native);
  // Placed in the model's own map under the key it uses for this component, so the next commit
  // finds the engine as if it had been started.
  model->nativeRuntimes()[nativeKey] = native;

  // Hidden: the program pauses and stays, the engine stops, the tracker stays.
  document.installed[0].visible = false;
  // The runtime is paused by the commit itself; the test does not touch it after setting it
  // running.
  ASSERT_TRUE(finish(model->commit(document)));
  EXPECT_FALSE(program->running());
  EXPECT_EQ(model->programRuntimes().size(), 1u);
  EXPECT_EQ(native->stops, 1);
  EXPECT_TRUE(model->nativeRuntimes().empty());
  EXPECT_FALSE(tracker->invalidated);

  // A changed program or tracker gives fresh runtimes.
  document.installed[0].visible = true;
  // The component keeps its id, so the change has to be noticed by comparing contents and not
  // keys.
  document.installed[0].recipe.components[0].program = Json{{"mode", "app"}};
  // A new title alone is enough to retire the tracker's runtime.
  document.installed[0].recipe.components[2].title = QStringLiteral("Gold");
  ASSERT_TRUE(finish(model->commit(document)));
  EXPECT_TRUE(model->programRuntimes().empty());
  EXPECT_TRUE(tracker->invalidated);
  // module still holds the earlier program, which is no longer the committed one, so no runtime is
  // made for it.
  EXPECT_FALSE(model->programRuntime(module.id, *components[0].program));

  // A failed write changes nothing.
  auto broken = document;
  // A recipe without a name cannot be stored, which makes the commit fail.
  broken.installed[0].recipe.name.clear();
  // Made beforehand so that there is a runtime the failed commit could wrongly remove.
  auto fresh = model->programRuntime(module.id, *document.installed[0].recipe.components[0].program);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(finish(model->commit(broken)));
  // The model still shows the last stored document, not the refused one.
  EXPECT_EQ(model->document(), document);
  EXPECT_EQ(model->programRuntimes().size(), 1u);

  // A program that fails its check gets no runtime; the old one stays.
  EXPECT_FALSE(model->programRuntime(module.id, Json{{"broken", true}}));
  EXPECT_EQ(model->programRuntimes().size(), 1u);
}

// Replaces the fakes for programs with the application's own check and maker, to show that the two
// agree on a recipe that ships as a sample.
TEST_F(CreatorLibrary, TheApplicationsProgramChecksAndMakerRunAnInstalledSample) {
  auto model = loadedModel([](Orvanta::ModuleCreatorModel::Dependencies& made) {
    // Cleared first, so the permissive checks cannot let a program through in place of the real
    // ones.
    made.checks = {};
    Orvanta::installModuleProgramChecks(made.checks);
    made.runtimeMakers.makeProgramRuntime = Orvanta::makeModuleProgramRuntime;
  });
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe = Orvanta::sampleRecipe(6);
  ModuleCreatorDocument document;
  document.installed = {module};
  ASSERT_TRUE(finish(model->commit(document)));
  const auto& components = module.recipe.components;
  // Found by content, as the position of the program within the sample is not fixed here.
  const auto component = std::find_if(components.cbegin(), components.cend(),
                                      [](const ModuleRecipe::Component& c) { return c.program.has_value(); });
  ASSERT_NE(component, components.cend());
  auto runtime = model->programRuntime(module.id, *component->program);
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->program(), *component->program);
  // Tells the application's runtime from the fixture's fake, which would also return the right
  // program.
  EXPECT_NE(dynamic_cast<Orvanta::ModuleProgramRuntime*>(runtime.get()), nullptr);
  EXPECT_EQ(model->programRuntime(module.id, *component->program), runtime);
  // A program that does not pass the programs' own check gets none.
  EXPECT_FALSE(model->programRuntime(module.id, Json{{"mode", "game"}}));
}

// The module has a program and an engine too, but the summary speaks of its trackers alone, in
// recipe order.
TEST_F(CreatorLibrary, TrackerSummaryHasASentencePerLiveComponent) {
  auto model = loadedModel();
  auto module = liveModule();
  auto second = module.recipe.components[2];
  // Runtimes are keyed by component id, so without a new id both trackers would share one.
  second.id = QStringLiteral("silver");
  second.title = QStringLiteral("Silver");
  module.recipe.components.append(second);
  ModuleCreatorDocument document;
  document.installed = {module};
  ASSERT_TRUE(finish(model->commit(document)));
  auto gold = std::static_pointer_cast<FakeTrackerRuntime>(model->trackerRuntime(module.id, module.recipe.components[2]));
  gold->cached = true;
  gold->paused = true;
  // With a cached value the sentence opens with "data loaded", and this status moves to the part
  // that needs attention. Silver has no cached value, so its status takes that first place
  // instead.
  gold->status_ = QStringLiteral("Daily search limit reached · refresh resumes later");
  EXPECT_EQ(finish(model->trackerSummary(module)),
            QStringLiteral("Price: data loaded; Every 30 minutes. Needs attention: Daily search limit reached · refresh "
                           "resumes later Silver: Waiting for the refresh interval; Every 30 minutes."));

  // Pausing reaches every tracker of the module.
  auto silver = std::static_pointer_cast<FakeTrackerRuntime>(model->trackerRuntime(module.id, second));
  // Reset first, so the check below proves the call paused it and not the setup above.
  gold->paused = false;
  finish(model->setTrackersPaused(module, true));
  EXPECT_TRUE(gold->paused);
  EXPECT_TRUE(silver->paused);
  finish(model->setTrackersPaused(module, false));
  EXPECT_FALSE(gold->paused);
  EXPECT_FALSE(silver->paused);
}

// Library edits share one gate: while the model is busy they do nothing, and afterwards they must
// release it again, even when the edit fails.
TEST_F(CreatorLibrary, EditsNeedAnAvailableLibrary) {
  auto model = loadedModel();
  model->setBusy(true);
  // Would set a draft if the model were not busy.
  finish(model->loadDailyHabitsExample());
  EXPECT_FALSE(model->document().draft);
  model->setBusy(false);

  finish(model->saveDocument([](ModuleCreatorDocument& d) { d.installed.append(installedSample(1)); }));
  ASSERT_EQ(model->document().installed.size(), 1);
  // Copied by value, since later edits replace the document it was read from.
  const auto id = model->document().installed.first().id;

  // A failing edit replaces the error and leaves the library alone.
  model->setError(QStringLiteral("Old"));
  // The failure comes from the edit function itself, so nothing reaches the commit.
  finish(model->editDocument([](ModuleCreatorDocument&) -> std::expected<void, Orvanta::ModuleCreatorError> {
    return std::unexpected(Orvanta::ModuleCreatorError::invalid(QStringLiteral("No.")));
  }));
  EXPECT_EQ(model->error(), QStringLiteral("No."));
  EXPECT_EQ(model->document().installed.size(), 1);
  // A failed edit must not leave the model busy, or later edits would be ignored.
  EXPECT_FALSE(model->isBusy());

  // Shown again: onboarding no longer holds it back.
  model->setOnboardingHiddenIDs({id});
  EXPECT_TRUE(model->desktopModules().isEmpty());
  // Showing a module that is already visible still has an effect: it removes the id from the
  // onboarding set.
  finish(model->setModuleVisible(true, id));
  EXPECT_FALSE(model->onboardingHiddenIDs().contains(id));
  EXPECT_EQ(model->desktopModules().size(), 1);
  finish(model->setModuleVisible(false, id));
  EXPECT_TRUE(model->desktopModules().isEmpty());

  // An example replaces the draft and ends a revision.
  finish(model->saveDocument([id](ModuleCreatorDocument& d) {
    d.draft = Orvanta::sampleRecipe(0);
    d.editingID = id;
  }));
  finish(model->loadMP3PlayerExample());
  EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(4));
  EXPECT_FALSE(model->document().editingID);
}

// A session marker found at start means the last run did not end cleanly, so the model opens in
// safe mode and waits for a choice.
TEST_F(CreatorLibrary, RecoveryChoices) {
  const auto crashed = sampleLibrary(2);
  storeLibrary(crashed);
  // Written before the model loads, as the load is what looks for it.
  write("session.active", "active");
  auto model = loadedModel();
  ASSERT_TRUE(model->isSafeMode());

  // Going back needs a healthy checkpoint and this folder has none, so the choice fails and safe
  // mode stays for another try.
  finish(model->restoreLibrary(false));
  EXPECT_EQ(model->error(), QStringLiteral("No healthy checkpoint is available yet. Start with optional modules "
                                           "disabled instead."));
  EXPECT_TRUE(model->isSafeMode());
  EXPECT_FALSE(model->isBusy());

  auto native = std::make_shared<FakeNativeRuntime>(Json::object());
  // The key belongs to no installed module, so the stop cannot come from following the library.
  model->nativeRuntimes()[QStringLiteral("x_y")] = native;
  // Being busy refuses the recovery, while the engines are silenced regardless.
  model->setBusy(true);
  finish(model->continueWithModulesOff());
  EXPECT_EQ(native->stops, 1);  // stopped even though nothing else happened
  EXPECT_TRUE(model->isSafeMode());
  model->setBusy(false);

  // Earlier steps may have changed the layout, so the count is compared with its value here.
  const int before = layoutChanges;
  finish(model->continueWithModulesOff());
  EXPECT_FALSE(model->isSafeMode());
  EXPECT_FALSE(model->error());
  EXPECT_EQ(model->notice(), QStringLiteral("Your modules are saved and turned off. You can add new modules now."));
  // Both modules remain in the library; they are turned off, not removed.
  EXPECT_EQ(model->document().installed.size(), 2);
  EXPECT_TRUE(model->desktopModules().isEmpty());
  EXPECT_FALSE(model->document().draft);
  EXPECT_EQ(layoutChanges, before + 1);
  // The marker stays until the next clean quit.
  EXPECT_TRUE(exists("session.active"));
  // The clean quit removes the marker, so the next start is not taken for a crash.
  finish(model->prepareForTermination());
  EXPECT_FALSE(exists("session.active"));
}

// Turning modules off needs a library that can be read and rewritten, so with a broken file the
// first choice fails and starting without modules is the way out.
TEST_F(CreatorLibrary, StartingWithoutModulesSetsAnUnreadableLibraryAside) {
  // Cut-off JSON, so the load fails in the parser before any recipe is checked.
  write("library.json", "{broken");
  auto model = loadedModel();
  ASSERT_TRUE(model->loadFailed());
  finish(model->continueWithModulesOff());
  EXPECT_EQ(model->error(),
            QStringLiteral("Your modules could not be opened. Please try again or open Creator tools for help."));
  EXPECT_TRUE(model->loadFailed());
  // true asks for a start without modules, which needs no checkpoint, unlike the false used in
  // RecoveryChoices.
  finish(model->restoreLibrary(true));
  EXPECT_FALSE(model->loadFailed());
  EXPECT_FALSE(model->isSafeMode());
  EXPECT_EQ(model->notice(), QStringLiteral("Recovered. The previous library is preserved separately."));
  // The unreadable text is kept byte for byte under another name, so nothing is lost by starting
  // over.
  EXPECT_EQ(read("quarantined-library.json"), "{broken");
  EXPECT_TRUE(model->isAvailable());
}

// The mode opens in two steps the first time, a request and then an acceptance, and a step taken
// out of turn is ignored.
TEST_F(CreatorLibrary, CreatorModeAndItsBetaNotice) {
  auto model = loadedModel();
  model->setBusy(true);
  model->requestCreatorMode();
  EXPECT_FALSE(model->showsBetaWarning());
  model->setBusy(false);
  // No warning is showing, so there is nothing to accept and the mode stays closed.
  model->acceptBetaWarning();
  EXPECT_FALSE(model->isCreatorMode());
  model->requestCreatorMode();
  EXPECT_TRUE(model->showsBetaWarning());
  EXPECT_FALSE(model->isCreatorMode());
  model->acceptBetaWarning();
  EXPECT_TRUE(model->isCreatorMode());
  EXPECT_FALSE(model->showsBetaWarning());
  model->leaveCreatorMode();
  // The acceptance is remembered after leaving, so this request opens the mode directly.
  model->requestCreatorMode();
  EXPECT_TRUE(model->isCreatorMode());
}

// Needs no library, so the model is built without loading one.
TEST_F(CreatorLibrary, TheTranscriptKeepsSixteenBoundedMessagesAndSettersNotifyOnChangeOnly) {
  auto model = makeModel();
  // Characters, not UTF-16 units: a thumb with its skin tone is one.
  const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
  for (const QString& character : {QStringLiteral("a"), thumb}) {
    model->appendMessage(Orvanta::AIChatMessage::Role::user, character.repeated(5000));
    EXPECT_EQ(model->messages().last().text, character.repeated(4000));
  }
  // With the two messages above this makes 22, so the oldest six go and the numbers 4 to 19
  // remain.
  for (int i = 0; i < 20; ++i) model->appendMessage(Orvanta::AIChatMessage::Role::assistant, QString::number(i));
  ASSERT_EQ(model->messages().size(), 16);
  EXPECT_EQ(model->messages().last().text, QStringLiteral("19"));

  // The spies start here, after the messages, and count just the four setter calls below.
  QSignalSpy busy(model.get(), &Orvanta::ModuleCreatorModel::isBusyChanged);
  QSignalSpy error(model.get(), &Orvanta::ModuleCreatorModel::errorChanged);
  model->setBusy(true);
  model->setBusy(true);
  // An empty error still differs from having none, so the first call signals and the second does
  // not.
  model->setError(QString());
  model->setError(QString());
  EXPECT_EQ(busy.count(), 1);
  EXPECT_EQ(error.count(), 1);
}

}  // namespace
}  // namespace OrvantaTest
