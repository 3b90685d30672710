/*
 * Tries a recipe out from start to finish in a throwaway library. moduleLocalTest binds an
 * environment and returns a callable that starts the runModuleLocalTest coroutine. That run drives
 * a writer model through install, interaction, revision and restore, and then has a reader model
 * load the same folder. The writer's error() is the thread through these steps: several calls
 * return no result that is examined, so a failure shows up when error() is read later. Rendering
 * comes last and needs only the recipe, not the scratch library.
 */
#include "app/created-modules/creator/ModuleLocalTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <cmath>

#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "app/created-modules/creator/ModuleRecipeValues.h"
#include "app/created-modules/programs/ModuleProgramMachine.h"

namespace Orvanta {

namespace {

namespace fs = std::filesystem;
using Result = std::expected<void, ModuleCreatorError>;

std::unexpected<ModuleCreatorError> refuse(const char* text) {
  return std::unexpected(ModuleCreatorError::invalid(QString::fromUtf8(text)));
}

const QString savedLocally = QStringLiteral("Saved locally. The module appears at the bottom of the right desktop stack.");

// Lets other main-thread work run between two renders.
struct EventLoopYield {
  // Without an application object there is no event loop to resume from, so the coroutine carries
  // on without suspending.
  bool await_ready() const noexcept { return QCoreApplication::instance() == nullptr; }
  void await_suspend(std::coroutine_handle<> waiting) const {
    // The queued connection puts the resumption behind events already waiting and runs it on the
    // application object's thread. The handle is captured by value because this function returns
    // before the lambda runs.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

// Removes the scratch folder on every exit once it has an address.
struct ScratchFolder {
  fs::path path;
  ~ScratchFolder() {
    // The overload taking an error code does not throw on a file system error, which matters
    // because an exception leaving a destructor would end the program. A folder that was never
    // created is not an error either.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

ModuleProgramKeys keys(std::initializer_list<const char*> names) {
  ModuleProgramKeys made;
  for (const char* name : names) made.insert(name);
  return made;
}

// The interactive program: each input at its bounds on a fresh machine,
// then every button and, for games, 120 ticks with Left and Space held.
std::optional<ModuleCreatorError> checkProgram(const nlohmann::json& section) {
  // A section that does not decode gets one general message; the decoder's own reason is not
  // passed on.
  auto program = decodeModuleProgram(section);
  if (!program) return ModuleCreatorError::invalid(QStringLiteral("Invalid interactive program or exceeded runtime budget."));
  const auto faulted = [](const ModuleProgramMachine& machine) -> std::optional<ModuleCreatorError> {
    if (!machine.fault) return std::nullopt;
    return ModuleCreatorError::invalid(QStringLiteral("Interactive check: ") + QString::fromStdString(*machine.fault));
  };
  for (const auto& variable : program->variables) {
    if (!variable.input) continue;
    for (const double value : {variable.minimum, variable.maximum}) {
      // A new machine for each bound keeps one value's effects from reaching the next. A program
      // with two inputs is thus started four times, each time with a single input changed.
      ModuleProgramMachine fresh(*program);
      fresh.setInput(variable.id, value);
      if (auto fault = faulted(fresh)) return fault;
    }
  }
  // This machine is shared by the buttons and the ticks, so effects build up from one event to the
  // next, and its fault is read once after the last event. A button with id "go" is sent as the
  // event "button:go" with no keys held.
  ModuleProgramMachine machine(*program);
  for (const auto& button : program->buttons) machine.dispatchEvent("button:" + button.id, {});
  if (program->mode == "game") {
    for (int tick = 0; tick < 120; ++tick) machine.dispatchEvent("tick", keys({"left", "space"}));
  }
  return faulted(machine);
}

// The behaviour checks over the scratch model with the recipe installed.
QCoro::Task<Result> exerciseComponents(const ModuleRecipe& recipe, ModuleCreatorModel& scratch,
                                       const ModuleLocalTestEnvironment& environment) {
  // Both the recipe and the model are held by reference, so the caller must keep them alive until
  // this task finishes. The guarded pointer is tested after each suspension, because the model
  // must not be touched if it was destroyed meanwhile.
  QPointer<ModuleCreatorModel> self(&scratch);
  if (scratch.document().installed.isEmpty() || scratch.error()) co_return refuse("Local installation check failed.");
  // The scratch library starts in a fresh folder, so the first module is the one just installed
  // from the recipe.
  const QUuid target = scratch.document().installed.first().id;
  for (const auto& component : recipe.components) {
    if (component.native) {
      // A missing check produces a failure instead of a pass, so an environment that was not fully
      // set up cannot approve a native section.
      const auto failure = environment.checkNativeEngine ? environment.checkNativeEngine(*component.native)
                                                         : ModuleCreatorError::invalid(QStringLiteral("Native instrument check failed."));
      if (failure) co_return std::unexpected(*failure);
    }
    if (component.world) {
      const auto failure =
          environment.checkWorld ? environment.checkWorld(*component.world)
                                 : ModuleCreatorError::invalid(QStringLiteral("Native world simulation failed numeric checks."));
      if (failure) co_return std::unexpected(*failure);
    }
    if (component.program) {
      if (auto failure = checkProgram(*component.program)) co_return std::unexpected(*failure);
    }
    if (component.kind == ModuleComponentKind::counter) {
      // Steps up by one and then down by one, each as a separate save, so both directions go
      // through storage.
      for (const double step : {1.0, -1.0}) {
        std::function<void(ModuleCreatorDocument&)> change = [&, step](ModuleCreatorDocument& document) {
          for (auto& module : document.installed)
            if (module.id == target) applyInteraction(module.recipe, component.id, std::nullopt, step);
        };
        auto saving = scratch.saveDocument(std::move(change));
        co_await saving;
        if (!self) co_return refuse("Local interaction check failed.");
      }
    }
    for (const auto& item : component.items) {
      if (!scratch.isAvailable()) continue;
      // This path calls commit directly and so handles the busy flag and the error itself. The
      // flag is cleared after success and failure alike; left set, it would outlast the
      // interaction.
      scratch.setBusy(true);
      scratch.setError(std::nullopt);
      // The interaction is applied to a copy, and the model receives the change through commit
      // instead of being altered in place.
      ModuleCreatorDocument copy = scratch.document();
      for (auto& module : copy.installed)
        if (module.id == target) applyInteraction(module.recipe, component.id, item.id, 1);
      auto committing = scratch.commit(std::move(copy));
      auto committed = co_await committing;
      if (!self) co_return refuse("Local interaction check failed.");
      if (!committed) scratch.setError(committed.error().message);
      scratch.setBusy(false);
    }
    // Saving a counter step gives no result that is read above, so a failure there is picked up
    // from the model's error here, before the next component starts.
    if (scratch.error()) co_return refuse("Local interaction check failed.");
  }
  co_return Result{};
}

fs::path scratchFolder(const fs::path& temporary) {
  fs::path base = temporary.empty() ? fs::path(QDir::tempPath().toStdString()) : temporary;
  std::error_code unresolved;
  // The storage refuses a folder reached through a link.
  if (auto resolved = fs::canonical(base, unresolved); !unresolved) base = resolved;
  // The random UUID gives each run its own folder, so two runs do not share a library. The path is
  // only composed here, not created.
  return base / ("module-check-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
}

// Used for both the writer and the reader so that they apply the same recipe checks. The other
// dependencies keep their defaults.
std::unique_ptr<ModuleCreatorModel> scratchModel(const fs::path& folder, const ModuleLocalTestEnvironment& environment) {
  ModuleCreatorModel::Dependencies dependencies;
  dependencies.checks = environment.checks;
  return std::make_unique<ModuleCreatorModel>(folder, std::move(dependencies));
}

}  // namespace

std::vector<ModuleLocalTestRender> moduleLocalTestRenders() {
  std::vector<ModuleLocalTestRender> renders;
  // Scale varies slowest and width fastest: 4 scales by 2 appearances by 3 widths gives 24
  // entries. The first is 0.88, light, 280 wide and compact; the fourth is the same in dark.
  for (const double scale : {0.88, 1.0, 1.18, 1.36})
    for (const bool dark : {false, true})
      for (const int width : {280, 620, 1100}) renders.push_back({scale, dark, width, 600, width < 300});
  return renders;
}

QCoro::Task<Result> runModuleLocalTest(ModuleRecipe recipe, ModuleCreatorModel::StageReporter reportStage,
                                       std::stop_token stop, std::shared_ptr<const ModuleLocalTestEnvironment> environment) {
  auto reportingValidation = reportStage(QString::fromLatin1(ModuleLocalTestStage::validation));
  // The reporter can refuse a stage, and its error then ends the run before that stage's work
  // begins.
  if (auto reported = co_await reportingValidation; !reported) co_return reported;
  if (auto valid = validate(recipe, environment->checks); !valid) co_return std::unexpected(valid.error());

  // Must be declared before the two models. Locals are destroyed in reverse order, so both models
  // are gone by the time the folder is deleted.
  ScratchFolder folder{scratchFolder(environment->temporaryFolder)};
  auto writer = scratchModel(folder.path, *environment);
  auto loading = writer->loadLibraryIfNeeded(false);
  co_await loading;
  auto reportingStorage = reportStage(QString::fromLatin1(ModuleLocalTestStage::storageAndInteractions));
  if (auto reported = co_await reportingStorage; !reported) co_return reported;

  // Installed as the creator's Install action does.
  auto drafting = writer->setDraft(recipe);
  co_await drafting;
  auto installing = writer->installDraft();
  co_await installing;
  if (!writer->error()) writer->setNotice(savedLocally);

  auto exercising = exerciseComponents(recipe, *writer, *environment);
  if (auto exercised = co_await exercising; !exercised) co_return exercised;
  // Taking the first element relies on exerciseComponents having already refused an empty library.
  const QUuid moduleID = writer->document().installed.first().id;

  // A revision of itself, then the previous recipe back.
  auto editing = writer->editModule(moduleID);
  co_await editing;
  auto revising = writer->installDraft();
  co_await revising;
  if (!writer->error()) writer->setNotice(savedLocally);
  auto restoring = writer->restorePrevious(moduleID);
  co_await restoring;

  // A second model opens the folder while the writer still exists, so its document comes from what
  // was stored and not from the writer's memory. A change that never reached storage makes the two
  // differ.
  auto reader = scratchModel(folder.path, *environment);
  auto reading = reader->loadLibraryIfNeeded(false);
  co_await reading;
  if (writer->error() || reader->loadFailed() || reader->document() != writer->document())
    co_return refuse("Local persistence check failed.");

  auto reportingRendering = reportStage(QString::fromLatin1(ModuleLocalTestStage::nativeRendering));
  if (auto reported = co_await reportingRendering; !reported) co_return reported;
  for (const auto& render : moduleLocalTestRenders()) {
    // The stop request is looked at only here, before each render. One made during the storage
    // steps takes effect when rendering begins.
    if (stop.stop_requested()) co_return std::unexpected(ModuleCreatorError::cancelled());
    if (!environment->renderPreview || !environment->renderPreview(recipe, render))
      co_return refuse("Native preview could not render.");
    co_await EventLoopYield{};
  }
  co_return Result{};
}

ModuleCreatorModel::CheckRecipe moduleLocalTest(ModuleLocalTestEnvironment environment) {
  // The environment is shared, not copied per run. Each coroutine holds its own reference, so a
  // suspended run keeps the environment alive even if the returned callable is destroyed.
  auto shared = std::make_shared<const ModuleLocalTestEnvironment>(std::move(environment));
  return [shared](ModuleRecipe recipe, ModuleCreatorModel::StageReporter reportStage, std::stop_token stop) {
    return runModuleLocalTest(std::move(recipe), std::move(reportStage), stop, shared);
  };
}

}  // namespace Orvanta
