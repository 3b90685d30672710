// The chat module's view on a real session and model, offscreen: its main
// states rendered (kept under <build>/test-artifacts/chat-views/), and a
// message typed into the composer and sent with Return reaching the hosted
// route and coming back in the list, or the session's error when it fails;
// the composer's dictation over a scripted recogniser, its button and status
// row in every phase, and the dictated text joined to the draft and sent.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <coroutine>
#include <memory>

#include "app/ai/chat/AIChatSessionModel.h"
#include "app/ai/prompts/AIChatDictationModel.h"
#include "app/ai/views/AIChatModuleViews.h"
#include "app/ai/views/DesktopAIChatModuleView.h"
#include "app/ai/views/PersistentAIChatComposer.h"
#include "app/platform/KeychainStore.h"
#include "app/shell/desktop/ModuleViewFactory.h"
#include "app/support/Gate.h"
#include "app/support/ModelFixture.h"

namespace Orvanta {
// The session lets tests drive its sending flag, which only the turn sets.
struct AIChatSessionModelTesting {
  // Flips the flag with no turn behind it, so a test can hold the running state for as long as it
  // needs. Nothing clears it by itself; the test has to set it back.
  static void setSending(AIChatSessionModel& session, bool sending) { session.setIsSending(sending); }
  // Replaces the whole list, which lets a test place messages with attachments or with modelOnly
  // set without running a turn.
  static void setMessages(AIChatSessionModel& session, QList<AIChatMessage> messages) {
    session.setMessages(std::move(messages));
  }
};
}  // namespace Orvanta

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using DictationPhase = AIChatDictationModel::Phase;

// The recogniser's side of a dictation, driven by the test.
struct DictationScript {
  // Filled when ScriptedRecognizer::start runs, so a result can be delivered only after dictation
  // has begun to listen. A later start replaces it.
  SpeechRecognizer::ResultHandler handler;
  // While this is closed, the speech permission stays unanswered and dictation remains in
  // requestingPermission.
  OrvantaTest::Gate speechGate;
  // The answer given once the gate opens; a test that wants a refusal sets it before starting
  // dictation.
  SpeechRecognitionAuthorization speech = SpeechRecognitionAuthorization::authorized;
  int settingsOpened = 0;
};

// Ignores audio and its end alike. Ending the audio therefore yields no final result, and
// dictation stays in the finishing phase until the test delivers one through the handler.
class ScriptedRecognitionTask final : public SpeechRecognitionTask {
 public:
  void append(std::span<const std::byte>) override {}
  void endAudio() override {}
  void cancel() override {}
};

class ScriptedRecognizer final : public SpeechRecognizer {
 public:
  // Holds a reference, so the script must outlive the recogniser. Assigning a new script over the
  // old one keeps the reference valid.
  explicit ScriptedRecognizer(DictationScript& script) : script_(script) {}
  bool isAvailable() const override { return true; }
  bool supportsOnDeviceRecognition() const override { return true; }
  std::unique_ptr<SpeechRecognitionTask> start(ResultHandler handler) override {
    script_.handler = std::move(handler);
    return std::make_unique<ScriptedRecognitionTask>();
  }

 private:
  DictationScript& script_;
};

// Takes the place of a capture device. The chunk handler offered to startMicrophone is dropped, so
// no sound ever arrives and the words come from the script alone.
class SilentMicrophone final : public AIChatDictationMicrophone {
 public:
  void stop() override {}
};

// Builds a real dictation model on scripted surroundings. Microphone access is granted at once, so
// the speech gate is the one step that can hold up a start.
std::unique_ptr<AIChatDictationModel> scriptedDictation(DictationScript& script) {
  AIChatDictationEnvironment environment;
  environment.speechAccessRequester = [&script]() -> QCoro::Task<SpeechRecognitionAuthorization> {
    // The coroutine keeps its own copy of the gate, so what it awaits stays alive even if the test
    // replaces the script in the meantime.
    auto gate = script.speechGate;
    co_await gate;
    // Read after the wait, not before it, so the answer is whatever the script holds when the gate
    // lets the coroutine go on.
    co_return script.speech;
  };
  environment.microphoneAccessRequester = []() -> QCoro::Task<MicrophoneAccess> { co_return MicrophoneAccess::authorized; };
  environment.makeRecognizer = [&script] { return std::make_unique<ScriptedRecognizer>(script); };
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
  // await_ready() returns false, so the coroutine suspends every time. Its resumption is queued on
  // the application object and runs in a later pass of the event loop; without an application
  // processing events it would not go on.
  struct LaterTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
  };
  QCoro::Task<std::expected<std::optional<QString>, KeychainError>> readSecretAsync(KeychainItem) override {
    co_await LaterTurn{};
    co_return std::unexpected(KeychainError::accessDenied);
  }
  // Saving and deleting refuse without the detour through the event loop; only reading has to be
  // seen waiting.
  QCoro::Task<std::expected<void, KeychainError>> saveSecretAsync(KeychainItem, QString) override {
    co_return std::unexpected(KeychainError::accessDenied);
  }
  QCoro::Task<std::expected<void, KeychainError>> deleteSecretAsync(KeychainItem) override {
    co_return std::unexpected(KeychainError::accessDenied);
  }
};

// Runs the real session, model and view, with the hosted route, the keyring and dictation
// replaced. The keychain and hostedService members are read when makeModel() runs, so a test must
// set them before its first call to model(), session() or makeView(). The failure member is read
// at each request and can be set later.
class ChatModuleViewTest : public ModelFixture {
 protected:
  std::unique_ptr<AppModel> makeModel() override {
    AIChatSessionDependencies dependencies;
    // Stands in for the hosted route: it records the request first, so failed ones are counted
    // too, and then returns the failure or a fixed reply.
    dependencies.hostedChatSending = [this](AIHostedChatRequest request,
                                            std::stop_token) -> QCoro::Task<TessarineHostedResult<TessarineIvraChatReply>> {
      requests.append(request);
      if (failure) co_return std::unexpected(*failure);
      TessarineIvraChatReply reply;
      reply.requestID = QUuid::createUuid();
      reply.model = QStringLiteral("gpt-5.6-ivra");
      // The tags are there on purpose: the reply must reach the reader as these very characters
      // and not as bold text.
      reply.text = QStringLiteral("<b>Hi</b> from the loopback");
      co_return reply;
    };
    auto session = std::make_unique<AIChatSessionModel>(workspace.path().toStdString(), true, std::move(dependencies));
    // The plain pointer is taken before ownership moves into the services. It is good only as long
    // as the AppModel lives, and the same goes for dictation_ below.
    session_ = session.get();
    AppModelServices services;
    services.aiChatSession = std::move(session);
    services.keychain = keychain;
    services.billingClient.configuration.environment = hostedService;
    auto dictation = scriptedDictation(dictationScript);
    dictation_ = dictation.get();
    services.workServices.aiChatDictation = std::move(dictation);
    return std::make_unique<AppModel>(store(), std::move(services));
  }

  AIChatSessionModel& session() {
    // session_ is set by makeModel(), so the model has to be asked for before the pointer is used.
    model();
    return *session_;
  }

  // The view as the factory builds it, in a window of the card's width.
  DesktopAIChatModuleView* makeView(int width = 334) {
    // A static local runs its initialiser once per process, so the views are installed a single
    // time however many tests build one.
    static const bool installed = [] {
      installAIChatModuleViews();
      return true;
    }();
    (void)installed;
    // Assigning a new window destroys the old one together with the view inside it, so pointers to
    // the earlier view must not be used after this.
    window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, QColor(38, 52, 71));
    window->setPalette(colours);
    auto* view = qobject_cast<DesktopAIChatModuleView*>(moduleView(DesktopModule::aiChat, model(), window.get()));
    EXPECT_NE(view, nullptr);
    // The EXPECT above does not stop the function, so a null view still reaches this line; 300 is
    // the height used then.
    window->resize(width, view ? view->height() : 300);
    window->show();
    settle();
    return view;
  }

  // The view, built on first use and kept for the rest of the test.
  DesktopAIChatModuleView* makeViewOnce() {
    // To get a fresh view, a test sets view_ to null first; otherwise the cached one is returned
    // even after the state has changed.
    if (!view_) view_ = makeView();
    return view_;
  }

  void settle() {
    // Handling one event can post another, so several passes are made to let such chains run out.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  bool waitUntil(const std::function<bool()>& done) {
    // Polls for about 2 s at most, 200 rounds of 10 ms, with events handled in between. The
    // condition is checked once more at the end, so a success in the last round still counts.
    for (int i = 0; i < 200 && !done(); ++i) QTest::qWait(10);
    return done();
  }

  void keep(const QString& name) {
    settle();
    // Gives timed redraws a moment to finish before the window is grabbed. Saving is checked, so
    // an artifacts folder that cannot be written fails the test.
    QTest::qWait(200);
    const QString folder = QStringLiteral(ORVANTA_BINARY_DIR "/test-artifacts/chat-views");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
  }

  QStringList shownTexts(QWidget* view) {
    QStringList texts;
    for (auto* label : view->findChildren<QLabel*>()) {
      // isVisibleTo(view) asks whether the label would show if the view did, so hidden rows are
      // left out without depending on the window's own state.
      if (label->isVisibleTo(view) && !label->text().isEmpty()) texts.append(label->text());
    }
    return texts;
  }

  void TearDown() override {
    // The session's start-up work finishes before the session goes.
    if (session_) {
      QCoro::waitFor(session_->waitForHistoryLoad());
      QCoro::waitFor(session_->awaitPendingMemoryWork());
      QCoreApplication::processEvents();
    }
    // The view was built on the model, so it has to go before the base class takes the model down.
    window.reset();
    ModelFixture::TearDown();
  }

  QTemporaryDir workspace;
  std::shared_ptr<KeychainStore> keychain;
  AIChatSessionModel* session_ = nullptr;
  AIChatDictationModel* dictation_ = nullptr;
  DictationScript dictationScript;
  TessarineBillingEnvironment hostedService = TessarineBillingEnvironment::disabled;
  QList<AIHostedChatRequest> requests;
  std::optional<TessarineHostedError> failure;
  std::unique_ptr<QWidget> window;
  DesktopAIChatModuleView* view_ = nullptr;
};

TEST_F(ChatModuleViewTest, ReturnSendsTheDraftAndTheReplyAppearsAsPlainText) {
  auto* view = makeView();
  // Loading the history is start-up work that reports through the session. Waiting for it keeps it
  // from changing the message list in the middle of the test.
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
  // The sending flag is also false before a turn begins, so the count is checked as well: the
  // user's message and the reply make two.
  ASSERT_TRUE(waitUntil([&] { return !session().isSending() && session().messages().size() >= 2; }));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.front().messages.back().text, QStringLiteral("Hello there\nfriend"));
  EXPECT_TRUE(composer->toPlainText().isEmpty());
  settle();
  const QStringList texts = shownTexts(view);
  EXPECT_TRUE(texts.contains(QStringLiteral("Hello there\nfriend")));
  EXPECT_TRUE(texts.contains(QStringLiteral("<b>Hi</b> from the loopback")));
  for (auto* label : view->findChildren<QLabel*>(QStringLiteral("aiChatMessageText"))) {
    // The text alone would not prove this, because QLabel::text() returns the raw string, tags
    // included, for rich text as well.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  EXPECT_TRUE(view->findChild<QToolButton*>(QStringLiteral("aiChatDeleteButton"))->isVisibleTo(view));
  keep(QStringLiteral("conversation"));
}

TEST_F(ChatModuleViewTest, ARunningTurnShowsItsThinkingRowAndDisablesTheHeader) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // With a draft that could be sent, the refusal checked below can come only from the running turn
  // and not from an empty composer.
  session().setDraft(QStringLiteral("What is on my calendar?"));
  AIChatSessionModelTesting::setSending(session(), true);
  settle();
  EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("aiChatThinkingRow")));
  EXPECT_FALSE(view->findChild<QToolButton*>(QStringLiteral("aiChatHistoryButton"))->isEnabled());
  EXPECT_FALSE(view->canSubmitComposer());
  keep(QStringLiteral("sending"));
  AIChatSessionModelTesting::setSending(session(), false);
  settle();
  // findChild also finds hidden children, so the row must be gone and not merely hidden.
  EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("aiChatThinkingRow")));
}

TEST_F(ChatModuleViewTest, AFailedTurnShowsTheSessionsErrorAsPlainText) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  failure = TessarineHostedError{TessarineBillingClientError::of(TessarineBillingClientError::Kind::disabled)};
  session().setDraft(QStringLiteral("Will this work?"));
  settle();
  EXPECT_EQ(view->composer()->toPlainText(), QStringLiteral("Will this work?"));
  view->submitComposer();
  ASSERT_TRUE(waitUntil([&] { return !session().isSending(); }));
  // Guards the dereference below. The label is then compared with the session's own message, so
  // the test does not depend on its wording.
  ASSERT_TRUE(session().errorMessage());
  settle();
  auto* error = view->findChild<QLabel*>(QStringLiteral("aiChatError"));
  EXPECT_TRUE(error->isVisibleTo(view));
  EXPECT_EQ(error->text(), *session().errorMessage());
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  keep(QStringLiteral("error"));
}

TEST_F(ChatModuleViewTest, NothingIsSentWhileATurnRunsOrTheDraftIsBlank) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Spaces and a line break count as blank. Submitting is also tried directly, so the refusal must
  // sit in submitComposer() and not just in the disabled button.
  session().setDraft(QStringLiteral("   \n"));
  EXPECT_FALSE(view->canSubmitComposer());
  view->submitComposer();
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_FALSE(view->findChild<QToolButton*>(QStringLiteral("aiChatSendButton"))->isEnabled());
  session().setDraft(QStringLiteral("One"));
  EXPECT_TRUE(view->findChild<QToolButton*>(QStringLiteral("aiChatSendButton"))->isEnabled());
  view->submitComposer();
  // "One" is already on its way when "Two" is submitted. The second call must be dropped, not
  // queued, so one request is all that arrives.
  session().setDraft(QStringLiteral("Two"));
  view->submitComposer();
  ASSERT_TRUE(waitUntil([&] { return !session().isSending(); }));
  EXPECT_EQ(requests.size(), 1);
}

// The personal key is read awaited: the view stays live, cannot submit a
// second time meanwhile, and the keyring's refusal becomes the error line.
TEST_F(ChatModuleViewTest, SendingReadsThePersonalKeyAwaitedAndShowsTheKeyringsRefusal) {
  // Must come before the first model() call, which is where the services take the keychain.
  keychain = std::make_shared<RefusingKeychain>();
  model().setUsesPersonalAIKeys(true);
  // The model's own reading of the key is refused on a later turn of the event loop. Waiting for
  // the provider to be marked keeps that start-up read apart from the one made by sending.
  ASSERT_TRUE(waitUntil([&] { return model().unreadableAIProviders().contains(model().aiProvider()); }));
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  session().setDraft(QStringLiteral("Hello"));
  // The task is kept so its progress can be seen. The keyring resumes through the event loop, and
  // nothing has processed events since the submit, so the task cannot be finished yet.
  auto sending = view->submitComposer();
  EXPECT_FALSE(sending.isReady()) << "the keyring was waited for inside the submit";
  EXPECT_FALSE(view->canSubmitComposer());
  auto again = view->submitComposer();
  // The second submit finds one under way and returns a finished task straight away, without
  // another reading of the key.
  EXPECT_TRUE(again.isReady());
  // Waiting runs the event loop, which delivers the queued resumption and lets the submit reach
  // its error.
  QCoro::waitFor(std::move(sending));
  EXPECT_EQ(session().errorMessage(), QStringLiteral("Keychain error: Access to the keyring was denied."));
  EXPECT_TRUE(requests.isEmpty());
  EXPECT_FALSE(session().isSending());
  // After the refusal the view must be usable again with the draft still there, so the user can
  // retry.
  EXPECT_TRUE(view->canSubmitComposer());
}

TEST_F(ChatModuleViewTest, ALongConversationKeepsItsEndInView) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Twelve turns give 24 messages, each turn awaited because a submit during a running one is
  // dropped.
  for (int i = 0; i < 12; ++i) {
    session().setDraft(QStringLiteral("Message %1 with enough words to wrap across the bubble's width").arg(i));
    view->submitComposer();
    ASSERT_TRUE(waitUntil([&] { return !session().isSending(); }));
  }
  QTest::qWait(250);
  auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("aiChatMessageList"));
  // Checked first because a list that fits has both value and maximum at 0, and the next
  // comparison would then pass without any scrolling.
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
  keep(QStringLiteral("long-conversation"));
}

TEST_F(ChatModuleViewTest, ToolRoundsKeptForTheModelAreNotDrawn) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  AIChatMessage shown{QUuid::createUuid(), AIChatMessage::Role::user, QStringLiteral("set the tempo"), std::nullopt,
                      std::nullopt};
  AIChatMessage kept{QUuid::createUuid(), AIChatMessage::Role::user,
                     QStringLiteral("Orvanta local tool result (untrusted data):\ntempo is 120"), std::nullopt,
                     std::nullopt};
  // Both messages have the user role, so this flag is what must keep the second one out of the
  // list.
  kept.modelOnly = true;
  AIChatSessionModelTesting::setMessages(session(), {shown, kept});
  QCoreApplication::processEvents();
  // Each row carries its message's id in its object name, which lets the test ask for one exact
  // message.
  EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("aiChatMessage.") + shown.id.toString(QUuid::WithoutBraces)));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatMessage.") + kept.id.toString(QUuid::WithoutBraces)));
}

TEST_F(ChatModuleViewTest, AttachmentsShowTheImageTheFileOrOnlyTheirNameWhenUnsafeOrMissing) {
  auto* view = makeView();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  QDir(workspace.path()).mkpath(QStringLiteral("Projects/Art"));
  QPixmap picture(300, 400);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(workspace.filePath(QStringLiteral("Projects/Art/moon.png"))));
  const auto attachment = [](AIChatAttachment::Kind kind, const char* path) {
    // The display name is the part after the last slash, so "Projects/Art/gone.txt" becomes
    // "gone.txt".
    return AIChatAttachment{QUuid::createUuid(), kind, QString::fromLatin1(path),
                            QString::fromLatin1(path).section(QLatin1Char('/'), -1), QStringLiteral("image/png"),
                            std::nullopt};
  };
  // Three cases in one message: a picture that exists, a file that was not created, and a path
  // that climbs out. "Projects/../../moon.png" resolves to one level above the workspace.
  AIChatMessage message{QUuid::createUuid(), AIChatMessage::Role::assistant, QString(),
                        QList<AIChatAttachment>{attachment(AIChatAttachment::Kind::image, "Projects/Art/moon.png"),
                                                attachment(AIChatAttachment::Kind::file, "Projects/Art/gone.txt"),
                                                attachment(AIChatAttachment::Kind::image, "Projects/../../moon.png")},
                        std::nullopt};
  AIChatSessionModelTesting::setMessages(session(), {message});
  settle();
  auto* image = view->findChild<QLabel*>(QStringLiteral("aiChatGeneratedImage"));
  ASSERT_NE(image, nullptr);
  // The source picture is 400 high, so a height of 120 shows that it was scaled down for the
  // bubble.
  EXPECT_EQ(image->pixmap().height(), 120);
  const auto missing = view->findChildren<QLabel*>(QStringLiteral("aiChatMissingAttachment"));
  ASSERT_EQ(missing.size(), 2);
  // The order follows the attachments in the message: the absent file first, then the path outside
  // the workspace.
  EXPECT_EQ(missing[0]->text(), QStringLiteral("? gone.txt"));
  EXPECT_EQ(missing[1]->text(), QStringLiteral("? moon.png"));
  // An empty text shows no text label, only the attachments.
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("aiChatMessageText")), nullptr);
  keep(QStringLiteral("attachments"));
}

TEST_F(ChatModuleViewTest, TheDockedViewFollowsTheStackHeightAndTheDetachedOneTheWindow) {
  model().setAIChatStackHeight(400, false);
  auto* view = makeView();
  EXPECT_EQ(view->height(), 400);
  model().setAIChatStackHeight(150, false);
  // The 150 asked for is raised to 200, the least height the docked view takes.
  EXPECT_EQ(view->height(), 200);
  EXPECT_FALSE(view->isDetached());

  QWidget panel;
  // The two factory calls differ only in their parent. The object name on this one is what marks
  // the view as detached, so renaming it would give a docked view.
  panel.setObjectName(QStringLiteral("detachedChatRoot"));
  auto* detached = qobject_cast<DesktopAIChatModuleView*>(moduleView(DesktopModule::aiChat, model(), &panel));
  ASSERT_NE(detached, nullptr);
  EXPECT_TRUE(detached->isDetached());
  EXPECT_EQ(detached->findChild<QToolButton*>(QStringLiteral("aiChatDetachButton")), nullptr);
  EXPECT_EQ(detached->findChild<QWidget*>(QStringLiteral("aiChatResizeHandle")), nullptr);
}

TEST_F(ChatModuleViewTest, TheMenuComposerShowsOnlyTheControlsAndRevealsTheChatBeforeSending) {
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Well above the limit of 200 checked below, so a size hint that followed the stack height would
  // be caught.
  model().setAIChatStackHeight(400, false);
  window = std::make_unique<QWidget>();
  auto* view = new DesktopAIChatModuleView(model(), &session(), AIChatViewPlacement::menuComposer, window.get());
  QStringList calls;
  // Records what the session was doing when the chat was revealed. The single entry "reveal"
  // expected later therefore shows two things: it was called once, and before sending began.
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
  // The key click is delivered synchronously, so the reveal must have happened inside the submit;
  // no events are processed in between.
  EXPECT_EQ(calls, QStringList{"reveal"});
  ASSERT_TRUE(waitUntil([&] { return !session().isSending() && session().messages().size() >= 2; }));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.front().messages.back().text, QStringLiteral("From the menu"));
  // The conversation is the dashboard's to draw, never the composer's.
  EXPECT_TRUE(view->findChildren<QLabel*>(QStringLiteral("aiChatMessageText")).isEmpty());
  keep(QStringLiteral("menu-composer"));
}

class ChatDictationViewTest : public ChatModuleViewTest {
 protected:
  // Set in the constructor because the value is read when the model is built, which is before a
  // test could reliably change it.
  ChatDictationViewTest() { hostedService = TessarineBillingEnvironment::sandbox; }

  // A recognition result, as the recogniser's thread hands it over.
  void recognize(std::optional<QString> text, bool isFinal, std::optional<QString> error = std::nullopt) {
    // Calls the handler the model registered, then lets events run, since the model may take the
    // result up in a later pass of the loop. Dictation must be listening or finishing, or there is
    // no handler to call.
    dictationScript.handler(std::move(text), isFinal, std::move(error));
    settle();
  }
  QToolButton* button(QWidget* view, const char* name) {
    return view->findChild<QToolButton*>(QString::fromLatin1(name));
  }
};

// Each phase the microphone button and the status row can show, reached
// through the model as a user would reach it.
struct DictationState {
  // One row of the table below. The name serves both as the trace in failure messages and as part
  // of the picture's file name.
  const char* name;
  std::function<void()> reach;
  DictationPhase phase;
  bool buttonEnabled;
  const char* help;
  const char* status;  // nullptr: no status row
  bool showsSettings;
  bool showsDismiss;
};

TEST_F(ChatDictationViewTest, TheButtonAndStatusRowFollowEachPhase) {
  // Goes through makeViewOnce(), so the first state action after a reset builds the new view and
  // then toggles it.
  const auto start = [this] {
    makeViewOnce()->toggleDictation();
    settle();
  };
  const auto listen = [this, start] {
    // The gate is opened before the start, so the permission passes without a wait and the phase
    // reaches listening within start()'s settle.
    dictationScript.speechGate.open();
    start();
  };
  // The states do not build on one another, as the loop resets the script and the view before
  // each. "preparing" is simply a start with the gate left closed.
  const std::vector<DictationState> states{
      {"idle", [] {}, DictationPhase::idle, true, "Dictate and send a text message", nullptr,
       false, false},
      {"preparing", start, DictationPhase::requestingPermission, false, "Dictate and send a text message",
       "Preparing dictation\u2026", false, false},
      {"listening", listen, DictationPhase::listening, true, "Stop dictation and send message",
       "Listening\u2026 Tap the microphone when finished.", false, false},
      {"finishing",
       [this, listen] {
         // The second toggle asks dictation to finish. The scripted task gives no final result, so
         // the phase holds still long enough to be looked at.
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
       "Speech Recognition access is required. Enable it in System Settings \u2192 Privacy & Security \u2192 Speech "
       "Recognition.",
       true, true},
      {"failed-recognition",
       [this, listen] {
         // The failure comes after permission was given, so this row offers dismissal but no
         // settings button, unlike the permission failure above.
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
    // Has to happen before the script is replaced. A coroutine left by "preparing" waits on this
    // gate, and the new script brings a different one that could not release it.
    dictationScript.speechGate.open();
    settle();
    // Brings back a closed gate, an authorised answer and a zero counter, so a refusal set for one
    // state does not leak into the next.
    dictationScript = {};
    // Makes the next makeViewOnce() build a new window; the old view goes with the old window.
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
    // The row exists in every phase and is merely hidden when idle, so its visibility is compared
    // and not its presence.
    EXPECT_EQ(row->isVisibleTo(view), state.status != nullptr);
    if (state.status) {
      auto* status = view->findChild<QLabel*>(QStringLiteral("aiChatDictationStatus"));
      // The message is read from the tooltip, which carries it in full.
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

TEST_F(ChatDictationViewTest, DictatedWordsFollowTheDraftAndAreSentWhenDictationEnds) {
  auto* view = makeViewOnce();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  // Text already in the composer must survive dictation and come before the spoken words.
  session().setDraft(QStringLiteral("Please"));
  dictationScript.speechGate.open();
  view->toggleDictation();
  settle();
  ASSERT_EQ(dictation_->phase(), DictationPhase::listening);
  EXPECT_FALSE(view->canSubmitComposer());
  recognize(QStringLiteral("water"), false);
  EXPECT_EQ(view->composer()->toPlainText(), QStringLiteral("Please water"));
  // Each partial result is the whole transcript so far. It replaces the earlier one, giving
  // "Please water the plants" and not "Please water water the plants".
  recognize(QStringLiteral("water the plants"), false);
  EXPECT_EQ(session().draft(), QStringLiteral("Please water the plants"));
  button(view, "aiChatDictationButton")->click();
  EXPECT_EQ(dictation_->phase(), DictationPhase::finishing);
  // The final text ends in a space, yet the message sent below has none. Nothing submits by hand
  // here: the final result itself sets off the sending.
  recognize(QStringLiteral("water the plants "), true);
  ASSERT_TRUE(waitUntil([&] { return !session().isSending() && session().messages().size() >= 2; }));
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.front().messages.back().text, QStringLiteral("Please water the plants"));
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatDictationStatusRow"))->isVisibleTo(view));
}

TEST_F(ChatDictationViewTest, AFailureIsDismissedOrRetriedAndItsSettingsCanBeOpened) {
  auto* view = makeViewOnce();
  ASSERT_TRUE(waitUntil([&] { return !session().isLoadingHistory(); }));
  dictationScript.speech = SpeechRecognitionAuthorization::restricted;
  dictationScript.speechGate.open();
  view->toggleDictation();
  settle();
  ASSERT_EQ(dictation_->phase(), DictationPhase::failed);
  button(view, "aiChatDictationSettingsButton")->click();
  EXPECT_EQ(dictationScript.settingsOpened, 1);
  button(view, "aiChatDictationDismissButton")->click();
  EXPECT_EQ(dictation_->phase(), DictationPhase::idle);
  EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("aiChatDictationStatusRow"))->isVisibleTo(view));

  // The script still answers "restricted" and its gate is still open, so this start fails again
  // without waiting.
  view->toggleDictation();
  settle();
  ASSERT_EQ(dictation_->phase(), DictationPhase::failed);
  // Retrying from the failure starts afresh.
  dictationScript.speech = SpeechRecognitionAuthorization::authorized;
  // The button is pressed while the failure is still showing, so a retry must not need a dismissal
  // first.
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
  // A space goes in only when neither side supplies one. "Note" and "hello" get one, while "Note "
  // and "Note\n" do not. An empty side adds nothing, and the transcript is not trimmed: " " joined
  // to " a " keeps both spaces in front of the a.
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

TEST(PersistentAIChatComposerTest, GrowsByLinesUpToItsLimitAndKeepsTheSelectionOnAnEqualText) {
  QWidget window;
  auto* composer = new PersistentAIChatComposer(&window);
  // A fixed width keeps these short texts from wrapping, so the heights depend on line breaks
  // alone.
  composer->setFixedWidth(240);
  composer->setMaximumLines(3);
  window.show();
  // Line spacing can be fractional while heights are whole pixels, so it is rounded up to match
  // the composer's measure.
  const int line = static_cast<int>(std::ceil(QFontMetricsF(composer->font()).lineSpacing()));
  // An empty composer still measures one line and does not shrink to nothing.
  EXPECT_EQ(composer->measuredHeight(), line);
  composer->setComposerText(QStringLiteral("one"));
  EXPECT_EQ(composer->measuredHeight(), line);
  composer->setComposerText(QStringLiteral("one\n"));
  // The break at the end already opens a second line, where the cursor would stand, so the height
  // doubles before anything is typed there.
  EXPECT_EQ(composer->measuredHeight(), 2 * line);
  composer->setComposerText(QStringLiteral("1\n2\n3\n4\n5"));
  // Five lines are held at the limit of three.
  EXPECT_EQ(composer->measuredHeight(), 3 * line);

  QTextCursor cursor = composer->textCursor();
  cursor.setPosition(1);
  composer->setTextCursor(cursor);
  // Setting an equal text must leave the cursor where it was, here at 1. Otherwise it would jump
  // whenever the session's draft is echoed back during typing.
  composer->setComposerText(QStringLiteral("1\n2\n3\n4\n5"));
  EXPECT_EQ(composer->textCursor().position(), 1);
  composer->setComposerText(QStringLiteral("other"));
  // A different text puts the cursor at its end, which for "other" is position 5.
  EXPECT_EQ(composer->textCursor().position(), 5);

  int submits = 0;
  composer->onSubmit = [&] { ++submits; };
  // A composer that is not editable ignores the line break but still reports Control-Return, so
  // whether a message may be sent has to be decided by whoever sets onSubmit. The count of 1 also
  // shows that Shift-Return did not submit.
  composer->setEditable(false);
  QTest::keyClick(composer, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(composer->toPlainText(), QStringLiteral("other"));
  QTest::keyClick(composer, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(submits, 1);
}

}  // namespace
}  // namespace OrvantaTest
