// The chat module's view on a real session and model, offscreen: its main
// states rendered (kept under <build>/test-artifacts/chat-views/), and a
// message typed into the composer and sent with Return reaching the hosted
// route and coming back in the list, or the session's error when it fails;
// the composer's dictation over a scripted recogniser, its button and status
// row in every phase, and the dictated text joined to the draft and sent.
#include "TestPaths.h"
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QContextMenuEvent>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/created-modules/programs/views/ModuleVisualResources.h"
#include "app/assistant/workspace/AIConversationStore.h"
#include "app/assistant/prompts/AIAppDataTextSources.h"
#include "app/assistant/providers/AIChatContext.h"
#include "app/commands/control/AIModuleControlTextSources.h"
#include "app/commands/control/AIModuleGuides.h"
#include "app/assistant/prompts/AIChatDictationModel.h"
#include "app/chat/AIChatAttachmentFiles.h"
#include "app/chat/AIChatImagePreview.h"
#include "app/chat/AIChatMessageTextView.h"
#include "app/chat/AIChatModuleViews.h"
#include "app/chat/DesktopAIChatModuleView.h"
#include "app/chat/PersistentAIChatComposer.h"
#include "app/chat/AIChatProgressIndicator.h"
#include "app/chat/AIChatVoiceActions.h"
#include "app/audio/visualizer/views/AudioVisualizerCanvas.h"
#include "app/audio/visualizer/views/AudioVisualizerPickers.h"
#include "app/assistant/voice/XAIRealtimeVoiceModel.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/platform/keychain/KeychainStore.h"
#include "app/platform/stall/StallMonitor.h"
#include "app/created-modules/creator/views/ModuleCreatorDraftView.h"
#include "app/created-modules/creator/views/ModuleCreatorViews.h"
#include "app/kit/controls/ContentShadow.h"
#include "app/kit/desktop-panels/DesktopPanelViews.h"
#include "app/kit/hover/ControlHover.h"
#include "app/kit/palette/DesktopDashboardPalette.h"
#include "app/kit/symbols/PaletteSymbols.h"
#include "app/kit/symbols/SymbolIcons.h"
#include "app/kit/text/ModuleContentStyle.h"
#include "app/kit/module-views/DesktopModuleTitle.h"
#include "app/kit/cards/ModuleCard.h"
#include "app/kit/cards/ModulePresentationControls.h"
#include "app/kit/panels/DetachedChatPanelRoot.h"
#include "app/kit/module-views/ModuleViewFactory.h"
#include "app/support/EventWait.h"
#include "app/support/Gate.h"
#include "app/support/LaterTurn.h"
#include "app/support/ModelFixture.h"
#include "tests/app/assistant/hosted/hosted/HostedFixture.h"

namespace Orvanta {
// The session lets tests drive its sending flag, which only the turn sets.
struct AIChatSessionModelTesting {
  // Sets the flag alone: no request goes out, so no reply will clear it. A test that sets it to
  // true has to set it back itself.
  static void setSending(AIChatSessionModel& session, bool sending) { session.setIsSending(sending); }
  static void setMessages(AIChatSessionModel& session, QList<AIChatMessage> messages) {
    // Takes the place of the whole conversation and adds nothing to it. A test that wants one more
    // row passes the earlier messages again, with their ids, so that their rows can be recognised
    // and kept.
    session.setMessages(std::move(messages));
  }
  static void setError(AIChatSessionModel& session, std::optional<QString> error) {
    session.setErrorMessage(std::move(error));
  }
};
}  // namespace Orvanta

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using DictationPhase = AIChatDictationModel::Phase;

// The recogniser's side of a dictation, driven by the test.
struct DictationScript {
  // Empty until a recogniser has been started, which is when the model hands it over. Calling it
  // plays the part of the recogniser's thread: a partial text, a final one or an error.
  SpeechRecognizer::ResultHandler handler;
  // Closed at first, which holds a dictation in its permission phase until the test opens it.
  OrvantaTest::Gate speechGate;
  // Read after the gate has opened, so a test may still change it while the request is waiting,
  // and must set a refusal before it opens the gate.
  SpeechRecognitionAuthorization speech = SpeechRecognitionAuthorization::authorized;
  int settingsOpened = 0;
};

class ScriptedRecognitionTask final : public SpeechRecognitionTask {
 public:
  // Audio goes nowhere: what is "heard" comes from the test through the script's handler.
  void append(std::span<const std::byte>) override {}
  void endAudio() override {}
  void cancel() override {}
};

class ScriptedRecognizer final : public SpeechRecognizer {
 public:
  explicit ScriptedRecognizer(DictationScript& script) : script_(script) {}
  bool isAvailable() const override { return true; }
  bool supportsOnDeviceRecognition() const override { return true; }
  // Passes the handler to the script and not to the task, so the test can deliver results without
  // knowing the task. A second start replaces the handler of the first. The script is held by
  // reference and must outlive the recogniser.
  std::unique_ptr<SpeechRecognitionTask> start(ResultHandler handler) override {
    script_.handler = std::move(handler);
    return std::make_unique<ScriptedRecognitionTask>();
  }

 private:
  DictationScript& script_;
};

class SilentMicrophone final : public AIChatDictationMicrophone {
 public:
  void stop() override {}
};

// A real dictation model whose outside world is replaced: permissions, recogniser, microphone and
// settings page all lead to the script or to a fixed answer. The closures keep a reference to the
// script, so it has to outlive the model that is returned.
std::unique_ptr<AIChatDictationModel> scriptedDictation(DictationScript& script) {
  AIChatDictationEnvironment environment;
  environment.speechAccessRequester = [&script]() -> QCoro::Task<SpeechRecognitionAuthorization> {
    // The coroutine waits on its own copy, which opens together with the original. A test can
    // therefore assign a fresh script while a request is out without destroying the gate that
    // request waits on.
    auto gate = script.speechGate;
    co_await gate;
    co_return script.speech;
  };
  // Access to the microphone is granted at once, so the speech permission is the one step at which
  // a dictation can be held or refused.
  environment.microphoneAccessRequester = []() -> QCoro::Task<MicrophoneAccess> { co_return MicrophoneAccess::authorized; };
  environment.makeRecognizer = [&script] { return std::make_unique<ScriptedRecognizer>(script); };
  // The chunk handler is dropped, so no audio reaches the model.
  environment.startMicrophone = [](PulseAudioCapture::ChunkHandler)
      -> std::expected<std::unique_ptr<AIChatDictationMicrophone>, QString> {
    return std::make_unique<SilentMicrophone>();
  };
  environment.openPrivacySettings = [&script] { ++script.settingsOpened; };
  return std::make_unique<AIChatDictationModel>(std::move(environment));
}

// A keyring that refuses every read, on a later turn of the event loop.
class RefusingKeychain final : public KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    // Without this pause the coroutine would run to its end inside the call, and a test could not
    // tell a caller that awaits the keyring from one that blocks on it.
    co_await OrvantaTest::LaterTurn{};
    co_return std::unexpected(KeychainError::accessDenied);
  }
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString) override {
    co_return std::unexpected(KeychainError::accessDenied);
  }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override {
    co_return std::unexpected(KeychainError::accessDenied);
  }
};

// A keyring that holds one key for every provider.
class OneKeyKeychain final : public KeychainStore {
 public:
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    // Answers without suspending and whatever item is asked for, so every provider appears to have
    // its own key. Saving and deleting succeed but change nothing.
    co_return std::optional<QString>(QStringLiteral("test-key"));
  }
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString) override { co_return {}; }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override { co_return {}; }
};

class RecordingLiveBackend final : public OpenAILiveVoiceBackend {
 public:
  QCoro::Task<std::expected<QString, QString>> respond(QString request, QString, AIAppDataSnapshot,
                                                       std::stop_token) override {
    // The request comes back inside the answer, which lets a test see that its own words reached
    // this backend and that the answer found its way back.
    co_return QStringLiteral("answer to ") + request;
  }
  QList<AIChatMessage> completedActions() const override { return {}; }
  bool isBusy() const override { return false; }
};

// The realtime voice at its interface: the test sets its state as the
// voice area would and reads what the chat asked of it.
class ScriptedRealtimeVoice final : public XAIRealtimeVoiceModel {
 public:
  // The fields are filled by position in several tests: phase, status, the user's and the
  // assistant's live texts, then their last texts, then the two level lists and the flags. A new
  // field belongs at the end, or those initialisers shift.
  struct State {
    Phase phase = Phase::idle;
    QString status{};
    QString liveUser{}, liveAssistant{}, lastUser{}, lastAssistant{};
    QList<double> input{}, output{};
    bool echoCancellation = false;
    bool needsSettings = false;
  };
  void set(const State& next) {
    // The new state is in place before the first signal goes out, so a slot that reads several
    // getters sees them all from the same state, never half of the old one.
    const State previous = std::exchange(state_, next);
    // Signals go out for the fields that changed and for no others, as a view would expect. The
    // level lists have no signal here: setting new levels alone announces nothing, and a view has
    // to fetch them itself.
    if (previous.phase != next.phase) Q_EMIT phaseChanged();
    if (previous.status != next.status) Q_EMIT statusTextChanged();
    if (previous.liveUser != next.liveUser) Q_EMIT liveUserTranscriptChanged();
    if (previous.liveAssistant != next.liveAssistant) Q_EMIT liveAssistantTranscriptChanged();
    if (previous.lastUser != next.lastUser) Q_EMIT lastUserTranscriptChanged();
    if (previous.lastAssistant != next.lastAssistant) Q_EMIT lastAssistantTranscriptChanged();
    if (previous.echoCancellation != next.echoCancellation) Q_EMIT echoCancellationIsActiveChanged();
    if (previous.needsSettings != next.needsSettings) Q_EMIT microphoneAccessNeedsSettingsChanged();
  }
  Phase phase() const override { return state_.phase; }
  void stop() override {
    // Counted even when nothing runs, so a test can tell one stop from two. The state then falls
    // back to its defaults, which means idle, with empty texts and levels.
    ++stops;
    set({});
  }
  void applyIdleTimeout(std::optional<std::chrono::seconds>) override {}
  void setActivityDidChange(std::function<void()>) override {}
  AIRealtimeVoiceSelection selection() const override { return AIRealtimeVoiceSelection::xAI; }
  QString statusText() const override { return state_.status; }
  QString liveUserTranscript() const override { return state_.liveUser; }
  QString liveAssistantTranscript() const override { return state_.liveAssistant; }
  QString lastUserTranscript() const override { return state_.lastUser; }
  QString lastAssistantTranscript() const override { return state_.lastAssistant; }
  QList<double> inputAudioLevels() const override { return state_.input; }
  QList<double> outputAudioLevels() const override { return state_.output; }
  bool echoCancellationIsActive() const override { return state_.echoCancellation; }
  bool microphoneAccessNeedsSettings() const override { return state_.needsSettings; }
  std::optional<QString> errorMessage() const override { return failure; }
  QUrl microphoneSettingsURL() const override { return {}; }
  const VoiceLightEnvelope& speechLightEnvelope() const override { return envelope_; }
  void start(RealtimeVoiceStartRequest request) override {
    // A start while a session is busy is ignored and leaves no entry in the list, so the number of
    // requests is the number of starts that were accepted.
    if (isBusy(state_.phase)) return;
    // The whole request is kept, with its handlers, so a test can call them afterwards as the
    // voice would during a session.
    requests.append(std::move(request));
    set({Phase::connecting, QStringLiteral("Connecting…")});
  }
  void fail(const QString& message) override {
    // Kept beside the state and not in it: set() and stop() leave it alone, so after a later
    // success it still holds the last failure.
    failure = message;
    set({Phase::failed, message});
  }
  std::shared_ptr<OpenAILiveVoiceBackend> makeLiveVoiceBackend(std::optional<OpenAILiveVoiceReply> reply,
                                                               AIAppActionPerformer) override {
    // Notes whether the chat passed a reply function of its own, which is what differs between a
    // start with the user's key and one through the hosted service.
    backendsWithOwnReply.append(reply.has_value());
    return std::make_shared<RecordingLiveBackend>();
  }
  void setOrientationPlaybackCompletion(std::function<void()>) override {}
  void completeOrientationPlaybackIfIdle() override {}
  void describeOnboardingScreen(const QString&) override {}

  QList<RealtimeVoiceStartRequest> requests;
  QList<bool> backendsWithOwnReply;
  std::optional<QString> failure;
  int stops = 0;

 private:
  State state_;
  VoiceLightEnvelope envelope_;
};

// The common ground of the view tests: a real session and model over scripted services. The model
// is built on the first call of model(), session(), creator() or makeView(), so whatever
// makeModel() reads, such as the keychain, hostedService, withVoice or customizeServices, has to
// be set before that call; later changes have no effect on it.
class ChatModuleViewTest : public ModelFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AIChatSessionDependencies dependencies;
    // Stands at the end of the hosted route. It records what the session would send, then gives
    // the error or the reply text that the fixture holds at that moment, so a test may set either
    // after the model has been built.
    dependencies.hostedChatSending = [this](AIHostedChatRequest request,
                                            std::stop_token) -> QCoro::Task<TessarineHostedResult<TessarineIvraChatReply>> {
      requests.append(request);
      if (failure) co_return std::unexpected(*failure);
      TessarineIvraChatReply reply;
      reply.requestID = QUuid::createUuid();
      reply.model = QStringLiteral("gpt-5.6-ivra");
      reply.text = replyText;
      co_return reply;
    };
    auto session = std::make_unique<AIChatSessionModel>(workspace.path().toStdString(), true, std::move(dependencies));
    // The session, the dictation and the voice all end up owned by the model. Their plain pointers
    // are taken before the move and are good for as long as the model lives.
    session_ = session.get();
    AppModelServices services;
    services.aiChatSession = std::move(session);
    services.keychain = keychain;
    services.billingClient.configuration.environment = hostedService;
    // Runs after the keychain and the billing environment are set, so it can replace them. The
    // dictation and the voice are set after it and would overwrite a change to those two.
    if (customizeServices) customizeServices(services);
    auto dictation = scriptedDictation(dictationScript);
    dictation_ = dictation.get();
    services.workServices.aiChatDictation = std::move(dictation);
    if (withVoice) {
      auto voice = std::make_unique<ScriptedRealtimeVoice>();
      voice_ = voice.get();
      services.xAIRealtimeVoice = std::move(voice);
    }
    auto appModel = std::make_unique<AppModel>(store(), std::move(services));
    if (withCreator) {
      // The creator's draft request waits at the gate, then leaves a notice.
      ModuleCreatorModel::Dependencies creatorDependencies;
      creatorDependencies.requests.runDraftRequest = [this](ModuleCreatorModel& creator, QString prompt,
                                                             std::optional<ModuleRecipe>,
                                                             std::stop_token) -> QCoro::Task<void> {
        // Recorded before the wait, so a test sees the prompt as soon as the request has begun and
        // can look at the running state before it opens draftGate.
        drafted.append(prompt);
        auto gate = draftGate;
        co_await gate;
        // The markup is there on purpose: the list has to show it letter for letter.
        creator.setNotice(QStringLiteral("Draft <i>ready</i>."));
      };
      creator_ = std::make_unique<ModuleCreatorModel>(
          std::filesystem::path(creatorFolder.path().toStdString()) / "Module Creator Prototype",
          std::move(creatorDependencies));
      // Finished before the model gets the creator, so no test has to wait for the library to
      // load.
      QCoro::waitFor(creator_->loadLibraryIfNeeded(false));
      // The model keeps a plain pointer and the fixture owns the creator, which is why TearDown()
      // lets it go after the model.
      appModel->setModuleCreator(creator_.get());
    }
    return appModel;
  }

  ModuleCreatorModel& creator() {
    // Builds the model if need be, since the pointer below is empty until makeModel() has run. A
    // test that turns withCreator off must not call this.
    model();
    return *creator_;
  }

  AIChatSessionModel& session() {
    model();
    return *session_;
  }

  // The view as the factory builds it, in a window of the card's width.
  // The factory's chat view, installed once for the whole suite.
  static void installViewsOnce() {
    // A function-local static runs its initialiser once in the process, so the views are
    // registered once however many tests and fixtures ask for them.
    static const bool installed = [] {
      installAIChatModuleViews();
      return true;
    }();
    (void)installed;
  }

  DesktopAIChatModuleView* makeView(int width = 334) {
    installViewsOnce();
    // A second call destroys the earlier window together with its view, so pointers from an
    // earlier makeView() are no longer good after it.
    window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, QColor(38, 52, 71));
    window->setPalette(colours);
    // Goes through the factory like a real card, and so also covers the registration. The cast
    // gives null if something other than the chat's view was registered.
    auto* view = qobject_cast<DesktopAIChatModuleView*>(moduleView(DesktopModule::aiChat, model(), window.get()));
    EXPECT_NE(view, nullptr);
    // As in a card: the stack's width, whatever the view would ask for.
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view, 0, Qt::AlignTop);
    // Without this the layout would hold the window at the view's own minimum width, and the tests
    // that make it narrower would measure nothing.
    view->setSizePolicy(QSizePolicy::Ignored, view->sizePolicy().verticalPolicy());
    window->resize(width, view ? view->height() : 300);
    window->show();
    settle();
    return view;
  }

  // The detached panel's root in `panel`, shown: the panel holds its chat
  // while it can be seen, detached over the shown desktop.
  DetachedAIChatModuleRoot* showDetachedPanel(QWidget& panel) {
    installViewsOnce();
    // The three settings come before the root is made: the panel holds a chat only while the
    // desktop panels are shown, the module is on and the chat is detached.
    model().setShowsDesktopTemperaturePanel(true);
    model().setModule(DesktopModule::aiChat, true);
    model().setAIChatIsDetached(true);
    // Owned by the caller's panel, so the root ends with that local widget, ahead of the model
    // that TearDown() takes down.
    auto* root = new DetachedAIChatModuleRoot(model(), &panel);
    root->resize(420, 500);
    panel.resize(420, 500);
    panel.show();
    settle();
    return root;
  }

  // The view, built on first use and kept for the rest of the test.
  DesktopAIChatModuleView* makeViewOnce() {
    // A test that sets view_ back to null gets a new view on the next call, and the old one goes
    // with its window.
    if (!view_) view_ = makeView();
    return view_;
  }

  void settle() { EXPECT_TRUE(OrvantaTest::waitForPostedEvents()); }

  bool waitUntil(const std::function<bool()>& done) { return static_cast<bool>(OrvantaTest::waitUntil(done)); }

  void keep(const QString& name) {
    // Lets pending updates through first, then gives the event loop another 200 ms before the
    // picture is taken. The picture is for people to look at: nothing is compared with it, and
    // just a failed save fails the test.
    settle();
    QTest::qWait(200);
    const QString folder = QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts/chat-views");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
  }

  // Collects the labels' and the messages' texts as they are shown. Visibility is asked relative
  // to the view, so the answer does not depend on whether the window itself is on the screen. A
  // shortened label gives its shortened text; its tool tip would have the whole.
  QStringList shownTexts(QWidget* view) {
    QStringList texts;
    for (auto* label : view->findChildren<QLabel*>()) {
      if (label->isVisibleTo(view) && !label->text().isEmpty()) texts.append(label->text());
    }
    for (auto* message : view->findChildren<AIChatMessageTextView*>()) {
      if (message->isVisibleTo(view)) texts.append(message->text());
    }
    return texts;
  }

  void TearDown() override {
    // The session's start-up work finishes before the session goes.
    if (session_) {
      // A test that never built the model has no session and skips this. Otherwise the history and
      // memory work has to be over first, because it would go on using a session that is about to
      // be destroyed.
      QCoro::waitFor(session_->waitForHistoryLoad());
      QCoro::waitFor(session_->awaitPendingMemoryWork());
      QCoreApplication::processEvents();
    }
    // The order matters from here on. The views go while the model they refer to still exists, and
    // the gate is opened so that a draft request still waiting on it can end.
    window.reset();
    draftGate.open();
    ModelFixture::TearDown();
    // After the model, which held a plain pointer to it.
    creator_.reset();
  }

  QTemporaryDir workspace;
  // Null unless a test sets it. With no keychain there is no key of the user's own, so messages
  // take the hosted route.
  std::shared_ptr<KeychainStore> keychain;
  AIChatSessionModel* session_ = nullptr;
  AIChatDictationModel* dictation_ = nullptr;
  DictationScript dictationScript;
  TessarineBillingEnvironment hostedService = TessarineBillingEnvironment::sandbox;
  bool withCreator = true;
  bool withVoice = true;
  std::function<void(AppModelServices&)> customizeServices;
  ScriptedRealtimeVoice* voice_ = nullptr;
  QTemporaryDir creatorFolder;
  std::unique_ptr<ModuleCreatorModel> creator_;
  OrvantaTest::Gate draftGate;
  QStringList drafted;
  QList<AIHostedChatRequest> requests;
  std::optional<TessarineHostedError> failure;
  // Contains markup so that a view which read it as rich text would show "Hi from the loopback"
  // and fail the comparison.
  QString replyText = QStringLiteral("<b>Hi</b> from the loopback");
  std::unique_ptr<QWidget> window;
  DesktopAIChatModuleView* view_ = nullptr;
};

TEST_F(ChatModuleViewTest, ReturnSendsTheDraftAndTheReplyAppearsAsPlainText) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  keep(QStringLiteral("empty"));
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("aiChatEmptyState")));

  auto* composer = view->composer();
  window->activateWindow();
  composer->setFocus();
  QTest::keyClicks(composer, QStringLiteral("Hello there"));
  EXPECT_EQ(session().draft(), QStringLiteral("Hello there"));
  // Shift-Return breaks the line; Return sends.
  QTest::keyClick(composer, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(composer, QStringLiteral("friend"));
  EXPECT_EQ(session().draft(), QStringLiteral("Hello there\nfriend"));
  QTest::keyClick(composer, Qt::Key_Return);
  // Both halves are needed: not sending is true before the turn begins, and two messages exist
  // only once the reply has been added to the typed one.
  ASSERT_TRUE(waitUntil([&] { return !session().isSending() && session().messages().size() >= 2; }));
  ASSERT_EQ(requests.size(), 1);
  // The request carries the conversation, and the last entry is the message just typed, with the
  // line break from Shift-Return kept.
  EXPECT_EQ(requests.front().messages.back().text, QStringLiteral("Hello there\nfriend"));
  EXPECT_TRUE(composer->toPlainText().isEmpty());
  settle();
  const QStringList texts = shownTexts(view);
  EXPECT_TRUE(texts.contains(QStringLiteral("Hello there\nfriend")));
  // Drawn as it stands: the message view never reads markup.
  EXPECT_TRUE(texts.contains(QStringLiteral("<b>Hi</b> from the loopback")));
  EXPECT_TRUE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatDeleteButton"))->isVisibleTo(view));
  keep(QStringLiteral("conversation"));
}

// The history button opens the conversation menu and a second press on it
// closes it again (the press is not handed back to the button, which would
// open it anew); while open the menu follows the session's history.
TEST_F(ChatModuleViewTest, TheHistoryButtonTogglesItsMenuWhichFollowsTheSession) {
  const QDateTime at = QDateTime::currentDateTimeUtc();
  QList<QUuid> saved;
  for (const char* title : {"Garden plans", "Trip to Kyoto"}) {
    // Written straight to the session's folder before the model exists, so the session finds both
    // on its first load, as it would after a restart.
    AIConversationRecord record{QUuid::createUuid(), QString::fromLatin1(title), at, at, {}, {}, std::nullopt,
                                std::nullopt};
    ASSERT_TRUE(AIConversationStore(std::filesystem::path(workspace.path().toStdString()) / "Conversations")
                    .save(record)
                    .has_value());
    saved.append(record.id);
  }
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  auto* history = view->findChild<QAbstractButton*>(QStringLiteral("aiChatHistoryButton"));
  ASSERT_TRUE(history && history->isEnabled());
  // Its label ends in a chevron that marks it as a menu, drawn right of the clock.
  const QImage label = history->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_GT(label.width(), label.height());
  // The clock, a gap of 3 and a chevron 6 wide stand centred in the button, so the group is the
  // clock's side plus 9. For a clock of 11 in a button of 30 the group starts at 5 and the chevron
  // at 5 + 11 + 3 = 19. Any pixel there that differs from the corner's background proves that it
  // was drawn.
  const int clockSide = scaledSymbolSide(11, scale(model().appFontSize()));
  const int chevronLeft = (history->width() - (clockSide + 9)) / 2 + clockSide + 3;
  bool chevronDrawn = false;
  for (int x = chevronLeft; x < chevronLeft + 6; ++x)
    for (int y = 0; y < label.height(); ++y) chevronDrawn = chevronDrawn || label.pixel(x, y) != label.pixel(0, 0);
  EXPECT_TRUE(chevronDrawn);
  const auto openMenu = [] { return QApplication::activePopupWidget(); };
  // Rows that stand for no conversation carry no id and are left out, so the result holds saved
  // conversations alone, in whatever order the menu has them.
  const auto listed = [](QWidget* menu) {
    QList<QUuid> ids;
    for (auto* row : menu->findChildren<QAbstractButton*>(QStringLiteral("aiChatConversationMenuRow")))
      if (row->property("conversationID").isValid()) ids.append(row->property("conversationID").toUuid());
    return ids;
  };
  // In the window's coordinates, because the clicks go to the native window and not to the button.
  // That way Qt gives the press to an open popup first, as it does with a real mouse.
  const QPoint onButton = history->mapTo(window.get(), history->rect().center());

  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onButton);
  ASSERT_TRUE(waitUntil([&] { return openMenu() != nullptr; }));
  QWidget* menu = openMenu();
  EXPECT_EQ(menu->objectName(), QStringLiteral("aiChatConversationMenu"));
  // A scrolling list 260 wide, the entries in the menu's own row look.
  auto* scroll = menu->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->width(), 260);
  EXPECT_LE(scroll->height(), 380);
  // The first row is the entry for a new conversation, ahead of the saved ones.
  auto* first = menu->findChild<HoverButton*>(QStringLiteral("aiChatConversationMenuRow"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->leadingSymbol(), QStringLiteral("plus.bubble"));
  EXPECT_EQ(first->font().weight(), QFont::Medium);
  for (const auto& id : saved) EXPECT_TRUE(listed(menu).contains(id));

  // A conversation has to be the active one before it can be deleted this way, and selecting it is
  // asynchronous, so the test waits for the id to change.
  session().selectConversation(saved.front());
  ASSERT_TRUE(waitUntil([&] { return session().activeConversationID() == saved.front(); }));
  session().deleteActiveConversation();
  ASSERT_TRUE(waitUntil([&] { return !listed(menu).contains(saved.front()); }));
  // The same widget as before: the menu changed its rows in place and was not closed and opened
  // again.
  EXPECT_EQ(openMenu(), menu);
  EXPECT_TRUE(listed(menu).contains(saved.back()));

  // Press and release are sent apart. The press outside the popup closes it; if that press or its
  // release also reached the button, the menu would be back, which the two checks below rule out.
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, onButton);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, onButton);
  settle();
  EXPECT_TRUE(waitUntil([&] { return openMenu() == nullptr; }));
  QTest::qWait(50);  // bounded: the menu must not open again on its own
  EXPECT_EQ(openMenu(), nullptr);
}

// On the card and in the detached panel the chat's buttons share the row
// of the module's name: options (in the panel), name, history, then detach
// at the end of the card's row; nothing stands in a second row under it.
TEST_F(ChatModuleViewTest, TheHeaderIsOneRowWithTheNameOnTheCardAndInTheDetachedPanel) {
  makeView();
  // Both are measured in the top-level window, so widgets that sit in different parents can be
  // compared.
  const auto left = [](const QWidget* widget) { return widget->mapTo(widget->window(), QPoint()).x(); };
  const auto top = [](const QWidget* widget) { return widget->mapTo(widget->window(), QPoint()).y(); };
  // The shape both hosts have to share: the history button begins no further left than the title's
  // right edge, their middles are less than 4 points apart in height, and the list begins under
  // the title with a gap below 16. Options, where there are any, end before the title starts.
  const auto check = [&](QWidget* host, QWidget* title, QWidget* options) {
    auto* history = host->findChild<QAbstractButton*>(QStringLiteral("aiChatHistoryButton"));
    ASSERT_TRUE(history && title);
    EXPECT_GT(left(history), left(title) + title->width() - 1);
    EXPECT_LT(std::abs(top(history) + history->height() / 2 - (top(title) + title->height() / 2)), 4);
    if (options) EXPECT_LT(left(options) + options->width(), left(title) + 1);
    auto* list = host->findChild<QWidget*>(QStringLiteral("aiChatMessageList"));
    ASSERT_TRUE(list);
    EXPECT_GE(top(list), top(title) + title->height());
    EXPECT_LT(top(list), top(title) + title->height() + 16);
  };
  // Wide enough for the row's spacer to show: detach at its end.
  QWidget card;
  card.resize(520, 300);
  auto* moduleCard = new ModuleCard(model(), DesktopModule::aiChat, &card);
  // The height depends on how the lines wrap at the given width, which is known after a first
  // layout. It is therefore set twice, with the events handled in between.
  moduleCard->resize(520, moduleCard->sizeHint().height());
  card.show();
  settle();
  // Its height as a column gives it once its lines are placed at that width.
  moduleCard->resize(520, moduleCard->sizeHint().height());
  settle();
  auto* detach = moduleCard->findChild<QToolButton*>(QStringLiteral("aiChatDetachButton"));
  ASSERT_TRUE(detach);
  check(moduleCard, moduleCard->findChild<DesktopModuleTitle*>(), nullptr);
  auto* history = moduleCard->findChild<QAbstractButton*>(QStringLiteral("aiChatHistoryButton"));
  // A gap of more than 100 shows that the spacer stands between the two buttons and pushes the
  // detach button to the end of the row.
  EXPECT_GT(left(detach), left(history) + 100);

  QWidget panel;
  auto* root = showDetachedPanel(panel);
  EXPECT_FALSE(root->findChild<QToolButton*>(QStringLiteral("aiChatDetachButton")));
  auto* compact = root->findChild<ModulePresentationControls*>(QStringLiteral("detachedChatCompactOptions"));
  ASSERT_TRUE(compact);
  EXPECT_FALSE(compact->isVisible());
  // At 420 wide the full options are in use and the compact ones stay hidden; the search by type
  // alone finds the options to the left of the title.
  check(root, root->titleRow(), root->findChild<ModulePresentationControls*>());
  // The narrow line folds the options into one menu, still first: with a message the delete button
  // stands in the row too.
  AIChatSessionModelTesting::setMessages(
      session(), {AIChatMessage{QUuid::createUuid(), AIChatMessage::Role::user, QStringLiteral("Hi"), std::nullopt,
                                std::nullopt}});
  root->resize(320, 500);
  settle();
  // At 320 wide, with the delete button also taking room, the compact menu has taken the place of
  // the full options and has to pass the same check.
  EXPECT_TRUE(compact->isVisible());
  check(root, root->titleRow(), compact);
}

// The detached panel's message field follows the appearance while it is
// open: its placeholder and its typed text are drawn light on the dark
// surface and dark on the light one, and its foreground says the same.
TEST_F(ChatModuleViewTest, TheDetachedMessageFieldFollowsTheAppearanceInPlace) {
  makeView();
  QWidget panel;
  auto* root = showDetachedPanel(panel);
  auto* field = root->findChild<PersistentAIChatComposer*>(QStringLiteral("aiChatComposer"));
  ASSERT_NE(field, nullptr);
  // The lightness of the drawn pixel farthest from the field's ground, and
  // of the ground.
  const auto inkAndGround = [&] {
    // Taken from the panel, not from the field alone, so that the ground behind the see-through
    // field is in the picture as a user would see it.
    const QImage drawn = panel.grab(QRect(field->mapTo(&panel, QPoint()), field->size())).toImage();
    // The most frequent colour is taken for the ground, since the letters cover little of the
    // field. The ink is then the colour whose lightness lies farthest from it, which skips the
    // softened edges of the letters.
    std::map<QRgb, int> counts;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) ++counts[drawn.pixel(x, y)];
    const QColor ground = QColor(std::ranges::max_element(counts, {}, [](const auto& c) { return c.second; })->first);
    QColor ink = ground;
    for (const auto& [pixel, count] : counts)
      if (std::abs(QColor(pixel).lightness() - ground.lightness()) > std::abs(ink.lightness() - ground.lightness()))
        ink = QColor(pixel);
    return std::pair{ink.lightness(), ground.lightness()};
  };
  panel.setAutoFillBackground(true);
  // Light again at the end, so the way back is covered too: a field that took its colours once and
  // kept them would fail in the second or third round.
  for (const bool dark : {false, true, false}) {
    model().setUsesDarkDesktopAppearance(dark);
    // What the see-through panel stands on: a dark or a light desktop.
    QPalette desktop = panel.palette();
    desktop.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
    panel.setPalette(desktop);
    settle();
    // With an empty text the drawn ink is the placeholder's; with a text it is the typed words'.
    // They are coloured separately, so both are looked at.
    for (const QString& text : {QString(), QStringLiteral("Hello there")}) {
      SCOPED_TRACE((dark ? "dark, " : "light, ") + text.toStdString());
      field->setComposerText(text);
      const auto [ink, ground] = inkAndGround();
      // A distance of 60 in lightness, in the right direction: light on dark or dark on light.
      // Comparing the distance alone would accept ink of the wrong kind.
      if (dark)
        EXPECT_GT(ink, ground + 60);
      else
        EXPECT_LT(ink, ground - 60);
      const QColor foreground = field->palette().color(field->foregroundRole());
      EXPECT_EQ(foreground.lightness() > 128, dark) << foreground.name(QColor::HexArgb).toStdString();
    }
  }
}

TEST_F(ChatModuleViewTest, ANarrowModuleTightensTheHeaderToItsNarrowLine) {
  auto* view = makeView();
  auto* header = view->findChild<QWidget*>(QStringLiteral("aiChatHeader"));
  ASSERT_TRUE(header);
  // The spacing tells the two lines apart: 7 in the wide one and 4 in the narrow one.
  EXPECT_EQ(header->layout()->spacing(), 7);
  // Narrower than the wide line's items: the narrow line, then the wide one again.
  const int wide = header->layout()->minimumSize().width();
  // Two below what the wide line needs at least, so the change is tested right at its edge and not
  // at some much smaller width.
  window->resize(wide - 2, window->height());
  ASSERT_TRUE(waitUntil([&] { return header->layout()->spacing() == 4; }));
  window->resize(334, window->height());
  ASSERT_TRUE(waitUntil([&] { return header->layout()->spacing() == 7; }));
}

TEST_F(ChatModuleViewTest, ARunningTurnShowsItsThinkingRowAndDisablesTheHeader) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // With a text in the draft, the running turn is what is left to forbid sending; a blank draft
  // would have forbidden it anyway.
  session().setDraft(QStringLiteral("What is on my calendar?"));
  AIChatSessionModelTesting::setSending(session(), true);
  settle();
  EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("aiChatThinkingRow")));
  auto* indicator = view->findChild<AIChatProgressIndicator*>();
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->isTurning());
  EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatHistoryButton"))->isEnabled());
  EXPECT_FALSE(view->canSubmitComposer());
  keep(QStringLiteral("sending"));
  AIChatSessionModelTesting::setSending(session(), false);
  settle();
  EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("aiChatThinkingRow")));
}

TEST_F(ChatModuleViewTest, AFailedTurnShowsTheSessionsErrorAsPlainText) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Set after the view was built: the scripted route reads it when the message is sent, and then
  // returns it in place of a reply.
  failure = TessarineHostedError{TessarineBillingClientError::of(TessarineBillingClientError::Kind::disabled)};
  session().setDraft(QStringLiteral("Will this work?"));
  settle();
  EXPECT_EQ(view->composer()->toPlainText(), QStringLiteral("Will this work?"));
  view->submitComposer();
  ASSERT_TRUE(waitUntil([&] { return !session().isSending(); }));
  ASSERT_TRUE(session().errorMessage());
  settle();
  auto* error = view->findChild<QLabel*>(QStringLiteral("aiChatError"));
  EXPECT_TRUE(error->isVisibleTo(view));
  EXPECT_EQ(error->toolTip(), *session().errorMessage());
  // A message that takes two lines has a line break put in where it wraps. Turning breaks back
  // into spaces gives the session's text again, as long as nothing was cut off.
  EXPECT_EQ(error->text().replace(u'\n', u' '), *session().errorMessage());
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  keep(QStringLiteral("error"));
}

// A long error shows its first 2 lines in the card and 3 in the detached panel, the last cut at its end
// with "…", never a line sliced through its glyphs.
TEST_F(ChatModuleViewTest, ALongErrorShowsAtMostTwoLinesOrThreeDetachedEndingInAnEllipsis) {
  // 27 characters twenty times over and 8 more make 548, far more than three lines can hold in
  // either place.
  const QString longError = QStringLiteral("The request failed because ").repeated(20) + QStringLiteral("the end.");
  for (const bool detached : {false, true}) {
    SCOPED_TRACE(detached ? "detached" : "docked");
    // Declared inside the loop, so a detached panel is gone at the end of its round, before the
    // model.
    QWidget panel;
    DesktopAIChatModuleView* view = nullptr;
    if (detached) {
      showDetachedPanel(panel);
      view = panel.findChild<DesktopAIChatModuleView*>();
    } else {
      view = makeView();
    }
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
    AIChatSessionModelTesting::setError(session(), longError);
    auto* error = view->findChild<QLabel*>(QStringLiteral("aiChatError"));
    const int lines = detached ? 3 : 2;
    // The lines are broken by hand, so two lines mean one line break and three mean two. The
    // height is asked for as well, because a label with the right text may not have been given its
    // room yet.
    ASSERT_TRUE(waitUntil([&] {
      return error->isVisible() && error->text().count(u'\n') == lines - 1 &&
             error->height() >= error->fontMetrics().lineSpacing() * lines;
    })) << error->text().toStdString() << " at " << error->height();
    EXPECT_TRUE(error->text().endsWith(QStringLiteral("\u2026")));
    EXPECT_EQ(error->toolTip(), longError);
    for (const QString& line : error->text().split(u'\n')) {
      // Measured line by line in the label's own font: a line wider than the label would be
      // clipped at the edge even though the ellipsis is there.
      EXPECT_LE(error->fontMetrics().horizontalAdvance(line), error->width()) << line.toStdString();
    }
    // Cleared so that the next round starts without an error and cannot pass on what this one
    // left.
    AIChatSessionModelTesting::setError(session(), std::nullopt);
  }
}

TEST_F(ChatModuleViewTest, NothingIsSentWhileATurnRunsOrTheDraftIsBlank) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Spaces and a line break count as no text. submitComposer() is called as well, because Return
  // reaches it without going through the disabled button.
  session().setDraft(QStringLiteral("   \n"));
  EXPECT_FALSE(view->canSubmitComposer());
  view->submitComposer();
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatSendButton"))->isEnabled());
  session().setDraft(QStringLiteral("One"));
  EXPECT_TRUE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatSendButton"))->isEnabled());
  view->submitComposer();
  // Put in while the first message is still on its way, so the second submit is refused because of
  // the running turn and not for want of text.
  session().setDraft(QStringLiteral("Two"));
  view->submitComposer();
  ASSERT_TRUE(waitUntil([&] { return !session().isSending(); }));
  EXPECT_EQ(requests.size(), 1);
}

// The personal key is read awaited: the view stays live, cannot submit a
// second time meanwhile, and the keyring's refusal becomes the error line.
TEST_F(ChatModuleViewTest, SendingReadsThePersonalKeyAwaitedAndShowsTheKeyringsRefusal) {
  keychain = std::make_shared<RefusingKeychain>();
  model().setUsesPersonalAIKeys(true);
  // The refusal arrives on a later turn of the event loop. Once the provider is listed as
  // unreadable the model has settled, and the send below starts from a known state.
  ASSERT_TRUE(waitUntil([&] { return model().unreadableAIProviders().contains(model().aiProvider()); }));
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  session().setDraft(QStringLiteral("Hello"));
  // The task is kept, so the test can see that the call came back before the keyring answered, and
  // can then wait for its end.
  auto sending = view->submitComposer();
  EXPECT_FALSE(sending.isReady()) << "the keyring was waited for inside the submit";
  EXPECT_FALSE(view->canSubmitComposer());
  auto again = view->submitComposer();
  // A refused submit gives a task that is already finished, so a caller that awaits it goes
  // straight on.
  EXPECT_TRUE(again.isReady());
  QCoro::waitFor(std::move(sending));
  EXPECT_EQ(session().errorMessage(), QStringLiteral("Keyring error: Access to the keyring was denied."));
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_FALSE(session().isSending());
  // A blank draft could not be submitted, so this also shows that the refused message is still in
  // the field, ready for another try.
  EXPECT_TRUE(view->canSubmitComposer());
}

TEST_F(ChatModuleViewTest, ALongConversationKeepsItsEndInView) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Twelve turns make twenty-four bubbles, which is more than the list can show at once; without
  // that the scroll bar's maximum would be 0 and its end would prove nothing.
  for (int i = 0; i < 12; ++i) {
    session().setDraft(QStringLiteral("Message %1 with enough words to wrap across the bubble's width").arg(i));
    view->submitComposer();
    ASSERT_TRUE(waitUntil([&] { return !session().isSending(); }));
  }
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  EXPECT_TRUE(waitUntil([&] {
    // The maximum has to be above 0 as well, since an empty range has its value at its end from
    // the start.
    const auto* bar = scroll->verticalScrollBar();
    return bar->maximum() > 0 && bar->value() == bar->maximum();
  })) << "the list did not scroll to its end";
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
  keep(QStringLiteral("long-conversation"));
}

// The card's view while the chat was detached: hidden, its list kept the
// extent it had; shown again (docked), it ends at the latest message.
TEST_F(ChatModuleViewTest, AViewShownAgainEndsAtTheLatestMessage) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  window->hide();
  for (int i = 0; i < 12; ++i) {
    session().setDraft(QStringLiteral("Message %1 with enough words to wrap across the bubble's width").arg(i));
    view->submitComposer();
    ASSERT_TRUE(waitUntil([&] { return !session().isSending(); }));
  }
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  auto* bar = scroll->verticalScrollBar();
  // Past the sequence of scrolls the hidden view made.
  QTimer gone;
  gone.setSingleShot(true);
  // waitUntil runs the event loop while the timer counts, so anything the hidden view had planned
  // gets its turn before the window returns.
  gone.start(400);
  ASSERT_TRUE(waitUntil([&] { return !gone.isActive(); }));
  window->show();
  EXPECT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
      << bar->value() << " of " << bar->maximum();
}

// An old long reply laid out on the worker after the list went to its end
// grows above the latest message: the card still ends at that message, not
// in the middle of the old reply.
TEST_F(ChatModuleViewTest, AnOldLongReplyLaidOutLateLeavesTheLatestMessageInView) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  QString reply;
  // Over 400,000 characters, enough to be laid out off the main thread. The numbers run from 0 to
  // 976 and start again, so the lines differ from one another.
  for (int word = 0; reply.size() < 400'000; ++word) reply += QStringLiteral("word%1 ").arg(word % 977);
  const auto message = [](AIChatMessage::Role role, const QString& text) {
    return AIChatMessage{QUuid::createUuid(), role, text, std::nullopt, std::nullopt};
  };
  const QList<AIChatMessage> messages{message(AIChatMessage::Role::user, QStringLiteral("Write a lot")),
                                      message(AIChatMessage::Role::assistant, reply),
                                      message(AIChatMessage::Role::user, QStringLiteral("And now briefly?")),
                                      message(AIChatMessage::Role::assistant, QStringLiteral("Briefly: yes."))};
  AIChatSessionModelTesting::setMessages(session(), messages);
  // Found by the length of its text, which no other message here shares. It is looked up on each
  // call, because the list may replace its rows.
  const auto longText = [&] {
    for (auto* text : view->findChildren<AIChatMessageTextView*>()) {
      if (text->text().size() == reply.size()) return text;
    }
    return static_cast<AIChatMessageTextView*>(nullptr);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return longText() && longText()->isLaidOut(); }, 60000));
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  QScrollBar* bar = scroll->verticalScrollBar();
  const auto latestInView = [&] {
    auto* last = view->findChild<QWidget*>(QStringLiteral("aiChatMessage.") +
                                           messages.back().id.toString(QUuid::WithoutBraces));
    if (!last || !last->isVisible()) return false;
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    // The range above 10000 makes sure that the long reply already takes up its full height in the
    // list. Before that the last message is in view without having been pushed anywhere, and the
    // check would pass too early.
    return bar->maximum() > 10000 && scroll->viewport()->rect().contains(shown);
  };
  EXPECT_TRUE(waitUntil(latestInView)) << bar->value() << " of " << bar->maximum();
}

// At the largest text size the empty state wraps inside the card instead of
// running past its right edge.
TEST_F(ChatModuleViewTest, TheEmptyStateFitsTheCardAtTheLargestTextSize) {
  // Set before the view is made, and with a card of 220, so the texts are at their largest in a
  // narrow list from the first layout on.
  model().setAppFontSize(AppFontSize::extraLarge);
  auto* view = makeView(220);
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  auto* empty = view->findChild<QWidget*>(QStringLiteral("aiChatEmptyState"));
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(waitUntil([&] { return empty->isVisible(); }));
  for (const char* name : {"aiChatEmptyTitle", "aiChatEmptyNote"}) {
    auto* label = view->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    // The label's right edge in the viewport's coordinates. A label that did not wrap would be
    // wider than the viewport, and this would lie beyond its width.
    const QPoint right = label->mapTo(scroll->viewport(), QPoint(label->width(), 0));
    EXPECT_LE(right.x(), scroll->viewport()->width()) << name;
  }
}

// In the Module Creator the draft card follows the conversation: the end in
// view is the last message, not the bottom of the card below it.
TEST_F(ChatModuleViewTest, TheCreatorsLastMessageStaysInViewAboveItsDraftCard) {
  registerModuleCreatorDraftView([](AppModel&, ModuleCreatorModel&, QWidget* parent) {
    auto* card = new QWidget(parent);
    // Far taller than the list, so a view that scrolled to the bottom of everything would show
    // nothing but this card.
    card->setFixedHeight(900);
    return card;
  });
  auto* view = makeView();
  creator().requestCreatorMode();
  // Stands for the click on the notice, since the mode does not change before the notice is
  // accepted.
  creator().acceptBetaWarning();
  ASSERT_TRUE(creator().isCreatorMode());
  for (int i = 0; i < 4; ++i) {
    creator().appendMessage(i % 2 ? AIChatMessage::Role::assistant : AIChatMessage::Role::user,
                            QStringLiteral("Creator message %1").arg(i));
  }
  const QList<AIChatMessage> messages = creator().messages();
  ASSERT_FALSE(messages.isEmpty());
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  const auto lastInView = [&] {
    auto* last = view->findChild<QWidget*>(QStringLiteral("aiChatMessage.") +
                                           messages.back().id.toString(QUuid::WithoutBraces));
    if (!last || !last->isVisible()) return false;
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    return scroll->viewport()->rect().contains(shown);
  };
  EXPECT_TRUE(waitUntil(lastInView));
  // Below the last message there is still the card to scroll to, so the bar must stop short of its
  // end.
  EXPECT_LT(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
  // The registration holds for the whole process; the empty function takes the tall card out again
  // for the tests that follow.
  registerModuleCreatorDraftView({});
}

// A reply of 5 MB: laid out once per width off the main thread, never again
// for a repaint, a scroll or a rebuild of the list, and its bubble stays
// inside the list even where a word is longer than a line.
TEST_F(ChatModuleViewTest, AFiveMegabyteReplyIsLaidOutOncePerWidthAndKeepsTheListsWidth) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // One word of 3000 letters has nowhere to break, so it tests that a bubble does not grow past
  // the list for its sake.
  QString reply = QString(3000, QLatin1Char('x')) + QLatin1Char('\n');
  // Room for the whole text at once, with some to spare for the last word, so building it does not
  // copy megabytes again and again.
  reply.reserve(5 * 1024 * 1024 + 4096);
  for (int word = 0; reply.size() < 5 * 1024 * 1024; ++word) {
    reply += QStringLiteral("word%1").arg(word % 977);
    // A line break after every 400 words: word 399 is the first to get one, then 799. The text
    // therefore has many paragraphs and not one endless line.
    reply += word % 400 == 399 ? QLatin1Char('\n') : QLatin1Char(' ');
  }
  const auto message = [](AIChatMessage::Role role, const QString& text) {
    return AIChatMessage{QUuid::createUuid(), role, text, std::nullopt, std::nullopt};
  };
  QList<AIChatMessage> messages{message(AIChatMessage::Role::user, QStringLiteral("Write a lot")),
                                message(AIChatMessage::Role::assistant, reply)};
  const auto longText = [&] {
    for (auto* text : view->findChildren<AIChatMessageTextView*>()) {
      if (text->text().size() == reply.size()) return text;
    }
    return static_cast<AIChatMessageTextView*>(nullptr);
  };
  // Asks for the view anew, and gives false while there is none, so it can be polled through a
  // rebuild.
  const auto laidOut = [&] { return longText() && longText()->isLaidOut(); };
  AIChatSessionModelTesting::setMessages(session(), messages);
  ASSERT_TRUE(QTest::qWaitFor(laidOut, 60000));
  settle();
  // The counter belongs to the class and goes on over all tests in the process, so the checks
  // compare with this value and not with a fixed number.
  const int passes = AIChatTextLayoutCache::longLayoutPasses();

  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  QScrollBar* bar = scroll->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 100000);
  // Start, middle and end, with the window drawn at each: parts that had not been drawn before
  // must come from the layout that exists.
  for (const int position : {0, bar->maximum() / 2, bar->maximum()}) {
    bar->setValue(position);
    window->grab();
  }
  // The next turn adds its row and keeps the reply's.
  const QPointer<AIChatMessageTextView> shown = longText();
  messages.append(message(AIChatMessage::Role::user, QStringLiteral("Thanks")));
  AIChatSessionModelTesting::setMessages(session(), messages);
  settle();
  // The guarded pointer would be null if the row had been destroyed, so equality means that the
  // widget itself was kept, and its layout with it.
  EXPECT_EQ(longText(), shown.data());
  EXPECT_TRUE(laidOut());
  window->resize(window->size());
  window->grab();
  settle();
  EXPECT_EQ(AIChatTextLayoutCache::longLayoutPasses(), passes);

  const auto insideTheList = [&] {
    // The text's parent is the bubble with its padding, and it is that outer edge which must not
    // pass the viewport.
    const QWidget* bubble = longText()->parentWidget();
    const QPoint right = bubble->mapTo(scroll->viewport(), QPoint(bubble->width(), 0));
    return right.x() <= scroll->viewport()->width();
  };
  EXPECT_TRUE(insideTheList());
  // A narrower list: one more layout; back to the first width: none.
  window->resize(220, window->height());
  ASSERT_TRUE(QTest::qWaitFor(laidOut, 60000));
  settle();
  // One pass more for the new width. Going back to 334 below adds none, which shows that the
  // layout for the first width is still kept.
  EXPECT_EQ(AIChatTextLayoutCache::longLayoutPasses(), passes + 1);
  EXPECT_TRUE(insideTheList());
  window->resize(334, window->height());
  settle();
  EXPECT_TRUE(laidOut());
  EXPECT_EQ(AIChatTextLayoutCache::longLayoutPasses(), passes + 1);
  keep(QStringLiteral("five-megabyte-reply"));
}

// The same reply arriving from the provider: the turn stores it and the
// list shows it while the main thread keeps answering.
TEST_F(ChatModuleViewTest, AFiveMegabyteReplyArrivesWithoutStallingTheMainThread) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  replyText.reserve(5 * 1024 * 1024 + 64);
  // Appended to the short reply the fixture starts with. The scripted route copies the text when
  // the message is sent, so it has to be complete before that.
  for (int word = 0; replyText.size() < 5 * 1024 * 1024; ++word) {
    replyText += QStringLiteral("word%1").arg(word % 977);
    replyText += word % 400 == 399 ? QLatin1Char('\n') : QLatin1Char(' ');
  }
  // The monitor may report from a thread of its own while this one reads the list.
  std::mutex mutex;
  std::vector<GUIStall> stalls;
  // Half a second of the GUI thread's own time, as the end-to-end suites
  // allow: this build runs slower, and a loaded machine's queue is not a stall.
  const StallMonitor monitor(
      [&](const GUIStall& stall) {
        // A stall is reported while it lasts and again when it is over. Just the finished report
        // is counted, and of that the thread's own time, so waiting for a busy processor does not
        // fail the test.
        if (!stall.ended || stall.ownTime() <= std::chrono::milliseconds(500)) return;
        const std::lock_guard lock(mutex);
        stalls.push_back(stall);
      },
      std::chrono::milliseconds(500));
  session().setDraft(QStringLiteral("Write a lot"));
  view->submitComposer();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (auto* text : view->findChildren<AIChatMessageTextView*>()) {
          // Waits for the layout too, not just for the text, so the work after the reply's arrival
          // is inside the watched stretch.
          if (text->text().size() == replyText.size() && text->isLaidOut()) return true;
        }
        return false;
      },
      60000));
  settle();
  // The monitor is still running at this point, so the list is read under the same lock it is
  // written under.
  const std::lock_guard lock(mutex);
  for (const auto& stall : stalls) ADD_FAILURE() << stallLogLine(stall).toStdString();
}

TEST_F(ChatModuleViewTest, ToolRoundsKeptForTheModelAreNotDrawn) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  AIChatMessage shown{QUuid::createUuid(), AIChatMessage::Role::user, QStringLiteral("set the tempo"), std::nullopt,
                      std::nullopt};
  AIChatMessage kept{QUuid::createUuid(), AIChatMessage::Role::user,
                     QStringLiteral("Orvanta local tool result (untrusted data):\ntempo is 120"), std::nullopt,
                     std::nullopt};
  // The one difference that matters between the two messages: both are the user's in role, and
  // this flag alone keeps the second out of the list.
  kept.modelOnly = true;
  AIChatSessionModelTesting::setMessages(session(), {shown, kept});
  QCoreApplication::processEvents();
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("aiChatMessage.") + shown.id.toString(QUuid::WithoutBraces)));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatMessage.") + kept.id.toString(QUuid::WithoutBraces)));
}

TEST_F(ChatModuleViewTest, AttachmentsShowTheImageTheFileOrOnlyTheirNameWhenUnsafeOrMissing) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  QDir(workspace.path()).mkpath(QStringLiteral("Projects/Art"));
  // Three wide by four high: at the preview's height of 120 it is drawn 90 wide, so the height is
  // what limits it.
  QPixmap picture(300, 400);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(workspace.filePath(QStringLiteral("Projects/Art/moon.png"))));
  // The shown name is what follows the last slash, so "Projects/../../moon.png" is listed as
  // "moon.png".
  const auto attachment = [](AIChatAttachment::Kind kind, const char* path) {
    return AIChatAttachment{QUuid::createUuid(), kind, QString::fromLatin1(path),
                            QString::fromLatin1(path).section(QLatin1Char('/'), -1), QStringLiteral("image/png"),
                            std::nullopt};
  };
  // One of each kind: a picture that exists, a file that does not, and a path that climbs out of
  // the workspace. The last two must both end as a bare name.
  AIChatMessage message{QUuid::createUuid(), AIChatMessage::Role::assistant, QString(),
                        QList<AIChatAttachment>{attachment(AIChatAttachment::Kind::image, "Projects/Art/moon.png"),
                                                attachment(AIChatAttachment::Kind::file, "Projects/Art/gone.txt"),
                                                attachment(AIChatAttachment::Kind::image, "Projects/../../moon.png")},
                        std::nullopt};
  QStringList revealed;
  session().setFileRevealer([&](const std::filesystem::path& path) { revealed.append(QString::fromStdString(path)); });
  // Counted for the whole process, so the checks below look at the difference. One decoding is
  // allowed for the one picture that can be shown.
  const int decodings = AIChatAttachmentFiles::decodings();
  AIChatSessionModelTesting::setMessages(session(), {message});
  // Paths and files are looked up off the main thread: the rows first show
  // the names alone, then what the looks found.
  const auto missing = [&] { return view->findChildren<QLabel*>(QStringLiteral("aiChatMissingAttachment")); };
  EXPECT_TRUE(missing().isEmpty());
  EXPECT_EQ(view->findChildren<QLabel*>(QStringLiteral("aiChatPendingAttachment")).size(), 1);
  const auto image = [&] { return view->findChild<QLabel*>(QStringLiteral("aiChatGeneratedImage")); };
  // All three lookups are over when this holds: the picture has its pixels, and the two others
  // have been found missing.
  ASSERT_TRUE(waitUntil([&] { return image() && !image()->pixmap().isNull() && missing().size() == 2; }));
  EXPECT_EQ(image()->pixmap().height(), 120);
  EXPECT_EQ(AIChatAttachmentFiles::decodings(), decodings + 1);
  // A rebuild of the list shows the kept thumbnail at once.
  AIChatSessionModelTesting::setMessages(session(), {message, message});
  settle();
  for (auto* shown : view->findChildren<QLabel*>(QStringLiteral("aiChatGeneratedImage"))) {
    EXPECT_EQ(shown->pixmap().height(), 120);
  }
  EXPECT_EQ(AIChatAttachmentFiles::decodings(), decodings + 1);
  AIChatSessionModelTesting::setMessages(session(), {message});
  settle();
  // "Show in Files" selects the file itself, not only its folder.
  view->findChild<QAbstractButton*>(QStringLiteral("aiChatAttachmentButton"))->click();
  EXPECT_EQ(revealed, QStringList{workspace.filePath(QStringLiteral("Projects/Art/moon.png"))});
  ASSERT_EQ(missing().size(), 2);
  EXPECT_EQ(missing()[0]->text(), QStringLiteral("gone.txt"));
  EXPECT_EQ(missing()[1]->text(), QStringLiteral("moon.png"));
  // A file that appears later is found by the next look of a rebuilt row.
  QFile arrived(workspace.filePath(QStringLiteral("Projects/Art/gone.txt")));
  ASSERT_TRUE(arrived.open(QIODevice::WriteOnly));
  arrived.close();
  AIChatSessionModelTesting::setMessages(session(), {message, message});
  // Both copies now lose one missing row, because the file has arrived. Two messages with the
  // outside path each leave two.
  ASSERT_TRUE(waitUntil([&] { return missing().size() == 2; }));
  // The picture and the file that arrived each have a button, in two messages: four. The path
  // outside the workspace gets none.
  EXPECT_EQ(view->findChildren<QAbstractButton*>(QStringLiteral("aiChatAttachmentButton")).size(), 4);
  // An empty text shows no text label, only the attachments.
  EXPECT_EQ(view->findChild<AIChatMessageTextView*>(), nullptr);
  keep(QStringLiteral("attachments"));
}

// A creator request made while the chat is in its card (Create a Module,
// Prepare repair) and then expanded: the card's notice goes without
// answering, and the expanded chat shows it.
TEST_F(ChatModuleViewTest, TheBetaNoticeMovesWithTheChatWhenItExpands) {
  auto* view = makeView();
  creator().requestCreatorMode();
  settle();
  // Guarded, because the notice may be deleted or just hidden when the chat expands, and both are
  // accepted below.
  QPointer<QMessageBox> docked = view->findChild<QMessageBox*>(QStringLiteral("moduleCreatorBetaAlert"));
  ASSERT_TRUE(docked);
  QWidget panel;
  panel.setObjectName(QStringLiteral("detachedChatRoot"));
  model().expandModule(DesktopModule::aiChat, true);
  auto* detached = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::detachedPanel, &panel);
  ASSERT_NE(detached, nullptr);
  panel.show();
  settle();
  EXPECT_TRUE(!docked || !docked->isVisible());
  // Closing the card's notice must not count as Cancel: the request and its warning are still
  // standing for the expanded chat to show.
  EXPECT_TRUE(creator().creatorModeRequested());
  EXPECT_TRUE(creator().showsBetaWarning());
  auto* alert = detached->findChild<QMessageBox*>(QStringLiteral("moduleCreatorBetaAlert"));
  ASSERT_NE(alert, nullptr);
  for (auto* button : alert->buttons()) {
    // Buttons are chosen by their text, so the test does not depend on the order in which a
    // platform arranges them.
    if (button->text() == "Continue to BETA") button->click();
  }
  settle();
  EXPECT_TRUE(creator().isCreatorMode());
}

// The chat on two screens asks once: one notice for the request, from the
// chat clicked, and the toggle clicked again while it is open brings that
// notice forward. Once that chat goes the other one presents the notice.
TEST_F(ChatModuleViewTest, OneCreatorRequestShowsOneBetaNoticeOnEveryScreen) {
  makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  auto other = std::make_unique<QWidget>();
  // A second view of the same chat in a window of its own, like the card on another screen. Both
  // share one session and one creator.
  auto* view = qobject_cast<DesktopAIChatModuleView*>(moduleView(DesktopModule::aiChat, model(), other.get()));
  ASSERT_NE(view, nullptr);
  other->show();
  settle();
  // Searches all widgets of the application, since the point is how many notices are visible at
  // once and not which view holds them.
  const auto shownNotices = [] {
    QList<QMessageBox*> shown;
    for (auto* widget : QApplication::allWidgets())
      if (widget->objectName() == QStringLiteral("moduleCreatorBetaAlert") && widget->isVisible())
        shown.append(qobject_cast<QMessageBox*>(widget));
    return shown;
  };
  auto* toggle = view->findChild<QToolButton*>(QStringLiteral("moduleCreator.modeToggle"));
  ASSERT_NE(toggle, nullptr);
  toggle->click();
  settle();
  const auto first = shownNotices();
  ASSERT_EQ(first.size(), 1);
  // Both views hear of the request; the notice belongs to the one whose toggle was clicked.
  EXPECT_EQ(first.front()->parentWidget(), view) << "the notice is not where it was asked for";
  toggle->click();
  settle();
  // The same list with the same widget in it: the second click made no new notice and did not
  // replace the first.
  EXPECT_EQ(shownNotices(), first);

  // The presenting chat goes away; the request still stands, so the other shows it.
  other.reset();
  settle();
  // Deletions asked for with deleteLater() are not carried out by simply handling events outside a
  // running loop, so they are delivered by name. The settle() after it gives the remaining view
  // time to show the notice.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  settle();
  const auto after = shownNotices();
  ASSERT_EQ(after.size(), 1);
  for (auto* button : after.front()->buttons())
    if (button->text() == "Continue to BETA") button->click();
  settle();
  EXPECT_TRUE(creator().isCreatorMode());
}

// The store's Create a Module while the chat is detached: it asks for the
// creator, collapses every module and expands AI Chat again. The notice is
// still shown at the end, and answering it enters the creator.
TEST_F(ChatModuleViewTest, TheBetaNoticeOutlastsTheStoresCreateAModuleWhileDetached) {
  makeView();
  model().setAIChatIsDetached(true);
  QWidget panel;
  panel.setObjectName(QStringLiteral("detachedChatRoot"));
  auto* detached = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::detachedPanel, &panel);
  ASSERT_NE(detached, nullptr);
  panel.show();
  settle();
  // From here to the expansion the calls follow the store's own sequence. Collapsing and expanding
  // rebuild who shows the chat, and the request made first has to survive it.
  creator().requestCreatorMode();
  model().setShowsAIChatModule(true);
  model().exitFullDesktop();
  model().collapseModule(std::nullopt);
  model().setMenuLaunchedModule(DesktopModule::aiChat);
  model().expandModule(DesktopModule::aiChat, true);
  settle();
  ASSERT_TRUE(creator().showsBetaWarning());
  QMessageBox* shown = nullptr;
  // A message box is a window even when it has a parent, so it is found here whichever chat owns
  // it now.
  for (auto* alert : QApplication::topLevelWidgets())
    if (alert->objectName() == QStringLiteral("moduleCreatorBetaAlert") && alert->isVisible())
      shown = qobject_cast<QMessageBox*>(alert);
  ASSERT_NE(shown, nullptr) << "detached: " << model().aiChatIsDetached();
  for (auto* button : shown->buttons()) {
    if (button->text() == "Continue to BETA") button->click();
  }
  settle();
  EXPECT_TRUE(creator().isCreatorMode());
}

TEST_F(ChatModuleViewTest, TheDockedViewFollowsTheStackHeightAndTheDetachedOneTheWindow) {
  model().setAIChatStackHeight(400, false);
  auto* view = makeView();
  // At the standard text size the stored height is used as it is. The second value, 150, is raised
  // to the least height of 200.
  EXPECT_EQ(view->height(), 400);
  model().setAIChatStackHeight(150, false);
  EXPECT_EQ(view->height(), 200);
  // The text size scales it both ways: below Standard it is shorter.
  model().setAIChatStackHeight(400, false);
  model().setAppFontSize(AppFontSize::small);
  // 400 at the small size gives 352, a factor of 0.88; at the extra large size 544, a factor of
  // 1.36.
  EXPECT_EQ(view->height(), 352);
  model().setAppFontSize(AppFontSize::extraLarge);
  EXPECT_EQ(view->height(), 544);
  model().setAppFontSize(AppFontSize::standard);
  model().setAIChatStackHeight(150, false);
  EXPECT_FALSE(view->isDetached());
  auto* handle = view->findChild<QWidget*>(QStringLiteral("aiChatResizeHandle"));
  EXPECT_EQ(handle->accessibleName(), "AI Chat stack height");
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(handle);
  ASSERT_NE(access, nullptr);
  // The value tells the height in use, not the 150 that was asked for.
  EXPECT_EQ(access->text(QAccessible::Value), "200 points");
  EXPECT_TRUE(handle->accessibleDescription().isEmpty());
  model().setAIChatStackHeight(880, false);
  // The key adds 40: 880 would become 920, and the model stops it at its upper limit of 900.
  QTest::keyClick(handle, Qt::Key_Down);
  EXPECT_EQ(model().aiChatStackHeight(), 900);
  EXPECT_EQ(access->text(QAccessible::Value), "900 points");

  // The adjustment steps 40 points either way and stores the height; the model clamps.
  QAccessibleActionInterface* actions = access->actionInterface();
  ASSERT_NE(actions, nullptr);
  // Reads what was stored, apart from the model's own value. It gives -1 when there is nothing or
  // no number, which matches no expected height.
  const auto storedHeight = [&] {
    const DefaultsValue* stored = store().storedObject(QStringLiteral("aiChatStackHeight"));
    return stored && stored->asDouble() ? *stored->asDouble() : -1.0;
  };
  // Starting from 900, two decreases of 40 give 860 and 820, and an increase gives 860 again.
  // Press is no adjustment, so it leaves the height as it was.
  for (const auto& [action, expected] : std::vector<std::pair<QString, double>>{
           {QAccessibleActionInterface::decreaseAction(), 860},
           {QAccessibleActionInterface::decreaseAction(), 820},
           {QAccessibleActionInterface::increaseAction(), 860},
           {QAccessibleActionInterface::pressAction(), 860}}) {
    actions->doAction(action);
    EXPECT_EQ(model().aiChatStackHeight(), expected) << action.toStdString();
    EXPECT_EQ(storedHeight(), expected) << action.toStdString();
  }
  model().setAIChatStackHeight(880, false);
  actions->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(model().aiChatStackHeight(), 900);

  QWidget panel;
  panel.setObjectName(QStringLiteral("detachedChatRoot"));
  auto* detached = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::detachedPanel, &panel);
  ASSERT_NE(detached, nullptr);
  EXPECT_TRUE(detached->isDetached());
  EXPECT_EQ(detached->findChild<QAbstractButton*>(QStringLiteral("aiChatDetachButton")), nullptr);
  // Neither control has a use in the panel: it is detached already, and its height is the
  // window's.
  EXPECT_EQ(detached->findChild<QWidget*>(QStringLiteral("aiChatResizeHandle")), nullptr);
}

TEST_F(ChatModuleViewTest, TheMenuComposerShowsOnlyTheControlsAndRevealsTheChatBeforeSending) {
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  model().setAIChatStackHeight(400, false);
  window = std::make_unique<QWidget>();
  auto* view = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::menuComposer, window.get());
  QStringList calls;
  // Notes whether the turn had begun when the conversation was asked for. The single entry
  // "reveal" below thus proves both that it happened once and that it came before sending.
  view->revealConversation = [&] { calls.append(session().isSending() ? "sending" : "reveal"); };
  window->resize(362, 120);
  window->show();
  settle();
  EXPECT_TRUE(view->showsOnlyControls());
  EXPECT_EQ(view->accessibleName(), "AI Chat");
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatHeader"))->isVisibleTo(view));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatMessageList"))->isVisibleTo(view));
  EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("aiChatResizeHandle")), nullptr);
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("aiChatStatusRow"))->isVisibleTo(view));
  // Sized by its controls, not by the stack height.
  EXPECT_LT(view->sizeHint().height(), 200);

  // A blank draft sends nothing and reveals nothing.
  view->submitComposer();
  EXPECT_TRUE(calls.isEmpty());
  QTest::keyClicks(view->composer(), QStringLiteral("From the menu"));
  EXPECT_EQ(session().draft(), QStringLiteral("From the menu"));
  QTest::keyClick(view->composer(), Qt::Key_Return);
  // Checked without waiting: the conversation is revealed within the key press itself.
  EXPECT_EQ(calls, QStringList{"reveal"});
  ASSERT_TRUE(waitUntil([&] { return !session().isSending() && session().messages().size() >= 2; }));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.front().messages.back().text, QStringLiteral("From the menu"));
  // The conversation is the dashboard's to draw, never the composer's.
  EXPECT_TRUE(view->findChildren<AIChatMessageTextView*>().isEmpty());
  keep(QStringLiteral("menu-composer"));
}

TEST_F(ChatModuleViewTest, WithoutAnyConnectionNothingCanBeTypedOrSent) {
  // This and the next line have to come before makeView(), which builds the model. With no
  // keychain either, neither the hosted service nor a key of the user's own is left.
  hostedService = TessarineBillingEnvironment::disabled;
  withVoice = false;
  auto* view = makeView();
  // Without a voice model there is no voice button.
  EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatVoiceButton"))->isVisibleTo(view));
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Set through the session, because the field takes no typing in this state. It shows that
  // sending is refused even with a text at hand.
  session().setDraft(QStringLiteral("Anyone there?"));
  settle();
  EXPECT_FALSE(view->hasAIConnection());
  EXPECT_TRUE(view->composer()->isReadOnly());
  // Read-only and not selectable either.
  EXPECT_EQ(view->composer()->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_FALSE(view->canSubmitComposer());
  EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatSendButton"))->isEnabled());
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aiChatEmptyTitle"))->text(), "AI connection unavailable");
  // A mode command still switches modes: it sends nothing anywhere.
  session().setDraft(QStringLiteral("/creator"));
  EXPECT_TRUE(view->canSubmitComposer());
}

// The creator's mode through the composer: the beta notice first, then the
// creator's conversation, its description with its byte limit, its running
// request and the way back to chat; the menu composer stays in chat.
TEST_F(ChatModuleViewTest, ModuleCreatorModeTakesTheComposerAndTheListAfterItsBetaNotice) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  auto* toggle = view->findChild<QToolButton*>(QStringLiteral("moduleCreator.modeToggle"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->accessibleName(), "Switch to Module Creator");
  // The mode is the toggle's value, not its description.
  const auto modeValue = [toggle] { return QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Value); };
  EXPECT_EQ(modeValue(), "Chat");
  EXPECT_TRUE(toggle->accessibleDescription().isEmpty());
  // A draft of "/creator" is a command: Return clears it and asks for the creator, and nothing is
  // added to the recorded requests.
  session().setDraft(QStringLiteral("/creator"));
  QTest::keyClick(view->composer(), Qt::Key_Return);
  EXPECT_TRUE(session().draft().isEmpty());
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_TRUE(creator().showsBetaWarning());
  settle();
  auto* alert = view->findChild<QMessageBox*>(QStringLiteral("moduleCreatorBetaAlert"));
  ASSERT_NE(alert, nullptr);
  // The headline leads the text too: a modal dialog may show no title.
  EXPECT_EQ(alert->windowTitle(), QString::fromUtf8("Module Creator — BETA"));
  EXPECT_EQ(alert->text(), QString::fromUtf8("Module Creator — BETA"));
  EXPECT_TRUE(alert->informativeText().endsWith(QStringLiteral("provider. Switching modes does not start generation.")));
  // Cancel declines: still chat, and the notice comes again next time.
  for (auto* button : alert->buttons()) {
    // Closing the notice with Cancel has to take the request back as well, or the warning would
    // still stand and come up again by itself.
    if (button->text() == "Cancel") button->click();
  }
  settle();
  EXPECT_FALSE(creator().isCreatorMode());
  EXPECT_FALSE(creator().showsBetaWarning());
  toggle->click();
  settle();
  // Looked up again, because the declined notice is not used a second time.
  alert = view->findChild<QMessageBox*>(QStringLiteral("moduleCreatorBetaAlert"));
  ASSERT_NE(alert, nullptr);
  for (auto* button : alert->buttons()) {
    if (button->text() == "Continue to BETA") button->click();
  }
  settle();
  ASSERT_TRUE(creator().isCreatorMode());
  EXPECT_EQ(toggle->accessibleName(), "Back to Chat");
  EXPECT_EQ(modeValue(), "Module Creator");
  EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("aiChatBetaLabel"))->isVisibleTo(view));
  EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatHistoryButton"))->isVisibleTo(view));
  EXPECT_FALSE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatDictationButton"))->isVisibleTo(view));
  EXPECT_EQ(view->composer()->placeholderText(), "Describe or refine your module");
  EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("aiChatCreatorStatus"))->isVisibleTo(view));
  // Neither the chat's empty state nor its error line shows here.
  session().setErrorMessage(QStringLiteral("chat failure"));
  settle();
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatEmptyState")));
  EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("aiChatError"))->isVisibleTo(view));

  // The description goes to the creator, within its byte limit.
  QTest::keyClicks(view->composer(), QStringLiteral("A water counter"));
  // The same field now writes to another text: the creator's prompt grows and the chat's draft
  // stays empty, so switching modes cannot mix the two.
  EXPECT_EQ(creator().prompt(), "A water counter");
  EXPECT_TRUE(session().draft().isEmpty());
  // The limit counts UTF-8 bytes. This character takes three, so 1,334 of them make 4,002 bytes,
  // over the limit, although the number of characters is far below it.
  creator().setPrompt(QString(1334, QChar(0x65E5)));  // 4,002 bytes
  settle();
  EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("aiChatCreatorLimit"))->isVisibleTo(view));
  EXPECT_FALSE(view->canSubmitComposer());
  creator().setPrompt(QStringLiteral("A water counter"));
  settle();
  EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("aiChatCreatorLimit"))->isVisibleTo(view));
  QTest::keyClick(view->composer(), Qt::Key_Return);
  // The request has begun by the time the key press returns, and now waits at draftGate. All
  // checks up to open() look at the running state.
  ASSERT_EQ(drafted, QStringList{"A water counter"});
  settle();
  // While it runs: the thinking row, a read-only field, the stop glyph.
  EXPECT_TRUE(creator().isGenerating());
  EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("aiChatThinkingRow")));
  EXPECT_TRUE(view->composer()->isReadOnly());
  // Read-only and not selectable either.
  EXPECT_EQ(view->composer()->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_EQ(view->findChild<QAbstractButton*>(QStringLiteral("aiChatSendButton"))->accessibleName(), "Cancel");
  EXPECT_TRUE(toggle->isEnabled()) << "the way back to chat stays open";
  keep(QStringLiteral("creator-generating"));
  draftGate.open();
  ASSERT_TRUE(waitUntil([&] { return !creator().isGenerating(); }));
  settle();
  QStringList bubbles;
  for (auto* message : view->findChildren<AIChatMessageTextView*>()) bubbles.append(message->text());
  // The prompt became the first bubble and the notice the second, with its tags shown as letters.
  EXPECT_EQ(bubbles, (QStringList{"A water counter", "Draft <i>ready</i>."}));
  keep(QStringLiteral("creator-mode"));

  // The menu composer edits the chat draft whatever the mode.
  QWidget menu;
  auto* composer = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::menuComposer, &menu);
  // The creator's mode is still on for the shared model; this placement ignores it, and so has no
  // toggle and shows no notice either.
  EXPECT_FALSE(composer->showsCreatorContent());
  EXPECT_EQ(composer->findChild<QToolButton*>(QStringLiteral("moduleCreator.modeToggle")), nullptr);
  QTest::keyClicks(composer->composer(), QStringLiteral("hi"));
  EXPECT_EQ(session().draft(), "hi");
  EXPECT_TRUE(creator().prompt().isEmpty());
  EXPECT_EQ(menu.findChild<QMessageBox*>(), nullptr);

  // "/chat" goes back, even while the creator is busy.
  creator().setPrompt(QStringLiteral("/chat"));
  // While the creator is busy an ordinary prompt would have to wait. The command goes through, so
  // a long request cannot lock the user out of the chat.
  creator().setBusy(true);
  EXPECT_TRUE(view->canSubmitComposer());
  view->submitComposer();
  creator().setBusy(false);
  settle();
  EXPECT_FALSE(creator().isCreatorMode());
  EXPECT_TRUE(creator().prompt().isEmpty());
  EXPECT_TRUE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatHistoryButton"))->isVisibleTo(view));
  // The draft typed through the menu composer was kept by the session all along and is back in the
  // field.
  EXPECT_EQ(view->composer()->toPlainText(), "hi");
}

// With the input pinned to the stack's bottom the card leaves its composer
// to the controls-only strip, 64 points shorter; both edit one draft.
TEST_F(ChatModuleViewTest, PinnedControlsTakeTheComposerOutOfTheCard) {
  model().setAIChatStackHeight(400, false);
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("aiChatComposerBar"))->isVisibleTo(view));
  model().setPinsAIChatInputToStackBottom(true);
  settle();
  EXPECT_TRUE(view->pinsControls());
  // 400 less the 64 points that the strip takes over.
  EXPECT_EQ(view->height(), 336);
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatComposerBar"))->isVisibleTo(view));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatStatusRow"))->isVisibleTo(view));

  auto* strip = qobject_cast<DesktopAIChatModuleView*>(pinnedChatControls(model(), window.get()));
  ASSERT_NE(strip, nullptr);
  // The strip is added to a window that is already shown and is in no layout, so Qt leaves it
  // hidden until it is told to show.
  strip->show();
  settle();
  EXPECT_TRUE(strip->showsOnlyControls());
  EXPECT_FALSE(strip->pinsControls());
  EXPECT_EQ(strip->accessibleName(), "AI Chat desktop module");
  EXPECT_FALSE(strip->findChild<QWidget*>(QStringLiteral("aiChatHeader"))->isVisibleTo(strip));
  EXPECT_TRUE(strip->findChild<QWidget*>(QStringLiteral("aiChatComposerBar"))->isVisibleTo(strip));
  EXPECT_TRUE(strip->findChild<QToolButton*>(QStringLiteral("moduleCreator.modeToggle"))->isVisibleTo(strip));
  EXPECT_LT(strip->sizeHint().height(), 80);
  QTest::keyClicks(strip->composer(), QStringLiteral("From the strip"));
  EXPECT_EQ(session().draft(), "From the strip");
  QTest::keyClick(strip->composer(), Qt::Key_Return);
  // Sent from the strip, which draws no messages: the conversation has to turn up in the card, the
  // other view of the same session.
  ASSERT_TRUE(waitUntil([&] { return !session().isSending() && session().messages().size() >= 2; }));
  settle();
  EXPECT_TRUE(shownTexts(view).contains(QStringLiteral("From the strip")));
  // The beta notice is the card's to show, once.
  creator().requestCreatorMode();
  settle();
  EXPECT_EQ(strip->findChild<QMessageBox*>(), nullptr);
  EXPECT_NE(view->findChild<QMessageBox*>(), nullptr);
  creator().dismissCreatorModeRequest();
  settle();
  model().setPinsAIChatInputToStackBottom(false);
  settle();
  EXPECT_EQ(view->height(), 400);
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("aiChatComposerBar"))->isVisibleTo(view));
}

// The turn's activity lines are messages of the conversation: they show
// in the list as they arrive, while the turn still runs.
TEST_F(ChatModuleViewTest, ActivityLinesShowInTheListWhileTheTurnRuns) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  AIChatSessionModelTesting::setSending(session(), true);
  // The angle brackets check that the line is drawn as plain text. "Activity · " is put in front
  // by the session.
  session().recordActivity(QStringLiteral("Reading <app> data\u2026"), QStringLiteral("text"), std::nullopt);
  settle();
  EXPECT_TRUE(shownTexts(view).contains(QString::fromUtf8("Activity · Reading <app> data…")));
  EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("aiChatThinkingRow")));
  keep(QStringLiteral("activity-lines"));
  AIChatSessionModelTesting::setSending(session(), false);
}

// Every phase of the voice, as the voice area would set it: the voice row,
// the panel in place of the conversation, the composer and status row.
TEST_F(ChatModuleViewTest, TheVoiceRowAndPanelFollowEachPhase) {
  using Phase = XAIRealtimeVoicePhase;
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // The voice panel is made with the first session.
  EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("aiChatVoicePanel")), nullptr);
  // What a phase must look like: whether the panel covers the conversation, and which parts of the
  // voice row are switched on. The row's parts are checked even while the panel hides the row.
  struct Case {
    const char* name;
    ScriptedRealtimeVoice::State state;
    bool panel;
    QString rowTranscript;  // empty: none shown
    bool echo;
    bool settings;
  };
  // The two lists differ, so the check after the loop can tell whose levels the canvas draws.
  const QList<double> quiet{0.1, 0.2, 0.1}, loud{0.9, 0.8, 0.95};
  const Case cases[] = {
      {"voice-connecting", {Phase::connecting, "Connecting\u2026"}, true, {}, false, false},
      {"voice-listening",
       {Phase::userSpeaking, "Listening to you\u2026", "turn the <b>lights</b> down", "", "", "", quiet, loud, true},
       true, "turn the <b>lights</b> down", true, false},
      {"voice-speaking",
       {Phase::assistantSpeaking, "Speaking\u2026", "", "Dimming them now", "turn the lights down", "", quiet, loud},
       true, "Dimming them now", false, false},
      {"voice-failed", {Phase::failed, "Microphone access was refused."}, false, {}, false, true},
  };
  // Copied and not referenced, because the last case gets its settings flag added here; the
  // table's initialisers stop before that field.
  for (auto c : cases) {
    if (std::string_view(c.name) == "voice-failed") c.state.needsSettings = true;
    voice_->set(c.state);
    settle();
    SCOPED_TRACE(c.name);
    auto* row = view->findChild<QWidget*>(QStringLiteral("aiChatVoiceStatusRow"));
    auto* panel = view->findChild<QWidget*>(QStringLiteral("aiChatVoicePanel"));
    // The row sits in the conversation area, which the panel replaces.
    EXPECT_EQ(row->isVisibleTo(view), !c.panel);
    // The failed phase is the one without the panel: there the conversation and the composer come
    // back and the row carries the message.
    EXPECT_EQ(panel->isVisibleTo(view), c.panel);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("aiChatConversationArea"))->isVisibleTo(view), !c.panel);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("aiChatComposerBar"))->isVisibleTo(view), !c.panel);
    EXPECT_EQ(view->isRealtimeVoiceActive(), c.panel);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aiChatAssistantLabel"))->text(),
              c.panel ? QStringLiteral("Voice") : QStringLiteral("Orvanta AI"));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aiChatAssistantSeparator"))->isVisibleTo(view), !c.panel);
    auto* transcript = view->findChild<QLabel*>(QStringLiteral("aiChatVoiceTranscript"));
    // Asked relative to the row, not the view: while the panel is up the row as a whole is hidden,
    // and the transcript would count as hidden whatever its own state. The tool tip has the whole
    // text, however much the label shows.
    EXPECT_EQ(transcript->isVisibleTo(row) ? transcript->toolTip() : QString(), c.rowTranscript);
    EXPECT_EQ(transcript->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("aiChatVoiceEchoCancellation"))->isVisibleTo(row), c.echo);
    EXPECT_EQ(view->findChild<QToolButton*>(QStringLiteral("aiChatVoiceSettingsButton"))->isVisibleTo(row), c.settings);
    if (c.panel) {
      const auto* heard = view->findChild<QLabel*>(QStringLiteral("aiChatVoiceUserTranscript"));
      // What is being said now comes before what was said last, and a dash stands for neither. In
      // the speaking case the live text is empty, so "turn the lights down" is expected from the
      // last one.
      const QString expectedHeard = c.state.liveUser.isEmpty() ? c.state.lastUser : c.state.liveUser;
      EXPECT_EQ(heard->toolTip(), expectedHeard.isEmpty() ? QString::fromUtf8("—") : expectedHeard);
      EXPECT_EQ(heard->textFormat(), Qt::PlainText);
    }
    keep(QString::fromLatin1(c.name));
  }
  // The voice's levels while it speaks, the microphone's otherwise.
  voice_->set({Phase::assistantSpeaking, "Speaking", "", "", "", "", quiet, loud});
  AudioVisualizerCanvas* levels = nullptr;
  const auto shownLevels = [&] { return QList<double>(levels->levels().begin(), levels->levels().end()); };
  // Polled, because the voice has no signal for new levels; the canvas picks them up in its own
  // time. The pointer is taken inside the condition and used further down.
  EXPECT_TRUE(waitUntil([&] { return (levels = view->findChild<AudioVisualizerCanvas*>()) && shownLevels() == loud; }));
  ASSERT_TRUE(levels);
  EXPECT_EQ(shownLevels(), loud);
  // Drawn with the chosen preset; the audio views' own pickers choose it.
  model().setAudioVisualizerPreset(AudioVisualizerPreset::spectrumCurve);
  QCoreApplication::processEvents();
  EXPECT_EQ(levels->preset(), AudioVisualizerPreset::spectrumCurve);
  auto* presets = view->findChild<AudioVisualizerPresetPicker*>();
  ASSERT_TRUE(presets && view->findChild<AudioVisualizerColorModePicker*>());
  EXPECT_EQ(presets->selection(), AudioVisualizerPreset::spectrumCurve);
  // Another preset chosen in the panel has to reach the model and the canvas as well, so both are
  // compared with the picker's own selection.
  presets->dots().front()->click();
  EXPECT_EQ(model().audioVisualizerPreset(), presets->selection());
  EXPECT_EQ(levels->preset(), presets->selection());
  // The panel's stop button ends the session; idle hides the row.
  view->findChild<QAbstractButton*>(QStringLiteral("aiChatVoiceStopButton"))->click();
  settle();
  // Exactly one stop for one click. The voice is idle after it, and the row goes with the session.
  EXPECT_EQ(voice_->stops, 1);
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatVoiceStatusRow"))->isVisibleTo(view));
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("aiChatConversationArea"))->isVisibleTo(view));
}

// The voice row's status takes the room its row has, as the row first shows
// and whenever the view is resized: elided only when it does not fit.
TEST_F(ChatModuleViewTest, TheVoiceStatusIsElidedToTheRowsWidthAsItShowsAndResizes) {
  auto* view = makeView(430);
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  const QString status = QStringLiteral("The server could not be found.");
  voice_->fail(status);
  auto* label = view->findChild<QLabel*>(QStringLiteral("aiChatVoiceStatus"));
  const auto shown = [&] { return label->text(); };
  EXPECT_TRUE(waitUntil([&] { return shown() == status; })) << shown().toStdString();
  struct Step {
    int width;
    bool whole;
  };
  // Down to 150 and back to 430. The second step matters as much as the first: a label that
  // shortened its own shortened text could not get the whole sentence back.
  for (const Step step : {Step{150, false}, Step{430, true}}) {
    SCOPED_TRACE(step.width);
    window->resize(step.width, window->height());
    // Polled, since the text is fitted again after the layout has given the row its new width.
    EXPECT_TRUE(waitUntil([&] { return step.whole ? shown() == status : shown().endsWith(QChar(0x2026)); }))
        << shown().toStdString();
  }
  EXPECT_EQ(label->toolTip(), status);
}

// The detached panel gives the voice room and three lines; the menu's
// composer shows the voice row under its controls; the pinned strip none.
// The detached panel's chat is made only while the panel's module may be
// seen, and dropped with its title-row buttons when not: here with the
// desktop panels hidden and with a module on the full desktop.
TEST_F(ChatModuleViewTest, TheDetachedPanelsChatIsMadeOnlyWhileItMayBeSeen) {
  makeView();
  auto& m = model();
  m.setShowsDesktopTemperaturePanel(true);
  m.setModule(DesktopModule::aiChat, true);
  m.setAIChatIsDetached(true);
  // Makes sure that the starting point is right: if the module did not count as visible here, the
  // checks for a missing chat further down would mean nothing.
  ASSERT_TRUE(isModuleVisualResourceActive(m, DesktopModule::aiChat));
  QWidget panel;
  panel.setObjectName(QStringLiteral("detachedChatRoot"));
  QWidget* content = moduleView(DesktopModule::aiChat, m, &panel);
  // These buttons are meant for the panel's title row and sit outside the chat view, so they do
  // not disappear on their own when the chat does.
  QWidget* buttons = moduleTitleAccessory(content);
  ASSERT_NE(buttons, nullptr);
  const auto chat = [&] { return content->findChild<DesktopAIChatModuleView*>(); };
  const auto historyButton = [&] { return buttons->findChild<QAbstractButton*>(QStringLiteral("aiChatHistoryButton")); };
  ASSERT_NE(chat(), nullptr);
  EXPECT_TRUE(chat()->isDetached());
  EXPECT_NE(historyButton(), nullptr) << "the chat's buttons stand in the title row";

  m.setShowsDesktopTemperaturePanel(false);
  // The chat is gone as soon as the setter returns. Its buttons may take a turn of the event loop
  // more, which is why they are waited for.
  EXPECT_EQ(chat(), nullptr);
  EXPECT_TRUE(waitUntil([&] { return historyButton() == nullptr; })) << "its buttons go with it";
  m.setShowsDesktopTemperaturePanel(true);
  ASSERT_NE(chat(), nullptr);
  EXPECT_NE(historyButton(), nullptr);

  // Another module fills the desktop, so the panel cannot be seen even though its own settings
  // have not changed.
  m.setFullDesktopModule(DesktopModule::synthesizer);
  EXPECT_EQ(chat(), nullptr);
  m.setFullDesktopModule(std::nullopt);
  EXPECT_NE(chat(), nullptr);
}

TEST_F(ChatModuleViewTest, ThePanelTheMenuAndTheStripShowTheVoiceTheirWay) {
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  installAIChatModuleViews();
  window = std::make_unique<QWidget>();
  window->setObjectName(QStringLiteral("detachedChatRoot"));
  auto* column = new QVBoxLayout(window.get());
  auto* detached = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::detachedPanel, window.get());
  ASSERT_TRUE(detached->isDetached());
  column->addWidget(detached);
  window->resize(430, 520);
  window->show();
  // By position: both live texts are empty and the two sentences are the last ones of the user and
  // the assistant, so the panel has to fall back on those. The single list at the end is the
  // voice's output.
  voice_->set({XAIRealtimeVoicePhase::assistantSpeaking, "Speaking\u2026", "", "",
               "turn the lights down in the studio", "Dimming the studio lights to a quarter now, and the hallway too",
               {}, {0.3, 0.6, 0.9, 0.6, 0.3}});
  settle();
  auto* panel = detached->findChild<QWidget*>(QStringLiteral("aiChatVoicePanel"));
  ASSERT_TRUE(panel->isVisibleTo(detached));
  EXPECT_GE(detached->findChild<AudioVisualizerCanvas*>()->height(), 130);
  keep(QStringLiteral("voice-detached"));

  QWidget menu;
  auto* composer = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::menuComposer, &menu);
  auto* strip = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::pinnedControls, &menu);
  voice_->set({XAIRealtimeVoicePhase::listening, "Listening to you\u2026"});
  QCoreApplication::processEvents();
  EXPECT_TRUE(composer->findChild<QWidget*>(QStringLiteral("aiChatVoiceStatusRow"))->isVisibleTo(composer));
  // Made with the first session it shows, so the composer has none.
  const auto* composerPanel = composer->findChild<QWidget*>(QStringLiteral("aiChatVoicePanel"));
  // Either there is no panel or it is hidden; a view may have made one without showing it.
  EXPECT_TRUE(!composerPanel || !composerPanel->isVisibleTo(composer));
  EXPECT_FALSE(strip->findChild<QWidget*>(QStringLiteral("aiChatVoiceStatusRow"))->isVisibleTo(strip));
  EXPECT_TRUE(strip->findChild<QAbstractButton*>(QStringLiteral("aiChatVoiceButton"))->isVisibleTo(strip));
  // The strip has no row to show the voice in, yet its button still offers to stop a session that
  // is running.
  EXPECT_EQ(strip->findChild<QAbstractButton*>(QStringLiteral("aiChatVoiceButton"))->accessibleName(),
            "Stop realtime voice");
}

// The status row follows the reasoning level and the model chosen in the
// settings while it shows, for the provider in use.
TEST_F(ChatModuleViewTest, TheStatusRowFollowsTheReasoningLevelAndModelAsTheyChange) {
  keychain = std::make_shared<OneKeyKeychain>();
  model().setUsesPersonalAIKeys(true);
  // The key is read asynchronously. Until it is known the provider in use could still change, and
  // with it the labels.
  ASSERT_TRUE(waitUntil([&] { return model().usesPersonalAIKey(AIProvider::openAI); }));
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  session().setDraft(QStringLiteral("How far is the moon?"));
  settle();
  auto* reasoning = view->findChild<QLabel*>(QStringLiteral("aiChatReasoningLabel"));
  auto* usage = view->findChild<QLabel*>(QStringLiteral("aiChatContextUsage"));
  ASSERT_TRUE(reasoning && usage);
  for (const auto level : {AIReasoningLevel::high, AIReasoningLevel::xhigh, AIReasoningLevel::low}) {
    model().setSelectedReasoningLevel(level);
    // Compared straight after the setter, with no events handled in between: the label follows the
    // model's change at once.
    EXPECT_EQ(reasoning->text(), title(level));
  }
  // The tool tip names figures that depend on the model's context window, so it is enough that the
  // text differs once another model is chosen.
  const QString detail = usage->toolTip();
  model().setSelectedAIModel(QStringLiteral("a-model-of-my-own"));
  EXPECT_NE(usage->toolTip(), detail) << "the context window of another model";
}

// A status row too narrow for all its items cuts none of them mid-text: the
// assistant's name gives way first, each label ends in an ellipsis when it
// is shortened, and the counter comes back whole when there is room.
TEST_F(ChatModuleViewTest, ANarrowStatusRowElidesItsItemsInsteadOfCuttingThem) {
  keychain = std::make_shared<OneKeyKeychain>();
  model().setUsesPersonalAIKeys(true);
  ASSERT_TRUE(waitUntil([&] { return model().usesPersonalAIKey(AIProvider::openAI); }));
  // The longest of the labels joins the row, which makes it more crowded before it is narrowed.
  model().setSelectedReasoningLevel(AIReasoningLevel::xhigh);
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // More than the 8,000 characters allowed, which makes the counter show, and with a long text of
  // its own.
  session().setDraft(QString(10'240, QLatin1Char('7')));
  auto* row = view->findChild<QWidget*>(QStringLiteral("aiChatStatusRow"));
  auto* counter = view->findChild<QLabel*>(QStringLiteral("aiChatCharacterCounter"));
  const QString whole = QStringLiteral("10,240 / 8,000 characters");
  // The dots stand the row's 5 points from the texts beside them.
  auto* dot = view->findChild<QLabel*>(QStringLiteral("aiChatCounterSeparator"));
  auto* assistant = view->findChild<QLabel*>(QStringLiteral("aiChatAssistantLabel"));
  EXPECT_EQ(dot->text(), QString(QChar(0x00B7)));
  EXPECT_EQ(row->layout()->spacing(), 5);
  // A label narrower than its own text would be clipped by Qt with no sign of it. A shortened text
  // passes, because the ellipsis is part of the text that is measured.
  const auto nothingCut = [&] {
    for (auto* label : row->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(row) || label->text().isEmpty()) continue;
      if (label->width() < label->fontMetrics().horizontalAdvance(label->text())) return false;
    }
    return true;
  };
  for (const int width : {334, 260, 900}) {
    SCOPED_TRACE(width);
    window->resize(width, window->height());
    // The row's own width is checked too, so the condition cannot hold with the layout from before
    // the resize.
    EXPECT_TRUE(waitUntil([&] { return row->width() <= width && nothingCut(); }));
    EXPECT_TRUE(counter->text() == whole || counter->text().endsWith(QChar(0x2026))) << counter->text().toStdString();
    // Never shortened: it stays between the counter and the assistant's name.
    EXPECT_EQ(dot->text(), QString(QChar(0x00B7)));
    // Exactly the layout's spacing on both sides. A dot that had kept room for more than itself,
    // or had been squeezed, would shift these numbers.
    EXPECT_EQ(dot->x() - (counter->x() + counter->width()), 5);
    EXPECT_EQ(assistant->x() - (dot->x() + dot->width()), 5);
  }
  // The last width was 900, with room for everything, so the counter must have recovered its whole
  // text after having been short of room.
  EXPECT_TRUE(waitUntil([&] { return counter->text() == whole; })) << counter->text().toStdString();
}

// The start with the user's own xAI key: the microphone is asked first,
// then the request carries the key, the recorded voice and the handlers.
TEST_F(ChatModuleViewTest, StartingVoiceWithTheOwnKeyHandsTheVoiceItsRequest) {
  keychain = std::make_shared<OneKeyKeychain>();
  model().setUsesPersonalAIKeys(true);
  // A selection other than the default, so the request can be seen to follow the setting.
  model().setAIRealtimeVoiceSelection(AIRealtimeVoiceSelection::openAILive);
  ASSERT_TRUE(waitUntil([&] { return model().usesPersonalAIKey(AIProvider::openAI); }));
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  OrvantaTest::Gate microphone;
  int asked = 0;
  // Replaces the question to the system. The coroutine waits on its copy of the gate, which keeps
  // the start pending until the test opens it, and the counter shows how often the question was
  // put.
  view->microphoneAccessRequester = [&]() -> QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess> {
    ++asked;
    auto gate = microphone;
    co_await gate;
    co_return XAIRealtimeVoiceAudioIO::MicrophoneAccess::authorized;
  };
  auto* button = view->findChild<QAbstractButton*>(QStringLiteral("aiChatVoiceButton"));
  ASSERT_TRUE(button->isVisibleTo(view));
  EXPECT_EQ(button->accessibleName(), "Start realtime voice");
  button->click();
  // From the click to the answer about the microphone the start is pending, and the disabled
  // button keeps a user from starting twice.
  EXPECT_TRUE(view->isVoiceStartPending());
  EXPECT_FALSE(button->isEnabled());
  view->startRealtimeVoice();  // a second start while one is pending does nothing
  EXPECT_EQ(asked, 1);
  microphone.open();
  ASSERT_TRUE(waitUntil([&] { return !voice_->requests.isEmpty(); }));
  settle();
  EXPECT_FALSE(view->isVoiceStartPending());
  const auto& request = voice_->requests.front();
  EXPECT_EQ(request.selection, AIRealtimeVoiceSelection::openAILive);
  // The credential holds one of several kinds, so the expected value is built with the same type;
  // comparing then checks both the kind and the key.
  EXPECT_EQ(request.credential.value,
            decltype(request.credential.value)(XAIRealtimeVoiceConnectionCredential::APIKey{"test-key"}));
  // With the user's own key the backend gets a reply function from the chat. The hosted start
  // further down gets none.
  EXPECT_EQ(voice_->backendsWithOwnReply, QList<bool>{true});
  EXPECT_FALSE(request.renewSession);
  EXPECT_EQ(session().activeVoiceProvider(), "openAI");
  EXPECT_EQ(session().activeVoiceModel(), "gpt-live-1");
  // Four blank lines at least separate five parts or more, so the instructions are put together
  // from several sections and are not the system prompt alone.
  EXPECT_EQ(request.instructions.count(QStringLiteral("\n\n")) >= 4, true);
  EXPECT_EQ(button->accessibleName(), "Stop realtime voice");

  // Its handlers reach back into the application.
  EXPECT_TRUE(QCoro::waitFor(request.prepareAudio()).has_value());
  EXPECT_TRUE(request.currentSnapshot().capturedAt.isValid());
  // Goes through the handler to the recording backend and back, which puts "answer to " before the
  // request.
  EXPECT_EQ(QCoro::waitFor(request.respond(QStringLiteral("hi"), {})), QStringLiteral("answer to hi"));
  request.onFinalTranscript(AIChatMessage::Role::user, QStringLiteral("what time is it"));
  settle();
  bool heard = false;
  // Searches the conversation, since activity lines may stand around it. What was heard has become
  // a message of the session.
  for (const auto& message : session().messages()) heard |= message.text == "what time is it";
  EXPECT_TRUE(heard);

  // The voice button stops it again.
  voice_->set({XAIRealtimeVoicePhase::listening, "Listening"});
  settle();
  view->findChild<QAbstractButton*>(QStringLiteral("aiChatVoiceButton"))->click();
  EXPECT_EQ(voice_->stops, 1);
}

// The instructions a Voice Mode session starts with carry module control's
// voice policy and the synthesizer's score guide, in their places between
// the system prompt and the memory and to-do contexts.
TEST_F(ChatModuleViewTest, TheVoiceSessionIsToldHowToOperateTheModules) {
  keychain = std::make_shared<OneKeyKeychain>();
  installAIAppDataTextSources(std::make_shared<AIModuleControlTextSources>(&model()));
  // A shared pointer calls its deleter even when it holds null, so the sources are removed on
  // every way out of the test, a failed assertion included. They refer to the model and must not
  // outlast it.
  const std::shared_ptr<void> uninstall(nullptr, [](void*) { installAIAppDataTextSources(nullptr); });
  model().setUsesPersonalAIKeys(true);
  ASSERT_TRUE(waitUntil([&] { return model().usesPersonalAIKey(AIProvider::openAI); }));
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  view->microphoneAccessRequester = []() -> QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess> {
    co_return XAIRealtimeVoiceAudioIO::MicrophoneAccess::authorized;
  };
  view->findChild<QAbstractButton*>(QStringLiteral("aiChatVoiceButton"))->click();
  ASSERT_TRUE(waitUntil([&] { return !voice_->requests.isEmpty(); }));
  const QString& instructions = voice_->requests.front().instructions;

  // Taken from the same function the application uses, so the test checks the place of the text
  // and not its wording; just its first line is fixed here.
  const QString& guide = voiceAppControlPrompt();
  ASSERT_TRUE(guide.startsWith("Orvanta voice module control (local, authoritative)\n"));
  // The exact end of the instructions: voice policy, score guide, memory, to-do list, with a blank
  // line between them. Comparing the whole tail also catches a part that appears twice or in
  // another order.
  const QString tail = "\n\n" + guide + "\n\n" + synthesizerPlaybackNote() + "\n\n" + session().memoryContext() +
                       "\n\n" + todoListContext(model().todoItems());
  EXPECT_TRUE(instructions.endsWith(tail)) << instructions.right(400).toStdString();
  EXPECT_GT(instructions.size(), tail.size()) << "the system prompt comes first";
  // The chat has a policy of its own for the same modules. Both together would tell the voice two
  // different things.
  EXPECT_FALSE(instructions.contains("Orvanta app control (local, authoritative)")) << "the chat's policy stays out";
}

// Without an own key the hosted service hands out a voice session; one
// already expired is refused as such.
TEST_F(ChatModuleViewTest, WithoutAnOwnKeyTheHostedServiceGivesTheVoiceSession) {
  OrvantaTest::RecordedReplyServer hosted;
  if (!hosted.start()) GTEST_SKIP() << "openssl could not make a test certificate";
  QTemporaryDir folder;
  auto keyring = std::make_shared<OrvantaTest::SharedFakeKeychain>();
  // The hosted service is asked in the name of a device, so its credential has to be in the
  // keyring before the model starts.
  keyring->store("sandbox-device-credential-v1", OrvantaTest::storedCredentialJSON);
  QNetworkAccessManager network;
  // Called from makeModel(), so the client that talks to the local server is in place before the
  // view first asks whether voice can start.
  customizeServices = [&](AppModelServices& services) {
    services.billingClient = TessarineBillingClient(
        {TessarineBillingEnvironment::sandbox, hosted.baseURL()},
        std::make_shared<TessarineBillingKeychainStore>(TessarineBillingEnvironment::sandbox, keyring,
                                                        std::filesystem::path(folder.filePath("lock").toStdString())),
        &network);
  };
  const auto reply = [](const QDateTime& expiry) {
    return QByteArray(R"({"clientSecret":"ek_1","webSocketURL":"wss://voice.example/rt","expiresAt":")") +
           expiry.toUTC().toString(Qt::ISODate).toUtf8() + R"(","maximumDurationSeconds":600})";
  };
  // The first session is good for ten minutes; the second ran out five seconds ago by the time it
  // is made. The replies are given in this order.
  hosted.responses = {{200, "application/json", reply(QDateTime::currentDateTimeUtc().addSecs(600))},
                      {200, "application/json", reply(QDateTime::currentDateTimeUtc().addSecs(-5))}};
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  ASSERT_TRUE(view->canStartRealtimeVoice());
  view->startRealtimeVoice();
  ASSERT_TRUE(waitUntil([&] { return !view->isVoiceStartPending(); }));
  // A failed start also ends the pending state, so the number of requests decides, and the voice's
  // own message is printed if there is none.
  ASSERT_EQ(voice_->requests.size(), 1) << voice_->failure.value_or("no failure").toStdString();
  const auto& request = voice_->requests.front();
  EXPECT_EQ(request.selection, AIRealtimeVoiceSelection::openAI);
  EXPECT_EQ(request.credential.value, decltype(request.credential.value)(XAIRealtimeVoiceConnectionCredential::ClientSecret{
                                          "ek_1", QStringLiteral("wss://voice.example/rt")}));
  // A session from the hosted service ends after a given time, and the request therefore carries
  // the means to get another. With the user's own key it is left out.
  EXPECT_TRUE(request.renewSession);
  EXPECT_EQ(voice_->backendsWithOwnReply, QList<bool>{false});
  ASSERT_EQ(hosted.requests.size(), 1);
  EXPECT_EQ(hosted.requests.front().path, "/api/tessarine/ai/voice/session");

  // Back to idle first: while the first session counts as running, a second start would be ignored
  // and the expired reply never fetched.
  voice_->set({});
  view->startRealtimeVoice();
  ASSERT_TRUE(waitUntil([&] { return !view->isVoiceStartPending(); }));
  // Still one: the expired session was turned down before the voice was asked to start, and the
  // reason went to the voice as its error.
  EXPECT_EQ(voice_->requests.size(), 1);
  EXPECT_EQ(voice_->failure, "Voice session authorization expired. Please try again.");
}

TEST_F(ChatModuleViewTest, ARefusedMicrophoneEndsTheStartAsTheVoicesError) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  for (const auto access : {XAIRealtimeVoiceAudioIO::MicrophoneAccess::denied,
                            XAIRealtimeVoiceAudioIO::MicrophoneAccess::restricted}) {
    // The stored function keeps its captured value for as long as the view has it, and it is
    // replaced in the next round after the start has ended, so the coroutine never outlives what
    // it reads.
    view->microphoneAccessRequester = [access]() -> QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess> {
      co_return access;
    };
    view->startRealtimeVoice();
    ASSERT_TRUE(waitUntil([&] { return !view->isVoiceStartPending(); }));
    ASSERT_TRUE(voice_->failure);
    // The voice model's own texts, so both starts read alike.
    EXPECT_EQ(*voice_->failure, access == XAIRealtimeVoiceAudioIO::MicrophoneAccess::denied
                                    ? QStringLiteral("Microphone access is required. Enable it in your desktop's sound "
                                                     "settings.")
                                    : QStringLiteral("Microphone access is restricted on this computer. Check your "
                                                     "desktop's sound settings or device-management settings."));
    EXPECT_TRUE(voice_->requests.isEmpty());
  }
  // After a failure voice can be started again.
  EXPECT_TRUE(view->findChild<QAbstractButton*>(QStringLiteral("aiChatVoiceButton"))->isEnabled());
}

// A voice session that begins while dictating ends the dictation unsent.
TEST_F(ChatModuleViewTest, AVoiceSessionCancelsARunningDictation) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  view->toggleDictation();
  dictationScript.speechGate.open();
  // Listening is reached first, because the point is a dictation that really runs and not one
  // still waiting for its permission.
  ASSERT_TRUE(waitUntil([&] { return dictation_->phase() == AIChatDictationModel::Phase::listening; }));
  voice_->set({XAIRealtimeVoicePhase::connecting, "Connecting"});
  settle();
  EXPECT_EQ(dictation_->phase(), AIChatDictationModel::Phase::idle);
  // Ending it must not send the draft as a finished dictation would.
  EXPECT_TRUE(requests.isEmpty());
}

// The dictation and voice symbols grow with the text size, and their frames with them: at no size
// is a symbol larger than the button that draws it.
TEST_F(ChatModuleViewTest, TheComposerSymbolsFitTheirFramesAtEveryTextSize) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  auto* dictation = view->findChild<HoverButton*>(QStringLiteral("aiChatDictationButton"));
  auto* voice = view->findChild<HoverButton*>(QStringLiteral("aiChatVoiceButton"));
  ASSERT_NE(dictation, nullptr);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(dictation->symbolWeight(), QFont::DemiBold);
  for (const auto size : {AppFontSize::small, AppFontSize::standard, AppFontSize::large, AppFontSize::extraLarge}) {
    SCOPED_TRACE(static_cast<int>(size));
    model().setAppFontSize(size);
    settle();
    // Symbol and frame at the standard size. The microphone has 3 points to spare, the voice
    // symbol fills its frame, so rounding the two differently would show there first.
    const struct {
      HoverButton* button;
      double symbol;
      double frame;
    } cases[] = {{dictation, 15, 18}, {voice, 23, 23}};
    for (const auto& [button, symbol, frame] : cases) {
      EXPECT_EQ(button->symbolSize(), scaledSymbolSide(symbol, scale(size))) << button->objectName().toStdString();
      const int side = scaledSymbolSide(frame, scale(size));
      EXPECT_EQ(button->size(), QSize(side, side)) << button->objectName().toStdString();
      EXPECT_LE(button->symbolSize(), std::min(button->width(), button->height())) << button->objectName().toStdString();
    }
  }
  model().setAppFontSize(AppFontSize::standard);
  settle();
  // The plain numbers once more, so an error in the scaling function used on both sides above
  // cannot hide.
  EXPECT_EQ(dictation->size(), QSize(18, 18));
  EXPECT_EQ(voice->size(), QSize(23, 23));
}

// A reply rebuilds the transcript, and a message's view with it, while its
// context menu is open: the menu goes with the view.
TEST(AIChatMessageTextViewTest, AViewThatGoesUnderItsContextMenuTakesItAlong) {
  AIChatTextLayoutCache cache;
  // Without a parent, since the test itself destroys it while its menu is open.
  auto* message = new AIChatMessageTextView(cache, QStringLiteral("Hello there"), QFont(), Qt::black);
  QPointer<AIChatMessageTextView> shown(message);
  message->resize(200, 40);
  message->show();
  QPointer<QWidget> menu;
  QTimer poll;
  poll.setInterval(10);
  // The menu may run an event loop of its own inside sendEvent() below, and then no code after
  // that call would run while it is open. A timer gets its turn either way.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr || !shown) return;
    poll.stop();
    menu = popup;
    // Does what a rebuild of the list does to a row, in the worst moment: from inside the menu's
    // own event loop.
    delete shown.data();
  });
  poll.start();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), message->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(message, &event);
  // The view goes as soon as a menu has appeared, so this failing means that there never was a
  // popup.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 5000)) << "the menu never showed";
  EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isNull(); }, 5000));
}

TEST(VoiceActionRunner, ModuleCommandsShowTheirRowsAndPassResultsAndErrorsOn) {
  QTemporaryDir workspace;
  AIChatSessionModel session(workspace.path().toStdString(), true);
  QCoro::waitFor(session.waitForHistoryLoad());
  OrvantaTest::TemporaryConfigHome home;
  auto defaults = UserDefaults::open(UserDefaults::standardSuiteName, home.path());
  ASSERT_TRUE(defaults);
  AppModel model(**defaults);
  struct Case {
    const char* name;
    AIWorkspaceToolCall::Action action;
    std::optional<QString> module, command;
    AIAppActionResult answer;
    AIAppActionResult expected;
    QStringList rows;
  };
  using Action = AIWorkspaceToolCall::Action;
  // Looks like the line that hands a picture on to the model. Coming from an ordinary command it
  // has to pass through as text, unchanged.
  const QString marker = QStringLiteral("sheet\nTESSARINE_VISUAL_ATTACHMENT: /tmp/sheet.png");
  // Columns: the call, the performer's answer, the result expected and the rows added. Names are
  // tidied for the rows: "  synthesizer " loses its spaces, "play_sequence" becomes "Play
  // Sequence" and "SET_alarm" becomes "Set Alarm". Without names the row speaks of an action in
  // Orvanta.
  const Case cases[] = {
      {"command", Action::controlApp, "  synthesizer ", "play_sequence", QStringLiteral("played"),
       QStringLiteral("played"),
       {"Activity · Voice · Play Sequence in synthesizer…", "Activity · Voice · Completed: Play Sequence in synthesizer."}},
      {"no module or command", Action::controlApp, std::nullopt, std::nullopt, QStringLiteral("ok"),
       QStringLiteral("ok"), {"Activity · Voice · Action in Orvanta…", "Activity · Voice · Completed: Action in Orvanta."}},
      {"failing command", Action::controlApp, "clock", "SET_alarm", std::unexpected(AIToolFailure{"No alarm."}),
       std::unexpected(AIToolFailure{"No alarm."}),
       {"Activity · Voice · Set Alarm in clock…", "Activity · Voice · Could not complete Set Alarm in clock: No alarm."}},
      {"read", Action::readAppData, std::nullopt, std::nullopt, QStringLiteral("data"), QStringLiteral("data"), {}},
      // A quoted name that reads as the marker hands no picture on.
      {"not an inspection", Action::controlApp, "  synthesizer ", "play_sequence", marker, marker,
       {"Activity · Voice · Play Sequence in synthesizer…", "Activity · Voice · Completed: Play Sequence in synthesizer."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One session serves all cases, so each looks at the rows added since this point.
    const qsizetype before = session.messages().size();
    AIWorkspaceToolCall call;
    call.action = c.action;
    call.module = c.module;
    call.command = c.command;
    // The answer is captured by value, and the performer lives until waitFor() has returned, so
    // the coroutine can read it up to its end.
    AIAppActionPerformer performer = [answer = c.answer](AIWorkspaceToolCall, AIToolProgress, std::stop_token) -> QCoro::Task<AIAppActionResult> {
      co_return answer;
    };
    const auto result = QCoro::waitFor(performVoiceAction(call, {}, &model, &session, performer));
    EXPECT_EQ(result, c.expected);
    QStringList rows;
    for (qsizetype i = before; i < session.messages().size(); ++i) rows.append(session.messages()[i].text);
    EXPECT_EQ(rows, c.rows);
  }
  // A memory action without a session, and any action without the model.
  AIWorkspaceToolCall recall;
  recall.action = Action::recallUserMemory;
  // The performer is empty here and in the next call, and calling an empty function would throw,
  // so both errors are given before it is reached.
  EXPECT_EQ(QCoro::waitFor(performVoiceAction(recall, {}, &model, nullptr, {})),
            AIAppActionResult(std::unexpected(AIToolFailure{"The Orvanta AI session is no longer available."})));
  EXPECT_EQ(QCoro::waitFor(performVoiceAction(recall, {}, nullptr, &session, {})),
            AIAppActionResult(std::unexpected(AIToolFailure{"Orvanta is no longer available."})));
}

// The pointer comes over a control, then leaves it.
void hoverOver(QWidget& control) {
  // Sent straight to the widget, so the look can be tested with no real pointer over the window.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(&control, &enter);
}
void leave(QWidget& control) {
  QEvent left(QEvent::Leave);
  QApplication::sendEvent(&control, &left);
}

// The header's delete and history buttons and the voice panel's stop are the desktop's plain hover
// buttons: their glyphs rest in the control grey and turn pure white or black under the pointer, in
// either appearance and after a switch; the detach button tints as the desktop's icon buttons do.
TEST_F(ChatModuleViewTest, TheHeaderButtonsTakeTheHoverLookInBothAppearances) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // The delete button is there for a conversation that has something in it, so one message is
  // needed.
  AIChatSessionModelTesting::setMessages(
      session(), {AIChatMessage{QUuid::createUuid(), AIChatMessage::Role::user, QStringLiteral("Hi"), std::nullopt,
                                std::nullopt}});
  settle();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    model().setUsesDarkDesktopAppearance(dark);
    settle();
    for (const char* name : {"aiChatDeleteButton", "aiChatHistoryButton"}) {
      auto* button = view->findChild<HoverButton*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->lightInk(), dark) << name;
      const QColor resting = button->labelColor();
      // A fresh button with the same ink gives the colour to expect, so the test follows the
      // shared grey if that is ever changed.
      HoverButton plain;
      plain.setLightInk(dark);
      EXPECT_EQ(resting, plain.labelColor()) << name << ": the control grey";
      hoverOver(*button);
      EXPECT_EQ(button->labelColor(), QColor(dark ? Qt::white : Qt::black)) << name;
      leave(*button);
      // Back to the very colour it had: a button that stayed lit after the pointer left would fail
      // here.
      EXPECT_EQ(button->labelColor(), resting) << name;
    }
    // Their glyphs stand at the row's size-11 font, whatever the text size.
    for (const auto size : {AppFontSize::extraLarge, AppFontSize::small}) {
      model().setAppFontSize(size);
      for (const char* name : {"aiChatDeleteButton", "aiChatHistoryButton"}) {
        EXPECT_EQ(view->findChild<HoverButton*>(QString::fromLatin1(name))->symbolSize(), scaledSymbolSide(11, scale(size)))
            << name;
      }
    }
    // The size of the detach button below is given for the standard text size, so the loop's last
    // size must not remain.
    model().setAppFontSize(AppFontSize::standard);
    auto* detach = view->findChild<DesktopIconButton*>(QStringLiteral("aiChatDetachButton"));
    ASSERT_NE(detach, nullptr);
    EXPECT_EQ(detach->systemName(), QStringLiteral("arrow.up.left.and.arrow.down.right"));
    EXPECT_EQ(detach->size(), QSize(18, 18));
    // Its tint is compared as a picture. The picture at rest is taken in this round, because the
    // other appearance draws it differently.
    const QImage resting = detach->grab().toImage();
    hoverOver(*detach);
    EXPECT_NE(detach->grab().toImage(), resting) << "the detach symbol does not tint under the pointer";
    leave(*detach);
  }
}

// Assistive technology reads a message whole, however long, with no emoji or accent cut apart.
TEST(AIChatMessageTextViewTest, TheAccessibleNameIsTheWholeMessage) {
  AIChatTextLayoutCache cache;
  // The emoji takes two UTF-16 units, and the last word has its accent as a separate character. A
  // name shortened by counting units could split either one, so the text is compared in full.
  const QString text = QStringLiteral("Caf\u00e9 \U0001F98A ").repeated(60) + QStringLiteral("e\u0301nd");
  AIChatMessageTextView view(cache, text, QFont(), Qt::black);
  EXPECT_EQ(view.accessibleName(), text);
}

// The status row's capability symbol, the attachments' symbols and the empty state's symbol follow the
// text size, switched while the view is open, as a view built at that size draws them.
TEST_F(ChatModuleViewTest, TheListsAndStatusRowsSymbolsFollowTheTextSize) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Measured in points, not pixels, so the result is the same on a screen with a higher pixel
  // ratio.
  const auto side = [](const QLabel* label) { return label->pixmap().deviceIndependentSize().toSize().width(); };
  auto* capability = view->findChild<QLabel*>(QStringLiteral("aiChatCapabilityIcon"));
  ASSERT_NE(capability, nullptr);
  // Searched on each call, because the empty state may be built again when the text size changes,
  // and a kept pointer would then be dangling.
  const auto emptySymbol = [&] {
    auto* empty = view->findChild<QWidget*>(QStringLiteral("aiChatEmptyState"));
    for (auto* label : empty ? empty->findChildren<QLabel*>() : QList<QLabel*>{}) {
      if (!label->pixmap().isNull()) return label;
    }
    return static_cast<QLabel*>(nullptr);
  };
  // Standard comes last, so the size has to shrink again as well as grow, all in the same view.
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge, AppFontSize::standard}) {
    SCOPED_TRACE(static_cast<int>(size));
    model().setAppFontSize(size);
    settle();
    const double fontScale = scale(size);
    EXPECT_EQ(side(capability), scaledSymbolSide(9, fontScale));
    ASSERT_TRUE(waitUntil([&] { return emptySymbol() != nullptr; }));
    EXPECT_EQ(side(emptySymbol()), scaledSymbolSide(20, fontScale));
  }
  QDir(workspace.path()).mkpath(QStringLiteral("Projects"));
  QFile file(workspace.filePath(QStringLiteral("Projects/plan.md")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // One file that exists and one that does not: the first gets a button with its symbol, the
  // second a label with a symbol beside it.
  AIChatSessionModelTesting::setMessages(
      session(), {AIChatMessage{QUuid::createUuid(), AIChatMessage::Role::assistant, QString(),
                                QList<AIChatAttachment>{{QUuid::createUuid(), AIChatAttachment::Kind::file,
                                                         QStringLiteral("Projects/plan.md"), QStringLiteral("plan.md"),
                                                         QStringLiteral("text/markdown"), std::nullopt},
                                                        {QUuid::createUuid(), AIChatAttachment::Kind::file,
                                                         QStringLiteral("Projects/gone.md"), QStringLiteral("gone.md"),
                                                         QStringLiteral("text/markdown"), std::nullopt}},
                                std::nullopt}});
  const auto reveal = [&] { return view->findChild<HoverButton*>(QStringLiteral("aiChatAttachmentButton")); };
  const auto missingSymbol = [&] {
    auto* missing = view->findChild<QLabel*>(QStringLiteral("aiChatMissingAttachment"));
    // The symbol is a label of its own next to the text, so it is found through the parent they
    // share.
    for (auto* label : missing ? missing->parentWidget()->findChildren<QLabel*>() : QList<QLabel*>{}) {
      if (!label->pixmap().isNull()) return label;
    }
    return static_cast<QLabel*>(nullptr);
  };
  for (const auto size : {AppFontSize::extraLarge, AppFontSize::small}) {
    SCOPED_TRACE(static_cast<int>(size));
    model().setAppFontSize(size);
    // Waited for in each round, because the rows may be rebuilt and their files looked up again
    // off the main thread.
    ASSERT_TRUE(waitUntil([&] { return reveal() && missingSymbol(); }));
    EXPECT_EQ(reveal()->symbolSize(), scaledSymbolSide(10, scale(size)));
    EXPECT_EQ(side(missingSymbol()), scaledSymbolSide(10, scale(size)));
  }
}

// In the detached panel at its first size every message stays inside the list: a user bubble of a long
// text and an attachment with a long name leave their side space and never reach under the scroll bar.
// The name is cut once, in its middle, to the width the bubble gives it.
TEST_F(ChatModuleViewTest, DetachedMessageRowsAndAttachmentNamesStayInsideTheList) {
  QWidget panel;
  auto* root = showDetachedPanel(panel);
  root->resize(430, 520);
  panel.resize(430, 520);
  auto* view = panel.findChild<DesktopAIChatModuleView*>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  QDir(workspace.path()).mkpath(QStringLiteral("Projects"));
  // 6 times 22 characters and 6 more make 138: too long for any bubble here, yet within what a
  // file system takes as a name. The distinct ending shows where the cut was made.
  const QString longName = QStringLiteral("a-very-long-file-name-").repeated(6) + QStringLiteral("end.md");
  QFile file(workspace.filePath(QStringLiteral("Projects/") + longName));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString longText = QStringLiteral("Please look at this plan and tell me what you think of it. ").repeated(8);
  QList<AIChatMessage> messages;
  // Even numbers are the user's and odd ones the assistant's, so there are three bubbles on either
  // side, each with the same text and file.
  for (int index = 0; index < 6; ++index) {
    messages.append({QUuid::createUuid(), index % 2 ? AIChatMessage::Role::assistant : AIChatMessage::Role::user,
                     longText,
                     QList<AIChatAttachment>{{QUuid::createUuid(), AIChatAttachment::Kind::file,
                                              QStringLiteral("Projects/") + longName, longName,
                                              QStringLiteral("text/markdown"), std::nullopt}},
                     std::nullopt});
  }
  AIChatSessionModelTesting::setMessages(session(), messages);
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  const auto buttons = [&] { return view->findChildren<HoverButton*>(QStringLiteral("aiChatAttachmentButton")); };
  // Six messages with one file each. The buttons appear once the files have been found, so this
  // also waits for the lookups.
  ASSERT_TRUE(waitUntil([&] { return buttons().size() == 6; }));
  settle();
  QWidget* viewport = scroll->viewport();
  for (const char* name : {"aiChatUserBubble", "aiChatAssistantBubble"}) {
    for (auto* bubble : view->findChildren<QWidget*>(QString::fromLatin1(name))) {
      const QRect shown(bubble->mapTo(viewport, QPoint()), bubble->size());
      // QRect::right() is the last column inside the rectangle, hence the 1 taken from the width.
      EXPECT_LE(shown.right(), viewport->width() - 1) << name;
      EXPECT_GE(shown.left(), 0) << name;
      EXPECT_LE(shown.width(), 330) << name;
      // The user's bubbles stand at the right and leave their room at the left; the assistant's do
      // the reverse. Measured on the wrong side, the gap would be close to nothing.
      const int side = std::strcmp(name, "aiChatUserBubble") == 0 ? shown.left() : viewport->width() - shown.right() - 1;
      EXPECT_GE(side, 70) << name;
    }
  }
  for (auto* button : buttons()) {
    const QString shownText = button->shownText();
    EXPECT_FALSE(shownText.contains(u'\n'));
    const qsizetype cut = shownText.indexOf(QStringLiteral("\u2026"));
    // Above 0, so the name was cut, and not at its very start; together with the ending below this
    // places the ellipsis in the middle.
    ASSERT_GT(cut, 0) << shownText.toStdString();
    EXPECT_TRUE(shownText.endsWith(QStringLiteral("end.md"))) << "cut in the middle, once: " << shownText.toStdString();
    // Symbol, a gap of 4 and the text have to fit the button, or the drawn name would be cut a
    // second time at the edge.
    EXPECT_LE(button->fontMetrics().horizontalAdvance(shownText) + button->symbolSize() + 4, button->width());
    const QRect inBubble(button->mapTo(button->parentWidget(), QPoint()), button->size());
    EXPECT_LE(inBubble.right(), button->parentWidget()->width() - 1);
  }
}

// The detached chat casts the palette's shadow under its texts and controls, as the docked card does,
// and takes the new palette's shadow when the appearance switches.
TEST_F(ChatModuleViewTest, TheDetachedChatCastsThePalettesShadow) {
  QWidget panel;
  showDetachedPanel(panel);
  auto* view = panel.findChild<DesktopAIChatModuleView*>();
  ASSERT_NE(view, nullptr);
  for (const bool dark : {false, true}) {
    model().setUsesDarkDesktopAppearance(dark);
    settle();
    // The chat's buttons stand in the panel's title row.
    auto* history = panel.findChild<QAbstractButton*>(QStringLiteral("aiChatHistoryButton"));
    ASSERT_NE(history, nullptr);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(history->graphicsEffect());
    ASSERT_NE(shadow, nullptr) << (dark ? "dark" : "light");
    // Compared with the palette of the appearance just set. A shadow made once and kept would pass
    // in the first round and fail in the second.
    EXPECT_EQ(shadow->color(), DesktopDashboardPalette::forDarkAppearance(dark).shadow);
    EXPECT_EQ(shadow->offset(), QPointF(0, 1));
  }
}

// In the Module Creator the draft card fits the docked list at every text size: its sentences wrap inside
// it, and the control row (the examples menu, the trash button, the effort picker and its title) stays
// inside the card, clear of the scroll bar. "Local examples" reads in the panel's ink in both appearances.
TEST_F(ChatModuleViewTest, TheDraftCardFitsTheDockedListAtEveryTextSize) {
  registerModuleCreatorDraftView(makeModuleCreatorDraftView);
  // Runs on every way out, failed assertions included, so the real draft card does not stay
  // registered for later tests.
  const auto restore = qScopeGuard([] { registerModuleCreatorDraftView({}); });
  // The docked card's width on the desktop.
  auto* view = makeView(330);
  creator().requestCreatorMode();
  creator().acceptBetaWarning();
  ASSERT_TRUE(creator().isCreatorMode());
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  for (const auto size : {AppFontSize::small, AppFontSize::standard, AppFontSize::large, AppFontSize::extraLarge}) {
    for (const bool dark : {false, true}) {
      // Both loop values in one number: the tens are the text size, the last digit is 1 for the
      // dark appearance.
      SCOPED_TRACE(static_cast<int>(size) * 10 + dark);
      model().setAppFontSize(size);
      model().setUsesDarkDesktopAppearance(dark);
      // Searched again each time, so the checks hold for the card that is shown now, whether or
      // not the change made a new one.
      const auto card = [&] { return view->findChild<QWidget*>(QStringLiteral("moduleCreatorDraftCard")); };
      ASSERT_TRUE(waitUntil([&] { return card() && card()->isVisible(); }));
      settle();
      QWidget* viewport = scroll->viewport();
      EXPECT_LE(card()->mapTo(viewport, QPoint(card()->width(), 0)).x(), viewport->width());
      // Named one by one, because these are controls and not labels; the loop after this one
      // covers the texts.
      for (const char* name : {"localExamples", "clearProject", "moduleCreatorEffort", "moduleCreatorEffortTitle"}) {
        auto* control = card()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_LE(control->mapTo(viewport, QPoint(control->width(), 0)).x(), viewport->width()) << name;
      }
      for (auto* label : card()->findChildren<QLabel*>()) {
        // Hidden and empty labels may have a size left from another state, which says nothing
        // about what the user sees.
        if (!label->isVisibleTo(card()) || label->text().isEmpty()) continue;
        EXPECT_LE(label->mapTo(viewport, QPoint(label->width(), 0)).x(), viewport->width())
            << label->text().left(30).toStdString();
      }
      auto* examples = card()->findChild<HoverButton*>(QStringLiteral("localExamples"));
      ASSERT_NE(examples, nullptr);
      // The ink of the appearance in use at 76 percent. A button left in its default title colour
      // would differ in at least one of the two.
      const QColor ink = withAlpha(DesktopDashboardPalette::forDarkAppearance(dark).ink, 0.76);
      EXPECT_EQ(examples->titleColor(), ink);
    }
  }
}

// The creator's draft panel lives as long as it is shown: a new message, a
// request's start and end and a new appearance keep it, with the
// confirmation it has open.
TEST_F(ChatModuleViewTest, TheDraftCardOutlivesTheConversationsChanges) {
  registerModuleCreatorDraftView(makeModuleCreatorDraftView);
  const auto restore = qScopeGuard([] { registerModuleCreatorDraftView({}); });
  auto* view = makeView();
  creator().requestCreatorMode();
  creator().acceptBetaWarning();
  ASSERT_TRUE(creator().isCreatorMode());
  const auto card = [&] { return view->findChild<ModuleCreatorDraftView*>(QStringLiteral("moduleCreatorDraftCard")); };
  ASSERT_TRUE(waitUntil([&] { return card() && card()->isVisible(); }));
  // Becomes null if the card is destroyed, so a card rebuilt under the same name cannot be taken
  // for the old one.
  QPointer<ModuleCreatorDraftView> shown = card();
  // Opens the question whether to clear the project and leaves it open. It belongs to the card, so
  // it would vanish with a rebuild.
  shown->requestClearProject();
  ASSERT_TRUE(shown->clearConfirmation());

  // The steps of a turn without a real request: the prompt, the start, the answer and the end.
  // Each of them changes the list above the card.
  creator().appendMessage(AIChatMessage::Role::user, QStringLiteral("A water counter"));
  creator().setGenerating(true);
  creator().appendMessage(AIChatMessage::Role::assistant, QStringLiteral("Here is a draft."));
  creator().setGenerating(false);
  settle();
  ASSERT_TRUE(shown);
  EXPECT_EQ(card(), shown.data());
  EXPECT_TRUE(shown->isVisible());
  EXPECT_TRUE(shown->clearConfirmation()) << "the open confirmation went with a rebuilt panel";
  // One card in all: the old one was not left in place beside a new one.
  EXPECT_EQ(view->findChildren<ModuleCreatorDraftView*>().size(), 1);

  // The opposite of whatever is set now, so it is a real change whichever appearance the test
  // starts in.
  model().setUsesDarkDesktopAppearance(!model().usesDarkDesktopAppearance());
  model().setAppFontSize(AppFontSize::extraLarge);
  settle();
  ASSERT_TRUE(shown);
  EXPECT_EQ(card(), shown.data());
  EXPECT_TRUE(shown->clearConfirmation());
  // Answers the open question with no, which closes it without clearing anything before the view
  // is taken down.
  shown->clearConfirmation()->reject();
}

TEST_F(ChatModuleViewTest, AWideGeneratedImageFitsItsBubbleWithRoundedCornersAndItsButtonTakesTheHoverLook) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  QDir(workspace.path()).mkpath(QStringLiteral("Projects/Art"));
  // Five to one: limited by the height of 120 alone it would be 600 wide, far beyond the bubble,
  // so here it is the width that has to give.
  QPixmap picture(1000, 200);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(workspace.filePath(QStringLiteral("Projects/Art/wide.png"))));
  const AIChatAttachment attachment{QUuid::createUuid(), AIChatAttachment::Kind::image,
                                    QStringLiteral("Projects/Art/wide.png"), QStringLiteral("wide.png"),
                                    QStringLiteral("image/png"), std::nullopt};
  AIChatSessionModelTesting::setMessages(
      session(), {AIChatMessage{QUuid::createUuid(), AIChatMessage::Role::assistant, QString(),
                                QList<AIChatAttachment>{attachment}, std::nullopt}});
  const auto preview = [&] { return view->findChild<AIChatImagePreview*>(QStringLiteral("aiChatGeneratedImage")); };
  ASSERT_TRUE(waitUntil([&] { return preview() && !preview()->pixmap().isNull(); }));
  settle();
  auto* shown = preview();
  // Five times as wide as high: the bubble's width bounds it, not the 120 points.
  const QRectF drawn = shown->fittedRect(shown->contentsRect().width());
  EXPECT_LT(shown->width(), 600);
  EXPECT_NEAR(drawn.width(), shown->contentsRect().width(), 1);
  EXPECT_NEAR(drawn.width() / drawn.height(), 5.0, 0.05);
  EXPECT_NEAR(shown->height(), drawn.height(), 1);
  const QImage grabbed = shown->grab().toImage();
  // The middle has the picture's own colour and the corner does not, which tells a rounded picture
  // from one drawn right up to its corners.
  EXPECT_EQ(QColor(grabbed.pixel(grabbed.width() / 2, grabbed.height() / 2)), QColor(Qt::darkCyan));
  EXPECT_NE(QColor(grabbed.pixel(0, 0)), QColor(Qt::darkCyan)) << "the corner is rounded off";

  auto* reveal = view->findChild<HoverButton*>(QStringLiteral("aiChatAttachmentButton"));
  ASSERT_NE(reveal, nullptr);
  const QColor resting = reveal->titleColor();
  EXPECT_NEAR(resting.alphaF(), 0.48, 0.01);
  hoverOver(*reveal);
  EXPECT_EQ(reveal->titleColor(), QColor(reveal->lightInk() ? Qt::white : Qt::black));
  // Symbol and title change together; one of them left grey would make the button look half lit.
  EXPECT_EQ(reveal->leadingSymbolColor(), reveal->titleColor());
  leave(*reveal);
  EXPECT_EQ(reveal->titleColor(), resting);
  keep(QStringLiteral("wide-image"));
}

class ChatDictationViewTest : public ChatModuleViewTest {
 protected:
  ChatDictationViewTest() { hostedService = TessarineBillingEnvironment::sandbox; }

  // A recognition result, as the recogniser's thread hands it over.
  void recognize(std::optional<QString> text, bool isFinal, std::optional<QString> error = std::nullopt) {
    // Needs a dictation that has been started, since the handler is set at that moment. The result
    // is handled on the main thread, so events are let through before the caller looks at
    // anything.
    dictationScript.handler(std::move(text), isFinal, std::move(error));
    settle();
  }
  QAbstractButton* button(QWidget* view, const char* name) {
    return view->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }
  // A dictation refused for want of permission, its row shown.
  void failDictation(DesktopAIChatModuleView* view) {
    // The refusal is set before the gate opens, as the permission is read right after it. A failed
    // assertion in here leaves this helper alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
    dictationScript.speech = SpeechRecognitionAuthorization::restricted;
    dictationScript.speechGate.open();
    view->toggleDictation();
    settle();
    ASSERT_EQ(dictation_->phase(), DictationPhase::failed);
  }
};

// The microphone's grey glyph turns white or black under the pointer; the
// voice button's coloured one keeps its colour.
TEST_F(ChatDictationViewTest, TheComposerGlyphsTakeTheHoverLookWhereTheirInkIsGrey) {
  auto* view = makeViewOnce();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  settle();
  auto* microphone = view->findChild<HoverButton*>(QStringLiteral("aiChatDictationButton"));
  ASSERT_TRUE(microphone && microphone->isVisibleTo(view) && microphone->isEnabled());
  const QColor resting = microphone->leadingSymbolColor();
  // Grey here is the ink at half strength, and hovering raises it to full white or black.
  EXPECT_NEAR(resting.alphaF(), 0.5, 0.01);
  hoverOver(*microphone);
  EXPECT_EQ(microphone->leadingSymbolColor(), QColor(microphone->lightInk() ? Qt::white : Qt::black));
  leave(*microphone);
  EXPECT_EQ(microphone->leadingSymbolColor(), resting);

  auto* voiceButton = view->findChild<HoverButton*>(QStringLiteral("aiChatVoiceButton"));
  ASSERT_TRUE(voiceButton && voiceButton->isVisibleTo(view) && voiceButton->isEnabled());
  const QColor coloured = voiceButton->leadingSymbolColor();
  hoverOver(*voiceButton);
  // Its colour carries a meaning of its own, so it has to be the same under the pointer.
  EXPECT_EQ(voiceButton->leadingSymbolColor(), coloured);
  leave(*voiceButton);
}

// The detached panel gives the dictation status two lines and each voice
// transcript three; what goes on past them ends the last line in "…".
TEST_F(ChatDictationViewTest, TheDetachedPanelCutsLongStatusesAndTranscriptsWithAnEllipsis) {
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  QWidget panel;
  panel.setObjectName(QStringLiteral("detachedChatRoot"));
  auto* detached = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::detachedPanel, &panel);
  (new QVBoxLayout(&panel))->addWidget(detached);
  panel.resize(420, 640);
  panel.show();
  settle();
  const QString longText = QStringLiteral("every word of this sentence goes on ").repeated(20).trimmed();
  // The view breaks the lines itself and puts the breaks into the text, so counting them gives the
  // number of lines shown.
  const auto shownLines = [](const QLabel* label) { return label->text().split(u'\n'); };

  dictationScript.speechGate.open();
  detached->toggleDictation();
  settle();
  // Given as an error, because that text is shown as it is in the status row and can be as long as
  // the test wants.
  recognize(std::nullopt, false, longText);
  auto* status = detached->findChild<QLabel*>(QStringLiteral("aiChatDictationStatus"));
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(waitUntil([&] { return status->isVisibleTo(detached) && status->toolTip() == longText; }));
  settle();
  EXPECT_EQ(shownLines(status).size(), 2) << status->text().toStdString();
  EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
  // The failed dictation is cleared away first, so that the panel shows nothing but the voice from
  // here on.
  dictation_->cancel();
  settle();

  // The long text is the assistant's live one and the short one the user's last. The short one has
  // to stay whole, which shows that a text that fits gets no ellipsis.
  voice_->set({XAIRealtimeVoicePhase::assistantSpeaking, QStringLiteral("Speaking\u2026"), QString(), longText,
               QStringLiteral("turn the lights down")});
  settle();
  auto* reply = detached->findChild<QLabel*>(QStringLiteral("aiChatVoiceReplyTranscript"));
  auto* heard = detached->findChild<QLabel*>(QStringLiteral("aiChatVoiceUserTranscript"));
  ASSERT_TRUE(reply && heard);
  EXPECT_EQ(shownLines(reply).size(), 3) << reply->text().toStdString();
  EXPECT_TRUE(reply->text().endsWith(QChar(0x2026))) << reply->text().toStdString();
  EXPECT_EQ(reply->toolTip(), longText);
  EXPECT_EQ(heard->text(), QStringLiteral("turn the lights down"));
  voice_->set({});
  settle();
}

// Each phase the microphone button and the status row can show, reached
// through the model as a user would reach it.
struct DictationState {
  const char* name;
  // Brings the model into the phase from a clean start; the loop has cleared the previous state
  // and the view before it is called.
  std::function<void()> reach;
  DictationPhase phase;
  bool buttonEnabled;
  const char* help;
  const char* status;  // nullptr: no status row
  bool showsSettings;
  bool showsDismiss;
};

TEST_F(ChatDictationViewTest, TheButtonAndStatusRowFollowEachPhase) {
  // With the gate still closed this ends in the permission phase, which is the "preparing" state.
  const auto start = [this] {
    makeViewOnce()->toggleDictation();
    settle();
  };
  // The gate is opened before the start, so the same steps run through to listening.
  const auto listen = [this, start] {
    dictationScript.speechGate.open();
    start();
  };
  const std::vector<DictationState> states{
      {"idle", [] {}, DictationPhase::idle, true, "Dictate and send a text message", nullptr,
       false, false},
      {"preparing", start, DictationPhase::requestingPermission, false, "Dictate and send a text message",
       "Preparing dictation\u2026", false, false},
      {"listening", listen, DictationPhase::listening, true, "Stop dictation and send message",
       "Listening\u2026 Tap the microphone when finished.", false, false},
      {"finishing",
       [this, listen] {
         // Words have been heard and the microphone is pressed again, but no final result has
         // come, so the dictation stays in its finishing phase for as long as the test looks.
         listen();
         recognize(QStringLiteral("remind me"), false);
         makeViewOnce()->toggleDictation();
       },
       DictationPhase::finishing, false, "Dictate and send a text message", "Finishing transcription\u2026", false,
       false},
      {"failed-permission",
       [this, start] {
         dictationScript.speech = SpeechRecognitionAuthorization::denied;
         dictationScript.speechGate.open();
         start();
       },
       DictationPhase::failed, true, "Try dictation again",
       "Speech Recognition access is required. Enable it in your desktop's privacy settings.",
       true, true},
      {"failed-recognition",
       [this, listen] {
         listen();
         recognize(std::nullopt, false, QStringLiteral("The recogniser stopped."));
       },
       DictationPhase::failed, true, "Try dictation again", "The recogniser stopped.", false, true},
  };
  makeViewOnce();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  for (const auto& state : states) {
    SCOPED_TRACE(state.name);
    // The previous state's capture ends, and its waiting permission with it.
    dictation_->cancel();
    dictationScript.speechGate.open();
    settle();
    dictationScript = {};
    // Makes the next makeViewOnce() build a new view, so each state is also shown by a view that
    // did not see the one before.
    view_ = nullptr;
    state.reach();
    auto* view = makeViewOnce();
    settle();
    ASSERT_EQ(dictation_->phase(), state.phase);
    auto* microphone = button(view, "aiChatDictationButton");
    EXPECT_TRUE(microphone->isVisibleTo(view));
    EXPECT_EQ(microphone->isEnabled(), state.buttonEnabled);
    EXPECT_EQ(microphone->accessibleName(), QString::fromUtf8(state.help));
    auto* row = view->findChild<QWidget*>(QStringLiteral("aiChatDictationStatusRow"));
    EXPECT_EQ(row->isVisibleTo(view), state.status != nullptr);
    if (state.status) {
      auto* status = view->findChild<QLabel*>(QStringLiteral("aiChatDictationStatus"));
      EXPECT_EQ(status->toolTip(), QString::fromUtf8(state.status));
      EXPECT_EQ(status->textFormat(), Qt::PlainText);
      EXPECT_EQ(button(view, "aiChatDictationSettingsButton")->isVisibleTo(view), state.showsSettings);
      EXPECT_EQ(button(view, "aiChatDictationDismissButton")->isVisibleTo(view), state.showsDismiss);
    }
    // Nothing is typed, sent or switched while dictation runs.
    EXPECT_EQ(view->composer()->isReadOnly(), dictation_->isActive());
    EXPECT_EQ(button(view, "aiChatHistoryButton")->isEnabled(), !dictation_->isActive());
    keep(QStringLiteral("dictation-") + QString::fromLatin1(state.name));
  }
}

// The status rows' symbols are as large as the text beside them at every
// text size, switched while the rows are shown: the voice row's shield
// beside "AEC on" and the dictation row's dismiss cross, which is drawn
// alone, as a plain button.
TEST_F(ChatDictationViewTest, TheStatusRowsSymbolsFollowTheirTextSize) {
  auto* view = makeViewOnce();
  ASSERT_NO_FATAL_FAILURE(failDictation(view));
  // A failed voice shows its row in the conversation and not the panel, so both status rows are
  // visible at once. Echo cancellation is on, or there would be no shield to measure.
  voice_->set({.phase = XAIRealtimeVoicePhase::failed, .status = QStringLiteral("Microphone access was refused."),
               .echoCancellation = true});
  settle();
  ASSERT_EQ(dictation_->phase(), DictationPhase::failed);
  auto* echo = view->findChild<QLabel*>(QStringLiteral("aiChatVoiceEchoIcon"));
  auto* dismiss = button(view, "aiChatDictationDismissButton");
  ASSERT_TRUE(echo && echo->isVisibleTo(view));
  ASSERT_TRUE(dismiss && dismiss->isVisibleTo(view));
  std::vector<int> sides;
  for (const auto size : {AppFontSize::small, AppFontSize::extraLarge, AppFontSize::standard}) {
    SCOPED_TRACE(int(size));
    model().setAppFontSize(size);
    settle();
    // The font both rows use, worked out on its own, so the labels and the symbols are compared
    // with the same expected size and not just with each other.
    const QFont rowFont = scaledFont(10, size, QFont::Medium);
    const int side = textSymbolSide(rowFont);
    EXPECT_EQ(textSymbolSide(view->findChild<QLabel*>(QStringLiteral("aiChatVoiceEchoTitle"))->font()), side);
    EXPECT_EQ(echo->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
    EXPECT_EQ(textSymbolSide(view->findChild<QLabel*>(QStringLiteral("aiChatDictationStatus"))->font()), side);
    EXPECT_EQ(dismiss->iconSize(), QSize(side, side));
    EXPECT_FALSE(dismiss->icon().isNull());
    sides.push_back(side);
  }
  // Small against extra large. If the size were ignored everywhere, the comparisons above would
  // still agree, and this one would not.
  EXPECT_LT(sides[0], sides[1]);
  // A plain button: the pointer over it changes nothing drawn.
  const QImage resting = dismiss->grab().toImage();
  // Qt styles look at this attribute when they draw a hover state. It is set by hand along with
  // the event, so a button with such a look would show it here, and it is taken back afterwards.
  dismiss->setAttribute(Qt::WA_UnderMouse);
  hoverOver(*dismiss);
  EXPECT_EQ(dismiss->grab().toImage(), resting);
  leave(*dismiss);
  dismiss->setAttribute(Qt::WA_UnderMouse, false);
}

TEST_F(ChatDictationViewTest, DictatedWordsFollowTheDraftAndAreSentWhenDictationEnds) {
  auto* view = makeViewOnce();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  session().setDraft(QStringLiteral("Please"));
  dictationScript.speechGate.open();
  view->toggleDictation();
  settle();
  ASSERT_EQ(dictation_->phase(), DictationPhase::listening);
  EXPECT_FALSE(view->canSubmitComposer());
  recognize(QStringLiteral("water"), false);
  // The transcript is joined to the draft there was when the dictation began, with one space
  // between them.
  EXPECT_EQ(view->composer()->toPlainText(), QStringLiteral("Please water"));
  // A partial result holds everything heard so far and takes the place of the one before; added
  // on, it would read "Please water water the plants".
  recognize(QStringLiteral("water the plants"), false);
  EXPECT_EQ(session().draft(), QStringLiteral("Please water the plants"));
  button(view, "aiChatDictationButton")->click();
  EXPECT_EQ(dictation_->phase(), DictationPhase::finishing);
  // The space at the end is not sent: the message below ends with "plants".
  recognize(QStringLiteral("water the plants "), true);
  ASSERT_TRUE(waitUntil([&] { return !session().isSending() && session().messages().size() >= 2; }));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.front().messages.back().text, QStringLiteral("Please water the plants"));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatDictationStatusRow"))->isVisibleTo(view));
}

TEST_F(ChatDictationViewTest, AFailureIsDismissedOrRetriedAndItsSettingsCanBeOpened) {
  auto* view = makeViewOnce();
  ASSERT_NO_FATAL_FAILURE(failDictation(view));
  button(view, "aiChatDictationSettingsButton")->click();
  EXPECT_EQ(dictationScript.settingsOpened, 1);
  button(view, "aiChatDictationDismissButton")->click();
  EXPECT_EQ(dictation_->phase(), DictationPhase::idle);
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatDictationStatusRow"))->isVisibleTo(view));

  // The permission is still refused and the gate still open, so this fails again at once and gives
  // the retry something to start from.
  view->toggleDictation();
  settle();
  ASSERT_EQ(dictation_->phase(), DictationPhase::failed);
  // Retrying from the failure starts afresh.
  dictationScript.speech = SpeechRecognitionAuthorization::authorized;
  // From the failed phase the same button starts anew. Had the old failure been kept, the
  // permission granted above would not have been asked for.
  button(view, "aiChatDictationButton")->click();
  settle();
  EXPECT_EQ(dictation_->phase(), DictationPhase::listening);
}

TEST_F(ChatDictationViewTest, TheJoinAddsOneSpaceOnlyBetweenTwoWords) {
  struct Case {
    const char* draft;
    const char* transcript;
    const char* joined;
  };
  // A space is added between two texts when the draft does not already end in white space, so
  // "Note\n" keeps its line break. Nothing is trimmed here: " " and " a " give "  a ".
  for (const auto& [draft, transcript, joined] : std::initializer_list<Case>{{"", "hello", "hello"},
                                                                              {"Note", "", "Note"},
                                                                              {"Note", "hello", "Note hello"},
                                                                              {"Note ", "hello", "Note hello"},
                                                                              {"Note\n", "hello", "Note\nhello"},
                                                                              {" ", " a ", "  a "}}) {
    EXPECT_EQ(AIChatDictationModel::draft(QString::fromUtf8(draft), QString::fromUtf8(transcript)),
              QString::fromUtf8(joined))
        << draft << "|" << transcript;
  }
}

}  // namespace
}  // namespace OrvantaTest

namespace OrvantaTest {
namespace {

// An empty field is one line high whatever its placeholder; a long one
// ("Describe or refine your module" in a card) does not grow it.
TEST(PersistentAIChatComposerTest, AnEmptyFieldIsOneLineHighWhateverItsPlaceholder) {
  QWidget window;
  auto* composer = new PersistentAIChatComposer(&window);
  composer->setFixedWidth(160);
  composer->setMaximumLines(4);
  window.show();
  QCoreApplication::processEvents();
  // Line spacing can be a fraction, and the field rounds it up, so that the bottom of a line is
  // not cut off.
  const int line = static_cast<int>(std::ceil(QFontMetricsF(composer->font()).lineSpacing()));
  const QString longer = QStringLiteral("Describe or refine your module");
  // The check is worth something only if this placeholder really is too long for one line in the
  // font at hand.
  ASSERT_GT(QFontMetrics(composer->font()).horizontalAdvance(longer), composer->viewport()->width());
  // The last pair goes from the long placeholder to a short text, so the height is also checked
  // when the placeholder is no longer drawn.
  for (const auto& [placeholder, text] : {std::pair{QStringLiteral("Message"), QString()}, std::pair{longer, QString()},
                                          std::pair{longer, QStringLiteral("a few words")}}) {
    SCOPED_TRACE((placeholder + QLatin1Char('|') + text).toStdString());
    composer->setComposerText(text);
    composer->setPlaceholder(placeholder);
    QCoreApplication::processEvents();
    EXPECT_EQ(composer->placeholderText(), placeholder);
    EXPECT_EQ(composer->height(), line);
  }
}

TEST(PersistentAIChatComposerTest, GrowsByLinesUpToItsLimitAndKeepsTheSelectionOnAnEqualText) {
  QWidget window;
  auto* composer = new PersistentAIChatComposer(&window);
  composer->setFixedWidth(240);
  composer->setMaximumLines(3);
  window.show();
  const int line = static_cast<int>(std::ceil(QFontMetricsF(composer->font()).lineSpacing()));
  EXPECT_EQ(composer->measuredHeight(), line);
  composer->setComposerText(QStringLiteral("one"));
  EXPECT_EQ(composer->measuredHeight(), line);
  composer->setComposerText(QStringLiteral("one\n"));
  // The line after the break has nothing in it yet, but the cursor is there, so it counts.
  EXPECT_EQ(composer->measuredHeight(), 2 * line);
  composer->setComposerText(QStringLiteral("1\n2\n3\n4\n5"));
  // Five lines are asked for and the limit is three; beyond it the text scrolls inside the field.
  EXPECT_EQ(composer->measuredHeight(), 3 * line);

  QTextCursor cursor = composer->textCursor();
  cursor.setPosition(1);
  composer->setTextCursor(cursor);
  // The same text again, as when the session reports back what was just typed. Setting it anew
  // would throw the cursor to another place while the user is typing.
  composer->setComposerText(QStringLiteral("1\n2\n3\n4\n5"));
  EXPECT_EQ(composer->textCursor().position(), 1);
  composer->setComposerText(QStringLiteral("other"));
  // A text that differs replaces the old one and puts the cursor at its end: "other" has five
  // letters.
  EXPECT_EQ(composer->textCursor().position(), 5);

  int submits = 0;
  composer->onSubmit = [&] { ++submits; };
  // Locks the text, not the sending: Shift-Return adds no line, while Ctrl-Return still submits,
  // and the count of 1 shows that the first of the two did not.
  composer->setEditable(false);
  QTest::keyClick(composer, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(composer->toPlainText(), QStringLiteral("other"));
  QTest::keyClick(composer, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(submits, 1);
}

}  // namespace
}  // namespace OrvantaTest
