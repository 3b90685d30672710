// Saving the open work before an update relaunch and putting it back after,
// through fakes of the module services and the real settings suite.
#include "TestPaths.h"
#include <QTest>

#include <gtest/gtest.h>

#include "app/model/djmix/DJFakeDeck.h"
#include "app/support/QuietSynthesizer.h"
#include "app/support/QuietVideoEditor.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

using Log = std::vector<std::string>;

// Runs a coroutine that the fakes complete at once and keeps its result.
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& result) {
  // The result stays empty until the task ends, so a caller can tell a task that still waits from
  // one that ended with an error. QCoro tasks start at once, so when nothing suspends the result
  // is already set when the call returns.
  result = co_await task;
}

// Writes its calls into the log shared with the synthesizer and editor fakes, so one list shows
// the order of steps across all three services.
class FakeChat final : public AIChatSessionControlling {
 public:
  explicit FakeChat(Log& log) : log_(log) {}
  QString draftText;
  // Each new fake starts with this same id, so a reopened conversation shows through the "chat
  // open" entry and not through a changed id.
  QUuid conversation = QUuid::fromString(QStringLiteral("6f1c9a52-8e0b-4c55-9b1e-0a7d3c2e4f10"));
  void setLocalHistoryEnabled(bool) override {}
  bool isLoadingHistory() const override { return false; }
  bool isSending() const override { return false; }
  void cancelRequest() override {}
  QCoro::Task<void> waitForHistoryLoad() override {
    log_.push_back("chat history");
    co_return;
  }
  QString draft() const override { return draftText; }
  // Tests that play the user typing set draftText directly, which leaves no entry; an entry here
  // therefore means the model put the draft back.
  void setDraft(const QString& draft) override {
    log_.push_back("chat draft");
    draftText = draft;
  }
  QUuid activeConversationID() const override { return conversation; }
  std::expected<void, QString> saveActiveConversation() override {
    // Logged before the failure is returned, so the last entry names the step that failed.
    log_.push_back("chat save");
    if (saveFailure) return std::unexpected(*saveFailure);
    return {};
  }
  std::optional<QString> saveFailure;
  void openConversation(const QUuid& id) override {
    log_.push_back("chat open");
    conversation = id;
  }
  QCoro::Task<void> resetLocalHistory() override { co_return; }

 private:
  Log& log_;
};

// Both session entries carry the path, which lets a test check that the relaunched model loads
// from the location the earlier one saved to.
class FakeSynth final : public QuietSynthesizer {
 public:
  explicit FakeSynth(Log& log) : log_(log) {}
  std::optional<QString> saveFailure;
  std::optional<QString> loadFailure;
  // Stands for a take in progress until a test clears it; the fake never changes it by itself.
  bool takeRuns = false;
  bool studioTakeRuns() const override { return takeRuns; }
  QCoro::Task<std::expected<void, QString>> saveSession(std::filesystem::path location) override {
    log_.push_back("synth save " + location.string());
    if (saveFailure) co_return std::unexpected(*saveFailure);
    co_return std::expected<void, QString>{};
  }
  QCoro::Task<std::expected<void, QString>> loadSession(std::filesystem::path location) override {
    log_.push_back("synth load " + location.string());
    if (loadFailure) co_return std::unexpected(*loadFailure);
    co_return std::expected<void, QString>{};
  }

 private:
  Log& log_;
};

class FakeEditor final : public OrvantaTest::QuietVideoEditor {
 public:
  explicit FakeEditor(Log& log) : log_(log) {}
  std::optional<QString> saveFailure;
  // The 4.0 differs from the 0.0 that importRecoveredAudioProject returns, so a test comparing
  // restored with this state can tell which of the two came back.
  VideoEditorRestartState state{4.0, std::nullopt, std::nullopt, false};
  // Empty until restore runs, so comparing it with a state also fails when the call never came.
  std::optional<VideoEditorRestartState> restored;
  std::expected<void, QString> saveProjectNow() override {
    log_.push_back("editor save");
    if (saveFailure) return std::unexpected(*saveFailure);
    return {};
  }
  VideoEditorRestartState restartState() const override { return state; }
  QCoro::Task<void> restore(VideoEditorRestartState value) override {
    log_.push_back("editor restore");
    restored = value;
    co_return;
  }
  QCoro::Task<std::expected<std::optional<VideoEditorRestartState>, QString>> importRecoveredAudioProject(
      RetiredAudioWorkspace, bool presents) override {
    // The entry differs with the flag, so the log shows whether the import was asked to present
    // the project.
    log_.push_back(presents ? "editor import shown" : "editor import");
    co_return std::optional(VideoEditorRestartState{0.0, std::nullopt, std::nullopt, false});
  }

 private:
  Log& log_;
};

// The model owns the fakes, and the raw pointers here only look into it: they hold until the next
// makeModel, which replaces them all. The store, clock, sensor and power controller outlive each
// model, and that is what makes a second model behave like a relaunch.
class RestartWorkspaceTest : public ::testing::Test {
 protected:
  RestartWorkspaceTest() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home_.path());
    store_ = std::move(*suite);
    makeModel();
  }
  // The worker jobs are finished after the model is gone but inside the body, while the store,
  // clock and power controller still exist; the members are destroyed only after it.
  ~RestartWorkspaceTest() override {
    if (model_) model_->prepareForTermination();
    model_.reset();
    OrvantaTest::finishPoolWork();
  }

  // A fresh model over the same settings, as after a relaunch.
  void makeModel() {
    if (model_) model_->prepareForTermination();
    model_.reset();
    // Cleared after the old model is destroyed, so entries from its shutdown cannot show up in the
    // new model's log.
    log_.clear();
    AppModelServices services;
    services.sensor = sensor_;
    services.powerController = power_;
    auto chat = std::make_unique<FakeChat>(log_);
    auto synth = std::make_unique<FakeSynth>(log_);
    auto editor = std::make_unique<FakeEditor>(log_);
    auto main = std::make_unique<FakeDeck>(*clock_);
    auto second = std::make_unique<FakeDeck>(*clock_);
    // The pointers must be taken before the moves below, which leave the unique_ptrs empty.
    chat_ = chat.get();
    synth_ = synth.get();
    editor_ = editor.get();
    main_ = main.get();
    second_ = second.get();
    services.aiChatSession = std::move(chat);
    services.synthesizer = std::move(synth);
    services.videoEditor = std::move(editor);
    services.workServices.djDeck = std::move(main);
    services.workServices.djScratchDeck = std::move(second);
    model_ = std::make_unique<AppModel>(*store_, std::move(services));
    model_->installClock(clock_);
    model_->installPowerEvents(std::make_unique<FakePowerEvents>());
    model_->crashWatchdogCandidates = {QStringLiteral(ORVANTA_WATCHDOG_PATH)};
  }

  // A resumed keep-awake session waits for the power service's answer,
  // which comes from a worker.
  void restore() {
    auto restoring = model_->restoreUpdateWorkspace();
    // Runs the event loop for up to ten seconds. A failed ASSERT leaves only this helper, so the
    // calling test goes on to its own checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return restoring.isReady(); }, 10'000));
  }

  // The smallest snapshot the tests start from: the reference date follows the manual clock,
  // everything else keeps its default, and each test fills in the part it is about.
  AppUpdateRestartState snapshot() const {
    AppUpdateRestartState state;
    state.astronomy.referenceDate = clock_->wall;
    return state;
  }

  void store(const AppUpdateRestartState& state) { ASSERT_TRUE(saveAppUpdateRestartState(state, *store_)); }

  // The order of the members matters: the sensor is built from the clock, and the model comes last
  // so that it is destroyed before the log, store and services it uses.
  TemporaryConfigHome home_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<SetSensor> sensor_ = std::make_shared<SetSensor>(clock_);
  std::shared_ptr<ScriptedPowerController> power_ = std::make_shared<ScriptedPowerController>();
  std::unique_ptr<UserDefaults> store_;
  Log log_;
  FakeChat* chat_ = nullptr;
  FakeSynth* synth_ = nullptr;
  FakeEditor* editor_ = nullptr;
  FakeDeck* main_ = nullptr;
  FakeDeck* second_ = nullptr;
  std::unique_ptr<AppModel> model_;
};

TEST_F(RestartWorkspaceTest, NothingStoredRestoresNothing) {
  restore();
  EXPECT_FALSE(model_->errorMessage());
  EXPECT_TRUE(log_.empty());
  // With no snapshot there is nothing to copy, so the recovery key must not appear either.
  EXPECT_FALSE(store_->hasStoredValue(appUpdateRestartStateRecoveryKey));
}

// A full round trip: one model saves its work, a second one with new fakes over the same store
// puts it back. The values set here must differ from what a new model and new fakes start with, or
// the checks at the end would pass without any restoring.
TEST_F(RestartWorkspaceTest, PreparedWorkspaceComesBackAfterARelaunch) {
  chat_->draftText = QStringLiteral("unsent");
  main_->place(61.0, true);
  main_->setPlaybackRate(1.05);
  main_->gain = 0.8;
  main_->highPass = 0.3;
  main_->lowPass = true;
  // An empty deck has nothing to bring back, so after the relaunch the second deck must receive no
  // calls at all.
  second_->loaded = false;
  model_->setDJDeckRoleAssignment(DJDeckRoleAssignment::swapped);
  model_->setDJCrossfaderPosition(0.3);
  model_->setDJDeckIsExpanded(true);
  model_->setTimeZoneConverterOffsetMinutes(90);
  model_->modifyCalculator([](CalculatorState& calculator) { calculator.inputDigit(7); });

  std::optional<std::expected<void, QString>> prepared;
  auto preparing = capture(model_->prepareForUpdateRestart("/data/UpdateRecovery/Synth.kestloop"), prepared);
  // Checked without waiting, because no fake suspends on the way; a step that needed the event
  // loop would fail here.
  ASSERT_TRUE(prepared && *prepared);
  // The synthesizer session is saved last, at the path given by the caller, and the snapshot key
  // is looked for only after all three saves.
  EXPECT_EQ(log_, (Log{"chat save", "editor save", "synth save /data/UpdateRecovery/Synth.kestloop"}));
  ASSERT_TRUE(store_->data(appUpdateRestartStateKey));

  // Replaces the fakes and empties the log, so everything checked below was done by the restore.
  makeModel();
  restore();
  EXPECT_FALSE(model_->errorMessage());
  EXPECT_EQ(model_->calculator().display, QStringLiteral("7"));
  EXPECT_EQ(chat_->draftText, QStringLiteral("unsent"));
  EXPECT_EQ(model_->djDeckRoleAssignment(), DJDeckRoleAssignment::swapped);
  EXPECT_EQ(model_->djCrossfaderPosition(), 0.3);
  EXPECT_TRUE(model_->djDeckIsExpanded());
  EXPECT_EQ(model_->timeZoneConverterOffsetMinutes(), 90.0);
  // The file is loaded before the filter is set and the position sought. Rate, gain, high pass and
  // playing leave no entry in this list, so they are checked by value below.
  EXPECT_EQ(main_->calls, (std::vector<std::string>{"load /music/track.wav", "lowPass", "seek"}));
  EXPECT_EQ(main_->livePlaybackTime(), 61.0);
  EXPECT_EQ(main_->playbackRate(), 1.05);
  EXPECT_EQ(main_->gain, 0.8);
  EXPECT_EQ(main_->highPass, 0.3);
  EXPECT_TRUE(main_->lowPass);
  EXPECT_TRUE(main_->isPlaying());
  EXPECT_EQ(second_->calls, std::vector<std::string>{});
  EXPECT_EQ(editor_->restored, std::optional(editor_->state));
  // The history is waited for before the conversation is opened, and the draft is set last of the
  // chat steps, after the conversation it goes with is open.
  EXPECT_EQ(log_, (Log{"chat history", "chat open", "chat draft", "synth load /data/UpdateRecovery/Synth.kestloop",
                       "editor restore"}));
  // A restore without any failure removes both keys, so the next launch finds nothing to repeat.
  EXPECT_FALSE(store_->hasStoredValue(appUpdateRestartStateKey));
  EXPECT_FALSE(store_->hasStoredValue(appUpdateRestartStateRecoveryKey));
}

// A studio take is the user's: the relaunch waits until it has ended.
TEST_F(RestartWorkspaceTest, TheRelaunchWaitsForARunningStudioTake) {
  synth_->takeRuns = true;
  std::optional<std::expected<void, QString>> prepared;
  auto preparing = capture(model_->prepareForUpdateRestart("/tmp/Synth.kestloop"), prepared);
  // Five steps of 0.2 make one second on the manual clock, and the request must still be waiting
  // after it.
  for (int tick = 0; tick < 5; ++tick) clock_->advance(0.2);
  EXPECT_FALSE(prepared);
  // Not even the chat is saved during the take: the saves begin only after the wait, so they hold
  // the work as it is when the relaunch goes on.
  EXPECT_TRUE(log_.empty());
  synth_->takeRuns = false;
  // One more step of 0.2 is enough to notice the end of the take, and the saves then complete
  // within this call, as the next line does not wait.
  clock_->advance(0.2);
  ASSERT_TRUE(prepared && *prepared);
  EXPECT_EQ(log_.back(), "synth save /tmp/Synth.kestloop");
}

// Fails each save in turn, in the order they run. Each attempt must end with that step's own
// message and start no later step, which the last log entry shows.
TEST_F(RestartWorkspaceTest, FailedSaveStepsWriteNoSnapshot) {
  // The conversation that could not be saved would be lost by the relaunch.
  chat_->saveFailure = QStringLiteral("The disk is full.");
  std::optional<std::expected<void, QString>> prepared;
  auto unsaved = capture(model_->prepareForUpdateRestart("/tmp/Synth.kestloop"), prepared);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->error(), QStringLiteral("The disk is full."));
  EXPECT_EQ(log_.back(), "chat save");

  chat_->saveFailure.reset();
  editor_->saveFailure = QStringLiteral("The archive is full.");
  // Without the reset, the error of the attempt before would satisfy the ASSERT even if the new
  // attempt never ended.
  prepared.reset();
  auto preparing = capture(model_->prepareForUpdateRestart("/tmp/Synth.kestloop"), prepared);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->error(), QStringLiteral("The archive is full."));
  EXPECT_EQ(log_.back(), "editor save");

  editor_->saveFailure.reset();
  synth_->saveFailure = QStringLiteral("The studio could not be written.");
  prepared.reset();
  auto again = capture(model_->prepareForUpdateRestart("/tmp/Synth.kestloop"), prepared);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(prepared->error(), QStringLiteral("The studio could not be written."));
  // Holds after all three attempts: the snapshot is written only when every save has succeeded, so
  // a failed preparation leaves nothing for the next launch to restore.
  EXPECT_FALSE(store_->hasStoredValue(appUpdateRestartStateKey));
}

TEST_F(RestartWorkspaceTest, MissingMediaIsReportedOnceAndKeptInTheRecoveryCopy) {
  auto state = snapshot();
  state.firstDeck = DJDeckRestartState{QUrl::fromLocalFile(QStringLiteral("/gone/a.wav")), 1, 1, 1, 0, false, true};
  state.secondDeck = DJDeckRestartState{QUrl::fromLocalFile(QStringLiteral("/gone/b.wav")), 1, 1, 1, 0, false, true};
  store(state);
  // Read before the restore, which removes this key; the recovery copy is later compared with
  // these bytes.
  const auto stored = *store_->data(appUpdateRestartStateKey);
  main_->loadFailure = QStringLiteral("The file “a.wav” couldn’t be opened.");
  second_->loadFailure = QStringLiteral("The file “b.wav” couldn’t be opened.");
  restore();
  // The second deck is still tried after the first has failed, and both messages are joined by a
  // line break under a single heading.
  EXPECT_EQ(model_->errorMessage(),
            std::optional(QStringLiteral("Some update workspace media could not be restored: "
                                         "The file “a.wav” couldn’t be opened.\nThe file “b.wav” couldn’t be opened.")));
  // The snapshot moves to the recovery key unchanged. With the main key gone the next launch does
  // not report the same files again, yet the data is not lost.
  EXPECT_EQ(store_->data(appUpdateRestartStateRecoveryKey), std::optional(stored));
  EXPECT_FALSE(store_->hasStoredValue(appUpdateRestartStateKey));
  EXPECT_FALSE(main_->isPlaying());
}

// The unreadable snapshot keeps its key, so its message comes again at the
// next launch, and nothing is restored from it.
TEST_F(RestartWorkspaceTest, UnreadableSnapshotIsReportedAtEveryLaunchAndKept) {
  // This is valid JSON, but its chatDraft is a number where the draft is text, so the failure
  // comes from decoding and not from parsing.
  store_->set(appUpdateRestartStateKey, QByteArray("{\"chatDraft\": 1}"));
  for (int launch = 1; launch <= 2; ++launch) {
    SCOPED_TRACE(launch);
    // Both passes use the same model, so the old message has to be cleared for the second pass to
    // prove that it is reported anew.
    model_->setErrorMessage(std::nullopt);
    restore();
    ASSERT_TRUE(model_->errorMessage());
    EXPECT_TRUE(model_->errorMessage()->startsWith(QStringLiteral("Could not restore your update workspace: ")));
    EXPECT_EQ(store_->data(appUpdateRestartStateKey), std::optional(QByteArray("{\"chatDraft\": 1}")));
    EXPECT_FALSE(store_->hasStoredValue(appUpdateRestartStateRecoveryKey));
    EXPECT_TRUE(log_.empty());
  }
}

// Each row stores a session and a thermal state, then restores. The first began 3600 seconds ago
// and ran until 60 seconds ago, so it is over and must not resume.
TEST_F(RestartWorkspaceTest, KeepAwakeSessionResumesUnlessOverOrUnsafe) {
  using KestrelwoodCore::Session;
  using KestrelwoodCore::TimeInterval;
  struct Case {
    const char* name;
    Session session;
    KestrelwoodCore::SystemThermalState thermal;
    bool resumes;
  };
  const auto now = clock_->wall;
  const std::vector<Case> cases{
      {"ended a minute ago", Session(now - TimeInterval(3600), Session::Duration::until(now - TimeInterval(60)), false, false),
       KestrelwoodCore::SystemThermalState::nominal, false},
      {"indefinite closed lid", Session(now - TimeInterval(600), Session::Duration::indefinitely(), true, true),
       KestrelwoodCore::SystemThermalState::nominal, true},
      // Critical pressure without a cool battery: the thermal rule refuses.
      {"critical", Session(now - TimeInterval(600), Session::Duration::indefinitely(), false, false),
       KestrelwoodCore::SystemThermalState::critical, false},
  };
  for (const auto& c : cases) {
    // A new model for each row, so a session resumed in one cannot be mistaken for the result of
    // the next.
    makeModel();
    // Both defaults are switched off first, so the checks below can show that resuming a session
    // with closed lid and display sleep on does not turn its choices into the user's defaults.
    model_->setClosedLidByDefault(false);
    model_->setAllowsDisplaySleepByDefault(false);
    // The sensor is shared by all the models, so its state must be set again for every row.
    sensor_->thermalState = c.thermal;
    sensor_->batteryCelsius = 38.0;
    auto state = snapshot();
    state.session = c.session;
    store(state);
    restore();
    // The whole session is compared, so a resumed one keeps its original start, 600 seconds before
    // now, and does not begin again at the launch.
    EXPECT_EQ(model_->session(), c.resumes ? std::optional(c.session) : std::nullopt) << c.name;
    // A session that is over or refused is dropped silently, even under critical thermal pressure.
    EXPECT_FALSE(model_->safetyMessage()) << c.name;
    EXPECT_FALSE(model_->closedLidByDefault()) << c.name;
    EXPECT_FALSE(model_->allowsDisplaySleepByDefault()) << c.name;
    EXPECT_FALSE(store_->boolValue(QStringLiteral("closedLidByDefault"))) << c.name;
  }
}

// The launch could not restore closed-lid sleep, so the resumed session's
// start first waits for that stop; it still starts with the saved choices.
TEST_F(RestartWorkspaceTest, AClosedLidSessionResumedBehindAPendingRestorationKeepsItsChoices) {
  using KestrelwoodCore::Session;
  using KestrelwoodCore::TimeInterval;
  // The first model's own restoration at its start must not take the failure.
  ASSERT_TRUE(QTest::qWaitFor([&] { return power_->restores >= 1; }, 10'000));
  // Lets the first model's work end, so that the failure set next can only meet the second model's
  // restoration.
  OrvantaTest::finishPoolWork();
  // A single failure: the second model's first restoration fails and stays pending, while a later
  // attempt can succeed.
  power_->restoreFailures = {releaseFailure};
  makeModel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model_->powerRestorationIsPending(); }, 10'000));
  model_->setClosedLidByDefault(false);
  model_->setAllowsDisplaySleepByDefault(false);
  const Session saved(clock_->wall - TimeInterval(600), Session::Duration::indefinitely(), true, true);
  auto state = snapshot();
  state.session = saved;
  store(state);
  restore();
  EXPECT_FALSE(model_->powerRestorationIsPending());
  EXPECT_EQ(model_->session(), std::optional(saved));
  // The controller is shared by both models, so this counts every start: the session is started
  // once, after the pending restoration is settled.
  EXPECT_EQ(power_->starts, 1);
  EXPECT_TRUE(power_->startedWithClosedLid);
  EXPECT_TRUE(power_->startedAllowingDisplaySleep);
  EXPECT_FALSE(model_->closedLidByDefault());
  EXPECT_FALSE(model_->allowsDisplaySleepByDefault());
  EXPECT_FALSE(store_->boolValue(QStringLiteral("closedLidByDefault")));
}

}  // namespace
}  // namespace OrvantaTest
