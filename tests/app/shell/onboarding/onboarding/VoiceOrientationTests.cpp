// The voice orientation on the onboarding controller over a real model, with
// the voice, the microphone, the hosted session and module control's route
// faked at their interfaces: the start sequence and its refusals, the
// router of the assistant's tool calls, the status and instruction texts,
// the ending by `complete`, the controls card, and the playback queue.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "app/assistant/voice/VoicePlaybackLevels.h"
#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/kit/hover/ControlHover.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/DesktopTourView.h"
#include "app/shell/onboarding/VoiceDesktopControls.h"
#include "app/shell/onboarding/VoiceOrientationInstructions.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"
#include "app/support/ModelFixture.h"
#include "app/support/PointerHover.h"

using namespace Orvanta;
using Access = XAIRealtimeVoiceAudioIO::MicrophoneAccess;
using Phase = XAIRealtimeVoicePhase;

namespace {

// The realtime voice at its interface, as the orientation drives it.
class OrientationVoice final : public XAIRealtimeVoiceModel {
 public:
  // Both fields are written before either signal goes out, so a slot on `phaseChanged` already
  // reads the status text that belongs to the new phase.
  void setPhase(Phase phase, QString status) {
    phase_ = phase;
    status_ = std::move(status);
    Q_EMIT phaseChanged();
    Q_EMIT statusTextChanged();
  }
  Phase phase() const override { return phase_; }
  // The waiting completion is dropped without being called: a stopped voice never reports that its
  // playback ended. The phase signals still go out, so listeners see the voice turn idle.
  void stop() override {
    ++stops;
    completion = {};
    setPhase(Phase::idle, QStringLiteral("Voice is off."));
  }
  void applyIdleTimeout(std::optional<std::chrono::seconds>) override {}
  void setActivityDidChange(std::function<void()>) override {}
  AIRealtimeVoiceSelection selection() const override { return AIRealtimeVoiceSelection::openAI; }
  QString statusText() const override { return status_; }
  QString liveUserTranscript() const override { return {}; }
  QString liveAssistantTranscript() const override { return {}; }
  QString lastUserTranscript() const override { return {}; }
  QString lastAssistantTranscript() const override { return {}; }
  QList<double> inputAudioLevels() const override { return {}; }
  QList<double> outputAudioLevels() const override { return {}; }
  bool echoCancellationIsActive() const override { return false; }
  bool microphoneAccessNeedsSettings() const override { return false; }
  std::optional<QString> errorMessage() const override { return std::nullopt; }
  QUrl microphoneSettingsURL() const override { return {}; }
  const VoiceLightEnvelope& speechLightEnvelope() const override { return envelope_; }
  // A start while the phase is busy is ignored and not recorded, so `starts` holds accepted
  // requests only. The fake stops at `connecting`; a test that needs a later phase sets it through
  // `setPhase`.
  void start(RealtimeVoiceStartRequest request) override {
    if (isBusy(phase_)) return;
    starts.append(std::move(request));
    setPhase(Phase::connecting, QStringLiteral("Connecting to OpenAI…"));
  }
  void fail(const QString& message) override { setPhase(Phase::failed, message); }
  std::shared_ptr<OpenAILiveVoiceBackend> makeLiveVoiceBackend(std::optional<OpenAILiveVoiceReply>,
                                                               AIAppActionPerformer) override {
    return nullptr;
  }
  void setOrientationPlaybackCompletion(std::function<void()> next) override { completion = std::move(next); }
  // While `speaking` is true the callback stays stored and `drain` delivers it later. It is moved
  // out of the member before it is called, so it runs at most once, and a `stop()` reached from
  // inside it clears an empty member instead of the function that is running.
  void completeOrientationPlaybackIfIdle() override {
    if (speaking || !completion) return;
    std::exchange(completion, {})();
  }
  void describeOnboardingScreen(const QString& text) override { described.append(text); }
  // The queued speech has played.
  void drain() {
    // The flag has to fall first, otherwise the call below returns early and the completion stays
    // waiting.
    speaking = false;
    completeOrientationPlaybackIfIdle();
  }

  QList<RealtimeVoiceStartRequest> starts;
  int stops = 0;
  // Set by a test to stand for speech still in the queue; nothing in this class turns it on.
  bool speaking = false;
  std::function<void()> completion;
  QStringList described;

 private:
  Phase phase_ = Phase::idle;
  QString status_ = QStringLiteral("Voice is off.");
  VoiceLightEnvelope envelope_;
};

// What the start sequence and the router meet outside the controller.
struct OrientationWorld {
  // Each gate holds its coroutine until a test opens it, which lets a test stop or close the setup
  // in the middle of a request. Tests renew the whole struct by assigning over it, so pointers to
  // it that the fakes hold stay valid, but a coroutine should have left its gate before that.
  OrvantaTest::Gate microphoneGate;
  OrvantaTest::Gate sessionGate;
  Access access = Access::authorized;
  int microphoneAsks = 0;
  int sessionRequests = 0;
  // Whether the start's stop had reached each request when it answered.
  QList<bool> sessionStopped;
  // The expiry is worked out when the struct is built, 600 seconds ahead, so each fresh world
  // starts with a session that has not expired.
  TessarineManagedVoiceSession session{QStringLiteral("ek_orientation"), QStringLiteral("wss://127.0.0.1:9/v1"),
                                       QDateTime::currentDateTimeUtc().addSecs(600), 900};
  std::optional<QString> sessionFailure;
  // Module control's route: each call and the arriving marks it saw.
  QList<AIWorkspaceToolCall> routed;
  QList<DesktopModuleSet> arrivingWhileRouted;
  std::optional<QString> routeFailure;
  QList<AIWorkspaceToolCall> remembered;
};

// The fakes are free coroutines taking a pointer, not coroutine lambdas. Parameters are copied
// into the coroutine's frame, while a lambda's captures live in the lambda object and could be
// gone when the coroutine resumes.
QCoro::Task<Access> askMicrophone(OrientationWorld* world) {
  // The ask is counted before the wait, so it shows even while the gate is closed. `access` is
  // read after the wait, so a test may still change the answer while the request is held.
  ++world->microphoneAsks;
  co_await world->microphoneGate;
  co_return world->access;
}

QCoro::Task<std::expected<TessarineManagedVoiceSession, QString>> requestSession(OrientationWorld* world,
                                                                                std::stop_token stop) {
  ++world->sessionRequests;
  co_await world->sessionGate;
  // The stop is sampled after the gate, so the entry tells whether it arrived while the request
  // was held. The fake answers normally either way; dropping a late answer is left to the
  // controller.
  world->sessionStopped.append(stop.stop_requested());
  if (world->sessionFailure) co_return std::unexpected(*world->sessionFailure);
  // A copy: QCoro's co_return moves from a returned lvalue.
  co_return TessarineManagedVoiceSession(world->session);
}

QCoro::Task<AIControlReply> routeCall(OrientationWorld* world, DesktopOnboardingController* controller,
                                      AIWorkspaceToolCall call, AppModel* model) {
  world->routed.append(call);
  // The marks are copied at the moment of the call, because the controller may clear them again
  // once the route has answered.
  world->arrivingWhileRouted.append(controller->voiceArrivingModules());
  // The failure comes before the model is touched, so a refused call is recorded but has no effect
  // on the desktop.
  if (world->routeFailure) co_return std::unexpected(AIAppControlError::invalid(*world->routeFailure));
  // Only `show` with a known module id changes the model. Other calls, such as `status` or `move`,
  // change nothing and still answer "routed".
  if (call.command == QLatin1String("show") && call.module) {
    if (const auto module = fromRawValue<DesktopModule>(*call.module)) model->setModule(*module, true);
  }
  co_return QStringLiteral("routed");
}

QCoro::Task<AIAppActionResult> remember(OrientationWorld* world, AIWorkspaceToolCall call) {
  world->remembered.append(call);
  co_return QStringLiteral("Saved profile: user_name.");
}

AIWorkspaceToolCall control(const char* module, const char* command, AIJSONValue arguments = AIJSONValue::object()) {
  AIWorkspaceToolCall call;
  call.action = AIWorkspaceToolCall::Action::controlApp;
  call.module = QString::fromLatin1(module);
  call.command = QString::fromLatin1(command);
  call.arguments = std::move(arguments);
  return call;
}

class VoiceOrientationTest : public OrvantaTest::ModelFixture {
 protected:
  // The model owns the voice; `voice` only borrows it. The pointer is taken before the move, which
  // empties `made`, and it changes with every new model, so a test that rebuilds the fixture must
  // read it again.
  std::unique_ptr<AppModel> makeModel() override {
    AppModelServices services;
    auto made = std::make_unique<OrientationVoice>();
    voice = made.get();
    services.xAIRealtimeVoice = std::move(made);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  void SetUp() override {
    // Called for its effect: `makeModel` sets `voice`, and the model should be there before the
    // controller is.
    model();
    controller = std::make_unique<DesktopOnboardingController>(store(), clock);
    controller->screens = [] { return QList<OnboardingScreen>{{QRect(0, 0, 1600, 1000), false}}; };
    controller->pointerLocation = [] { return QPoint(10, 10); };
    controller->mainScreenIndex = [] { return 0; };
    // `this->` is needed because the new local name already hides the member inside its own
    // initializer. The closures then capture plain pointers by value and can pass them on to the
    // coroutines.
    auto* world = &this->world;
    auto* owner = controller.get();
    controller->microphoneAccessRequester = [world] { return askMicrophone(world); };
    controller->requestOrientationSession = [world](AppModel&, std::stop_token stop) {
      return requestSession(world, std::move(stop));
    };
    controller->ordinaryToolRoute = [world, owner](AIWorkspaceToolCall call, AppModel& model, AIControlProgress) {
      return routeCall(world, owner, std::move(call), &model);
    };
    controller->memoryTools = [world](AIWorkspaceToolCall call) { return remember(world, std::move(call)); };
    // Comes last, so that the setup opens with every fake already in place.
    controller->begin(model(), false);
  }
  void TearDown() override {
    // The controller goes before the base fixture is torn down, because it was begun on that model
    // and its callbacks point at `world` and at the controller itself.
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ModelFixture::TearDown();
  }

  // A started orientation: the voice holds its request.
  void startLive() {
    // With both gates open beforehand the start sequence runs through without being held. The
    // check wants exactly one recorded start, so a test calling this twice on the same voice has
    // to clear `starts` in between. Afterwards the fake voice is in `connecting`.
    world.microphoneGate.open();
    world.sessionGate.open();
    controller->startVoiceOrientation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->voiceStarting(); }, 5000));
    ASSERT_EQ(voice->starts.size(), 1);
  }

  // `waitFor` spins an event loop until the coroutine is done, so queued work can run during the
  // call. The empty second argument stands for no progress callback.
  AIAppActionResult run(AIWorkspaceToolCall call) {
    return QCoro::waitFor(controller->handleOrientationToolCall(std::move(call), {}));
  }

  // Public: the table's cases arrange them.
 public:
  OrientationVoice* voice = nullptr;
  // Members are destroyed in reverse order, so the controller declared below goes before the clock
  // and the world it uses.
  OrientationWorld world;
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::unique_ptr<DesktopOnboardingController> controller;
};

TEST_F(VoiceOrientationTest, AStartHandsTheVoiceTheHostedSecretAndTheOrientationsInstructions) {
  // Both gates are still closed here. The three checks that follow therefore show what the call
  // sets at once, before the microphone request has been answered.
  controller->startVoiceOrientation();
  EXPECT_TRUE(controller->voiceOrientation());
  EXPECT_TRUE(controller->voiceStarting());
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::voiceDesktop);
  // One start at a time.
  controller->startVoiceOrientation();
  world.microphoneGate.open();
  // The session is requested only once the microphone has answered. The counts of 1 further down
  // also show that the second start above began no sequence of its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.sessionRequests == 1; }, 5000));
  world.sessionGate.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->voiceStarting(); }, 5000));
  EXPECT_EQ(world.microphoneAsks, 1);
  EXPECT_EQ(world.sessionRequests, 1);
  ASSERT_EQ(voice->starts.size(), 1);
  const auto& request = voice->starts.first();
  EXPECT_EQ(request.selection, AIRealtimeVoiceSelection::openAI);
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces, which the preprocessor does not treat as grouping.
  EXPECT_EQ(request.credential.value, (XAIRealtimeVoiceConnectionCredential{XAIRealtimeVoiceConnectionCredential::ClientSecret{
                                          world.session.clientSecret, world.session.webSocketURL}}
                                           .value));
  // An exact comparison: apart from the blank line, nothing may follow the orientation's own text
  // here.
  EXPECT_EQ(request.instructions, voiceOrientationInstructions() + QStringLiteral("\n\n"));
  // The four callbacks are checked only for being set. The fake voice stores the request and calls
  // none of them.
  EXPECT_TRUE(request.prepareAudio && request.currentSnapshot && request.performAction && request.onFinalTranscript);
  EXPECT_FALSE(controller->voiceError().has_value());
}

TEST_F(VoiceOrientationTest, RefusedStartsLeaveTheirTextAndStartNoSession) {
  // `orientation` is whether the orientation is still on after the refusal, and `sessionRequests`
  // tells how far the sequence got: 0 when it ended at or before the microphone, 1 when the hosted
  // session had been asked for.
  struct Case {
    const char* name;
    std::function<void(VoiceOrientationTest&)> arrange;
    std::optional<QString> error;
    bool orientation;
    int sessionRequests;
  };
  const QString microphone =
      QStringLiteral("Microphone access is required. Enable it in your desktop's sound settings.");
  // A live voice is refused before the orientation begins, so it stays off. The other refusals
  // come later and leave it on with an error. The expired session is one second past its time when
  // it is handed over: the request itself succeeds and its answer is turned down.
  const std::vector<Case> cases{
      {"another voice is live", [](auto& test) { test.voice->setPhase(Phase::listening, QStringLiteral("Listening")); },
       QStringLiteral("Stop the current Voice session before starting orientation."), false, 0},
      {"microphone denied", [](auto& test) { test.world.access = Access::denied; }, microphone, true, 0},
      {"microphone restricted", [](auto& test) { test.world.access = Access::restricted; }, microphone, true, 0},
      {"expired session",
       [](auto& test) { test.world.session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1); },
       QStringLiteral("Voice session authorization expired. Please try again."), true, 1},
      {"hosted failure", [](auto& test) { test.world.sessionFailure = QStringLiteral("Orvanta Billing is temporarily unavailable."); },
       QStringLiteral("Orvanta Billing is temporarily unavailable."), true, 1},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Each case gets a new model, voice and controller. The old controller must be gone before
    // `world` is overwritten, and `arrange` must come after `SetUp`, because it works on the new
    // voice and the new world. The first pass takes down what the test framework had set up.
    TearDown();
    world = OrientationWorld{};
    SetUp();
    entry.arrange(*this);
    world.microphoneGate.open();
    world.sessionGate.open();
    controller->startVoiceOrientation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->voiceStarting(); }, 5000));
    EXPECT_EQ(controller->voiceError(), entry.error);
    EXPECT_EQ(controller->voiceOrientation(), entry.orientation);
    EXPECT_EQ(world.sessionRequests, entry.sessionRequests);
    // Checked in every case: whatever the refusal, the voice itself was never asked to start.
    EXPECT_TRUE(voice->starts.isEmpty());
  }
}

TEST_F(VoiceOrientationTest, AStopOrAClosedSetupDuringEitherRequestEndsQuietly) {
  // Stop while the microphone is asked, then access is granted.
  controller->startVoiceOrientation();
  // The microphone gate is still closed, so the stop lands in the middle of the first wait. Both
  // flags fall at once, without waiting for the held request to return.
  controller->stopVoiceOrientation();
  EXPECT_FALSE(controller->voiceOrientation());
  EXPECT_FALSE(controller->voiceStarting());
  world.microphoneGate.open();
  QCoreApplication::processEvents();
  // The granted access arrives after the stop and must not lead on to a session request.
  EXPECT_EQ(world.sessionRequests, 0);

  // Stop while the session is requested.
  world = OrientationWorld{};
  world.microphoneGate.open();
  controller->startVoiceOrientation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.sessionRequests == 1; }, 5000));
  controller->stopVoiceOrientation();
  world.sessionGate.open();
  QCoreApplication::processEvents();
  // One entry that is true: the single held request answered, and by then the stop token it was
  // given had been triggered.
  EXPECT_EQ(world.sessionStopped, QList<bool>{true}) << "the hosted request holds the start's stop";

  // The setup closed while the session is requested.
  world = OrientationWorld{};
  world.microphoneGate.open();
  controller->startVoiceOrientation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return world.sessionRequests == 1; }, 5000));
  // Closing the setup takes another way in than the stop button, but must cancel the start just
  // the same.
  controller->finish();
  EXPECT_EQ(controller->panel(), nullptr);
  world.sessionGate.open();
  QCoreApplication::processEvents();
  EXPECT_FALSE(controller->voiceStarting());
  EXPECT_FALSE(controller->voiceError().has_value());
  // Covers all three parts, as the voice is the same throughout: none of the late answers started
  // it. The missing error above shows that an abandoned start is not reported as a failure.
  EXPECT_TRUE(voice->starts.isEmpty());
}

// "Personalize Orvanta" tells a listening orientation where the user went:
// the personalizing screen, or the modules again when the choice was refused.
TEST_F(VoiceOrientationTest, PersonalizeTellsTheListeningVoiceTheScreenItLeadsTo) {
  startLive();
  for (const bool fits : {false, true}) {
    SCOPED_TRACE(fits ? "fits" : "refused");
    // The validator decides the whole pass: with false the click leads back to the modules, with
    // true it goes on to the personalizing screen.
    model().desktopLayoutFitValidator = [fits](const DesktopLayoutPreset&, DesktopDisplayContext) { return fits; };
    controller->goToSetupStage(DesktopSetupStage::backdrop);
    DesktopTourView view(*controller);
    ASSERT_EQ(view.page(), DesktopTourView::Page::backdrop);
    // Descriptions queued by the stage change are let through and then cleared, so what is read
    // below comes from the click.
    QCoreApplication::processEvents();
    voice->described.clear();
    view.findChild<QPushButton*>(QStringLiteral("personalize"))->click();
    const QString screen = fits ? QStringLiteral("Current screen: personalizing.") : QStringLiteral("Current screen: modules.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !voice->described.isEmpty(); }, 5000));
    // The wait above is only an EXPECT, so this check stops the test before `last()` is called on
    // an empty list.
    ASSERT_FALSE(voice->described.isEmpty());
    EXPECT_TRUE(voice->described.last().startsWith(screen)) << voice->described.last().toStdString();
  }
  model().desktopLayoutFitValidator = {};
}

TEST_F(VoiceOrientationTest, SelectParsesItsListAndRefusesABlankPiece) {
  startLive();
  const auto select = [this](const char* modules) { return run(control("onboarding", "select", {{"modules", modules}})); };
  // Spaces and tabs around the ids are trimmed, so this selects clock, weather and calendar. The
  // selection and the visible modules of the primary desktop must both become exactly this set.
  auto reply = select(" clock ,\tweather\t, calendar  ");
  ASSERT_TRUE(reply) << reply.error().description.toStdString();
  EXPECT_EQ(controller->selectedModules(), (DesktopModuleSet{DesktopModule::clock, DesktopModule::weather, DesktopModule::calendar}));
  EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary).visibleModules, controller->selectedModules());
  EXPECT_TRUE(reply->startsWith(QStringLiteral("Current screen: voiceDesktop. ")));

  // Nothing at all between two commas is skipped, and the list replaces the old selection instead
  // of adding to it: calendar is gone afterwards.
  reply = select("clock,,weather");
  ASSERT_TRUE(reply);
  EXPECT_EQ(controller->selectedModules(), (DesktopModuleSet{DesktopModule::clock, DesktopModule::weather}));

  // A blank piece is no id; nothing changes.
  reply = select("todoList, ,notepad");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().description, QStringLiteral("Invalid app action: Unknown module: "));
  EXPECT_EQ(controller->selectedModules(), (DesktopModuleSet{DesktopModule::clock, DesktopModule::weather}));

  reply = select("");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().description, QStringLiteral("The app action requires 'modules'."));

  // A selection the desktop refuses puts the layout back.
  model().desktopLayoutFitValidator = [](const DesktopLayoutPreset&, DesktopDisplayContext) { return false; };
  reply = select("moon,tides");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().description, QStringLiteral("These modules do not fit."));
  EXPECT_EQ(model().desktopLayout(DesktopDisplayContext::primary).visibleModules,
            (DesktopModuleSet{DesktopModule::clock, DesktopModule::weather}));
  // The refused modules are placed without a flight, which clears their marks.
  EXPECT_FALSE(controller->voiceArrivingModules().contains(DesktopModule::moon));
  EXPECT_FALSE(controller->voiceArrivingModules().contains(DesktopModule::tides));
  // Selecting is handled by the orientation itself: none of the calls in this test reached the
  // ordinary route.
  EXPECT_TRUE(world.routed.isEmpty());
}

TEST_F(VoiceOrientationTest, TheRouterSendsEachCallItsWay) {
  startLive();
  int activity = 0;
  // The weights tell the calls apart in a single number. One start and one end give 1 - 10 = -9; a
  // start left open would give 1, and two full pairs -18.
  model().aiModuleActivityHandler = [&activity](bool active) { activity += active ? 1 : -10; };

  // Unknown command, and the capital O that is no orientation command.
  auto reply = run(control("onboarding", "dance"));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().description, QStringLiteral("Invalid app action: Unsupported orientation command"));
  // Even a refused command reports its activity as begun and ended, exactly once.
  EXPECT_EQ(activity, -9);
  // Module names are matched by case, so this goes down the ordinary route like any other module.
  reply = run(control("Onboarding", "status"));
  ASSERT_TRUE(reply);
  ASSERT_EQ(world.routed.size(), 1);
  EXPECT_EQ(world.routed.last().module, QStringLiteral("Onboarding"));

  // A good `auto` stays before a bad `animation`.
  controller->setUsesAutoWallpaper(true);
  reply = run(control("onboarding", "backdrop", {{"auto", false}, {"animation", "yes"}}));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().description, QStringLiteral("Invalid app action: 'animation' must be true or false"))
      << reply.error().description.toStdString();
  // The arguments are applied in turn and not undone: `auto` has already reached both the
  // controller and the model when `animation` is turned down for being a string.
  EXPECT_FALSE(controller->usesAutoWallpaper());
  EXPECT_FALSE(model().automaticallyMatchesSystemWallpaperAppearance());

  // An arrival is marked while the route runs and placed after it...
  reply = run(control("calculator", "show"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, QStringLiteral("routed"));
  EXPECT_TRUE(world.arrivingWhileRouted.last().contains(DesktopModule::calculator));
  EXPECT_TRUE(controller->selectedModules().contains(DesktopModule::calculator));
  // ...and cleared when the route fails.
  world.routeFailure = QStringLiteral("no room");
  // The command is `move`, not `show`, yet moon is marked as arriving while the route runs. The
  // route's failure must take the mark away again.
  reply = run(control("moon", "move", {{"side", "left"}}));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().description, QStringLiteral("Invalid app action: no room"));
  EXPECT_TRUE(world.arrivingWhileRouted.last().contains(DesktopModule::moon));
  EXPECT_FALSE(controller->voiceArrivingModules().contains(DesktopModule::moon));
  // Without this reset the calls routed below would fail as well.
  world.routeFailure.reset();

  // A read of the weather and the modules shows the chooser and reads both.
  controller->hideVoiceModuleChooser();
  AIWorkspaceToolCall read;
  read.action = AIWorkspaceToolCall::Action::readAppData;
  read.scopes = QStringList{QStringLiteral("weather"), QStringLiteral("modules")};
  ASSERT_TRUE(run(read));
  EXPECT_TRUE(controller->voiceModuleChooserVisible());
  EXPECT_EQ(world.routed.last().scopes, read.scopes);

  // The memory tools go to the chat session's.
  AIWorkspaceToolCall learn;
  learn.action = AIWorkspaceToolCall::Action::learnUserMemory;
  // The count is kept so that the following calls can be shown to leave the ordinary route alone.
  const auto routedBefore = world.routed.size();
  ASSERT_TRUE(run(learn));
  EXPECT_EQ(world.remembered.size(), 1);
  EXPECT_EQ(world.routed.size(), routedBefore);
  // Tools the orientation does not offer go nowhere.
  for (const auto action : {AIWorkspaceToolCall::Action::appendUserMemory, AIWorkspaceToolCall::Action::searchUserMemories,
                            AIWorkspaceToolCall::Action::writeFile}) {
    AIWorkspaceToolCall other;
    other.action = action;
    reply = run(other);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().description, QStringLiteral("The voice orientation does not offer this tool."));
  }
  // The counts show that the refused tools were not passed on in either direction before the error
  // was returned.
  EXPECT_EQ(world.remembered.size(), 1);
  EXPECT_EQ(world.routed.size(), routedBefore);

  controller->stopVoiceOrientation();
  // After the stop the two entry points refuse with different texts: a tool call hears that the
  // orientation has ended, a direct command that it is not active.
  reply = run(control("clock", "show"));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().description, QStringLiteral("Voice orientation has ended."));
  EXPECT_EQ(controller->handleOrientationCommand(QStringLiteral("status"), AIJSONValue::object()).error(),
            AIAppControlError::unavailable(QStringLiteral("Voice orientation is not active.")));
}

// Away from the chooser (the backdrop page) a module the assistant shows
// arrives at once, with no flight to wait for.
TEST_F(VoiceOrientationTest, AModuleShownAwayFromTheChooserArrivesAtOnce) {
  startLive();
  controller->goToSetupStage(DesktopSetupStage::backdrop);
  // The test rests on this: if the chooser were visible, the module could fly in and keep its mark
  // until it landed.
  ASSERT_FALSE(controller->voiceModuleChooserVisible());
  const auto reply = run(control("calculator", "show"));
  ASSERT_TRUE(reply);
  // The mark is set while the route runs even with the chooser away. What differs is the end: it
  // is cleared by the time the call returns, and no flight is left.
  EXPECT_TRUE(world.arrivingWhileRouted.last().contains(DesktopModule::calculator));
  EXPECT_TRUE(model().desktopLayout(DesktopDisplayContext::primary).isVisible(DesktopModule::calculator));
  EXPECT_FALSE(controller->voiceArrivingModules().contains(DesktopModule::calculator));
  EXPECT_TRUE(controller->voiceFlights().isEmpty());
}

TEST_F(VoiceOrientationTest, TheStatusReadsTheScreenTheSelectionAndTheWallpaperChoices) {
  // No orientation is started here; the status text needs only the controller's own state. The
  // modules are given as weather, clock and read back as clock, weather, so the text does not
  // follow the order of the call.
  controller->setSelectedModules({DesktopModule::weather, DesktopModule::clock});
  controller->setUsesAutoWallpaper(true);
  controller->setUsesAnimation(false);
  const QString tail = QStringLiteral(" Selected modules: clock, weather. AUTO wallpaper: true; animation: false.");
  const std::vector<std::pair<DesktopSetupStage, QString>> stages{
      {DesktopSetupStage::launch, "Current screen: launch. Choose voice or graphical setup."},
      {DesktopSetupStage::voiceDesktop,
       "Current screen: voiceDesktop. The real desktop: rotating terrain and the modules placed so far. Guide "
       "verbally; no setup screens."},
      {DesktopSetupStage::intro,
       "Current screen: intro. A lightweight native shell with shared modules and optional AI controls."},
      {DesktopSetupStage::modules,
       "Current screen: modules. Choose modules, then place them on the left or right and reorder them."},
      {DesktopSetupStage::backdrop,
       "Current screen: backdrop. Keep your own wallpaper or follow Linux appearance; animation is optional."},
      {DesktopSetupStage::personalizing,
       "Current screen: personalizing. Your chosen desktop has been applied. Offer a short controls tour."},
  };
  for (const auto& [stage, head] : stages) {
    controller->setSetupStage(stage);
    EXPECT_EQ(controller->orientationStatusText(), head + tail);
  }
  // With no setup stage the status falls back to the tour step. Its screen is then named "nil",
  // followed by the step's own text and the same tail.
  controller->setSetupStage(std::nullopt);
  const std::vector<std::pair<DesktopTourStep, QString>> steps{
      {DesktopTourStep::welcome,
       "Your tools live quietly on the desktop. Take a quick look around, then make it yours."},
      {DesktopTourStep::layout,
       "Enable sort / edit mode at the top of the module stack. Click + at the bottom of a stack to add any module. "
       "Drag modules to reorder them or move them between sides. Remove one with ×, then choose the checkmark to "
       "finish."},
      {DesktopTourStep::presets,
       "The three dots switch between saved layouts. Set up different spaces for focus, creating, and everyday life. "
       "Your layout changes are remembered automatically."},
      {DesktopTourStep::wallpaper,
       "In Settings → General → Layout, choose Light Gray or Dark Gray, or use AUTO to follow your computer’s "
       "appearance. Keep your own wallpaper and adjust the tint for easy-to-read modules."},
      {DesktopTourStep::animation,
       "In the same Layout settings, enable Animated wallpaper and choose a scene. Tune its intensity to suit your "
       "space. Motion pauses when hidden or when Reduce Motion is enabled."},
      {DesktopTourStep::expand,
       "Click a module’s title or its expand control to open a larger workspace. Your compact desktop stays within "
       "reach."},
      {DesktopTourStep::search,
       "Type a module name in the Module field and choose a result. Orvanta opens its expanded workspace and adds it "
       "to your desktop if it was hidden."},
      {DesktopTourStep::fullDesktop,
       "This is the real Media Editor in Rado Redozuz. Open a module, then choose Rado Redozuz to spread out. Use Exit "
       "Rado Redozuz to return. Your media stays untouched during this preview."},
      {DesktopTourStep::voice,
       "In AI Chat, enable Voice Mode to talk and control modules, or use the microphone to dictate a message. Try "
       "“Open the Media Editor” or “Show the Moon.”"},
  };
  // Ties the table to the real list of steps: a step added there without a text here fails at
  // once.
  ASSERT_EQ(steps.size(), desktopTourSteps.size());
  for (const auto& [step, body] : steps) {
    controller->setStep(step);
    EXPECT_EQ(controller->orientationStatusText(), QStringLiteral("Current screen: nil. ") + body + tail);
  }
  // An empty selection leaves nothing between the colon and the full stop, and the rest of the
  // tail stays in place.
  controller->setSelectedModules({});
  EXPECT_TRUE(controller->orientationStatusText().endsWith(
      QStringLiteral(" Selected modules: . AUTO wallpaper: true; animation: false.")));
}

TEST_F(VoiceOrientationTest, TheInstructionsBeginWithTheHeaderAndListTheOfferedIds) {
  const QString text = voiceOrientationInstructions();
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "ORVANTA_VOICE_ORIENTATION\nHonor direct user preferences for tone, language, detail, pacing and address;")));
  // This and the next check span the seams between blocks of the text, so a lost or doubled line
  // break there fails.
  EXPECT_TRUE(text.contains(QStringLiteral(
      "Claim saving only after success.\nRecent messages are short-term;")));
  EXPECT_TRUE(text.contains(QStringLiteral(
      "\"value\":\"The user prefers concise answers.\"}}}.\nRespond to intelligible speech directed to you. Keyboard "
      "typing, clicks, taps, breathing and background noise are not user requests. Do not answer or invent words for "
      "noise-only input; wait quietly for speech.\nYou are Orvanta's startup guide and AI partner.")));
  const QString listHead = QStringLiteral("Do not repeatedly ask if they need anything else. Available module IDs: ");
  ASSERT_TRUE(text.contains(listHead));
  // Takes everything after the heading to the end of the text, so the comparison also shows that
  // the list closes the instructions.
  const QString list = text.mid(text.indexOf(listHead) + listHead.size());
  EXPECT_EQ(list, QStringLiteral(
                      "clock, temperature, systemMetrics, calculator, audioVisualizer, audioRecorder, synthesizer, "
                      "djDeck, videoEditor, imageEditor, modelViewer, divaderaArena, radaRozev, moonLander, weather, "
                      "moon, tides, earthquakes, flightTracker, xFeed, podcasts, calendar, notepad, todoList, aiChat, "
                      "vocabularyStudy, documents."));
  // 26 separators make 27 ids.
  EXPECT_EQ(list.count(QStringLiteral(", ")), 26);
  EXPECT_FALSE(text.contains(QStringLiteral("rorirEvizar")));
  // A second call must give the same text, so nothing in it may depend on the time or on earlier
  // calls.
  EXPECT_EQ(voiceOrientationInstructions(), text);
}

TEST_F(VoiceOrientationTest, CompleteFinishesOnceByThePlaybackOrTheFallback) {
  int finished = 0;
  for (const bool byPlayback : {true, false}) {
    SCOPED_TRACE(byPlayback ? "playback" : "fallback");
    finished = 0;
    // The first pass ends with the panel closed, so each pass begins the setup anew. The recorded
    // starts are cleared too, because `startLive` expects exactly one.
    controller->begin(model(), true);
    controller->onFinish = [&finished](bool) { ++finished; };
    voice->starts.clear();
    startLive();
    // With speech still queued the fake voice holds the completion back, so `complete` can't end
    // the setup at once.
    voice->speaking = true;
    auto reply = run(control("onboarding", "complete"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, QStringLiteral("Orientation completed. The call will end when the queued closing speech "
                                     "finishes. Do not repeat the conclusion."));
    EXPECT_NE(controller->panel(), nullptr) << "the closing words still play";
    if (byPlayback) {
      // The queue runs dry and the stored completion is called, which closes the setup without the
      // clock having moved.
      voice->drain();
    } else {
      // The voice never finishes in this pass. At 29.9 on the manual clock the panel is still open
      // and at 30.1 it is gone, so the fallback falls due in between.
      clock->advance(29.9);
      EXPECT_NE(controller->panel(), nullptr);
      clock->advance(0.2);
    }
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(controller->voiceOrientation());
    EXPECT_EQ(store().integer(QStringLiteral("desktopGuidedTourVersion")), 1);
    // The other path finds the setup gone.
    voice->drain();
    clock->advance(60);
    EXPECT_EQ(finished, 1);
  }
}

TEST_F(VoiceOrientationTest, TheControlsFollowTheStartTheErrorAndTheVoice) {
  // Built before the start, so every text and button checked below must come from the card
  // following the controller's and the voice's changes.
  VoiceDesktopControls controls(*controller);
  const auto button = [&controls](const char* name) {
    // The card is never shown in this test, so `isVisible` would be false for all its children.
    // `isHidden` tells whether the button itself was hidden.
    return !controls.findChild<HoverButton*>(QString::fromLatin1(name))->isHidden();
  };
  const auto status = [&controls] { return controls.findChild<QLabel*>(QStringLiteral("voiceStatus"))->text(); };
  // The microphone gate is closed, so the voice has not been started yet; this text belongs to the
  // controller's start, not to the voice's status.
  controller->startVoiceOrientation();
  EXPECT_EQ(status(), QStringLiteral("Connecting…"));
  EXPECT_FALSE(button("retryVoice"));
  EXPECT_TRUE(button("stopVoice"));

  // Changed after the start on purpose: the fake reads `access` only once its gate opens, so the
  // held request is answered with a denial.
  world.access = Access::denied;
  world.microphoneGate.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->voiceStarting(); }, 5000));
  EXPECT_TRUE(status().startsWith(QStringLiteral("Microphone access is required.")));
  EXPECT_TRUE(button("retryVoice"));
  EXPECT_TRUE(button("stopVoice"));

  // The error has to be cleared first, as the check is for the voice's own status text.
  controller->setVoiceError(std::nullopt);
  voice->setPhase(Phase::assistantSpeaking, QStringLiteral("Speaking…"));
  EXPECT_EQ(status(), QStringLiteral("Speaking…"));
  EXPECT_FALSE(button("retryVoice"));

  // The click has to get as far as the voice's `stop`, whose text the label shows next. The two
  // buttons swap: with no voice running, retry is offered and stop is not.
  controls.findChild<HoverButton*>(QStringLiteral("stopVoice"))->click();
  EXPECT_FALSE(button("stopVoice"));
  EXPECT_TRUE(button("retryVoice"));
  EXPECT_EQ(status(), QStringLiteral("Voice is off."));

  controls.findChild<HoverButton*>(QStringLiteral("useGraphicalSetup"))->click();
  EXPECT_EQ(controller->setupStage(), DesktopSetupStage::intro);
}

// A long error keeps to two lines, the second ending in an ellipsis, and
// leaves Done whole in the card; the whole text stays in the tooltip.
TEST_F(VoiceOrientationTest, ALongErrorTakesTwoLinesAndLeavesDoneInTheCard) {
  VoiceDesktopControls controls(*controller);
  // Six times a sentence of 60 characters with its space, 359 after trimming, far more than two
  // lines of a card 480 wide can hold.
  const QString error = QStringLiteral("Microphone access is required to talk with the setup guide. ").repeated(6).trimmed();
  controller->setVoiceError(error);
  controls.resize(480, controls.sizeHint().height());
  // Shown for real, because the label's and the button's geometry is settled only when the layout
  // has run.
  controls.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&controls));
  auto* status = controls.findChild<QLabel*>(QStringLiteral("voiceStatus"));
  const QFontMetrics metrics(status->font());
  // Measures the shortened text again with the label's own font and width. The height of 1 << 20
  // is just a bound too large to matter, so the result is what the wrapped text really needs.
  const QRect drawn = metrics.boundingRect(QRect(0, 0, status->contentsRect().width(), 1 << 20), Qt::TextWordWrap,
                                           status->text());
  // One line is measured in the same way as the whole text, so that the limit of two lines
  // compares like with like.
  const int line = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextWordWrap, QStringLiteral("M")).height();
  EXPECT_LE(drawn.height(), 2 * line) << status->text().toStdString();
  EXPECT_LE(drawn.height(), status->contentsRect().height()) << "no line cut by the label";
  EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
  EXPECT_EQ(status->toolTip(), error);
  const auto* done = controls.findChild<HoverButton*>(QStringLiteral("voiceDone"));
  EXPECT_TRUE(controls.rect().contains(done->geometry()));
  // Being inside the card is not enough; the button must also keep its preferred width and not be
  // squeezed by the long text.
  EXPECT_GE(done->width(), done->sizeHint().width());

  // The card must also recover: after a long error a short one is shown in full, with no ellipsis
  // left behind.
  controller->setVoiceError(QStringLiteral("Voice is off."));
  EXPECT_EQ(status->text(), QStringLiteral("Voice is off.")) << "a short text stays whole";
}

TEST_F(VoiceOrientationTest, TheControlsAreHoverButtonsInTheCardsInk) {
  VoiceDesktopControls controls(*controller);
  const QStringList names{QStringLiteral("retryVoice"), QStringLiteral("voiceDone"), QStringLiteral("voiceModules"),
                          QStringLiteral("useGraphicalSetup"), QStringLiteral("stopVoice")};
  for (const QString& name : names) EXPECT_NE(controls.findChild<HoverButton*>(name), nullptr) << name.toStdString();
  // `findChildren` also matches derived classes, so this rules out buttons that merely inherit
  // from QPushButton.
  EXPECT_TRUE(controls.findChildren<QPushButton*>().isEmpty());

  auto& done = *controls.findChild<HoverButton*>(QStringLiteral("voiceDone"));
  // White at an alpha of 217 out of 255, about 85 percent. It turns fully opaque while the pointer
  // is over the button and must return to this value when it leaves.
  EXPECT_EQ(done.titleColor(), QColor(255, 255, 255, 217));
  OrvantaTest::pointerEnters(done);
  EXPECT_EQ(done.titleColor(), QColor(Qt::white));
  OrvantaTest::pointerLeaves(done);
  EXPECT_EQ(done.titleColor(), QColor(255, 255, 255, 217));
}

TEST(VoicePlaybackLevels, TheOldestChunkLeadsAndRemovalTakesTheFirstMatch) {
  VoicePlaybackLevels queue;
  // An empty queue still yields levels: 28 zeros. The round brackets matter, since braces would
  // make a list of the two values 28 and 0.
  EXPECT_EQ(queue.currentLevels(), QList<double>(28, 0.0));
  const QUuid first = QUuid::createUuid();
  const QUuid second = QUuid::createUuid();
  // The same id is queued twice with another chunk between, so that removing it shows which of the
  // two is taken.
  queue.chunks = {{first, {0.1}, 1}, {second, {0.2}, 1}, {first, {0.3}, 1}};
  EXPECT_FALSE(queue.removeChunk(QUuid::createUuid()));
  EXPECT_EQ(queue.chunks.size(), 3);
  // Takes the front chunk only, so 0.2 leads. Once `second` is removed the other chunk of `first`
  // is still there with 0.3, and it takes a further removal to empty the queue.
  EXPECT_TRUE(queue.removeChunk(first));
  EXPECT_EQ(queue.currentLevels(), QList<double>{0.2});
  EXPECT_TRUE(queue.removeChunk(second));
  EXPECT_EQ(queue.currentLevels(), QList<double>{0.3});
  EXPECT_TRUE(queue.removeChunk(first));
  EXPECT_TRUE(queue.isEmpty());
  // An id that was there before is simply not found in the empty queue, and the result is false.
  EXPECT_FALSE(queue.removeChunk(first));
}

}  // namespace
