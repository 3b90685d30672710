/*
 * Builds a module creator model whose outside parts are replaced by fakes, so a test can steer it
 * and then read what it did. dependencies() assembles permissive checks, the manual clock and the
 * runtime makers; makeModel() lets a test adjust that set before the model takes it, and
 * loadedModel() also loads the library. The makers and the layout callback write into the
 * fixture's own fields, so a model must not outlive its fixture. Work finishes on the event loop
 * and on the storage's worker, which is why tests run tasks through finish() and call spin()
 * before they look at results.
 */
#pragma once
// A module creator model over a fresh folder with a hand-driven clock,
// runtimes that record what the model does to them, and request bodies the
// test scripts.
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/storage/StorageFixture.h"
#include "app/support/EventWait.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"

namespace OrvantaTest {

using Json = nlohmann::json;

class FakeProgramRuntime final : public Orvanta::ModuleProgramRunning {
 public:
  explicit FakeProgramRuntime(Json program) : program_(std::move(program)) {}
  const Json& program() const override { return program_; }
  bool running() const override { return running_; }
  void setRunning(bool running) override { running_ = running; }

 private:
  Json program_;
  bool running_ = false;
};

class FakeNativeRuntime final : public Orvanta::ModuleNativeRuntime {
 public:
  explicit FakeNativeRuntime(Json definition) : definition_(std::move(definition)) {}
  const Json& definition() const override { return definition_; }
  // Counted rather than flagged, so a test can tell one stop from a repeated one.
  void stop() override { ++stops; }
  // A non-empty stateMessage makes saving fail with that text. Otherwise the state carries "fits"
  // and the definition's own kind, which is what the nativeSavedState check in permissiveChecks()
  // accepts; a definition without a kind gives null on both sides and still matches.
  std::expected<Json, QString> savedState() const override {
    if (!stateMessage.isEmpty()) return std::unexpected(stateMessage);
    return Json{{"fits", true}, {"kind", definition_.value("kind", Json())}, {"level", level}};
  }
  void setActivation(std::function<bool()> activate) override { activation = std::move(activate); }
  // What the runtime does before it plays.
  bool play() { return !activation || activation(); }
  int stops = 0;
  int level = 0;
  QString stateMessage;
  // The saved state the maker was handed, or nothing when the engine started without one.
  std::optional<Json> restored;
  // Until the model sets this, play() counts as allowed.
  std::function<bool()> activation;

 private:
  Json definition_;
};

class FakeTrackerRuntime final : public Orvanta::ModuleTrackerRuntime {
 public:
  FakeTrackerRuntime(QUuid moduleID, Orvanta::ModuleRecipe::Component component)
      : moduleID_(moduleID), component_(std::move(component)) {}
  QUuid moduleID() const override { return moduleID_; }
  const Orvanta::ModuleRecipe::Component& component() const override { return component_; }
  QCoro::Task<void> refresh() override {
    ++refreshes;
    co_return;
  }
  QString status() const override { return status_; }
  bool hasCachedValue() const override { return cached; }
  bool isPaused() const override { return paused; }
  QString scheduleDescription() const override { return QStringLiteral("Every 30 minutes"); }
  void invalidate() override { invalidated = true; }
  QCoro::Task<void> setPaused(bool pausing) override {
    paused = pausing;
    co_return;
  }

  // Public so that a test can script the wording that status() hands to the model.
  QString status_ = QStringLiteral("Waiting for the refresh interval");
  bool cached = false;
  bool paused = false;
  bool invalidated = false;
  int refreshes = 0;

 private:
  QUuid moduleID_;
  Orvanta::ModuleRecipe::Component component_;
};

// Runs a task to its end on the event loop.
template <typename T>
T finish(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}
inline void finish(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

// Lets the event loop and the storage's worker run what is queued, and what
// that queues in turn.
inline void spin() {
  // The worker is polled in short waits inside waitUntilQuiet, because a finished job may queue
  // work on the event loop and that may queue another job; a single wait for either side could
  // return too early.
  EXPECT_TRUE(waitUntilQuiet([] { return Orvanta::ModuleCreatorStorage::waitForWorker(100); }))
      << "the storage's worker did not finish";
}

class CreatorModelFixture : public StorageFixture {
 protected:
  // Runs while the fixture's fields still exist, so queued work that touches prunedKeeping or
  // commitGate ends before they are destroyed.
  void TearDown() override {
    spin();
    Orvanta::ModuleCreatorStorage::waitForWorker();
  }
  // Storage work finishes on its worker: wait for what it leaves on disk.
  bool eventuallyExists(const std::string& name) {
    // The wait keeps the event loop running and gives up after 5000 ms, returning false.
    return QTest::qWaitFor([&] { return exists(name); }, 5000);
  }

  // Every section passes its checks, so recipes with programs and engines
  // can be installed.
  static Orvanta::ModuleRecipeSectionChecks permissiveChecks() {
    Orvanta::ModuleRecipeSectionChecks checks;
    const auto fields = [](const Json&, std::int64_t) { return std::optional<Orvanta::ModuleCreatorError>{}; };
    const auto valid = [](const Json& section, std::int64_t, bool) -> std::optional<Orvanta::ModuleCreatorError> {
      // Gives tests a way to fail a section on demand: {"broken": true} is refused, and a section
      // without the key passes.
      if (section.value("broken", false)) return Orvanta::ModuleCreatorError::invalid(QStringLiteral("Broken."));
      return std::nullopt;
    };
    for (auto* check : {&checks.native, &checks.explorer, &checks.world, &checks.program}) {
      check->decodeFields = fields;
      check->validate = valid;
    }
    // A state fits while it says so and names the definition's kind.
    checks.nativeSavedState = [](const Json& state, const Json& definition) -> std::optional<Orvanta::ModuleCreatorError> {
      // A state without a kind suits any definition, so {"fits": true} passes. {"fits": true,
      // "kind": "drum"} against an "instrument" definition fails, and so does a state that lacks
      // "fits".
      const bool sameKind = !state.contains("kind") || state["kind"] == definition.value("kind", Json());
      if (state.value("fits", false) && sameKind) return std::nullopt;
      return Orvanta::ModuleCreatorError::invalid(QStringLiteral("Invalid saved sound."));
    };
    return checks;
  }

  Orvanta::ModuleCreatorModel::Dependencies dependencies() {
    Orvanta::ModuleCreatorModel::Dependencies made;
    made.checks = permissiveChecks();
    // Shared with the fixture, so moving the clock in a test moves the model's time too.
    made.clock = clock;
    made.runtimeMakers.makeProgramRuntime = [](const Json& program) {
      return std::make_shared<FakeProgramRuntime>(program);
    };
    made.runtimeMakers.makeNativeRuntime = [this](const Json& definition, const std::optional<Json>& saved) {
      auto runtime = std::make_shared<FakeNativeRuntime>(definition);
      runtime->restored = saved;
      // Keeps a second owner, so a test can still inspect an engine after the model has dropped
      // it.
      madeNatives.push_back(runtime);
      return runtime;
    };
    made.runtimeMakers.makeTrackerRuntime = [](QUuid id, const Orvanta::ModuleRecipe::Component& component,
                                               const fs::path&, Orvanta::ModuleTrackerSearch) {
      return std::make_shared<FakeTrackerRuntime>(id, component);
    };
    made.runtimeMakers.pruneTrackerCache = [this](fs::path, QSet<QString> keeping) -> QCoro::Task<void> {
      // Recorded before the wait below, so a test can read the keys while the commit is still
      // held.
      prunedKeeping.push_back(keeping);
      if (commitGate) {
        // The coroutine waits on a copy in its own frame, so a test may reset commitGate while
        // this is suspended.
        Gate held = *commitGate;
        co_await held;
      }
    };
    made.searchTracker = [](QString, QString, std::stop_token) -> QCoro::Task<std::expected<Orvanta::ModuleTrackerSearchReply, Orvanta::ModuleTrackerSearchFailure>> {
      co_return Orvanta::ModuleTrackerSearchReply{Json::object()};
    };
    return made;
  }

  std::unique_ptr<Orvanta::ModuleCreatorModel> makeModel(std::function<void(Orvanta::ModuleCreatorModel::Dependencies&)> adjust = {}) {
    // The defaults come first, so an adjustment replaces just the members it names.
    auto made = dependencies();
    if (adjust) adjust(made);
    auto model = std::make_unique<Orvanta::ModuleCreatorModel>(folder(), std::move(made));
    model->onLayoutChange = [this] { ++layoutChanges; };
    return model;
  }

  // A model that has loaded the library as the application does.
  std::unique_ptr<Orvanta::ModuleCreatorModel> loadedModel(
      std::function<void(Orvanta::ModuleCreatorModel::Dependencies&)> adjust = {}) {
    auto model = makeModel(std::move(adjust));
    finish(model->loadLibraryIfNeeded(true));
    return model;
  }

  void storeLibrary(const Orvanta::ModuleCreatorDocument& document) {
    // A separate store over the same folder: call this before the model loads, or the model will
    // not have read the document. A failed ASSERT here leaves this helper but not the calling
    // test.
    const Orvanta::ModuleCreatorStorage store(folder(), permissiveChecks());
    ASSERT_TRUE(store.saveLibrary(document));
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  // One entry per prune call, oldest first; the last holds the keys of the latest commit.
  std::vector<QSet<QString>> prunedKeeping;
  std::vector<std::shared_ptr<FakeNativeRuntime>> madeNatives;
  // When set, every commit waits here after writing the library.
  std::shared_ptr<Gate> commitGate;
  int layoutChanges = 0;
};

}  // namespace OrvantaTest
