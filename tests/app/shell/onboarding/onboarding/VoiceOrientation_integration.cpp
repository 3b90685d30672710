// A voice orientation over the real realtime voice and its connection to the
// scripted voice service on loopback TLS, the sound side faked at its
// interface: the instructions and the four tools the service is offered,
// `select` placing modules, `complete` ending the setup once the closing
// words have played, a socket address the hosted rule refuses, and, with a
// chat session on a real workspace, Reset AI History taking the
// orientation's conversation and the name it learned.
#include <QCoreApplication>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/assistant/chat/AIChatSessionModel.h"
#include "app/assistant/memory/AIMemoryStore.h"
#include "app/assistant/memory/AIUserMemoryStore.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/assistant/voice/XAIRealtimeVoice.h"
#include "app/model/AppModel.h"
#include "app/shell/onboarding/DesktopOnboardingController.h"
#include "app/shell/onboarding/VoiceDesktopControls.h"
#include "app/support/ManualClock.h"
#include "app/support/PoolWorkDrain.h"
#include "app/support/TemporaryConfigHome.h"
#include "tests/app/assistant/voice/realtimevoice/ScriptedServiceTest.h"

using namespace Orvanta;
using Phase = XAIRealtimeVoicePhase;

namespace {

// The test's view of the faked sound device. The fixture and each OrientationAudioIO share it
// through a shared_ptr, so the tests can still read and drive it although the voice owns the
// device object itself.
struct OrientationAudio {
  int captures = 0;
  XAIRealtimeVoiceAudioIO::AudioHandler onAudio;
  QList<QByteArray> played;
  // Grows in step with `played`: entry i is the completion for chunk i. Nothing calls it by
  // itself, so a chunk counts as still playing until a test invokes its completion.
  QList<std::function<void()>> completions;
};

class OrientationAudioIO final : public XAIRealtimeVoiceAudioIO {
 public:
  explicit OrientationAudioIO(std::shared_ptr<OrientationAudio> state) : state_(std::move(state)) {}
  // Keeps the handler so a test can act as the microphone by calling `onAudio`. The levels handler
  // is dropped, since no test here drives it. Capture always succeeds.
  std::expected<void, QString> startCapture(LevelsHandler, AudioHandler onAudio) override {
    ++state_->captures;
    state_->onAudio = std::move(onAudio);
    return {};
  }
  // Drops the handler, and whatever it captured, once capture ends. Calling `onAudio` after this
  // would throw std::bad_function_call.
  void stop() override { state_->onAudio = {}; }
  std::expected<void, QString> play(const QByteArray& chunk, std::function<void()> completion) override {
    state_->played.append(chunk);
    state_->completions.append(std::move(completion));
    return {};
  }
  void stopPlayer() override {}
  bool echoCancellationIsActive() const override { return true; }

 private:
  std::shared_ptr<OrientationAudio> state_;
};

// Takes the session by value so that the coroutine frame holds its own copy and doesn't depend on
// the caller's object. It completes without awaiting anything.
QCoro::Task<std::expected<TessarineManagedVoiceSession, QString>> issuedSession(TessarineManagedVoiceSession session) {
  co_return session;
}

class VoiceOrientationService : public OrvantaTest::ScriptedServiceTest {
 protected:
  void SetUp() override {
    ScriptedServiceTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the server is used.
    if (IsSkipped() || HasFatalFailure()) return;
    auto suite = UserDefaults::open(UserDefaults::standardSuiteName, home.path());
    ASSERT_TRUE(suite.has_value());
    store = std::move(*suite);
    // The expiry is ten minutes ahead of real time, not of the manual clock, so the session is
    // unexpired when a test starts.
    session = {QStringLiteral("ek_orientation"), server.socketURL(QStringLiteral("/v1/realtime")).toString(),
               QDateTime::currentDateTimeUtc().addSecs(600), 900};
    XAIRealtimeVoice::Dependencies dependencies;
    dependencies.clock = clock;
    // Copies the shared_ptr into the factory, so every device the voice asks for reports to the
    // same `audio` state.
    dependencies.makeAudioIO = [state = audio] { return std::make_unique<OrientationAudioIO>(state); };
    AppModelServices services;
    // Virtual dispatch works here because SetUp runs after construction, so a derived fixture can
    // supply a real chat session. The default supplies none.
    services.aiChatSession = makeChatSession();
    auto made = std::make_unique<XAIRealtimeVoice>(std::move(dependencies));
    // The raw pointer is taken before ownership moves into the services and on to the model. It is
    // valid only until TearDown resets the model.
    voice = made.get();
    services.xAIRealtimeVoice = std::move(made);
    model = std::make_unique<AppModel>(*store, std::move(services));
    controller = std::make_unique<DesktopOnboardingController>(*store, clock);
    // One fixed screen with the pointer inside it, so the result doesn't depend on the displays of
    // the machine running the test.
    controller->screens = [] { return QList<OnboardingScreen>{{QRect(0, 0, 1600, 1000), false}}; };
    controller->pointerLocation = [] { return QPoint(10, 10); };
    controller->mainScreenIndex = [] { return 0; };
    // Reads `session` when the request is made, not now, so a test can still change the address
    // between SetUp and startVoiceOrientation.
    controller->requestOrientationSession = [this](AppModel&, std::stop_token) { return issuedSession(session); };
    controller->begin(*model, false);
  }
  void TearDown() override {
    // The controller goes first because it was begun on the model by reference. The model then
    // takes the voice with it, and the base tears down last, after the client side is gone.
    controller.reset();
    model.reset();
    ScriptedServiceTest::TearDown();
  }

  virtual std::unique_ptr<AIChatSessionControlling> makeChatSession() { return nullptr; }

  // The orientation started and listening, with the service's peer.
  std::shared_ptr<OrvantaTest::ScriptedRealtimeServer::Peer> listening() {
    // Walks the handshake in order, each step waiting for the effect of the one before: socket
    // open, provider named, first client message, session accepted, capture started, first sound,
    // listening. The waits use EXPECT because ASSERT can't be used in a function that returns a
    // value, so callers must check the returned peer for null.
    controller->startVoiceOrientation();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.latest() && server.latest()->socket; }, 20'000));
    auto peer = server.latest();
    if (!peer) return peer;
    // A hosted socket says nothing until the service names its provider.
    peer->say(R"({"type":"tessarine.voice.provider","provider":"openai"})");
    // The first message received is the session configuration, which the first test later reads as
    // `received.first()`.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !peer->received.isEmpty(); }, 20'000));
    peer->say(R"({"type":"session.updated"})");
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio->captures == 1; }, 10'000));
    {
      // The voice reaches the listening phase only after microphone sound arrives, so one chunk is
      // fed by hand. Capture must have started by then, since startCapture is what stores the
      // handler.
      const std::vector<std::byte> chunk(960, std::byte{0x10});
      audio->onAudio(chunk);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::listening; }, 10'000));
    return peer;
  }

  static void callTool(OrvantaTest::ScriptedRealtimeServer::Peer& peer, const QString& response, const QString& id,
                       const QString& arguments, const char* tool = "control_tessarine_module") {
    // `arguments` is sent as a string that itself holds JSON, not as a nested object. The dump
    // escapes its inner quotes, so {"command":"complete"} travels as "{\"command\":\"complete\"}".
    AIJSONValue done{{"type", "response.function_call_arguments.done"},
                     {"response_id", response.toStdString()},
                     {"call_id", id.toStdString()},
                     {"name", tool},
                     {"arguments", arguments.toStdString()}};
    peer.say(QString::fromStdString(done.dump()));
  }

  OrvantaTest::TemporaryConfigHome home;
  // Declared before the model and the controller, which both use it by reference, so it is
  // destroyed after them even if TearDown doesn't reset them.
  std::unique_ptr<UserDefaults> store;
  // Time on this clock moves only when a test advances it, so timers based on it can't fire during
  // the real-time waits.
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::shared_ptr<OrientationAudio> audio = std::make_shared<OrientationAudio>();
  // Issued for the started server's socket (SetUp).
  TessarineManagedVoiceSession session;
  XAIRealtimeVoice* voice = nullptr;
  std::unique_ptr<AppModel> model;
  std::unique_ptr<DesktopOnboardingController> controller;
};

TEST_F(VoiceOrientationService, TheServiceHearsTheOrientationPlacesModulesAndTheSetupEndsAfterTheClosingWords) {
  auto peer = listening();
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->authorization, "Bearer ek_orientation");
  const auto update = decodeAIJSONObject(peer->received.first().toStdString());
  ASSERT_TRUE(update);
  const auto& configured = (*update)["session"];
  EXPECT_TRUE(QString::fromStdString(configured["instructions"].get<std::string>())
                  .startsWith(QStringLiteral("ORVANTA_VOICE_ORIENTATION\n")));
  QStringList tools;
  for (const auto& tool : configured["tools"]) tools.append(QString::fromStdString(tool["name"].get<std::string>()));
  // Sorted so that the check covers which tools are offered, not the order they are offered in.
  tools.sort();
  EXPECT_EQ(tools, (QStringList{"control_tessarine_module", "learn_user_memory", "read_tessarine_data",
                                "recall_user_memory"}));

  // The id r1 ties the three messages together: the response opens, the tool call names it, and
  // the response closes.
  peer->say(R"({"type":"response.created","response":{"id":"r1"}})");
  callTool(*peer, QStringLiteral("r1"), QStringLiteral("c1"),
           QStringLiteral(R"({"module":"onboarding","command":"select","modules":"clock,weather"})"));
  peer->say(R"({"type":"response.done","response":{"id":"r1"}})");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::ranges::any_of(peer->received, [](const QString& text) { return text.contains("function_call_output"); });
      },
      10'000));
  // Kept as a snapshot, because the same set is compared again after the setup has ended.
  const auto layout = model->desktopLayout(DesktopDisplayContext::primary);
  EXPECT_EQ(layout.visibleModules, (DesktopModuleSet{DesktopModule::clock, DesktopModule::weather}));
  EXPECT_EQ(controller->selectedModules(), layout.visibleModules);
  // The wait above has already found a match, so the iterator can be dereferenced.
  const auto output = *std::ranges::find_if(peer->received, [](const QString& text) { return text.contains("function_call_output"); });
  EXPECT_TRUE(output.contains("Current screen: voiceDesktop.")) << output.toStdString();
  EXPECT_TRUE(output.contains("Selected modules: clock, weather.")) << output.toStdString();

  // The closing words, then complete: the setup waits until they have played.
  peer->say(R"({"type":"response.created","response":{"id":"r2"}})");
  peer->say(R"({"type":"response.output_audio.delta","delta":"AAEAAQABAAEAAQAB"})");
  callTool(*peer, QStringLiteral("r2"), QStringLiteral("c2"), QStringLiteral(R"({"module":"onboarding","command":"complete"})"));
  peer->say(R"({"type":"response.done","response":{"id":"r2"}})");
  // The count includes the earlier answer to c1, so two means that c2 has been answered as well.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return peer->received.filter(QStringLiteral("function_call_output")).size() == 2; }, 10'000));
  // One audio delta gives one chunk, so `completions.first()` below belongs to the closing words.
  ASSERT_EQ(audio->played.size(), 1);
  // Runs the event loop for a moment, so that a setup ending too early, on the tool call alone,
  // would show in the next check.
  QTest::qWait(50);
  EXPECT_NE(controller->panel(), nullptr) << "the closing words have not played yet";
  // Reports the chunk as played, which is the event that lets the setup finish.
  audio->completions.first()();
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller->panel() == nullptr; }, 5000));
  EXPECT_FALSE(controller->voiceOrientation());
  EXPECT_EQ(voice->phase(), Phase::idle);
  EXPECT_EQ(store->integer(QStringLiteral("desktopGuidedTourVersion")), 1);
  // The voice's layout stays: the orientation changed it.
  EXPECT_EQ(model->desktopLayout(DesktopDisplayContext::primary).visibleModules, layout.visibleModules);
  EXPECT_TRUE(model->showsDesktopTemperaturePanel());
  // The fallback finds the setup gone.
  clock->advance(31);
  EXPECT_EQ(controller->panel(), nullptr);
}

TEST_F(VoiceOrientationService, ASocketAddressOutsideTheHostedRuleEndsInTheFailedStatus) {
  // Uses the running server's own port with the plain ws scheme. The address is reachable, so the
  // failure comes from the rule and not from a refused connection.
  session.webSocketURL = QStringLiteral("ws://127.0.0.1:%1/v1/realtime").arg(server.serverPort());
  VoiceDesktopControls controls(*controller);
  controller->startVoiceOrientation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::failed; }, 10'000));
  // No peer at all shows that the address was turned down before a connection was opened.
  EXPECT_TRUE(server.peers().isEmpty());
  // The orientation stays on after the failure, though no longer starting, so the controls can
  // show the voice's error and offer a retry.
  EXPECT_TRUE(controller->voiceOrientation());
  EXPECT_FALSE(controller->voiceStarting());
  EXPECT_EQ(controls.statusText(), voice->statusText());
  EXPECT_TRUE(controls.statusText().contains(QStringLiteral("Invalid managed Voice connection."))) << controls.statusText().toStdString();
  EXPECT_TRUE(controls.showsRetry());
}

// Adds a real chat session whose files live in a temporary workspace. The helpers read those files
// directly, so the tests check what is stored, not what the session reports.
class VoiceOrientationWorkspace : public VoiceOrientationService {
 protected:
  std::unique_ptr<AIChatSessionControlling> makeChatSession() override {
    AIChatSessionDependencies dependencies;
    // Both memory stores use the same root as the session, which is also where remembersUserName
    // looks.
    dependencies.memoryStore = std::make_shared<AIMemoryStore>(root());
    dependencies.userMemoryStore = std::make_shared<AIUserMemoryStore>(root());
    return std::make_unique<AIChatSessionModel>(root(), true, std::move(dependencies));
  }
  void TearDown() override {
    VoiceOrientationService::TearDown();
    // Background work may still be using the workspace, so it is drained after the model is gone
    // and before the directory is removed with the fixture.
    OrvantaTest::finishPoolWork();
  }
  std::filesystem::path root() const { return std::filesystem::path(workspace.path().toStdString()); }
  // Whether any stored conversation holds the text.
  bool conversationsHold(const QString& text) const {
    // A missing Conversations folder gives an empty iteration, so the answer is false before
    // anything has been saved.
    QDirIterator files(workspace.path() + QStringLiteral("/Conversations"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text)) return true;
    }
    return false;
  }
  bool remembersUserName() const {
    // Opens a new store on each call to read what is on disk, apart from the session's own store.
    // This local name hides the fixture's settings `store`. A failed read counts as not
    // remembered.
    AIMemoryStore store(root());
    const auto memories = store.activeMemories(100);
    return memories && std::ranges::any_of(*memories, [](const AIMemoryItem& item) {
             return item.key == QStringLiteral("user_name") && item.value.contains(QStringLiteral("Robin"));
           });
  }

  // Built with the fixture, before SetUp, so root() is already usable when makeChatSession is
  // called.
  QTemporaryDir workspace;
};

TEST_F(VoiceOrientationWorkspace, ResetAIHistoryTakesTheOrientationsConversationAndTheNameItLearned) {
  ASSERT_TRUE(workspace.isValid());
  auto peer = listening();
  ASSERT_TRUE(peer);
  // The user's words and, further down, the assistant's reply both contain the name, so the stored
  // conversation has two places from which it must disappear.
  peer->say(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"Call me Robin."})");
  peer->say(R"({"type":"response.created","response":{"id":"r1"}})");
  callTool(*peer, QStringLiteral("r1"), QStringLiteral("c1"),
           QStringLiteral(R"({"kind":"profile","key":"user_name","value":"The user is called Robin."})"),
           "learn_user_memory");
  peer->say(R"({"type":"response.output_audio_transcript.delta","delta":"Lovely to meet you, Robin."})");
  peer->say(R"({"type":"response.output_audio_transcript.done"})");
  peer->say(R"({"type":"response.done","response":{"id":"r1"}})");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return peer->received.filter(QStringLiteral("function_call_output")).size() == 1; }, 10'000));
  EXPECT_TRUE(peer->received.filter(QStringLiteral("function_call_output")).first().contains("Learned one private"));
  // The name and the conversation are first shown to be on disk. Without that, the checks after
  // the reset would pass even if nothing had ever been stored.
  ASSERT_TRUE(QTest::qWaitFor([&] { return remembersUserName(); }, 10'000));
  // The model hands out the interface, while saveActiveConversation is called on the concrete
  // class.
  auto* chat = dynamic_cast<AIChatSessionModel*>(model->aiChatSession());
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(chat->saveActiveConversation().has_value());
  ASSERT_TRUE(QTest::qWaitFor([&] { return conversationsHold(QStringLiteral("Call me Robin.")); }, 10'000));

  controller->finish();
  QCoro::waitFor(model->resetAIHistory());
  // Lets queued background work finish first, so a late write that brought the data back would be
  // caught by the checks below.
  OrvantaTest::finishPoolWork();
  EXPECT_FALSE(remembersUserName());
  EXPECT_FALSE(conversationsHold(QStringLiteral("Call me Robin.")));
  // Wider than the check before it: "Lovely to meet you, Robin." lacks the user's phrase but still
  // holds the name.
  EXPECT_FALSE(conversationsHold(QStringLiteral("Robin")));
}

}  // namespace
