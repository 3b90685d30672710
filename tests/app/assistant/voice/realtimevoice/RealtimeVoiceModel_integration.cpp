// The voice model over a real connection to the scripted voice service, with
// the sound side faked at its interface: the phases of a session, the
// microphone's audio reaching the service, transcripts handed to the chat,
// the reply played and interrupted, a tool call, the idle end and the
// microphone watchdog on a hand-driven clock, and stop.
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/assistant/voice/XAIRealtimeVoice.h"
#include "app/support/ManualClock.h"
#include "tests/app/assistant/voice/realtimevoice/ScriptedServiceTest.h"

using namespace Orvanta;
using Phase = XAIRealtimeVoicePhase;

namespace {

// Runs XAIRealtimeVoice through whole sessions against a scripted server, with the sound device
// replaced by a recorder. The fixture and the FakeAudioIO objects the model makes share one
// FakeAudio, so a test can feed microphone chunks through onAudio, end playback through
// completions, and read the counts after the model has dropped its audio object. Tests reach a
// known phase by starting a session, often through listening(), then script server messages with
// say() and wait on the real event loop for the phase or the record to change. Timeouts are
// reached by advancing the manual clock handed to the model.
struct FakeAudio {
  int captures = 0;
  int playerStops = 0;
  XAIRealtimeVoiceAudioIO::AudioHandler onAudio;
  XAIRealtimeVoiceAudioIO::LevelsHandler onLevels;
  QList<QByteArray> played;
  QList<std::function<void()>> completions;
};

// Keeps nothing of its own: the model owns and destroys this object, so whatever a test reads
// later must live in the shared state.
class FakeAudioIO final : public XAIRealtimeVoiceAudioIO {
 public:
  explicit FakeAudioIO(std::shared_ptr<FakeAudio> state) : state_(std::move(state)) {}
  // Succeeds without producing sound; audio arrives when a test calls the stored onAudio. A
  // restart replaces both handlers and raises the count, which is how the watchdog test sees a
  // second capture.
  std::expected<void, QString> startCapture(LevelsHandler onLevels, AudioHandler onAudio) override {
    ++state_->captures;
    state_->onLevels = std::move(onLevels);
    state_->onAudio = std::move(onAudio);
    return {};
  }
  // An empty onAudio is the sign that capture has stopped. The completions stay, so a test can
  // still fire one after the session has ended.
  void stop() override { state_->onAudio = {}; }
  // The completion is stored, not called, so the model regards the chunk as still playing until
  // the test runs it. Entry n of completions belongs to entry n of played.
  std::expected<void, QString> play(const QByteArray& chunk, std::function<void()> completion) override {
    state_->played.append(chunk);
    state_->completions.append(std::move(completion));
    return {};
  }
  void stopPlayer() override { ++state_->playerStops; }
  bool echoCancellationIsActive() const override { return true; }

 private:
  std::shared_ptr<FakeAudio> state_;
};

class RealtimeVoiceModel : public OrvantaTest::ScriptedServiceTest {
 protected:
  void SetUp() override {
    ScriptedServiceTest::SetUp();
    // A skip or fatal failure in the base returns from the base's SetUp only. Without this check
    // the voice would be built although no server is running.
    if (IsSkipped() || HasFatalFailure()) return;
    XAIRealtimeVoice::Dependencies dependencies;
    dependencies.clock = clock;
    // The shared pointer is captured by value, so the audio objects of successive sessions write
    // into the same record and the counts add up across them.
    dependencies.makeAudioIO = [state = audio] { return std::make_unique<FakeAudioIO>(state); };
    // The member is read when the request runs, so a test may change microphoneAccess between two
    // starts on the same voice.
    dependencies.microphoneAccessRequester = [this]() -> QCoro::Task<XAIRealtimeVoiceAudioIO::MicrophoneAccess> {
      co_return microphoneAccess;
    };
    voice = std::make_unique<XAIRealtimeVoice>(std::move(dependencies));
    voice->setActivityDidChange([this] { ++activityChanges; });
  }
  void TearDown() override {
    // The voice goes first, while the server and the address override still stand; the base then
    // processes events and deletes the objects waiting for deferred deletion.
    voice.reset();
    ScriptedServiceTest::TearDown();
  }

  // The callbacks write into the fixture's members through this, so the session must not outlive
  // the fixture; TearDown sees to that by resetting the voice.
  RealtimeVoiceStartRequest request() {
    RealtimeVoiceStartRequest start;
    start.selection = AIRealtimeVoiceSelection::openAI;
    start.credential.value = XAIRealtimeVoiceConnectionCredential::APIKey{QStringLiteral("sk-voice")};
    start.instructions = QStringLiteral("Be brief.");
    start.onFinalTranscript = [this](AIChatMessage::Role role, QString text) { transcripts.append({role, text}); };
    // Returns at once but keeps the stop token, so a test can check later whether the session's
    // end asked the action to stop.
    start.performAction = [this](AIWorkspaceToolCall call, AIToolProgress,
                                 std::stop_token stop) -> QCoro::Task<AIAppActionResult> {
      actions.append(call);
      stops.push_back(stop);
      co_return QStringLiteral("done");
    };
    return start;
  }

  // Starts a session and brings it to listening with the microphone running.
  std::shared_ptr<OrvantaTest::ScriptedRealtimeServer::Peer> listening() {
    voice->start(request());
    EXPECT_EQ(voice->phase(), Phase::connecting);
    // Waits for the client's first frame, not merely for the connection, before answering with
    // session.updated; the microphone starts after that answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
    auto peer = server.latest();
    peer->say(R"({"type":"session.updated"})");
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio->captures == 1; }, 10'000));
    // A running capture is not yet listening: the phase moves on once the first audio chunk has
    // arrived, which the watchdog test withholds.
    EXPECT_EQ(voice->phase(), Phase::startingMicrophone);
    EXPECT_TRUE(voice->echoCancellationIsActive());
    {
      // 960 bytes are 480 samples of 16 bits, or 20 ms at 24 kHz.
      const std::vector<std::byte> chunk(960, std::byte{0x10});
      audio->onAudio(chunk);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::listening; }, 10'000));
    return peer;
  }

  // Shared with the model, so advance() here moves the time its timeouts are measured against.
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
  XAIRealtimeVoiceAudioIO::MicrophoneAccess microphoneAccess = XAIRealtimeVoiceAudioIO::MicrophoneAccess::authorized;
  std::unique_ptr<XAIRealtimeVoice> voice;
  int activityChanges = 0;
  QList<std::pair<AIChatMessage::Role, QString>> transcripts;
  QList<AIWorkspaceToolCall> actions;
  std::vector<std::stop_token> stops;
};

TEST_F(RealtimeVoiceModel, ASessionHearsAnswersIsInterruptedAndStops) {
  auto peer = listening();
  // Activity counts the session as a whole: connecting, starting the microphone and listening
  // together give one change, and stop() gives the second.
  EXPECT_EQ(activityChanges, 1);
  // Frame 0 is the one listening() waited for before answering, so the microphone chunk is looked
  // for at index 1.
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->received.size() >= 2; }, 10'000));
  EXPECT_TRUE(peer->received[1].contains("input_audio_buffer.append"));
  EXPECT_TRUE(voice->isIdleTimerArmed());

  peer->say(R"({"type":"conversation.item.input_audio_transcription.delta","delta":"hide "})");
  // The completed text comes with a space at each end and is expected without them, both in
  // lastUserTranscript and in the chat.
  peer->say(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":" hide the clock "})");
  peer->say(R"({"type":"response.created"})");
  peer->say(R"({"type":"response.output_audio_transcript.delta","delta":"Done."})");
  peer->say(R"({"type":"response.output_audio.delta","delta":"AAEAAQ=="})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio->played.size() == 1; }, 10'000));
  EXPECT_EQ(voice->phase(), Phase::assistantSpeaking);
  EXPECT_EQ(voice->lastUserTranscript(), "hide the clock");
  peer->say(R"({"type":"response.output_audio_transcript.done"})");
  peer->say(R"({"type":"response.done","response":{"id":"r"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return transcripts.size() == 2; }, 10'000));
  EXPECT_EQ(voice->phase(), Phase::assistantSpeaking) << "still playing";
  // Ends the single queued chunk. The response is already done, so the phase returns to listening
  // within this call, with no wait.
  audio->completions.first()();
  EXPECT_EQ(voice->phase(), Phase::listening);
  EXPECT_EQ(transcripts[0], (std::pair{AIChatMessage::Role::user, QStringLiteral("hide the clock")}));
  EXPECT_EQ(transcripts[1], (std::pair{AIChatMessage::Role::assistant, QStringLiteral("Done.")}));
  EXPECT_EQ(voice->lastAssistantTranscript(), "Done.");

  // Barge-in: the player stops and the rest of the response is not played.
  peer->say(R"({"type":"response.created"})");
  peer->say(R"({"type":"response.output_audio.delta","delta":"AAEAAQ=="})");
  peer->say(R"({"type":"input_audio_buffer.speech_started"})");
  peer->say(R"({"type":"response.output_audio.delta","delta":"AAEAAQ=="})");
  // The interruption drops audio but not tool calls: this call arrives after the speech started
  // and still runs once response.done names r2.
  peer->say(R"({"type":"response.function_call_arguments.done","response_id":"r2","call_id":"c",)"
            R"("name":"control_tessarine_module","arguments":"{\"module\":\"clock\",\"command\":\"hide\"}"})");
  peer->say(R"({"type":"response.done","response":{"id":"r2"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return actions.size() == 1; }, 10'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::userSpeaking; }, 10'000));
  // One chunk from the first reply and one from before the speech started; the chunk sent after it
  // is not played.
  EXPECT_EQ(audio->played.size(), 2);
  EXPECT_GE(audio->playerStops, 1);
  EXPECT_EQ(voice->outputAudioLevels(), QList<double>(28, 0.0));
  ASSERT_EQ(stops.size(), 1u);
  // Interrupting the reply leaves the action's token alone; ending the session is what requests
  // the stop.
  EXPECT_FALSE(stops.back().stop_requested());

  voice->stop();
  EXPECT_TRUE(stops.back().stop_requested()) << "the session's end cancels the app actions it started";
  EXPECT_EQ(voice->phase(), Phase::idle);
  EXPECT_EQ(voice->lastUserTranscript(), "");
  EXPECT_EQ(activityChanges, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->closeCode.has_value(); }, 10'000));
  // 1000 is the WebSocket code for a normal closure, so the service sees a deliberate end and not
  // a lost connection.
  EXPECT_EQ(*peer->closeCode, 1000);
  // A late completion of the ended session changes nothing.
  audio->completions.last()();
  EXPECT_EQ(voice->phase(), Phase::idle);
}

TEST_F(RealtimeVoiceModel, SilenceEndsTheSessionAndADisconnectFailsIt) {
  auto peer = listening();
  // The limit is 180 seconds. Speech at 179 starts the count again, so a further 179 passes (358
  // in total), and the last 2 make 181 seconds since the speech.
  clock->advance(179);
  peer->say(R"({"type":"input_audio_buffer.speech_started"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::userSpeaking; }, 10'000));
  clock->advance(179);
  EXPECT_EQ(voice->phase(), Phase::userSpeaking);
  clock->advance(2);
  EXPECT_EQ(voice->phase(), Phase::failed);
  // Running out of input ends in the failed phase with a text to show, unlike stop(), which ends
  // in idle.
  EXPECT_EQ(voice->statusText(), "Voice mode ended after 3 minutes without input.");

  voice->start(request());
  // The server keeps the first session's peer, so the new connection is recognised by a count of
  // two.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.peers().size() == 2 && !server.latest()->received.isEmpty(); },
                              10'000));
  EXPECT_FALSE(voice->errorMessage());
  server.latest()->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::startingMicrophone; }, 10'000));
  // Cuts the connection without a closing handshake, before any microphone audio, so the failure
  // is checked in the starting phase as well.
  server.latest()->socket->abort();
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::failed; }, 10'000));
}

TEST_F(RealtimeVoiceModel, ASilentMicrophoneIsRestartedOnceThenFails) {
  voice->start(request());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  server.latest()->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio->captures == 1; }, 10'000));
  // No chunk is ever fed in this test. The clock moves once capture has begun: the first 2.1
  // seconds bring a second capture, the next 2.1 bring the failure.
  clock->advance(2.1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio->captures == 2; }, 10'000));
  EXPECT_EQ(voice->phase(), Phase::startingMicrophone);
  clock->advance(2.1);
  EXPECT_EQ(voice->phase(), Phase::failed);
  EXPECT_EQ(*voice->errorMessage(),
            "Orvanta started the microphone, but Linux sent no audio. Reconnect or unmute the input device and try "
            "again.");
  // A start while the failed session's connection closes begins afresh.
  const auto peers = server.peers().size();
  voice->start(request());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.peers().size() == peers + 1; }, 10'000));
  voice->start(request());  // refused while one runs
  // A refused start gives no signal to wait for, so the event loop runs briefly to let an unwanted
  // connection show up.
  QTest::qWait(50);
  EXPECT_EQ(server.peers().size(), peers + 1);
}

// Without microphone access the start fails before any connection; only a
// refusal the user can lift offers the settings, and the next start clears it.
TEST_F(RealtimeVoiceModel, AMicrophoneWithoutAccessFailsTheStartWithItsReason) {
  using Access = XAIRealtimeVoiceAudioIO::MicrophoneAccess;
  // The expected text and whether the model offers the settings, for one access answer.
  struct Case {
    Access access;
    const char* text;
    bool needsSettings;
  };
  const Case cases[] = {
      {Access::denied, "Microphone access is required. Enable it in your desktop's sound settings.", true},
      {Access::restricted,
       "Microphone access is restricted on this computer. Check your desktop's sound settings or device-management "
       "settings.",
       false},
  };
  for (const Case& c : cases) {
    microphoneAccess = c.access;
    voice->start(request());
    // The second case begins in the failed phase left by the first, so this wait relies on start()
    // leaving that phase before it returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::failed; }, 10'000));
    EXPECT_EQ(voice->errorMessage().value_or(QString()), c.text);
    EXPECT_EQ(voice->microphoneAccessNeedsSettings(), c.needsSettings);
  }
  EXPECT_TRUE(server.peers().isEmpty());
  EXPECT_EQ(audio->captures, 0);
}

TEST_F(RealtimeVoiceModel, AFailedConnectShowsTheServicesText) {
  RealtimeVoiceStartRequest start = request();
  // A client secret carries its own socket address. This one is ws and not wss, so it is refused
  // before any connection, and the server sees no peer.
  start.credential.value = XAIRealtimeVoiceConnectionCredential::ClientSecret{QStringLiteral("s"),
                                                                              QStringLiteral("ws://host/x")};
  voice->start(std::move(start));
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::failed; }, 10'000));
  EXPECT_EQ(voice->statusText(), "Invalid managed Voice connection.");
  EXPECT_TRUE(server.peers().isEmpty());
}

// The socket drops in the middle of a reply: the session fails at once with
// the socket's own failure, and the audio that came is not played out.
TEST_F(RealtimeVoiceModel, ADroppedSocketFailsTheSessionAtOnce) {
  auto peer = listening();
  peer->say(R"({"type":"response.created"})");
  // No completion is run, so three chunks still count as playing when the socket drops.
  for (int i = 0; i < 3; ++i) peer->say(R"({"type":"response.output_audio.delta","delta":"AAEAAQ=="})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio->played.size() == 3; }, 10'000));
  // The player may have been stopped earlier in the session, so the check compares with this count
  // instead of zero.
  const int stopsBefore = audio->playerStops;
  peer->socket->abort();
  ASSERT_TRUE(QTest::qWaitFor([&] { return voice->phase() == Phase::failed; }, 10'000));
  EXPECT_FALSE(audio->onAudio) << "the microphone stops";
  EXPECT_GT(audio->playerStops, stopsBefore) << "the queued audio is cut";
  ASSERT_TRUE(voice->errorMessage());
  EXPECT_FALSE(voice->errorMessage()->isEmpty()) << "the socket's own failure";
  // A chunk that finishes after the end changes nothing.
  audio->completions[0]();
  EXPECT_EQ(voice->phase(), Phase::failed);
}

}  // namespace
