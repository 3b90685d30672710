// Saved values: the interaction rule through the model, staleness refusals,
// the native runtimes' registry and the saves dropped while busy.
#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"

namespace OrvantaTest {
namespace {

using Orvanta::CreatedModule;
using Orvanta::ModuleCreatorDocument;
using Orvanta::ModuleRecipe;
using Component = ModuleRecipe::Component;

// The text of a refused program save. The tests compare it whole, so a new wording in the model
// has to be repeated here.
const QString reopen = QStringLiteral("The module changed. Reopen it before saving values.");
// The refusal for an engine state whose component or runtime is no longer the one the library
// stands for.
const QString definitionChanged = QStringLiteral("The native definition changed. Reopen before saving.");

// The tests reach the components by position: 0 is the counter, 1 the program, 2 the native
// engine. A new id on each call lets two of these modules share one library.
CreatedModule valuesModule() {
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe.schemaVersion = 9;
  module.recipe.name = QStringLiteral("Values");
  module.recipe.summary = QStringLiteral("Entered values.");
  Component count(u"counter", 3);
  count.id = QStringLiteral("count");
  count.title = QStringLiteral("Count");
  Component game(u"interactive", 100);
  game.id = QStringLiteral("game");
  game.title = QStringLiteral("Game");
  // Saved value lists follow the order of these variables, so {5, 6} makes a 5 and b 6.
  game.program = Json{{"mode", "app"},
                      {"variables", Json::array({Json{{"id", "a"}, {"value", 1}}, Json{{"id", "b"}, {"value", 2}}})}};
  Component synth(u"nativeEngine", 100);
  synth.id = QStringLiteral("synth");
  synth.title = QStringLiteral("Synth");
  synth.native = Json{{"kind", "instrument"}};
  module.recipe.components = {count, game, synth};
  return module;
}

// Worlds stand alone in their recipe.
CreatedModule worldModule() {
  // Position 0 holds the world and position 1 a text component without one, which gives saveWorld
  // a target it has to leave alone.
  CreatedModule module;
  module.id = QUuid::createUuid();
  module.recipe.schemaVersion = 7;
  module.recipe.name = QStringLiteral("World");
  module.recipe.summary = QStringLiteral("A world.");
  Component world(u"nativeWorld", 100);
  world.id = QStringLiteral("world");
  world.title = QStringLiteral("World");
  world.world = Json{{"seed", 1}};
  Component note(u"text", 100);
  note.id = QStringLiteral("note");
  note.title = QStringLiteral("Note");
  module.recipe.components = {world, note};
  return module;
}

// Counts once and marks when the save has returned.
QCoro::Task<void> stepAndMark(Orvanta::ModuleCreatorModel* model, QUuid id, bool* done) {
  // The flag is set after the await, so it tells a save that has returned from one that still
  // waits. The bool behind done must outlive the coroutine.
  auto saving = model->recordInteraction(QStringLiteral("count"), std::nullopt, id, 1);
  co_await saving;
  *done = true;
}

class CreatorValues : public CreatorModelFixture {
 protected:
  // The same recipe is installed and set as the draft, so a test can tell which of the two a call
  // changed. The library is stored first because the model loads it.
  void SetUp() override {
    module = valuesModule();
    ModuleCreatorDocument document;
    document.installed = {module};
    document.draft = module.recipe;
    storeLibrary(document);
    model = loadedModel();
  }
  const CreatedModule& installed() const { return model->document().installed[0]; }
  const Component& component(int index) const { return installed().recipe.components[index]; }
  // Installs a revision whose given component changed.
  void revise(std::function<void(ModuleRecipe&)> change) {
    // Edits a copy and commits it whole, like a change made while a view still holds the old
    // component. A failed assertion returns from this helper, not from the test.
    auto document = model->document();
    change(document.installed[0].recipe);
    ASSERT_TRUE(finish(model->commit(document)));
  }

  CreatedModule module;
  std::unique_ptr<Orvanta::ModuleCreatorModel> model;
};

TEST_F(CreatorValues, InteractionsLandInTheirModuleOrTheDraft) {
  // From 0 with a limit of 3, the four taps give 1, 2, 3 and 3 again.
  for (int i = 0; i < 4; ++i) finish(model->recordInteraction(QStringLiteral("count"), std::nullopt, module.id, 1));
  EXPECT_EQ(component(0).value, 3);
  // An id that is not installed must not fall back to the draft or to another module. The step is
  // -1 because, at the limit, a +1 wrongly applied to the installed counter would not show.
  finish(model->recordInteraction(QStringLiteral("count"), std::nullopt, QUuid::createUuid(), -1));
  EXPECT_EQ(component(0).value, 3);
  EXPECT_EQ(model->document().draft->components[0].value, 0);
  finish(model->recordInteraction(QStringLiteral("count"), std::nullopt, std::nullopt, 1));
  EXPECT_EQ(model->document().draft->components[0].value, 1);
  EXPECT_EQ(component(0).value, 3);
}

TEST_F(CreatorValues, ProgramSavesRefuseAStaleProgram) {
  // Copied before the save, so it becomes the stale program of the second case below.
  const Json program = *component(1).program;
  finish(model->saveModuleValues(module.id, QStringLiteral("game"), program, {5, 6}));
  EXPECT_FALSE(model->error());
  EXPECT_EQ((*component(1).program)["variables"][1]["value"], 6);

  // Each case differs from a valid call in one argument, so a refusal has one possible cause.
  struct Case {
    const char* name;
    QUuid id;
    Json program;
    std::vector<double> values;
  };
  const Json current = *component(1).program;
  const std::vector<Case> cases = {
      {"module gone", QUuid::createUuid(), current, {1, 1}},
      {"program changed meanwhile", module.id, program, {1, 1}},
      {"one value fewer", module.id, current, {1}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    finish(model->saveModuleValues(test.id, QStringLiteral("game"), test.program, test.values));
    EXPECT_EQ(model->error(), reopen);
    EXPECT_EQ(*component(1).program, current);
  }
}

TEST_F(CreatorValues, EngineStatesAreSavedForTheSameDefinitionOnly) {
  auto runtime = model->nativeRuntime(module.id, component(2));
  ASSERT_TRUE(runtime);
  // Looking up an unchanged component again returns the same runtime, so what it holds is not lost
  // between lookups.
  EXPECT_EQ(model->nativeRuntime(module.id, component(2)), runtime);
  ASSERT_EQ(madeNatives.size(), 1u);
  madeNatives[0]->level = 4;
  finish(model->saveNativeState(module.id, component(2), runtime));
  EXPECT_FALSE(model->error());
  EXPECT_EQ(installed().engineStates->at(QStringLiteral("synth"))["level"], 4);

  // The runtime's own message comes through as the model's error. It is cleared afterwards so that
  // the refusals below come from the definition check.
  madeNatives[0]->stateMessage = QStringLiteral("Invalid saved sound.");
  finish(model->saveNativeState(module.id, component(2), runtime));
  EXPECT_EQ(model->error(), QStringLiteral("Invalid saved sound."));
  madeNatives[0]->stateMessage.clear();

  // A title change is enough: the whole component is compared.
  const Component shown = component(2);
  revise([](ModuleRecipe& recipe) { recipe.components[2].title = QStringLiteral("Renamed"); });
  finish(model->saveNativeState(module.id, shown, runtime));
  EXPECT_EQ(model->error(), definitionChanged);

  // A changed definition stops the old runtime and starts one without the
  // old state.
  revise([](ModuleRecipe& recipe) { recipe.components[2].native = Json{{"kind", "racing"}}; });
  auto replaced = model->nativeRuntime(module.id, component(2));
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced, runtime);
  EXPECT_GE(madeNatives[0]->stops, 1);
  EXPECT_FALSE(madeNatives.back()->restored);
  // Here the component is current and the runtime is the replaced one, so the check covers both
  // arguments.
  finish(model->saveNativeState(module.id, component(2), runtime));
  EXPECT_EQ(model->error(), definitionChanged);
}

TEST_F(CreatorValues, OneNativeEnginePlaysAndProgramsPause) {
  auto other = valuesModule();
  other.engineStates =
      std::map<QString, Json>{{QStringLiteral("synth"), Json{{"fits", true}, {"kind", "instrument"}, {"level", 2}}}};
  auto document = model->document();
  document.installed.append(other);
  ASSERT_TRUE(finish(model->commit(document)));
  // madeNatives lists runtimes in the order they are made: 0 belongs to the fixture's module, 1 to
  // the other.
  auto first = model->nativeRuntime(module.id, component(2));
  auto second = model->nativeRuntime(other.id, other.recipe.components[2]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(madeNatives[1]->restored, (Json{{"fits", true}, {"kind", "instrument"}, {"level", 2}}));
  auto program = model->programRuntime(module.id, *component(1).program);
  ASSERT_TRUE(program);
  program->setRunning(true);
  // Playing one engine stops the other one, even though that one was not started here, and pauses
  // the program. The engine that plays gets no stop itself.
  EXPECT_TRUE(madeNatives[1]->play());
  EXPECT_EQ(madeNatives[0]->stops, 1);
  EXPECT_EQ(madeNatives[1]->stops, 0);
  EXPECT_FALSE(program->running());

  // Hidden modules neither play nor get runtimes.
  finish(model->setModuleVisible(false, other.id));
  EXPECT_FALSE(madeNatives[1]->play());
  EXPECT_FALSE(model->nativeRuntime(other.id, other.recipe.components[2]));
  // Nor components the library does not hold.
  auto unknown = component(2);
  unknown.id = QStringLiteral("other");
  EXPECT_FALSE(model->nativeRuntime(module.id, unknown));
}

TEST_F(CreatorValues, WorldsAreStoredUnchanged) {
  const auto world = worldModule();
  auto document = model->document();
  document.installed.append(world);
  ASSERT_TRUE(finish(model->commit(document)));
  // Index 1, since the world was appended after the fixture's module.
  const auto stored = [&](int component) { return model->document().installed[1].recipe.components[component].world; };
  finish(model->saveWorld(world.id, QStringLiteral("world"), Json{{"seed", 9}}));
  EXPECT_EQ(stored(0), (Json{{"seed", 9}}));
  // Not a world component, or no such module: nothing changes.
  finish(model->saveWorld(world.id, QStringLiteral("note"), Json{{"seed", 1}}));
  finish(model->saveWorld(QUuid::createUuid(), QStringLiteral("world"), Json{{"seed", 1}}));
  EXPECT_FALSE(stored(1));
  EXPECT_EQ(stored(0), (Json{{"seed", 9}}));
}

TEST_F(CreatorValues, SavesMadeWhileBusyAreDropped) {
  // The gate holds the draft's commit open, which keeps the model busy until the test opens it.
  commitGate = std::make_shared<Gate>();
  auto holding = model->setDraft(Orvanta::sampleRecipe(1));
  spin();
  ASSERT_TRUE(model->isBusy());
  // Each returns at once, whatever the operation under way does next.
  bool stepped = false;
  auto step = stepAndMark(model.get(), module.id, &stepped);
  auto values = model->saveModuleValues(module.id, QStringLiteral("game"), *component(1).program, {5, 6});
  auto world = model->saveWorld(module.id, QStringLiteral("count"), Json::object());
  spin();
  // True while the gate is still closed, so the tap was dropped and not queued behind the draft's
  // commit.
  EXPECT_TRUE(stepped);
  commitGate->open();
  commitGate.reset();
  finish(std::move(holding));
  finish(std::move(step));
  finish(std::move(values));
  finish(std::move(world));
  spin();
  // The dropped saves leave no trace: the values are those of the start, the draft is the held
  // one, and no error is set.
  EXPECT_EQ(component(0).value, 0);
  EXPECT_EQ(component(1).program, module.recipe.components[1].program);
  EXPECT_EQ(model->document().draft, Orvanta::sampleRecipe(1));
  EXPECT_FALSE(model->error());
  EXPECT_FALSE(model->isBusy());
  // Read back through a separate store, to show that the disk agrees with the model.
  const Orvanta::ModuleCreatorStorage store(folder(), permissiveChecks());
  EXPECT_EQ(*store.loadDocument("library.json"), model->document());
  // Once free, the same tap lands.
  finish(model->recordInteraction(QStringLiteral("count"), std::nullopt, module.id, 1));
  EXPECT_EQ(component(0).value, 1);
}

}  // namespace
}  // namespace OrvantaTest
