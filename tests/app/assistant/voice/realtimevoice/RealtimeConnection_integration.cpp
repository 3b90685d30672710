// The realtime connection against a scripted voice service on loopback TLS:
// the handshake, events in frame order, a function call announced twice run
// once, audio, a hosted session renewed at its duration limit, and a close
// from inside the event handler.
#include <QCoreApplication>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/assistant/prompts/AIAppDataCapturing.h"
#include "app/assistant/prompts/AIAppDataPromptService.h"
#include "app/assistant/voice/XAIRealtimeVoiceConnection.h"
#include "app/support/Gate.h"
#include "app/support/ManualClock.h"
#include "tests/app/assistant/voice/realtimevoice/ScriptedServiceTest.h"

using namespace Orvanta;
using Kind = XAIRealtimeVoiceEvent::Kind;

namespace {

// Keeps a connect's answer; the connect runs on while the test scripts the
// service.
QCoro::Task<void> keepResult(QCoro::Task<XAIRealtimeVoiceConnection::Result> task,
                             std::optional<XAIRealtimeVoiceConnection::Result>* result) {
  *result = co_await std::move(task);
}

// Turns a received or expected frame into a parsed value, so the tests compare content instead of
// raw text and its spacing. The UTF-8 bytes sit in a named local because parse takes two raw
// pointers into them, and these must stay valid until it returns.
AIJSONValue frameJSON(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return AIJSONValue::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// Records what a connection reports to its owner. The handlers that make() installs fill events
// and toolCalls, and the tests run the event loop with QTest::qWaitFor until those lists, or the
// frames at the scripted peer, reach the expected state. Handshake time comes from the shared
// manual clock.
class RealtimeConnection : public OrvantaTest::ScriptedServiceTest {
 protected:
  // Builds a connection wired to this fixture. The defaults give a session without orientation
  // routing and with an empty answersFromSnapshot function. Live sessions with a delegation
  // handler are built by hand in their tests, because this helper does not set liveDelegation.
  std::shared_ptr<XAIRealtimeVoiceConnection> make(
      AIRealtimeVoiceSelection selection, bool orientation = false,
      std::function<bool(const AIWorkspaceToolCall&)> answersFromSnapshot = {}) {
    XAIRealtimeVoiceConnection::Dependencies dependencies;
    dependencies.routesAppDataThroughTools = orientation;
    dependencies.answersFromSnapshot = std::move(answersFromSnapshot);
    // An empty snapshot is enough: the reader below ignores its content and answers from the scope
    // of the call.
    dependencies.appDataProvider = [] { return AIAppDataSnapshot{}; };
    // The prefix "snapshot of " marks an answer that came by the snapshot route, while the tool
    // route gives toolAnswer. A call without a scope yields the bare prefix.
    dependencies.appDataReader = [](const AIAppDataSnapshot&, const AIWorkspaceToolCall& call) {
      return std::expected<QString, QString>(QStringLiteral("snapshot of ") + call.scope.value_or(QString()));
    };
    dependencies.selection = selection;
    dependencies.clock = clock;
    // The event is stored before onEvent runs, so an event whose handler closes the connection
    // still appears in events.
    dependencies.eventHandler = [this](const XAIRealtimeVoiceEvent& event) {
      events.append(event);
      if (onEvent) onEvent(event);
    };
    // The call is stored before the gate is awaited. A test can therefore wait for toolCalls to
    // grow and know that the tool is running while its answer is still held back.
    dependencies.appToolHandler = [this](AIWorkspaceToolCall call, AIToolProgress, std::stop_token) -> QCoro::Task<AIAppActionResult> {
      toolCalls.append(call);
      if (toolGate) {
        // The coroutine awaits its own copy of the gate. Copies share their state: a test opens
        // toolGate after this copy was made, and the held call goes on.
        OrvantaTest::Gate held = *toolGate;
        co_await held;
      }
      co_return QString(toolAnswer);  // a copy: the task takes what it returns
    };
    return XAIRealtimeVoiceConnection::make(std::move(dependencies));
  }

  // Reduces the events to their kinds, so that one comparison checks order, number and the absence
  // of extra events together.
  QList<Kind> kinds() const {
    QList<Kind> result;
    for (const auto& event : events) result.append(event.kind);
    return result;
  }

  // Time on this clock moves when a test calls advance(), so a timeout can be reached without
  // waiting for it.
  std::shared_ptr<OrvantaTest::ManualClock> clock = std::make_shared<OrvantaTest::ManualClock>();
  QList<XAIRealtimeVoiceEvent> events;
  QList<AIWorkspaceToolCall> toolCalls;
  // What the tool route answers. Tests look for this text in the function output to tell that the
  // tool handler ran.
  QString toolAnswer = QStringLiteral("hidden");
  std::optional<OrvantaTest::Gate> toolGate;  // holds every tool call until opened
  // Optional hook that runs inside the connection's own event callback, for tests that act on the
  // connection from there.
  std::function<void(const XAIRealtimeVoiceEvent&)> onEvent;
};

// Plays one whole turn: setup, audio both ways, a tool call that is announced repeatedly, and a
// normal close. The frames at the peer are checked by position, so their order counts as well as
// their content.
TEST_F(RealtimeConnection, OpenAISessionConfiguresRunsOneToolCallAndClosesNormally) {
  auto connection = make(AIRealtimeVoiceSelection::openAI);
  std::optional<XAIRealtimeVoiceConnection::Result> connected;
  // The key carries spaces and a line break around it; the authorization check below expects them
  // to be trimmed off. QCoro tasks start at once, so the connect is already under way when this
  // line returns.
  auto connecting = keepResult(connection->connectWithAPIKey(QStringLiteral("  sk-voice \n"), QStringLiteral("Be brief.")), &connected);
  // The first frame a client sends is its session setup, so waiting for it shows that the socket
  // is open and the configuration has gone out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  auto peer = server.latest();
  EXPECT_EQ(peer->url.path(), "/v1/realtime");
  EXPECT_EQ(peer->url.query(), "model=gpt-realtime-2.1-mini");
  EXPECT_EQ(peer->authorization, "Bearer sk-voice");
  EXPECT_EQ(frameJSON(peer->received.first())["type"], "session.update");

  connection->sendAudio(QByteArray(4, '\1'));  // before the handshake: dropped
  // This acknowledgement completes the handshake; until it arrives the connect has no result.
  peer->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
  ASSERT_TRUE(*connected) << connected->error().toStdString();
  // Three bytes of value 2 are "AgIC" in base64, which is the payload expected below.
  connection->sendAudio(QByteArray(3, '\2'));

  peer->say(R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"hide the clock"})");
  peer->say(R"({"type":"response.created"})");
  // "AAEC" decodes to the bytes 0, 1, 2.
  peer->say(R"({"type":"response.output_audio.delta","delta":"AAEC"})");
  // A delta that does not decode is skipped: the expected kinds hold a single assistantAudio and
  // no failure.
  peer->say(R"({"type":"response.output_audio.delta","delta":"not base64!"})");
  // First announcement of call c1 in response r1. The finished response below lists the same call
  // again, and a later frame repeats the ids with empty arguments. One run is expected, with the
  // module and command given here.
  peer->say(R"({"type":"response.function_call_arguments.done","response_id":"r1","call_id":"c1",)"
            R"("name":"control_tessarine_module","arguments":"{\"module\":\"clock\",\"command\":\"hide\"}"})");
  peer->say(R"({"type":"response.done","response":{"id":"r1","output":[{"type":"function_call","call_id":"c1",)"
            R"("name":"control_tessarine_module","arguments":"{\"module\":\"clock\",\"command\":\"hide\"}"}]}})");
  peer->say(R"({"type":"response.function_call_arguments.done","response_id":"r1","call_id":"c1",)"
            R"("name":"control_tessarine_module","arguments":"{}"})");
  // A second end of r1 still gives its own responseDone event. It is also the last scripted frame,
  // so waiting for two of them means the frames before it have been handled.
  peer->say(R"({"type":"response.done","response":{"id":"r1"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return kinds().count(Kind::responseDone) == 2; }, 10'000));

  EXPECT_EQ(kinds(), (QList<Kind>{Kind::configured, Kind::userTranscript, Kind::responseStarted, Kind::assistantAudio,
                                  Kind::responseDone, Kind::responseDone}));
  EXPECT_EQ(events[1].text, "hide the clock");
  EXPECT_TRUE(events[1].isFinal);
  // The length is given explicitly because the data begins with a zero byte, at which the
  // constructor would otherwise stop and leave an empty array.
  EXPECT_EQ(events[3].audio, QByteArray("\x00\x01\x02", 3));
  ASSERT_EQ(toolCalls.size(), 1);
  EXPECT_EQ(toolCalls[0].module, "clock");
  EXPECT_EQ(toolCalls[0].command, "hide");

  // Four frames are due: the setup, one audio chunk, the tool's output, and the request for a new
  // response.
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->received.size() >= 4; }, 10'000));
  // Finding the second chunk right after the setup proves that the one sent before the handshake
  // was dropped rather than queued; its four bytes of value 1 would read "AQEBAQ==".
  EXPECT_EQ(frameJSON(peer->received[1]), frameJSON(R"({"type":"input_audio_buffer.append","audio":"AgIC"})"));
  // The output must name the call id it answers and must go out before response.create, so that
  // the next response can take it into account.
  EXPECT_EQ(frameJSON(peer->received[2]),
            frameJSON(R"({"type":"conversation.item.create","item":{"type":"function_call_output","call_id":"c1",)"
                      R"("output":"hidden"}})"));
  EXPECT_EQ(peer->received[3], R"({"type":"response.create"})");

  connection->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->closeCode.has_value(); }, 10'000));
  // 1000 is the WebSocket code for a normal closure.
  EXPECT_EQ(*peer->closeCode, 1000);
  // A close asked for by the owner is not reported back to it as a disconnect.
  EXPECT_EQ(kinds().count(Kind::disconnected), 0);
}

// The output is cut at 60000 characters as the user sees them: a letter with
// its combining accent is one character of two UTF-16 units.
TEST_F(RealtimeConnection, AToolsOutputKeepsItsFirst60000WholeCharacters) {
  const QString accented = QStringLiteral("e\u0301");
  // One character over the limit: 60001 characters are 120002 UTF-16 units. A cut at 60000 units
  // would leave just 30000 of these letters, so the result shows which of the two is counted.
  toolAnswer = accented.repeated(60'001);
  auto connection = make(AIRealtimeVoiceSelection::openAI);
  std::optional<XAIRealtimeVoiceConnection::Result> connected;
  auto connecting = keepResult(connection->connectWithAPIKey(QStringLiteral("key"), QString()), &connected);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  auto peer = server.latest();
  peer->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
  peer->say(R"({"type":"response.done","response":{"id":"r1","output":[{"type":"function_call","call_id":"c1",)"
            R"("name":"control_tessarine_module","arguments":"{\"module\":\"clock\",\"command\":\"hide\"}"}]}})");
  // Filters the received frames afresh at each call, so the wait below sees frames that arrive
  // later. Searching by text also frees the test from the position of the answer.
  const auto answer = [&] { return peer->received.filter(QStringLiteral("function_call_output")); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !answer().isEmpty(); }, 10'000));
  // The expected 60000 whole letters are 120000 UTF-16 units, or 180000 bytes in the UTF-8 string
  // compared here.
  EXPECT_EQ(frameJSON(answer().first())["item"]["output"].get<std::string>(), accented.repeated(60'000).toStdString());
  connection->close();
}

// The live session's transcripts keep their last 16000 and 8000 characters
// as the user sees them, never half of an accented letter.
TEST_F(RealtimeConnection, LiveTranscriptsKeepTheirLastWholeCharacters) {
  // Built by hand because a live session hands its work to liveDelegation, which make() leaves
  // unset.
  XAIRealtimeVoiceConnection::Dependencies dependencies;
  dependencies.selection = AIRealtimeVoiceSelection::openAILive;
  dependencies.clock = clock;
  dependencies.eventHandler = [this](const XAIRealtimeVoiceEvent& event) { events.append(event); };
  // Declared before the connection, so it outlives the connection whose handler appends to it by
  // reference.
  QStringList asked;
  dependencies.liveDelegation = [&](QString transcript, std::stop_token) -> QCoro::Task<std::expected<QString, QString>> {
    asked.append(transcript);
    co_return QStringLiteral("done");
  };
  auto live = XAIRealtimeVoiceConnection::make(std::move(dependencies));
  // The task is kept in a variable although nobody reads its result; the test follows the session
  // through the peer and the recorded events.
  auto connecting = live->connectWithAPIKey(QStringLiteral("key"), QStringLiteral("Live."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  auto peer = server.latest();
  peer->say(R"({"type":"session.started"})");
  const QString accented = QStringLiteral("e\u0301");
  // One letter more than the transcript limit arrives in a single delta, so trimming has to work
  // inside a delta and not just between deltas.
  peer->say(QStringLiteral(R"({"type":"session.output_transcript.delta","delta":"%1"})").arg(accented.repeated(16'001)));
  peer->say(R"({"type":"session.input_transcript.delta","delta":"x"})");
  // Creating a delegation hands the transcript gathered so far to liveDelegation, which is how the
  // test gets to see it.
  peer->say(R"({"type":"session.delegation.created","delegation":{"target":"client","id":"d1"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 10'000));
  // The limit counts the whole text, labels included. "\nUser: x" takes 8 characters, which leaves
  // 16000 - 8 = 15992 accented letters. The "Assistant: " label stood at the front and has been
  // trimmed away.
  EXPECT_EQ(asked.first(), accented.repeated(15'992) + QStringLiteral("\nUser: x"));
  // Partial assistant transcripts use the same kind, so isFinal picks out the finished one.
  const auto finished = std::ranges::find_if(events, [](const XAIRealtimeVoiceEvent& event) {
    return event.kind == Kind::assistantTranscript && event.isFinal;
  });
  ASSERT_NE(finished, events.end());
  // The finished transcript has its own, smaller limit: of the 16001 letters the last 8000 remain.
  EXPECT_EQ(finished->text, accented.repeated(8'000));
  live->close();
}

// Covers the ways a handshake can end without a session: silence, a provider error with a message,
// one without, and a blank key that does not reach the network. The blocks share one server, so
// its peer count grows from 1 to 3.
TEST_F(RealtimeConnection, HandshakeFailsOnTimeoutAndOnAnEarlyProviderError) {
  {
    auto connection = make(AIRealtimeVoiceSelection::openAI);
    std::optional<XAIRealtimeVoiceConnection::Result> connected;
    auto connecting = keepResult(connection->connectWithAPIKey(QStringLiteral("key"), QString()), &connected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
    // Just short of the limit. The short real wait after it lets the event loop run, so that a
    // timeout firing too early would show up in the check.
    clock->advance(14.9);
    QTest::qWait(20);
    EXPECT_FALSE(connected.has_value());
    // The clock now stands at 15.1 in total, which places the limit between 14.9 and 15.1.
    clock->advance(0.2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
    ASSERT_FALSE(*connected);
    EXPECT_EQ(connected->error(),
              "The voice service did not finish configuring the session. Check your connection and try again.");
  }
  {
    auto connection = make(AIRealtimeVoiceSelection::openAI);
    std::optional<XAIRealtimeVoiceConnection::Result> connected;
    auto connecting = keepResult(connection->connectWithAPIKey(QStringLiteral("key"), QString()), &connected);
    // Until the new socket is accepted, latest() still returns the peer of the block before, which
    // already has a frame. The count makes the wait hold out for the second one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.peers().size() == 2 && !server.latest()->received.isEmpty(); },
                                10'000));
    // An error before session.updated ends the connect at once with the provider's own message;
    // the manual clock does not have to move.
    server.latest()->say(R"({"type":"error","error":{"code":"bad","message":"Quota exceeded"}})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
    ASSERT_FALSE(*connected);
    EXPECT_EQ(connected->error(), "Quota exceeded");
  }
  {
    // Without a message of its own the error reads the string table's text, the product filled in.
    struct Translator final : QTranslator {
      // Translates one source text. For others it returns a null string, which tells Qt that this
      // translator has no entry, so the source text is used. The German text keeps %1, because the
      // product name is filled in after translation.
      QString translate(const char*, const char* source, const char*, int) const override {
        if (std::string_view(source) == "The %1 realtime voice session returned an error.")
          return QStringLiteral("Die Sprachsitzung von %1 meldete einen Fehler.");
        return {};
      }
    } translator;
    QCoreApplication::installTranslator(&translator);
    auto connection = make(AIRealtimeVoiceSelection::openAI);
    std::optional<XAIRealtimeVoiceConnection::Result> connected;
    auto connecting = keepResult(connection->connectWithAPIKey(QStringLiteral("key"), QString()), &connected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.peers().size() == 3 && !server.latest()->received.isEmpty(); },
                                10'000));
    // The same error without a message field, so the connection has to supply the text itself.
    server.latest()->say(R"({"type":"error","error":{"code":"bad"}})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
    // The error text has already been resolved into the result, so removing the translator here
    // does not change what is checked below.
    QCoreApplication::removeTranslator(&translator);
    ASSERT_FALSE(*connected);
    EXPECT_EQ(connected->error(), "Die Sprachsitzung von Orvanta meldete einen Fehler.");
  }
  std::shared_ptr<XAIRealtimeVoiceConnection> missing = make(AIRealtimeVoiceSelection::openAI);
  // A key of nothing but white space is refused. The unchanged peer count after it shows that no
  // socket was opened for it.
  auto refused = QCoro::waitFor(missing->connectWithAPIKey(QStringLiteral(" \n "), QString()));
  ASSERT_FALSE(refused);
  EXPECT_EQ(server.peers().size(), 3);
}

// A service that cannot be reached: the connect fails with the socket's
// reason, in the words a chat request uses, not with the disconnect that
// follows it.
TEST_F(RealtimeConnection, AnUnreachableServiceFailsTheConnectWithTheSocketsReason) {
  // Borrows a free port from the system and closes it again, which leaves an address where nothing
  // listens and a connect is refused quickly.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  Orvanta::overrideProviderBaseURLForTesting(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port)));
  // The two selections open different session endpoints, yet both must report the same reason for
  // a failed socket.
  for (const auto selection : {AIRealtimeVoiceSelection::openAI, AIRealtimeVoiceSelection::openAILive}) {
    auto connection = make(selection);
    std::optional<XAIRealtimeVoiceConnection::Result> connected;
    auto connecting = keepResult(connection->connectWithAPIKey(QStringLiteral("key"), QString()), &connected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
    ASSERT_FALSE(*connected);
    EXPECT_EQ(connected->error(), "The network connection failed.");
  }
}

// In a hosted session the server names the provider in its first frame, and the client sends its
// setup after that. Both rounds go through this exchange, the second with the secret, address and
// instructions that the renewal handler returns.
TEST_F(RealtimeConnection, HostedSessionSelectsItsProviderAndRenewsAtTheDurationLimit) {
  auto connection = make(AIRealtimeVoiceSelection::xAI);
  int renewals = 0;
  // Stands in for the service that issues new sessions. It counts its calls, and its values differ
  // from those of the first round so that the checks can tell which round a frame belongs to.
  connection->setManagedRenewal([&]() -> QCoro::Task<std::expected<RealtimeVoiceRenewal, QString>> {
    ++renewals;
    RealtimeVoiceRenewal renewal;
    renewal.session.clientSecret = QStringLiteral("secret-2");
    renewal.session.webSocketURL = server.socketURL(QStringLiteral("/hosted?round=2")).toString();
    renewal.instructions = QStringLiteral("Renewed.");
    co_return renewal;
  });
  std::optional<XAIRealtimeVoiceConnection::Result> connected;
  auto connecting = keepResult(connection->connectWithClientSecret(QStringLiteral("secret-1"),
                                                    server.socketURL(QStringLiteral("/hosted?round=1")).toString(),
                                                    QStringLiteral("First.")), &connected);
  // Waits for the socket alone. Waiting for a first frame, as in the other tests, would run into
  // the timeout, since the client stays silent until the provider is named.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() != nullptr; }, 10'000));
  auto first = server.latest();
  QTest::qWait(50);
  EXPECT_TRUE(first->received.isEmpty()) << "nothing before the provider is named";
  EXPECT_EQ(first->url.query(), "round=1");
  EXPECT_EQ(first->authorization, "Bearer secret-1");
  // The connection was made with xAI selected, but the named provider wins: the setup is in the
  // OpenAI form and selection() reports openAI afterwards.
  first->say(R"({"type":"tessarine.voice.provider","provider":"openai"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first->received.isEmpty(); }, 10'000));
  const AIJSONValue setup = frameJSON(first->received.first());
  EXPECT_EQ(setup["type"], "session.update");
  EXPECT_EQ(setup["session"]["instructions"], "First.");
  first->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
  ASSERT_TRUE(*connected);
  EXPECT_EQ(connection->selection(), AIRealtimeVoiceSelection::openAI);

  // This error code starts a renewal instead of a failure. The client closes the old socket with
  // code 1000 and opens a second one with the renewed secret.
  first->say(R"({"type":"error","error":{"code":"duration_limit","message":"Session ended"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.peers().size() == 2 && first->closeCode.has_value(); }, 10'000));
  EXPECT_EQ(*first->closeCode, 1000);
  auto second = server.latest();
  EXPECT_EQ(second->authorization, "Bearer secret-2");
  second->say(R"({"type":"tessarine.voice.provider","provider":"openai"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !second->received.isEmpty(); }, 10'000));
  EXPECT_EQ(frameJSON(second->received.first())["session"]["instructions"], "Renewed.");
  second->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return kinds().count(Kind::configured) == 2; }, 10'000));
  EXPECT_EQ(renewals, 1);
  // The renewal appears as a renewing event between two identical handshakes, without a disconnect
  // or a failure.
  EXPECT_EQ(kinds(), (QList<Kind>{Kind::providerSelected, Kind::configured, Kind::renewing, Kind::providerSelected,
                                  Kind::configured}));
  EXPECT_EQ(kinds().count(Kind::failure), 0);

  // An unknown provider ends the session as an invalid response.
  second->say(R"({"type":"tessarine.voice.provider","provider":"other"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return kinds().contains(Kind::disconnected); }, 10'000));
  // The failure with its text comes just before the closing disconnected event, hence the second
  // event from the end.
  EXPECT_EQ(events[events.size() - 2].text, "The voice service returned an invalid response.");
}

// A tool that answers after the session was closed and opened again under it (a restart, a renewal):
// the new session never heard of the call, so nothing is sent for it there.
TEST_F(RealtimeConnection, AToolAnsweringAfterTheSessionWasRenewedSendsNothingToTheNewOne) {
  auto connection = make(AIRealtimeVoiceSelection::openAI);
  // Creates the gate closed, so the tool call below starts but cannot return until the test opens
  // it.
  toolGate.emplace();
  std::optional<XAIRealtimeVoiceConnection::Result> connected;
  auto connecting = keepResult(connection->connectWithAPIKey(QStringLiteral("key"), QString()), &connected);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  auto first = server.latest();
  first->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
  first->say(R"({"type":"response.done","response":{"id":"r1","output":[{"type":"function_call","call_id":"c1",)"
             R"("name":"control_tessarine_module","arguments":"{\"module\":\"clock\",\"command\":\"hide\"}"}]}})");
  // From here on the call is in flight: it has been recorded and waits at the gate.
  ASSERT_TRUE(QTest::qWaitFor([&] { return toolCalls.size() == 1; }, 10'000));

  // The same connection object is closed and connected again while the tool still runs, so the
  // late answer returns to an object that holds a different session.
  connection->close();
  std::optional<XAIRealtimeVoiceConnection::Result> reconnected;
  auto reconnecting = keepResult(connection->connectWithAPIKey(QStringLiteral("key"), QString()), &reconnected);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.peers().size() == 2 && !server.latest()->received.isEmpty(); }, 10'000));
  auto second = server.latest();
  second->say(R"({"type":"session.updated"})");
  // The tool may return now, when its own session is gone and the new one is being confirmed.
  toolGate->open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return reconnected.has_value(); }, 10'000));
  ASSERT_TRUE(*reconnected) << reconnected->error().toStdString();
  // Audio sent now arrives after anything the tool's return could have sent.
  connection->sendAudio(QByteArray(3, '\2'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !second->received.filter(QStringLiteral("input_audio_buffer")).isEmpty(); },
                              10'000));
  // Neither the output nor a request for a response may reach the new session, and dropping them
  // does not count as a failure.
  EXPECT_TRUE(second->received.filter(QStringLiteral("function_call_output")).isEmpty());
  EXPECT_TRUE(second->received.filter(QStringLiteral("response.create")).isEmpty());
  EXPECT_EQ(kinds().count(Kind::failure), 0);
  connection->close();
}

TEST_F(RealtimeConnection, CloseInsideTheHandlerStopsEverythingAfterIt) {
  auto connection = make(AIRealtimeVoiceSelection::openAI);
  auto connecting = connection->connectWithAPIKey(QStringLiteral("key"), QString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  auto peer = server.latest();
  peer->say(R"({"type":"session.updated"})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return kinds().contains(Kind::configured); }, 10'000));
  // Installed after the handshake, and it closes the connection from within the callback, while
  // the connection is still busy delivering that event.
  onEvent = [&](const XAIRealtimeVoiceEvent& event) {
    if (event.kind == Kind::speechStarted) connection->close();
  };
  // Three frames go out back to back. The first triggers the close; the text and the binary frame
  // behind it must produce no events, although they may already have arrived.
  peer->say(R"({"type":"input_audio_buffer.speech_started"})");
  peer->say(R"({"type":"conversation.item.input_audio_transcription.delta","delta":"late"})");
  peer->sayBinary(QByteArray(8, '\0'));
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->closeCode.has_value(); }, 10'000));
  // Gives late events time to appear before the list is compared.
  QTest::qWait(50);
  EXPECT_EQ(kinds(), (QList<Kind>{Kind::configured, Kind::speechStarted}));
  EXPECT_EQ(*peer->closeCode, 1000);
}

// The first half sends frames of growing badness to an ordinary session. The second half runs a
// live session and checks its transcript events, which delegations are taken up, and the shape of
// the reply.
TEST_F(RealtimeConnection, NonJSONFrameEndsTheSessionOnceAndLiveDelegationsAnswerOnTheirSocket) {
  auto connection = make(AIRealtimeVoiceSelection::openAI);
  auto connecting = connection->connectWithAPIKey(QStringLiteral("key"), QString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  server.latest()->say(R"({"type":"session.updated"})");
  // An array and an object with a numeric type are valid JSON without a usable event name, so they
  // are passed over. The text that does not parse ends the session, and the second one adds no
  // further failure or disconnect.
  server.latest()->say(R"([1,2])");
  server.latest()->say(R"({"type":7})");
  server.latest()->say(R"(not json)");
  server.latest()->say(R"(still not json)");
  ASSERT_TRUE(QTest::qWaitFor([&] { return kinds().contains(Kind::disconnected); }, 10'000));
  QTest::qWait(50);
  EXPECT_EQ(kinds(), (QList<Kind>{Kind::configured, Kind::failure, Kind::disconnected}));

  // Emptied so that the second half can compare the whole list and use fixed positions in it.
  events.clear();
  XAIRealtimeVoiceConnection::Dependencies dependencies;
  dependencies.selection = AIRealtimeVoiceSelection::openAILive;
  dependencies.clock = clock;
  dependencies.eventHandler = [this](const XAIRealtimeVoiceEvent& event) { events.append(event); };
  QStringList asked;
  dependencies.liveDelegation = [&](QString transcript,
                                    std::stop_token) -> QCoro::Task<std::expected<QString, QString>> {
    asked.append(transcript);
    // Longer than a commentary may be: the check below expects the 600 characters to be cut to
    // 500.
    co_return QString(600, u'x');
  };
  auto live = XAIRealtimeVoiceConnection::make(std::move(dependencies));
  auto liveConnecting = live->connectWithAPIKey(QStringLiteral("key"), QStringLiteral("Live."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.peers().size() == 2 && !server.latest()->received.isEmpty(); },
                              10'000));
  auto peer = server.latest();
  EXPECT_EQ(peer->url.path(), "/v1/live/sessions");
  EXPECT_EQ(frameJSON(peer->received.first())["type"], "session.start");
  peer->say(R"({"type":"session.started"})");
  peer->say(R"({"type":"session.output_transcript.delta","delta":"A"})");
  peer->say(R"({"type":"session.output_transcript.delta","delta":"B"})");
  peer->say(R"({"type":"session.input_transcript.delta","delta":"hide it"})");
  // The repeated d1 runs nothing more, and d2 is left alone because its target is not the client.
  // One question and one reply are expected in total.
  peer->say(R"({"type":"session.delegation.created","delegation":{"target":"client","id":"d1"}})");
  peer->say(R"({"type":"session.delegation.created","delegation":{"target":"client","id":"d1"}})");
  peer->say(R"({"type":"session.delegation.created","delegation":{"target":"server","id":"d2"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->received.size() == 2; }, 10'000));
  QTest::qWait(50);
  // The deltas "A" and "B" are joined into one assistant turn, followed by the user's turn, each
  // on a line with its label.
  EXPECT_EQ(asked, QStringList{"\nAssistant: AB\nUser: hide it"});
  const AIJSONValue commentary = frameJSON(peer->received[1]);
  EXPECT_EQ(commentary["type"], "session.commentary.append");
  EXPECT_EQ(commentary["delegation_id"], "d1");
  EXPECT_EQ(commentary["content"].get<std::string>().size(), 500u);
  // The assistant's two partial texts are followed by the final one and a responseDone before the
  // user's words appear. That puts the final text "AB" at position 3.
  EXPECT_EQ(kinds(), (QList<Kind>{Kind::configured, Kind::assistantTranscript, Kind::assistantTranscript,
                                  Kind::assistantTranscript, Kind::responseDone, Kind::userTranscriptDelta,
                                  Kind::userTranscript}));
  EXPECT_EQ(events[3].text, "AB");
  EXPECT_TRUE(events[3].isFinal);
  live->close();
}

TEST_F(RealtimeConnection, ReadsComeFromTheSnapshotUnlessTheOrientationRoutesThemThroughTools) {
  for (const bool orientation : {false, true}) {
    SCOPED_TRACE(orientation);
    toolCalls.clear();
    auto connection = make(AIRealtimeVoiceSelection::openAI, orientation);
    auto connecting = connection->connectWithAPIKey(QStringLiteral("key"), QString());
    // The wait below needs the peer count to pass this value; otherwise latest() could still be
    // the peer of the round before.
    const qsizetype socketIndex = server.peers().size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.peers().size() > socketIndex && !server.latest()->received.isEmpty(); }, 10'000));
    auto peer = server.latest();
    peer->say(R"({"type":"session.updated"})");
    peer->say(R"({"type":"response.done","response":{"id":"r","output":[{"type":"function_call","call_id":"c",)"
              R"("name":"read_tessarine_data","arguments":"{\"scope\":\"tides\"}"}]}})");
    // Setup, tool output and response.create make three frames, so the output is at position 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->received.size() >= 3; }, 10'000));
    const AIJSONValue output = frameJSON(peer->received[1]);
    // The text tells which route answered: "hidden" comes from the tool handler, "snapshot of
    // tides" from the snapshot reader. The count below confirms that the snapshot route leaves the
    // handler alone.
    EXPECT_EQ(output["item"]["output"], orientation ? "hidden" : "snapshot of tides");
    EXPECT_EQ(toolCalls.size(), orientation ? 1 : 0);
    connection->close();
  }
}

// A full snapshot holds only a "not loaded" line for these, which would send
// the model to read the same scope again; the program answers from the
// snapshot only what it holds (the rule the application installs).
TEST_F(RealtimeConnection, AReadOfAScopeAFullSnapshotLeavesUnloadedTakesTheToolRoute) {
  // Every scope name, as the program knows them.
  installAIToolDependencies(std::make_shared<AIAppDataToolDependencies>(std::make_shared<OrvantaTest::TestToolDependencies>()));
  // The installed dependencies are shared by the whole program. The guard puts the test ones back
  // even when an ASSERT leaves the function early, so later tests do not run with these.
  const auto restore = qScopeGuard(
      [] { installAIToolDependencies(std::make_shared<OrvantaTest::TestToolDependencies>()); });
  // The arguments keep their backslashes because they are pasted into a JSON string inside the
  // frame, where the quotes have to stay escaped.
  struct Case {
    const char* arguments;
    bool routed;
  };
  // Reading tides alone is answered from the snapshot. The same scope in a list with another one
  // takes the tool route, since the decision is made for the call as a whole.
  for (const auto& [arguments, routed] :
       {Case{R"({\"scope\":\"tides\"})", false}, Case{R"({\"scope\":\"video_editor\"})", true},
        Case{R"({\"scope\":\"Divadera Arena\"})", true}, Case{R"({\"scope\":\"rada_rozev\"})", true},
        Case{R"({\"scope\":\"rorir_evizar\"})", true},
        Case{R"({\"scopes\":[\"tides\",\"recorder\"]})", true}}) {
    SCOPED_TRACE(arguments);
    toolCalls.clear();
    // Orientation is off, so this predicate decides the route: a true result answers from the
    // snapshot, a false one sends the read to the tool handler.
    auto connection = make(AIRealtimeVoiceSelection::openAI, false,
                           [](const AIWorkspaceToolCall& call) { return !readNeedsNamedCapture(call); });
    auto connecting = connection->connectWithAPIKey(QStringLiteral("key"), QString());
    const qsizetype socketIndex = server.peers().size();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.peers().size() > socketIndex && !server.latest()->received.isEmpty(); }, 10'000));
    auto peer = server.latest();
    peer->say(R"({"type":"session.updated"})");
    peer->say(QStringLiteral(R"({"type":"response.done","response":{"id":"r","output":[{"type":"function_call",)"
                             R"("call_id":"c","name":"read_tessarine_data","arguments":"%1"}]}})")
                  .arg(QString::fromUtf8(arguments)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->received.size() >= 3; }, 10'000));
    const AIJSONValue output = frameJSON(peer->received[1]);
    EXPECT_EQ(output["item"]["output"], routed ? "hidden" : "snapshot of tides");
    EXPECT_EQ(toolCalls.size(), routed ? 1 : 0);
    connection->close();
  }
}

// The session's instructions and selection decide which tools are offered, and a call by any other
// name is answered with a refusal instead of being run. The podcast tool shows the difference:
// refused with the orientation text, run with empty instructions.
TEST_F(RealtimeConnection, CallsOfToolsTheSessionDidNotOfferAreRefused) {
  const QString orientation = QStringLiteral("ORVANTA_VOICE_ORIENTATION\nGuide the user.");
  struct Case {
    AIRealtimeVoiceSelection selection;
    QString instructions;
    const char* name;
    const char* arguments;
    bool runs;
  };
  const char* hide = R"({\"module\":\"clock\",\"command\":\"hide\"})";
  const char* podcast = R"({\"show\":\"Morning News\"})";
  // The refused cases include real tools that the orientation session leaves out and a made-up
  // name that even the plain session does not know.
  for (const auto& [selection, instructions, name, arguments, runs] :
       {Case{AIRealtimeVoiceSelection::openAI, orientation, "control_tessarine_module", hide, true},
        Case{AIRealtimeVoiceSelection::openAI, orientation, "play_tessarine_podcast", podcast, false},
        Case{AIRealtimeVoiceSelection::xAI, orientation, "play_tessarine_synth_preset", R"({\"preset\":\"x\"})", false},
        Case{AIRealtimeVoiceSelection::openAI, orientation, "append_user_memory", R"({\"content\":\"x\"})", false},
        Case{AIRealtimeVoiceSelection::openAI, QString(), "play_tessarine_podcast", podcast, true},
        Case{AIRealtimeVoiceSelection::openAI, QString(), "format_the_disk", "{}", false}}) {
    SCOPED_TRACE(testing::Message() << name << (instructions.isEmpty() ? " plain" : " orientation"));
    toolCalls.clear();
    auto connection = make(selection);
    std::optional<XAIRealtimeVoiceConnection::Result> connected;
    const qsizetype socketIndex = server.peers().size();
    const bool hosted = selection == AIRealtimeVoiceSelection::xAI;
    // The hosted path: the tools come with the configuration the named provider gets.
    auto connecting = keepResult(
        hosted ? connection->connectWithClientSecret(QStringLiteral("secret"), server.socketURL(QStringLiteral("/hosted")).toString(),
                                                     instructions)
               : connection->connectWithAPIKey(QStringLiteral("key"), instructions),
        &connected);
    if (hosted) {
      // A hosted client waits for its provider before it sends anything, so this frame must be
      // spoken before the wait for a first received frame.
      ASSERT_TRUE(QTest::qWaitFor([&] { return server.peers().size() > socketIndex; }, 10'000));
      server.latest()->say(R"({"type":"tessarine.voice.provider","provider":"xai"})");
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.peers().size() > socketIndex && !server.latest()->received.isEmpty(); }, 10'000));
    auto peer = server.latest();
    peer->say(R"({"type":"session.updated"})");
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 10'000));
    ASSERT_TRUE(*connected) << connected->error().toStdString();
    // Both values are filled in by one arg() call, which replaces the markers in a single pass, so
    // a percent sign in the first value could not be taken for a marker.
    peer->say(QStringLiteral(R"({"type":"response.done","response":{"id":"r","output":[{"type":"function_call",)"
                             R"("call_id":"c","name":"%1","arguments":"%2"}]}})")
                  .arg(QLatin1String(name), QLatin1String(arguments)));
    const auto answer = [&] { return peer->received.filter(QStringLiteral("function_call_output")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answer().isEmpty(); }, 10'000));
    const AIJSONValue output = frameJSON(answer().first());
    const QString text = QString::fromStdString(output["item"]["output"].get<std::string>());
    // A refused call must be stopped before it reaches the handler, so nothing is recorded for it.
    EXPECT_EQ(toolCalls.size(), runs ? 1 : 0);
    if (runs) {
      EXPECT_EQ(text, "hidden");
    } else {
      // The refusal goes back as an ordinary function output, so the model learns why its call did
      // nothing and the session continues.
      EXPECT_TRUE(text.startsWith(QStringLiteral("Tool failed: Invalid app action: voice tool '") + QLatin1String(name) +
                                  QStringLiteral("' is not offered in this session.")))
          << text.toStdString();
    }
    connection->close();
  }
}

// Takes the gate and the text by value, so both live in the coroutine frame and survive the
// handler that created them. The shared state of the copies lets the test release the answer
// later.
QCoro::Task<std::expected<QString, QString>> heldAnswer(OrvantaTest::Gate gate, QString text) {
  co_await gate;
  co_return text;
}

// Delegations of a live session run one at a time. A newer one asks the running one to stop, waits
// until it has really returned, and then starts; the answer of the replaced one is not sent.
TEST_F(RealtimeConnection, ANewerDelegationStopsAndWaitsForTheOneItReplacedWhoseAnswerIsDropped) {
  XAIRealtimeVoiceConnection::Dependencies dependencies;
  dependencies.selection = AIRealtimeVoiceSelection::openAILive;
  dependencies.clock = clock;
  QStringList asked;
  QList<std::stop_token> stops;
  OrvantaTest::Gate first;
  // A plain function rather than a coroutine: it records the question and the stop token at once
  // and hands back a task. The first question gets the closed gate, later ones a gate that is
  // already open.
  dependencies.liveDelegation = [&](QString transcript, std::stop_token stop) {
    asked.append(transcript);
    stops.append(stop);
    OrvantaTest::Gate ready;
    ready.open();
    return heldAnswer(asked.size() == 1 ? first : ready, QStringLiteral("answer %1").arg(asked.size()));
  };
  auto live = XAIRealtimeVoiceConnection::make(std::move(dependencies));
  auto connecting = live->connectWithAPIKey(QStringLiteral("key"), QString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  auto peer = server.latest();
  peer->say(R"({"type":"session.started"})");
  peer->say(R"({"type":"session.delegation.created","delegation":{"target":"client","id":"d1"}})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }, 10'000));
  peer->say(R"({"type":"session.delegation.created","delegation":{"target":"client","id":"d2"}})");
  // The stop token is the signal to the older work. This handler ignores it on purpose and stays
  // at its gate, which makes the waiting visible.
  EXPECT_TRUE(QTest::qWaitFor([&] { return stops[0].stop_requested(); }, 10'000))
      << "the first is withdrawn, so its work ends early";
  QTest::qWait(100);
  EXPECT_EQ(asked.size(), 1) << "the second waits for the first";
  ASSERT_EQ(stops.size(), 1);
  // Lets the first answer return. The second delegation can now start, and as its gate is open it
  // finishes without help.
  first.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->received.size() == 2; }, 10'000));
  QTest::qWait(50);
  EXPECT_EQ(asked.size(), 2);
  // Still two frames after the extra wait: the setup and the reply for d2. "answer 1" was produced
  // but not sent.
  ASSERT_EQ(peer->received.size(), 2);
  EXPECT_EQ(frameJSON(peer->received[1])["delegation_id"], "d2");
  EXPECT_EQ(frameJSON(peer->received[1])["content"], "answer 2");
  live->close();
}

// A session accepts 256 different delegations. Repeating a known id does not count towards that
// number, and one more new id ends the session.
TEST_F(RealtimeConnection, TheTwoHundredFiftySeventhDelegationEndsTheSession) {
  XAIRealtimeVoiceConnection::Dependencies dependencies;
  dependencies.selection = AIRealtimeVoiceSelection::openAILive;
  dependencies.clock = clock;
  dependencies.eventHandler = [this](const XAIRealtimeVoiceEvent& event) { events.append(event); };
  int asked = 0;
  dependencies.liveDelegation = [&](QString, std::stop_token) -> QCoro::Task<std::expected<QString, QString>> {
    ++asked;
    co_return QStringLiteral("ok");
  };
  auto live = XAIRealtimeVoiceConnection::make(std::move(dependencies));
  auto connecting = live->connectWithAPIKey(QStringLiteral("key"), QString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() && !server.latest()->received.isEmpty(); }, 10'000));
  auto peer = server.latest();
  peer->say(R"({"type":"session.started"})");
  const auto announce = [&](int id) {
    peer->say(QStringLiteral(R"({"type":"session.delegation.created","delegation":{"target":"client","id":"d%1"}})")
                  .arg(id));
  };
  for (int id = 1; id <= 256; ++id) announce(id);
  announce(1);  // remembered: runs nothing
  // All 256 handlers must have run, one after another, which is why this wait is longer than the
  // others.
  ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 256; }, 20'000));
  EXPECT_FALSE(kinds().contains(Kind::disconnected));
  announce(257);
  ASSERT_TRUE(QTest::qWaitFor([&] { return kinds().contains(Kind::disconnected); }, 10'000));
  // Checked after the session ended, so it covers both the repeated d1 and the 257th: neither
  // reached the handler.
  EXPECT_EQ(asked, 256);
  live->close();
}

// A reply the socket did not take is followed by the fallback question once.
TEST_F(RealtimeConnection, ADelegationReplyThatFailsToSendGetsTheFallback) {
  XAIRealtimeVoiceConnection::Dependencies dependencies;
  dependencies.selection = AIRealtimeVoiceSelection::openAILive;
  dependencies.clock = clock;
  dependencies.eventHandler = [this](const XAIRealtimeVoiceEvent& event) { events.append(event); };
  dependencies.liveDelegation = [](QString, std::stop_token) -> QCoro::Task<std::expected<QString, QString>> {
    co_return QStringLiteral("done");
  };
  QStringList sent;
  // Takes the outgoing frames in place of the socket and keeps them in order. It refuses the frame
  // that carries the delegation's answer, recognised by the quoted word, and accepts the rest, so
  // the fallback gets through.
  dependencies.eventSender = [&](const QString& text) -> XAIRealtimeVoiceConnection::Result {
    sent.append(text);
    if (text.contains(QLatin1String("\"done\""))) return std::unexpected(QStringLiteral("socket full"));
    return {};
  };
  auto live = XAIRealtimeVoiceConnection::make(std::move(dependencies));
  auto connecting = live->connectWithAPIKey(QStringLiteral("key"), QString());
  // Looks at sent for the setup frame, because that is where outgoing frames show up in this test.
  // The peer is still needed to speak the service's side.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.latest() != nullptr && !sent.isEmpty(); }, 10'000));
  auto peer = server.latest();
  peer->say(R"({"type":"session.started"})");
  peer->say(R"({"type":"session.delegation.created","delegation":{"target":"client","id":"d1"}})");
  // The three frames are the setup, the refused reply, and the fallback for the same delegation.
  // The short wait after it would reveal a fallback sent twice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 3; }, 10'000));
  QTest::qWait(50);
  ASSERT_EQ(sent.size(), 3);
  EXPECT_EQ(frameJSON(sent[1])["content"], "done");
  const AIJSONValue fallback = frameJSON(sent[2]);
  EXPECT_EQ(fallback["delegation_id"], "d1");
  // rfind with position 0 can match just at the start, so a result of 0 means that the text begins
  // with these words.
  EXPECT_EQ(fallback["content"].get<std::string>().rfind("The task could not be completed. Would you like", 0), 0u);
  live->close();
}

}  // namespace
