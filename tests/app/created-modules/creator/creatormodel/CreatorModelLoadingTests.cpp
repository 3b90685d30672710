// Loading with the session marker, safe mode after a crash or an
// interrupted check, the healthy checkpoint and the end of the session.
#include "app/created-modules/creator/creatormodel/CreatorModelFixture.h"
#include "app/platform/settings/SettingsJSON.h"
#include "core/JSONWriter.h"

namespace OrvantaTest {
namespace {

using Orvanta::ModuleCreatorDocument;
using Orvanta::ModuleLocalTestReport;

// Compared whole with notice(), and with a recovery hint added it is also what pausedNotice() must
// return, so a change of wording in the model has to be repeated here.
const QString pausedNotice =
    QStringLiteral("Optional modules are paused because the previous session did not close cleanly.");

using CreatorLoading = CreatorModelFixture;

// Writes the flag only after the awaited load call returns, so it records what loaded() said at
// that moment and not what it says later. Both pointers are used after a possible suspension, so
// the model and the flag must outlive the task.
QCoro::Task<void> loadAndNote(Orvanta::ModuleCreatorModel* model, bool* loadedWhenDone) {
  auto loading = model->loadLibraryIfNeeded(true);
  co_await loading;
  *loadedWhenDone = model->loaded();
}

// Construction must leave the disk alone: even the folder is missing until a load is asked for.
TEST_F(CreatorLoading, ANewModelHasMadeNothing) {
  auto model = makeModel();
  EXPECT_FALSE(model->loaded());
  EXPECT_FALSE(model->isSafeMode());
  EXPECT_TRUE(model->notice().isEmpty());
  EXPECT_FALSE(model->error());
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(CreatorLoading, FirstStartWritesTheMarkerAndCheckpointsAfterTenQuietSeconds) {
  auto model = loadedModel();
  EXPECT_TRUE(model->loaded());
  EXPECT_TRUE(exists("session.active"));
  EXPECT_EQ(model->document(), ModuleCreatorDocument{});
  EXPECT_TRUE(model->notice().isEmpty());
  EXPECT_EQ(layoutChanges, 1);
  // The clock stops at 9.9 s, just short of the wait, and 0.2 s more takes it to 10.1 s. Checking
  // on both sides shows that the delay is really ten seconds and not merely some delay.
  clock->advance(9.9);
  spin();
  EXPECT_FALSE(exists("known-good.json"));
  clock->advance(0.2);
  EXPECT_TRUE(eventuallyExists("known-good.json"));
}

TEST_F(CreatorLoading, AMarkerLeftOverMeansSafeMode) {
  storeLibrary(sampleLibrary(2));
  // The marker has to be on disk before loadedModel(), because a tracked load writes one itself
  // and must be able to tell an old marker from its own.
  write("session.active", "active");
  auto model = loadedModel();
  EXPECT_TRUE(model->isSafeMode());
  EXPECT_FALSE(model->loadFailed());
  EXPECT_EQ(model->notice(), pausedNotice);
  // The document still holds both modules while the desktop list is empty: safe mode hides the
  // modules without dropping them from the library.
  EXPECT_EQ(model->document().installed.size(), 2);
  EXPECT_TRUE(model->desktopModules().isEmpty());
  // The desktop says it where the modules were.
  EXPECT_EQ(model->pausedNotice(), pausedNotice + QStringLiteral(" Open Settings → Modules to recover."));
  EXPECT_FALSE(model->isAvailable());
  // Six times the normal wait, so a missing checkpoint means none was scheduled to succeed, not
  // that it is late.
  clock->advance(60);
  spin();
  EXPECT_FALSE(exists("known-good.json"));
  // Quitting in safe mode keeps the marker: the next launch is paused too.
  finish(model->prepareForTermination());
  EXPECT_TRUE(exists("session.active"));
}

// Two signs lead to safe mode independently: the marker and a report still stored as running. This
// load passes false, so no marker is read or written and the report alone must be enough.
TEST_F(CreatorLoading, ARunningDiagnosticIsInterruptedEvenUntracked) {
  const Orvanta::ModuleCreatorStorage store(folder());
  ModuleLocalTestReport report{Orvanta::sampleRecipe(0), ModuleLocalTestReport::Status::running,
                               QStringLiteral("native rendering"), QStringLiteral("development")};
  ASSERT_TRUE(store.saveLocalTest(report));
  auto model = makeModel();
  finish(model->loadLibraryIfNeeded(false));
  EXPECT_TRUE(model->isSafeMode());
  EXPECT_FALSE(exists("session.active"));
  ASSERT_TRUE(model->localTest());
  EXPECT_EQ(model->localTest()->status, ModuleLocalTestReport::Status::interrupted);
  // Only the status changes. The stage stays, so the report still tells where the check was when
  // it stopped.
  EXPECT_EQ(model->localTest()->stage, QStringLiteral("native rendering"));
  // The new status is also written back to disk, so a later load does not find the report running
  // again.
  EXPECT_EQ((*store.loadLocalTest())->status, ModuleLocalTestReport::Status::interrupted);
}

TEST_F(CreatorLoading, AnUnloadableLibraryIsPreservedAndReported) {
  // Six modules with nothing but an id. The expected error is about their number, so the count
  // fails the library as a whole instead of each module being set aside as damaged.
  const Json module = {{"id", "x"}};
  write("library.json", Json{{"version", 1}, {"installed", Json::array({module, module, module, module, module, module})}}.dump());
  // Read before the load, so the later comparison shows that a failed load left every byte in
  // place.
  const auto before = read("library.json");
  auto model = loadedModel();
  EXPECT_TRUE(model->loadFailed());
  EXPECT_TRUE(model->isSafeMode());
  EXPECT_EQ(model->error(), QStringLiteral("Saved modules could not be loaded. The library has been preserved: Too "
                                           "many installed modules."));
  EXPECT_EQ(read("library.json"), before);
  // A failed load speaks through error() alone. The paused notice belongs to safe mode after an
  // unclean end, although isSafeMode() is true in both cases.
  EXPECT_TRUE(model->notice().isEmpty());
}

TEST_F(CreatorLoading, ADamagedModuleIsSetAsideAndTheOthersStayOnTheDesktop) {
  const auto library = sampleLibrary(2);
  const auto& damaged = library.installed[0];
  const auto& kept = library.installed[1];
  const std::string keptText = *KestrelwoodCore::writeJSON(Orvanta::encodeJSON(kept));
  // Text no JSON reader takes, a saved state nested far past the bound, and
  // 15 MB of a native engine's state, which alone would carry the library
  // past its budget.
  const std::vector<std::string> states{
      R"({"values":[NaN]})", R"({"values":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
      R"({"values":")" + std::string(15'000'000, 'x') + R"("})"};
  // One name for each round. Files from earlier rounds stay in the folder, so the second and third
  // rounds must find the next free suffix.
  const std::vector<std::string> asideNames{"damaged-module.json.corrupt", "damaged-module.json.corrupt-2",
                                            "damaged-module.json.corrupt-3"};
  for (std::size_t round = 0; round < states.size(); ++round) {
    SCOPED_TRACE(round);
    std::string damagedText = *KestrelwoodCore::writeJSON(Orvanta::encodeJSON(damaged));
    // Inserting at size() - 1 lands just before the closing brace: {"a":1} becomes
    // {"a":1,"engineStates":{"engine":...}}. The leading comma needs at least one field in front
    // of it.
    damagedText.insert(damagedText.size() - 1, R"(,"engineStates":{"engine":)" + states[round] + "}");
    // The library is joined as text so that the damaged state reaches the file byte for byte.
    // editingID names the damaged module, which is why it has to be empty after the load.
    write("library.json", R"({"version":1,"installed":[)" + damagedText + "," + keptText + R"(],"editingID":")" +
                              Orvanta::uuidText(damaged.id) + R"("})");
    // A leftover marker would put the next load into safe mode and hide the effect under test.
    // Removing a file that is not there, as may happen in the first round, is no error.
    fs::remove(file("session.active"));

    auto model = loadedModel();
    EXPECT_FALSE(model->loadFailed());
    EXPECT_FALSE(model->isSafeMode());
    EXPECT_EQ(model->notice(), QStringLiteral("A damaged module was set aside: “") + damaged.recipe.name +
                                   QStringLiteral("”. Your other modules are kept."));
    ASSERT_EQ(model->document().installed.size(), 1);
    EXPECT_EQ(model->document().installed[0], kept);
    EXPECT_FALSE(model->document().editingID);
    ASSERT_EQ(model->desktopModules().size(), 1);
    EXPECT_EQ(model->desktopModules()[0].id, kept.id);
    // The damaged bytes have a file of their own, never over an earlier one.
    EXPECT_EQ(read(asideNames[round]), damagedText);
    EXPECT_FALSE(exists("damaged-module.json"));
    // A separate store reads the folder again, which proves that the repaired library was saved
    // and not just held in memory.
    const auto stored = Orvanta::ModuleCreatorStorage(folder(), permissiveChecks()).loadLibrary();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->installed, QList<Orvanta::CreatedModule>{kept});
    finish(model->prepareForTermination());
  }
  // After three rounds the first file still holds its own text, so later damage did not replace
  // it.
  EXPECT_TRUE(read(asideNames[0]).find("NaN") != std::string::npos);
}

TEST_F(CreatorLoading, TheFirstCallerDecidesAndALaterOneReturnsAtOnce) {
  auto model = makeModel();
  auto first = model->loadLibraryIfNeeded(false);
  // A second call during the load does not wait for it.
  bool secondSawLoaded = true;
  // The flag starts as true, so finding it false proves that the coroutine ran to its end while
  // the first load was still open.
  auto second = loadAndNote(model.get(), &secondSawLoaded);
  EXPECT_TRUE(second.isReady());
  EXPECT_FALSE(secondSawLoaded);
  finish(std::move(first));
  finish(std::move(second));
  EXPECT_TRUE(model->loaded());
  // The second call asked for session tracking with true, but the first call's false stands. One
  // layout change likewise shows that the library was loaded once.
  EXPECT_FALSE(model->tracksSession());
  EXPECT_FALSE(exists("session.active"));
  EXPECT_EQ(layoutChanges, 1);
}

TEST_F(CreatorLoading, OnlyAQuietTenSecondsGiveACheckpoint) {
  auto model = loadedModel();
  // Changes fall at 4, 8 and 12 s, each less than ten seconds after the one before. The last round
  // loads the example that is already the draft, and that too restarts the wait: 9.5 s later, at
  // 21.5 s, there is still no file, and at 22.5 s there is.
  for (int i = 0; i < 3; ++i) {
    clock->advance(4);
    spin();
    finish(model->loadDailyHabitsExample());
    if (i == 0) finish(model->loadTripCountdownExample());
  }
  EXPECT_FALSE(exists("known-good.json"));
  clock->advance(9.5);
  spin();
  EXPECT_FALSE(exists("known-good.json"));
  clock->advance(1);
  ASSERT_TRUE(eventuallyExists("known-good.json"));
  // The file's presence alone does not show that the worker is done, so wait for it before reading
  // the contents.
  Orvanta::ModuleCreatorStorage::waitForWorker();
  const Orvanta::ModuleCreatorStorage store(folder(), permissiveChecks());
  EXPECT_EQ(*store.loadDocument("known-good.json"), model->document());
}

TEST_F(CreatorLoading, ABusyModelAtTheTenthSecondSkipsTheCheckpoint) {
  auto model = loadedModel();
  model->setBusy(true);
  clock->advance(11);
  spin();
  // Becoming idle does not make up for the skipped checkpoint: another 60 s pass without one.
  model->setBusy(false);
  clock->advance(60);
  spin();
  EXPECT_FALSE(exists("known-good.json"));
}

TEST_F(CreatorLoading, ACleanQuitRemovesTheMarkerUnlessBusy) {
  auto model = loadedModel();
  // A quit while busy leaves the marker and must not use up the chance to close: the same call
  // succeeds once the model is idle.
  model->setBusy(true);
  finish(model->prepareForTermination());
  EXPECT_TRUE(exists("session.active"));
  model->setBusy(false);
  finish(model->prepareForTermination());
  EXPECT_FALSE(exists("session.active"));
}

TEST_F(CreatorLoading, AQuitDuringARequestCancelsAndAwaitsItBeforeTheMarkerGoes) {
  auto gate = std::make_shared<Gate>();
  // Declared before the model, because the request body stored in it writes to this variable by
  // reference.
  bool sawCancel = false;
  auto model = loadedModel([&](Orvanta::ModuleCreatorModel::Dependencies& d) {
    d.requests.runDraftRequest = [gate, &sawCancel](Orvanta::ModuleCreatorModel&, QString, std::optional<Orvanta::ModuleRecipe>,
                                                     std::stop_token stop) -> QCoro::Task<void> {
      // The copy lives in the coroutine frame, while a lambda's captures live in the lambda
      // object. Opening the shared gate also releases this copy.
      Gate held = *gate;
      co_await held;
      sawCancel = stop.stop_requested();
    };
  });
  model->setPrompt(QStringLiteral("A water counter"));
  model->submitPrompt();
  ASSERT_TRUE(model->isBusy());
  // The quit is started but not awaited. It cannot finish while the gate is shut, so the marker
  // must still be there on the next line.
  auto quitting = model->prepareForTermination();
  EXPECT_TRUE(exists("session.active"));
  gate->open();
  finish(std::move(quitting));
  EXPECT_TRUE(sawCancel);
  EXPECT_FALSE(model->isBusy());
  EXPECT_FALSE(exists("session.active"));
}

// A request that outlives the quit's deadline leaves the marker, so the next
// launch starts in safe mode; with nothing running the session closes.
TEST_F(CreatorLoading, AQuitPastItsDeadlineLeavesTheMarkerWhileARequestRuns) {
  auto gate = std::make_shared<Gate>();
  auto model = loadedModel([&](Orvanta::ModuleCreatorModel::Dependencies& d) {
    d.requests.runDraftRequest = [gate](Orvanta::ModuleCreatorModel&, QString, std::optional<Orvanta::ModuleRecipe>,
                                        std::stop_token) -> QCoro::Task<void> {
      Gate held = *gate;
      co_await held;
    };
  });
  model->setPrompt(QStringLiteral("A water counter"));
  model->submitPrompt();
  ASSERT_TRUE(model->isBusy());
  auto quitting = model->prepareForTermination();
  ASSERT_TRUE(exists("session.active"));
  // This must return although the gate is still shut: it does not wait for the request, which is
  // what separates it from prepareForTermination().
  finish(model->endSessionAtQuit());
  EXPECT_TRUE(exists("session.active"));
  gate->open();
  finish(std::move(quitting));
  // The first model is gone before a second one loads the same folder, so the two never share its
  // files.
  model.reset();

  auto idle = loadedModel();
  ASSERT_TRUE(exists("session.active"));
  finish(idle->endSessionAtQuit());
  EXPECT_FALSE(exists("session.active"));
}

}  // namespace
}  // namespace OrvantaTest
