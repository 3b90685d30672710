#pragma once
// The one observable object behind created modules: the library document
// with its storage, the runtimes of installed modules, the Module Creator
// conversation and the creator mode with its beta notice, and the crash
// guard (session marker, healthy checkpoint, safe mode and its three ways
// out). Every change of the library goes through commit(); operations that
// change the library or ask for a recipe test isAvailable() first, hold
// isBusy while they run and report through `notice` and `error`.
//
// The creator's requests and the local check run belong to the request
// area: they arrive as `ModuleCreatorRequestBodies`; without them a request
// ends with "Module creation is not available yet." and a local check does
// not complete.
//
// Owner: the application (handed to the model as its module creator), or a
// local check's sandbox.
// Thread: main thread only; file work runs on the storage's worker and is
// awaited. Coroutines hold a QPointer to the model and check it after every
// co_await.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <coroutine>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/assistant/providers/AIChatRecords.h"
#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatedRuntimes.h"
#include "app/interfaces/created-modules/ModuleCreatorControlling.h"
#include "app/interfaces/created-modules/ModuleCreatorDesktopControlling.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/assistant/hosted/ModuleCreatorReply.h"
#include "app/interfaces/created-modules/ModuleRecipeSectionChecks.h"
#include "app/created-modules/creator/ModuleCreatorStorage.h"
#include "app/created-modules/creator/ModuleLocalTestReport.h"
#include "app/platform/clocks/Clock.h"

namespace Orvanta {

class ModuleCreatorModel;

// The bodies of the creator's requests and of the local check run, given by
// the request area. Each receives the model and the cancellation of its task.
struct ModuleCreatorRequestBodies {
  // Asks for a recipe built on `base`, checks it and commits it as the
  // draft; reports through the model's `error` and `notice`.
  std::function<QCoro::Task<void>(ModuleCreatorModel& model, QString prompt, std::optional<ModuleRecipe> base,
                                  std::stop_token stop)>
      runDraftRequest;
  // Asks, checks locally, installs (as a revision of `target` when given)
  // and returns the installed module.
  std::function<QCoro::Task<std::expected<CreatedModule, ModuleCreatorError>>(
      ModuleCreatorModel& model, QString prompt, std::optional<CreatedModule> target,
      std::function<void(QString)> progress, std::stop_token stop)>
      runCreationRequest;
  // The local checks of a recipe in a sandbox; reports each stage through
  // `model.recordLocalCheckStage(stage, report)`.
  std::function<QCoro::Task<std::expected<void, ModuleCreatorError>>(ModuleCreatorModel& model, ModuleRecipe recipe,
                                                                     ModuleLocalTestReport& report, std::stop_token stop)>
      runLocalCheck;
};

// Resumes its waiters once the work it stands for has ended.
class ModuleCreatorCompletion {
 public:
  void finish();
  bool isFinished() const { return state_->finished; }
  bool await_ready() const noexcept { return state_->finished; }
  void await_suspend(std::coroutine_handle<> waiting) { state_->waiting.push_back(waiting); }
  void await_resume() const noexcept {}

 private:
  struct State {
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiting;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class ModuleCreatorModel : public QObject, public ModuleCreatorControlling, public ModuleCreatorDesktopControlling {
  Q_OBJECT
  Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
  Q_PROPERTY(bool isSafeMode READ isSafeMode NOTIFY isSafeModeChanged)
  Q_PROPERTY(bool isTesting READ isTesting NOTIFY isTestingChanged)
  Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
  Q_PROPERTY(bool isCreatorMode READ isCreatorMode NOTIFY isCreatorModeChanged)
  Q_PROPERTY(bool showsBetaWarning READ showsBetaWarning NOTIFY showsBetaWarningChanged)
  Q_PROPERTY(bool creatorModeRequested READ creatorModeRequested NOTIFY creatorModeRequestedChanged)
  Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
  Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

 public:
  // Told each check stage before its work; a failure (a report that could
  // not be stored, a cancelled task) ends the check with it.
  using StageReporter = std::function<QCoro::Task<std::expected<void, ModuleCreatorError>>(QString stage)>;
  // The local check of a recipe: throws (returns) its first failure.
  using CheckRecipe = std::function<QCoro::Task<std::expected<void, ModuleCreatorError>>(
      ModuleRecipe recipe, StageReporter reportStage, std::stop_token stop)>;
  using GenerateDraft = std::function<QCoro::Task<std::expected<ModuleCreatorReply, ModuleCreatorError>>(
      QString prompt, std::optional<ModuleRecipe> base, std::stop_token stop)>;

  struct Dependencies {
    ModuleRecipeSectionChecks checks;
    GenerateDraft generateDraft;
    CheckRecipe checkRecipe;
    ModuleTrackerSearch searchTracker;
    ModuleCreatedRuntimeMakers runtimeMakers;
    ModuleCreatorRequestBodies requests;
    // The engines area's example recipe of an engine kind ("racing", else
    // the instrument); without it the native examples do nothing.
    std::function<ModuleRecipe(const QString& kind)> nativeExampleRecipe;
    // The trackers area's offline data explorer example; without it the
    // snow reports example does nothing.
    std::function<ModuleRecipe()> snowExampleRecipe;
    // Deletes the connection tokens stored for a removed module (trackers
    // and connections area); without it no token can have been stored.
    std::function<QCoro::Task<void>(QUuid moduleID)> removeConnectionTokens;
    // The health check's wait; the system clock when absent.
    std::shared_ptr<Clock> clock;
  };

  static constexpr double healthCheckDelaySeconds = 10.0;
  static constexpr qsizetype promptByteLimit = 4000;
  static constexpr int transcriptLimit = 16;
  static constexpr qsizetype installedLimit = 4;

  // Does no file work: nothing is read or made until the library loads.
  explicit ModuleCreatorModel(const std::filesystem::path& directory, Dependencies dependencies = {},
                              QObject* parent = nullptr);
  ~ModuleCreatorModel() override;

  // Observed state.
  const ModuleCreatorDocument& document() const override { return document_; }
  bool loaded() const override { return loaded_; }
  bool loadFailed() const { return loadFailed_; }
  bool isSafeMode() const { return isSafeMode_; }
  const std::optional<ModuleLocalTestReport>& localTest() const { return localTest_; }
  bool isTesting() const { return isTesting_; }
  bool isBusy() const override { return isBusy_; }
  bool isCreatorMode() const override { return isCreatorMode_; }
  bool showsBetaWarning() const { return showsBetaWarning_; }
  bool creatorModeRequested() const { return creatorModeRequested_; }
  bool acceptedBetaThisSession() const { return acceptedBetaThisSession_; }
  const QString& prompt() const { return prompt_; }
  void setPrompt(QString prompt);
  const QList<AIChatMessage>& messages() const { return messages_; }
  bool isGenerating() const { return isGenerating_; }
  const QString& notice() const { return notice_; }
  const std::optional<QString>& error() const { return error_; }
  std::optional<QString> lastError() const override { return error_; }
  const QSet<QUuid>& onboardingHiddenIDs() const { return onboardingHiddenIDs_; }
  void setOnboardingHiddenIDs(QSet<QUuid> ids) override;

  bool tracksSession() const { return tracksSession_; }
  const std::shared_ptr<ModuleCreatorStorage>& storage() const { return storage_; }
  const ModuleRecipeSectionChecks& recipeChecks() const { return dependencies_.checks; }
  // Asks the creator service through `generateDraft`, drops a reply that
  // arrives after a stop request, refuses a hosted reply from another model
  // with `unexpectedModelMessage` and reads the recipe with
  // parseModuleRecipe and this model's section checks: the one way a
  // creator reply becomes a recipe.
  struct CheckedReply {
    QString model;
    ModuleRecipe recipe;
    std::optional<AIProvider> personalProvider;
  };
  static constexpr const char* hostedCreatorModel = "gpt-6-astra";
  QCoro::Task<std::expected<CheckedReply, ModuleCreatorError>> requestValidatedRecipe(QString prompt,
                                                                                     std::optional<ModuleRecipe> base,
                                                                                     QString unexpectedModelMessage,
                                                                                     std::stop_token stop);
  const CheckRecipe& checkRecipe() const { return dependencies_.checkRecipe; }
  const std::filesystem::path& trackerCacheFolder() const { return trackerCacheFolder_; }

  // Loaded, loading did not fail, nothing busy, not in safe mode.
  bool isAvailable() const override;
  // Visible modules not hidden by onboarding, in library order; none in
  // safe mode.
  QList<CreatedModule> desktopModules() const override;
  QString pausedNotice() const override;

  // Called after the library or the recovery state changed.
  std::function<void()> onLayoutChange;

  // Creator mode.
  void requestCreatorMode() override;
  void acceptBetaWarning();
  void dismissCreatorModeRequest();
  void leaveCreatorMode();
  void returnToNormalChat() override { leaveCreatorMode(); }
  void turnOffCreatorMode() override {
    if (!isCreatorMode_) return;
    isCreatorMode_ = false;
    Q_EMIT isCreatorModeChanged();
  }
  // Stops the running draft request and the automatic path, if any; each
  // ends through its own finishing step.
  void cancelGeneration() { cancelRequests(); }

  QCoro::Task<void> resetConversation() override;
  QCoro::Task<void> prepareForTermination() override;
  QCoro::Task<void> endSessionAtQuit() override;
  // Keeps the last 16 messages, each text cut to 4,000 characters
  // (graphemes).
  void appendMessage(AIChatMessage::Role role, const QString& text);

  // Loading (once per process); failures land in `error`, safe mode on.
  QCoro::Task<void> loadLibraryIfNeeded(bool tracksSession) override;

  // The one path of a library change: prune engine states, write
  // library.json, then bring the runtimes in line. On failure nothing in
  // memory or on disk changed.
  QCoro::Task<std::expected<void, ModuleStorageError>> commit(ModuleCreatorDocument document);

  // Library edits: return silently while unavailable, report failures in
  // `error`. A failing edit (it returns an error) changes nothing.
  QCoro::Task<void> saveDocument(std::function<void(ModuleCreatorDocument&)> edit) override;
  QCoro::Task<void> editDocument(std::function<std::expected<void, ModuleCreatorError>(ModuleCreatorDocument&)> edit);
  // Also clears the onboarding's hidden mark when it shows the module.
  QCoro::Task<void> setModuleVisible(bool visible, QUuid id) override;
  QCoro::Task<void> loadRecipeIntoDraft(ModuleRecipe recipe);
  QCoro::Task<void> loadDailyHabitsExample();
  QCoro::Task<void> loadTripCountdownExample();
  QCoro::Task<void> loadServiceStatusExample();
  QCoro::Task<void> loadTerrainExplorationExample();
  QCoro::Task<void> loadMP3PlayerExample();
  QCoro::Task<void> loadOrbitalPatrolExample();
  QCoro::Task<void> loadPriceCalculatorExample();
  QCoro::Task<void> loadOrbitalSurveyExample();
  QCoro::Task<void> loadTerrainRivalsExample();
  QCoro::Task<void> loadSnowReportsExample();

  // Library operations of the creator views, the desktop, the module store
  // and the local checks: silent while unavailable, failures in `error`.
  // Installing adds the draft as a new module (within the limit of four) or
  // revises the module it was opened from.
  QCoro::Task<void> installDraft();
  QCoro::Task<void> setDraft(ModuleRecipe recipe);
  QCoro::Task<void> startNativeExample(QString kind);
  QCoro::Task<void> restorePrevious(QUuid id);
  QCoro::Task<void> editModule(QUuid id);
  // Also deletes the module's connection tokens once the library no longer
  // holds it.
  QCoro::Task<void> removeModule(QUuid id);
  // Drops the draft, the conversation, the prompt, the notice and the local
  // check report; the installed modules stay.
  QCoro::Task<void> clearProject();
  // The module store's install: a new listing, or a newer revision of one
  // installed. Fails with its message; the library is then unchanged.
  QCoro::Task<std::expected<void, ModuleCreatorError>> installStoreDownload(ModuleStoreDownload download);

  // Values entered into installed modules (and the draft's preview). A save
  // made while the library is busy or unavailable is dropped without a word;
  // each names what its view was built from and is refused when the library
  // no longer holds exactly that. They return once applied or dropped.
  QCoro::Task<void> recordInteraction(QString componentID, std::optional<QString> itemID,
                                      std::optional<QUuid> moduleID, double step);
  QCoro::Task<void> saveModuleValues(QUuid moduleID, QString componentID, nlohmann::json program,
                                     std::vector<double> values);
  QCoro::Task<void> saveNativeState(QUuid moduleID, ModuleRecipe::Component component,
                                    std::shared_ptr<ModuleNativeRuntime> runtime);
  QCoro::Task<void> saveWorld(QUuid moduleID, QString componentID, nlohmann::ordered_json world);
  // The one runtime of a visible module's native component, made with its
  // saved state; none in safe mode, for hidden modules or a definition that
  // fails its check. Starting one stops the others and pauses the programs.
  std::shared_ptr<ModuleNativeRuntime> nativeRuntime(QUuid moduleID, const ModuleRecipe::Component& component);

  // Requests.
  void submitPrompt();
  QCoro::Task<std::expected<CreatedModule, ModuleCreatorError>> createModule(QString prompt, std::optional<QUuid> revising,
                                                                            std::function<void(QString)> progress,
                                                                            std::stop_token stop = {});
  // With `confirm`, the checked module is installed only once it agrees.
  QCoro::Task<std::expected<CreatedModule, ModuleCreatorError>> createModule(
      QString prompt, std::optional<QUuid> revising, std::function<void(QString)> progress, std::stop_token stop,
      ModuleInstallConfirmation confirm) override;
  // The running creation's confirmation; empty when none was asked for.
  ModuleInstallConfirmation automaticInstallConfirmation() const {
    return automatic_ ? automatic_->confirm : ModuleInstallConfirmation();
  }
  bool hasRunningRequest() const {
    return generation_.has_value() || automatic_.has_value() || localCheck_.has_value();
  }

  // Local checks.
  QCoro::Task<void> checkDraftLocally();
  // Writes the stage into the report, shows it and stores it; a failed
  // store is passed over. Fails only when the model is gone.
  QCoro::Task<std::expected<void, ModuleCreatorError>> recordLocalCheckStage(QString stage,
                                                                            ModuleLocalTestReport& report);
  bool draftPassedLocalChecks() const;

  // Crash recovery.
  void scheduleHealthCheck();
  QCoro::Task<void> restoreLibrary(bool startEmpty);
  QCoro::Task<void> continueWithModulesOff();
  void stopNativeRuntimes();
  QCoro::Task<void> preserveRecipeForReview(ModuleRecipe recipe);
  QCoro::Task<void> prepareRepair();

  // Runtimes of installed modules.
  std::shared_ptr<ModuleProgramRunning> programRuntime(QUuid moduleID, const nlohmann::json& program);
  std::shared_ptr<ModuleTrackerRuntime> trackerRuntime(QUuid moduleID, const ModuleRecipe::Component& component);
  QCoro::Task<QString> trackerSummary(CreatedModule module) override;
  QCoro::Task<void> setTrackersPaused(CreatedModule module, bool paused) override;
  // The engines area registers the runtimes it starts here.
  std::map<QString, std::shared_ptr<ModuleNativeRuntime>>& nativeRuntimes() { return nativeRuntimes_; }
  const std::map<QString, std::shared_ptr<ModuleTrackerRuntime>>& trackerRuntimes() const { return trackerRuntimes_; }
  const std::map<QUuid, std::shared_ptr<ModuleProgramRunning>>& programRuntimes() const { return programRuntimes_; }

  // "<module UUID, upper case>_<component id>".
  static QString runtimeKey(const QUuid& moduleID, const QString& componentID);

  // Setters of the observed state; each notifies only on a real change.
  void setBusy(bool busy);
  void setGenerating(bool generating);
  void setNotice(QString notice);
  void setError(std::optional<QString> error);
  void setDocument(ModuleCreatorDocument document);
  void setLocalTest(std::optional<ModuleLocalTestReport> report);

 Q_SIGNALS:
  void documentChanged();
  void loadedChanged();
  void loadFailedChanged();
  void isSafeModeChanged();
  void localTestChanged();
  void isTestingChanged();
  void isBusyChanged();
  void isCreatorModeChanged();
  void showsBetaWarningChanged();
  void creatorModeRequestedChanged();
  void acceptedBetaThisSessionChanged();
  void promptChanged();
  void messagesChanged();
  void isGeneratingChanged();
  void noticeChanged();
  void errorChanged();
  void onboardingHiddenIDsChanged();

 private:
  using DocumentChange = std::function<std::expected<void, ModuleCreatorError>(ModuleCreatorDocument&)>;
  struct RunningRequest {
    std::stop_source stop;
    ModuleInstallConfirmation confirm;
    ModuleCreatorCompletion completion;
    std::shared_ptr<std::optional<std::expected<CreatedModule, ModuleCreatorError>>> result;
  };

  template <typename T>
  void assign(T& storage, T value, void (ModuleCreatorModel::*changed)());
  void setLoaded(bool value);
  void setLoadFailed(bool value);
  void setSafeMode(bool value);
  void setTesting(bool value);
  void callLayoutChange();
  // The transcript, the prompt and the notice.
  void clearConversation();
  void endLocalCheck();
  void cancelRequests();
  QCoro::Task<void> loadLibrary(bool tracksSession);
  QCoro::Task<void> runDraftTask(QString prompt, std::optional<ModuleRecipe> base, std::stop_token stop,
                                 ModuleCreatorCompletion completion);
  QCoro::Task<void> runCreationTask(QString prompt, std::optional<CreatedModule> target,
                                    std::function<void(QString)> progress, RunningRequest request);
  QCoro::Task<void> writeCheckpoint(std::stop_token stop);
  QCoro::Task<void> loadExample(ModuleRecipe recipe);
  void reconcileRuntimes();
  QCoro::Task<void> saveValues(DocumentChange change);
  bool activateNativeRuntime(const QUuid& moduleID, const ModuleNativeRuntime* runtime);

  Dependencies dependencies_;
  std::shared_ptr<ModuleCreatorStorage> storage_;
  std::filesystem::path trackerCacheFolder_;

  ModuleCreatorDocument document_;
  bool loaded_ = false;
  bool loadFailed_ = false;
  bool isSafeMode_ = false;
  bool tracksSession_ = false;
  std::optional<ModuleLocalTestReport> localTest_;
  bool isTesting_ = false;
  bool isBusy_ = false;
  bool isCreatorMode_ = false;
  bool showsBetaWarning_ = false;
  bool creatorModeRequested_ = false;
  bool acceptedBetaThisSession_ = false;
  QString prompt_;
  QList<AIChatMessage> messages_;
  bool isGenerating_ = false;
  QString notice_;
  std::optional<QString> error_;
  QSet<QUuid> onboardingHiddenIDs_;

  bool loading_ = false;
  std::unique_ptr<ClockTimer> healthTimer_;
  std::optional<std::stop_source> healthStop_;
  std::optional<RunningRequest> generation_;
  std::optional<RunningRequest> automatic_;
  std::optional<RunningRequest> localCheck_;

  std::map<QString, std::shared_ptr<ModuleTrackerRuntime>> trackerRuntimes_;
  std::map<QString, std::shared_ptr<ModuleNativeRuntime>> nativeRuntimes_;
  std::map<QUuid, std::shared_ptr<ModuleProgramRunning>> programRuntimes_;
};

}  // namespace Orvanta
