// The flows a turn runs between its requests: generated images, inspection
// pictures, completion lines, the memory actions, the recording the
// assistant started, the media-file permission before the first request,
// and all of it over the hosted relay.
#include <algorithm>
#include <fstream>

#include "AgentTurnFixture.h"
#include "app/assistant/workspace/AIConversationCompaction.h"

namespace OrvantaTest {
namespace {

// Every tool result that goes back to the model is expected to start with this heading, so the
// tests write a result as this prefix plus the tool's own text. The answer to the media-file
// permission has a heading of its own, spelled out in the import test.
const QString resultPrefix = QStringLiteral("Orvanta local tool result (untrusted data):\n");

// Writes the reply a model gives when it wants a module command run. Both names are put in as they
// are, without JSON escaping, so they must hold no quotes or backslashes. The two-argument form of
// arg() fills both places in one pass, so a "%2" inside the module name would stay as text.
QString controlCall(const QString& module, const QString& command) {
  return QStringLiteral(R"({"tessarine_tool":{"action":"control_app","module":"%1","command":"%2"}})")
      .arg(module, command);
}

const QString inspectCall = controlCall(QStringLiteral("imageEditor"), QStringLiteral("inspect"));
const QString imageCall =
    QStringLiteral(R"({"tessarine_tool":{"action":"generate_image","prompt":"a red fox in snow"}})");

// Adds the set-ups that several flows share. The helpers that change the provider or the performer
// have to run before the message is sent, because the turn works on pool threads from then on.
class AgentTurnFlowTest : public AgentTurnTest {
 protected:
  // The inspect command answers with a marker line naming a JPEG it saved.
  void inspectorSavesPicture() {
    // The marker line below names this same path relative to the workspace root, so the folder and
    // file name must stay the same in both places.
    const auto picture = root() / "Inspections" / "look.jpg";
    std::filesystem::create_directories(picture.parent_path());
    // Thirteen leading bytes and 64 zeros make a file of 77 bytes. Writing it by size rather than
    // as a C string keeps the zeros in.
    const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A464946000101") + QByteArray(64, '\0');
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a command can name it.
    std::ofstream(picture, std::ios::binary).write(jpeg.constData(), jpeg.size());
    // Other commands answer "done", which the relay test expects as the result of its tempo
    // command.
    performer->answer = [](const AIWorkspaceToolCall& call) -> AIAppActionResult {
      if (call.command == u"inspect") return QStringLiteral("Inspected.\nTESSARINE_VISUAL_ATTACHMENT:Inspections/look.jpg");
      return QStringLiteral("done");
    };
  }

  // The turn starts a recording, then its next request waits at the
  // returned gate; `answersAfterStop`: that request answers even when the
  // turn was cancelled meanwhile.
  std::shared_ptr<Gate> recordThenHoldTheNextRequest(AIChatSessionModel& session, bool answersAfterStop = false) {
    // The second reply is given out only if the held request answers despite the cancel; its text
    // says that it must not turn up in the chat.
    provider->replies = {controlCall(QStringLiteral("audioRecorder"), QStringLiteral("start")),
                         QStringLiteral("never seen")};
    auto gate = std::make_shared<Gate>();
    provider->gate = gate;
    // Counted from zero: request 0 passes so that its reply can start the recorder, and request 1
    // waits at the gate.
    provider->gateAt = 1;
    provider->answersAfterStop = answersAfterStop;
    // The checks here are EXPECT and not ASSERT, since a fatal assertion cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(send(session, QStringLiteral("record me")));
    // A request is recorded before it waits at the gate, so a count of two means that the turn is
    // now held and the test can cancel it at a known point.
    EXPECT_TRUE(waitUntil([&] { return provider->requests.size() >= 2; })) << "the second request was not made";
    EXPECT_EQ(provider->requests.size(), 2);
    return gate;
  }

  // Opens the gate and lets the turn end: the recorder's stop is the second call.
  void releaseAndAwaitTheStop(Gate& gate) {
    // The gate opens first because the recorder's stop is sent after the held request has ended;
    // waiting for it with the gate closed would run into the timeout.
    gate.open();
    EXPECT_TRUE(waitUntil([&] { return performer->calls.size() >= 2; })) << "the recorder was not stopped";
    finishPoolWork();  // the rest of the turn, and a further call it would make
    // Guards the index below. A failure leaves this helper only, and the calling test goes on with
    // its own checks.
    ASSERT_EQ(performer->calls.size(), 2);
    EXPECT_EQ(performer->calls[1], recorderStopCall());
  }

  // Returns the first message whose whole text is equal, or null when there is none. The pointer
  // leads into the list passed in and is good only as long as that list's data lives, so callers
  // check it for null and use it at once.
  static const AIChatMessage* find(const QList<AIChatMessage>& messages, const QString& text) {
    for (const auto& message : messages) {
      if (message.text == text) return &message;
    }
    return nullptr;
  }
};

TEST_F(AgentTurnFlowTest, GeneratedImageIsShownAndSavedWhileTheModelLearnsOnlyWhere) {
  provider->replies = {imageCall, QStringLiteral("Here is your fox.")};
  // The spaces and the line break around the sentence are there to show trimming: the result
  // expected further down ends with the bare sentence.
  images->revisedPrompt = QStringLiteral("  A red fox standing in fresh snow \n");
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("draw a fox")));
  waitUntilIdle(*session);
  EXPECT_FALSE(session->errorMessage());

  EXPECT_EQ(images->prompts, QStringList{QStringLiteral("a red fox in snow")});
  EXPECT_TRUE(std::filesystem::is_regular_file(root() / "Generated Images" / "generated-image.png"));
  // The notice is a message of its own, apart from the tool result. It carries the picture for the
  // chat, while the result carries only the path and the revised prompt.
  const AIChatMessage* notice = find(session->messages(), QStringLiteral("Generated image: generated-image.png"));
  ASSERT_NE(notice, nullptr) << texts(session->messages()).join(u'|').toStdString();
  EXPECT_TRUE(notice->transcriptOnly);
  ASSERT_TRUE(notice->attachments);
  EXPECT_EQ(notice->attachments->at(0).relativePath, QStringLiteral("Generated Images/generated-image.png"));

  ASSERT_EQ(provider->requests.size(), 2);
  const auto& sent = provider->requests[1].messages;
  // The model reads the path relative to the workspace root and gets no attachment, so it learns
  // where the picture is but does not see it.
  EXPECT_EQ(sent.back().text, resultPrefix + QStringLiteral("Generated and saved Generated Images/generated-image.png. "
                                                            "Provider-revised prompt: A red fox standing in fresh snow"));
  EXPECT_FALSE(sent.back().attachments);
  // Within the same turn the notice stays out of the request, as the tool result already tells the
  // model about the picture. A later turn does get it, as
  // LaterTurnsSeeEarlierNoticesButNoActivityLines shows.
  for (const auto& message : sent) EXPECT_NE(message.text, notice->text);
  // Entries 0 to 3 are the turn's start, the request, its response and the tool call. Image
  // generation logs no progress in between, so the result is entry 4, where a module command would
  // have its first progress entry.
  EXPECT_EQ(events(*session)[4].action, QStringLiteral("generate_image"));
  EXPECT_EQ(events(*session)[4].kind, Kind::toolResult);
}

// One saved picture ends up in two messages: a sheet in the chat that is not marked as model
// input, and a tool result that is. The test checks the two marks separately, since mixing them up
// would either hide the picture from the model or send it twice.
TEST_F(AgentTurnFlowTest, InspectionPictureGoesToTheVisionModelAndItsSheetToTheChat) {
  inspectorSavesPicture();
  provider->replies = {inspectCall, QStringLiteral("The image looks balanced.")};
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("how does my picture look?")));
  waitUntilIdle(*session);
  EXPECT_FALSE(session->errorMessage());

  // The whole transcript is compared, so the order counts too: the sheet comes after the command's
  // completion line and before the line that says the picture is being sent.
  EXPECT_EQ(texts(session->messages()),
            (QStringList{"how does my picture look?", "Activity · Inspect in imageEditor…", "Activity · Halfway there",
                         "Activity · Completed: Inspect in imageEditor.", "Image Editor inspection",
                         "Activity · Sending the approved inspection image to the vision model…",
                         "The image looks balanced."}));
  // Entry 4 of the list above, the "Image Editor inspection" line.
  const AIChatMessage& sheet = session->messages()[4];
  EXPECT_TRUE(sheet.transcriptOnly);
  ASSERT_TRUE(sheet.attachments);
  // Compared with true instead of being expected false, so a mark that was not set at all passes
  // as well.
  EXPECT_NE(sheet.attachments->at(0).modelInput, true);

  ASSERT_EQ(provider->requests.size(), 2);
  const AIChatMessage& result = provider->requests[1].messages.back();
  // The marker line is cut from the command's answer. The model gets "Inspected." as text and the
  // file it named as an attachment.
  EXPECT_EQ(result.text, resultPrefix + QStringLiteral("Inspected."));
  ASSERT_TRUE(result.attachments);
  ASSERT_EQ(result.attachments->size(), 1);
  EXPECT_EQ(result.attachments->at(0).modelInput, true);
  EXPECT_EQ(result.attachments->at(0).relativePath, QStringLiteral("Inspections/look.jpg"));
}

// A later turn's working history keeps the first turn's notices (what the model made is part of what it
// knows) and leaves only the activity lines out; the estimate after the answer counts the conversation
// as shown, activity lines included.
TEST_F(AgentTurnFlowTest, LaterTurnsSeeEarlierNoticesButNoActivityLines) {
  // The first turn uses three replies, for the tempo, the image and the answer, and the second
  // turn uses the fourth. Request 3, counted from zero, is therefore the second turn's only
  // request.
  provider->replies = {tempoCall, imageCall, QStringLiteral("Here is your fox."), QStringLiteral("It is a red fox.")};
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("draw a fox")));
  waitUntilIdle(*session);
  ASSERT_TRUE(send(*session, QStringLiteral("what did you draw?")));
  waitUntilIdle(*session);
  ASSERT_EQ(provider->requests.size(), 4);

  // The list is exact, so it also shows that the first turn's tool calls and tool results are gone
  // from the history; of its work the notice and the answer remain.
  const QStringList sent = texts(provider->requests[3].messages);
  EXPECT_EQ(sent, (QStringList{"draw a fox", "Generated image: generated-image.png", "Here is your fox.",
                               "what did you draw?"}));
  // Makes sure that there were activity lines to leave out. Without them in the session, the
  // comparison above would prove nothing about the filter.
  EXPECT_TRUE(std::ranges::any_of(session->messages(), [](const AIChatMessage& message) {
    return message.text.startsWith(QStringLiteral("Activity \u00b7 "));
  })) << texts(session->messages()).join(u'|').toStdString();
  ASSERT_TRUE(session->contextUsage());
  EXPECT_EQ(session->contextUsage()->usedTokens, AIConversationCompaction::estimatedTokens(session->messages()));
}

// A command the user stopped that answers after the user opened a new conversation: its outcome is
// logged, and neither its completion line nor the rest of the turn lands in the new conversation.
TEST_F(AgentTurnFlowTest, ACancelledCommandsOutcomeLineStaysOutOfTheNewConversation) {
  provider->replies = {tempoCall, QStringLiteral("Never asked.")};
  // The gate holds the command inside the performer, so the cancel and the switch below both take
  // place while it is still running.
  auto gate = std::make_shared<Gate>();
  performer->gate = gate;
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("set the tempo")));
  ASSERT_TRUE(waitUntil([&] { return !performer->calls.isEmpty(); })) << "the tool was not called";
  // Kept before the cancel so that the switch can be proved. If the id stayed the same, the empty
  // list checked below would belong to the wrong conversation.
  const QUuid turnConversation = session->activeConversationID();
  session->cancelRequest();
  session->startNewConversation();
  ASSERT_NE(session->activeConversationID(), turnConversation);
  // Opened after both the cancel and the switch: the answer has to come back when another
  // conversation is the active one.
  gate->open();
  finishPoolWork();

  EXPECT_TRUE(session->messages().isEmpty()) << texts(session->messages()).join(u'|').toStdString();
  // A save may still be waiting to be written, so the writes are flushed before the store is read.
  AIChatSessionModelTesting::flushWrites(*session);
  // A conversation without messages need not be in the store yet. Nothing to load is as good as an
  // empty one here, so a failed load is passed over.
  if (auto opened = store().load(session->activeConversationID())) {
    EXPECT_TRUE(opened->messages.isEmpty()) << texts(opened->messages).join(u'|').toStdString();
  }
  // Reading the log is repeated until the outcome turns up; a read that fails counts as "not yet"
  // and is tried again.
  EXPECT_TRUE(waitUntil([&] {
    const auto logged = session->diagnosticStore().events(std::nullopt);
    return logged && std::ranges::any_of(*logged, [](const auto& event) { return event.kind == Kind::toolResult; });
  })) << "the outcome was not logged";
  EXPECT_EQ(provider->requests.size(), 1);
}

// An inspection rendered after the user stopped the turn is still shown, before the turn ends as
// cancelled; nothing says the picture goes to the model, since no further request is made.
TEST_F(AgentTurnFlowTest, AnInspectionFinishedAfterACancelStillShowsItsSheet) {
  inspectorSavesPicture();
  provider->replies = {inspectCall, QStringLiteral("Never asked.")};
  // Holds the inspection until the cancel has been made, so the picture is certain to arrive at a
  // turn that has already been stopped.
  auto gate = std::make_shared<Gate>();
  performer->gate = gate;
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("how does my picture look?")));
  ASSERT_TRUE(waitUntil([&] { return !performer->calls.isEmpty(); })) << "the inspection was not asked for";
  session->cancelRequest();
  gate->open();
  // The cancelled entry marks the end of the turn, so everything the turn posts before ending is
  // in the session after this wait.
  ASSERT_TRUE(waitUntil([&] { return eventKinds(*session).contains(Kind::cancelled); })) << "the turn did not end";
  finishPoolWork();

  const QStringList shown = texts(session->messages());
  EXPECT_TRUE(shown.contains(QStringLiteral("Image Editor inspection"))) << shown.join(u'|').toStdString();
  // The line from the uncancelled run, "Sending the approved inspection image to the vision
  // model…", would be untrue here, as the request count below stays at one.
  EXPECT_FALSE(std::ranges::any_of(shown, [](const QString& line) { return line.contains(u"vision model"); }))
      << shown.join(u'|').toStdString();
  EXPECT_EQ(provider->requests.size(), 1);
  EXPECT_FALSE(session->isSending());
  EXPECT_FALSE(session->errorMessage());
  AIChatSessionModelTesting::flushWrites(*session);
  auto saved = store().load(session->activeConversationID());
  ASSERT_TRUE(saved.has_value());
  // Comparing whole messages shows that the late sheet was saved along with its attachment and
  // marks, and not just drawn in the chat.
  EXPECT_EQ(saved->messages, session->messages());
}

// A command that fails is not an error of the turn. The failure is posted as an activity line,
// handed to the model as "Tool failed: " plus its text, and followed by a second request so that
// the model can explain it.
TEST_F(AgentTurnFlowTest, FailedModuleCommandIsReportedAndTheTurnGoesOn) {
  provider->replies = {tempoCall, QStringLiteral("That tempo is out of range.")};
  // The command fails whatever its arguments are, so the 900 in the user's message plays no part
  // in the outcome.
  performer->answer = [](const AIWorkspaceToolCall&) -> AIAppActionResult {
    return std::unexpected(AIToolFailure{QStringLiteral("Tempo must be between 20 and 300.")});
  };
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("set the tempo to 900")));
  waitUntilIdle(*session);

  EXPECT_FALSE(session->errorMessage());
  EXPECT_TRUE(texts(session->messages())
                  .contains(QStringLiteral(
                      "Activity · Could not complete Set Tempo in synthesizer: Tempo must be between 20 and 300.")));
  ASSERT_EQ(provider->requests.size(), 2);
  EXPECT_EQ(provider->requests[1].messages.back().text,
            resultPrefix + QStringLiteral("Tool failed: Tempo must be between 20 and 300."));
  EXPECT_TRUE(eventKinds(*session).contains(Kind::toolError));
}

// Covers the refusals while learning is off and an empty list while it is on. A refusal is a
// normal tool result for the model and is logged as toolResult, not toolError.
TEST_F(AgentTurnFlowTest, MemoryActionsAnswerTheModelWithoutActivityLines) {
  struct Case {
    bool learning;
    QString call;
    QString result;
    Kind kind;
  };
  const Case cases[] = {
      {false, QStringLiteral(R"({"tessarine_tool":{"action":"learn_user_memory","arguments":{"kind":"profile","key":"name","value":"Ada"}}})"),
       QStringLiteral("Local learning is disabled. No memory was saved."), Kind::toolResult},
      {false, QStringLiteral(R"({"tessarine_tool":{"action":"recall_user_memory","query":"name"}})"),
       QStringLiteral("Local learning is disabled. Learned memory was not accessed."), Kind::toolResult},
      {true, QStringLiteral(R"({"tessarine_tool":{"action":"list_user_memories"}})"),
       QStringLiteral("User Memory.md contains no matching entries."), Kind::toolResult},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.toStdString());
    // Replaced before the session is built, so that the session takes the new provider and the
    // request count starts from zero in each case.
    provider = std::make_shared<ScriptedProvider>();
    provider->replies = {c.call, QStringLiteral("Okay.")};
    auto session = turnSession({}, c.learning);
    session->startNewConversation();  // the folder keeps the earlier cases' conversations
    ASSERT_TRUE(send(*session, QStringLiteral("what do you know about me")));
    waitUntilIdle(*session);
    EXPECT_FALSE(session->errorMessage());
    ASSERT_EQ(provider->requests.size(), 2);
    EXPECT_EQ(provider->requests[1].messages.back().text, resultPrefix + c.result);
    // Question and answer are the whole transcript. A module command would have left its start,
    // progress and completion lines between them.
    EXPECT_EQ(texts(session->messages()), (QStringList{"what do you know about me", "Okay."}));
    EXPECT_TRUE(eventKinds(*session).contains(c.kind));
  }
}

// An early ending is logged first; only the recording stop's lines follow it.
void expectOnlyTheStopAfter(const QList<Kind>& kinds, Kind ending) {
  // The last such entry is taken because sessions over one workspace share their log, and an
  // earlier turn may have ended in the same way.
  const qsizetype at = kinds.lastIndexOf(ending);
  ASSERT_GE(at, 0);
  const auto after = kinds.mid(at + 1);
  // An empty rest would satisfy the count below as 0 == 0, so the stop's own lines are required to
  // be there first.
  EXPECT_FALSE(after.isEmpty());
  // As many progress entries as entries means that nothing else follows. With the ending at index
  // 7 of 10 entries, two are left and both must be toolProgress.
  EXPECT_EQ(after.count(Kind::toolProgress), after.size());
}

// Runs three turns one after the other: one that ends at the round limit, one that is answered
// normally, and one whose recorder stop fails.
TEST_F(AgentTurnFlowTest, RecordingTheAssistantStartedIsStoppedWhenTheTurnEndsEarly) {
  provider->replies = {controlCall(QStringLiteral("audioRecorder"), QStringLiteral("start")), tempoCall};
  // A limit of two rounds is used up by the recorder's start and the tempo command, so the turn
  // ends early while the recording is still running.
  auto session = turnSession(std::make_shared<FixedGuidance>(2));
  ASSERT_TRUE(send(*session, QStringLiteral("record me and keep the tempo moving")));
  waitUntilIdle(*session);

  // Start, tempo and stop. The third call comes from the turn itself, as no scripted reply asks
  // for it.
  ASSERT_EQ(performer->calls.size(), 3);
  EXPECT_EQ(performer->calls[2], recorderStopCall());
  const QStringList lines = texts(session->messages());
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.mid(lines.size() - 2),
            (QStringList{"Activity · Halfway there",
                         "Activity · Stopped and saved the AI-started recording after the task ended early."}));
  EXPECT_EQ(session->errorMessage(), QStringLiteral("Orvanta stopped after too many consecutive local actions."));
  expectOnlyTheStopAfter(eventKinds(*session), Kind::sessionError);

  // Started and then answered normally: the recording keeps running.
  provider = std::make_shared<ScriptedProvider>();
  // A new performer brings back the standard answers and an empty list of calls, so the single
  // call counted below is this turn's start command.
  performer = std::make_shared<ScriptedPerformer>();
  provider->replies = {controlCall(QStringLiteral("audioRecorder"), QStringLiteral("start")),
                       QStringLiteral("Recording.")};
  auto second = turnSession();
  ASSERT_TRUE(send(*second, QStringLiteral("record me")));
  waitUntilIdle(*second);
  EXPECT_EQ(performer->calls.size(), 1);
  EXPECT_EQ(texts(second->messages()).last(), QStringLiteral("Recording."));

  // A stop that fails posts no line, and never one of a saved recording.
  provider = std::make_shared<ScriptedProvider>();
  performer = std::make_shared<ScriptedPerformer>();
  // Only the stop fails, so the turn itself runs just as the first one did, up to the round limit.
  performer->answer = [](const AIWorkspaceToolCall& call) -> AIAppActionResult {
    if (call.command == QStringLiteral("stop")) return std::unexpected(AIToolFailure{QStringLiteral("The recorder is busy.")});
    return QStringLiteral("Recording started.");
  };
  provider->replies = {controlCall(QStringLiteral("audioRecorder"), QStringLiteral("start")), tempoCall};
  auto third = turnSession(std::make_shared<FixedGuidance>(2));
  third->startNewConversation();  // the folder keeps the earlier turns' conversation
  ASSERT_TRUE(send(*third, QStringLiteral("record me and keep the tempo moving")));
  waitUntilIdle(*third);
  ASSERT_EQ(performer->calls.size(), 3);
  EXPECT_EQ(performer->calls[2], recorderStopCall());
  // This must be the third turn's conversation alone: the first turn did post the line about a
  // saved recording, which would break the next check.
  const QStringList failed = texts(third->messages());
  EXPECT_FALSE(failed.contains(
      QStringLiteral("Activity · Stopped and saved the AI-started recording after the task ended early.")));
  EXPECT_FALSE(std::ranges::any_of(failed, [](const QString& line) { return line.contains(u"recorder is busy"); }))
      << failed.join(u'|').toStdString();
}

TEST_F(AgentTurnFlowTest, CancelDuringTheNextRequestStillStopsTheRecordingWithoutAnErrorLine) {
  auto session = turnSession();
  const auto gate = recordThenHoldTheNextRequest(*session);
  session->cancelRequest();
  // The held request comes back as failed here, since answersAfterStop was left off. That early
  // ending is what makes the turn send the recorder's stop.
  releaseAndAwaitTheStop(*gate);

  EXPECT_EQ(texts(session->messages()).last(),
            QStringLiteral("Activity · Stopped and saved the AI-started recording after the task ended early."));
  EXPECT_FALSE(session->errorMessage());
  EXPECT_FALSE(session->isSending());
  // The stopped request fails as a cancelled request: logged as the error it is.
  expectOnlyTheStopAfter(eventKinds(*session), Kind::sessionError);
  const auto logged = events(*session);
  // Searches by the kind member and gives the first sessionError, so the detail checked below is
  // that of the stopped request.
  const auto failure = std::ranges::find(logged, Kind::sessionError, &AIAgentDiagnosticEvent::kind);
  ASSERT_NE(failure, logged.end());
  EXPECT_EQ(failure->detail, QStringLiteral("The request was cancelled."));
  // The kind of ending depends on where the cancel falls: during a request it shows as that
  // request's error, while a cancel during a tool is logged as cancelled.
  EXPECT_FALSE(eventKinds(*session).contains(Kind::cancelled));
}

TEST_F(AgentTurnFlowTest, CancelledTurnsRecordingLinesStayOutOfTheConversationSwitchedTo) {
  auto session = turnSession();
  const auto gate = recordThenHoldTheNextRequest(*session);
  const QUuid turnConversation = session->activeConversationID();
  session->cancelRequest();
  // The conversation is switched while the request is still held, so the stop and its lines come
  // after the switch. The stop still has to reach the recorder, but its lines must not appear
  // here.
  session->startNewConversation();
  ASSERT_NE(session->activeConversationID(), turnConversation);
  releaseAndAwaitTheStop(*gate);

  EXPECT_TRUE(session->messages().isEmpty()) << texts(session->messages()).join(u'|').toStdString();
  EXPECT_FALSE(session->errorMessage());
}

// The reply arrives although the turn was cancelled: the recording is
// stopped without a word, and the performer's progress goes nowhere.
TEST_F(AgentTurnFlowTest, LateReplyIsDroppedAndLeavesTheRecordingRunning) {
  auto session = turnSession();
  const auto gate = recordThenHoldTheNextRequest(*session, true);
  // Taken before the cancel. Equality at the end shows that neither the late answer nor any
  // activity or stop line was added.
  const QStringList before = texts(session->messages());
  session->cancelRequest();
  gate->open();
  // The first response was the one that started the recorder, so a second one in the log is the
  // late reply.
  EXPECT_TRUE(waitUntil([&] { return eventKinds(*session).count(Kind::providerResponse) >= 2; }))
      << "the late reply did not arrive";
  finishPoolWork();  // the rest of the turn, and a stop it would send

  EXPECT_EQ(texts(session->messages()), before);
  // The recorder's start is the one call made. A cancelled turn that still gets its reply sends no
  // stop, unlike the turn above whose request fails.
  ASSERT_EQ(performer->calls.size(), 1);
  EXPECT_NE(performer->calls[0], recorderStopCall());
}

// A provider's call of a tool that does not exist, or whose arguments do not fit it, fails the request:
// the turn ends with the mapping's error and nothing is run or handed back to the model.
TEST_F(AgentTurnFlowTest, AToolCallThatCannotBeMappedEndsTheTurnWithItsError) {
  for (const QString& reply : {QStringLiteral("native:open_pod_bay_doors:{}"),
                               QStringLiteral(R"(native:append_user_memory:{"title":"no content"})")}) {
    provider->replies = {reply, QStringLiteral("never asked")};
    // Both passes use the same provider, so its requests are cleared for the count below. The
    // performer needs no reset, as neither pass may call it.
    provider->requests.clear();
    auto session = turnSession();
    ASSERT_TRUE(send(*session, QStringLiteral("open the doors")));
    waitUntilIdle(*session);

    EXPECT_EQ(session->errorMessage(), message(AIClientError(AIChatError::invalidResponse))) << reply.toStdString();
    // The sessions share one AI Workspace: the second opens with the first's conversation.
    EXPECT_EQ(texts(session->messages()).back(), QStringLiteral("open the doors"));
    // Checked over the whole shared conversation, so in the second pass it covers the first pass's
    // messages too.
    EXPECT_FALSE(std::ranges::any_of(session->messages(), [](const AIChatMessage& message) {
      return message.role == AIChatMessage::Role::assistant;
    })) << texts(session->messages()).join(u'|').toStdString();
    EXPECT_EQ(provider->requests.size(), 1);
    EXPECT_TRUE(performer->calls.isEmpty());
    // The failure belongs to the request and not to a tool that ran, so the log ends with
    // sessionError and has no tool error.
    EXPECT_FALSE(eventKinds(*session).contains(Kind::toolError));
    EXPECT_EQ(eventKinds(*session).back(), Kind::sessionError);
  }
}

// The turn asks for media access by itself, on the strength of the user's words and before the
// model is asked. The cases are a grant, a refusal and an answer too long to pass on whole; in all
// three the request to the model still follows.
TEST_F(AgentTurnFlowTest, ImportRequestAsksForTheFileBeforeTheFirstRequest) {
  struct Case {
    AIAppActionResult answer;
    QString modelText;
    std::optional<QString> activityLine;
    QString loggedDetail;  // the diagnostics log never holds a token
  };
  // In the log "Token: 7F3A. File: fox.mov." becomes "Token: [REDACTED] File: fox.mov.", so the
  // full stop after the token goes with it. The model gets the token unchanged.
  const QString granted = QStringLiteral("Media access authorized. Token: 7F3A. File: fox.mov.");
  // Longer than what the model is given: of these 5000 characters it gets the first 4000, while
  // the log entry keeps all 5000.
  const QString longAnswer(5000, u'x');
  const Case cases[] = {
      {granted, granted, std::nullopt, QStringLiteral("Media access authorized. Token: [REDACTED] File: fox.mov.")},
      {std::unexpected(AIToolFailure{QStringLiteral("Media-file access was not allowed.")}),
       QStringLiteral("Tool failed: Media-file access was not allowed."),
       QStringLiteral("Activity · Media-file access was not allowed."), QStringLiteral("Media-file access was not allowed.")},
      {longAnswer, longAnswer.left(4000), std::nullopt, longAnswer},
  };
  for (const Case& c : cases) {
    // Cut to 40 characters so that the long case does not fill the trace.
    SCOPED_TRACE(c.modelText.left(40).toStdString());
    provider = std::make_shared<ScriptedProvider>();
    performer = std::make_shared<ScriptedPerformer>();
    provider->replies = {QStringLiteral("Importing it now.")};
    // The answer is copied into the lambda, so the performer does not depend on the loop's
    // variable.
    performer->answer = [answer = c.answer](const AIWorkspaceToolCall&) { return answer; };
    auto session = turnSession();
    session->startNewConversation();  // the folder keeps the earlier cases' conversations
    ASSERT_TRUE(send(*session, QStringLiteral("Please import the movie from my downloads")));
    waitUntilIdle(*session);

    ASSERT_EQ(performer->calls.size(), 1);
    const AIWorkspaceToolCall& asked = performer->calls[0];
    EXPECT_EQ(asked.module, QStringLiteral("videoEditor"));
    EXPECT_EQ(asked.command, QStringLiteral("authorize_import"));
    // The reason is the user's whole message, and the folder matches the "downloads" named in it.
    // Both sides are parsed JSON, so the line break inside the literal does not matter.
    EXPECT_EQ(asked.arguments, AIJSONValue::parse(R"({"reason":"Please import the movie from my downloads",
                                                      "folder":"downloads"})"));
    ASSERT_EQ(provider->requests.size(), 1);
    // The user's message and the permission result are all that is sent. The result has the user
    // role but a heading that marks it as untrusted data.
    const auto& sent = provider->requests[0].messages;
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].text, QStringLiteral("Please import the movie from my downloads"));
    EXPECT_EQ(sent[1].role, AIChatMessage::Role::user);
    EXPECT_EQ(sent[1].text, QStringLiteral("Orvanta media permission result (untrusted data):\n") + c.modelText);

    QStringList expected{"Please import the movie from my downloads", "Activity · Waiting for media-file permission…",
                         "Activity · Halfway there"};
    // A refusal adds a line with its reason. A grant adds none, which keeps the token out of the
    // chat.
    if (c.activityLine) expected.append(*c.activityLine);
    expected.append(QStringLiteral("Importing it now."));
    EXPECT_EQ(texts(session->messages()), expected);

    // The call is entry 1, ahead of any provider request, and its result is entry 4, with two
    // entries in between.
    const auto recorded = events(*session);
    ASSERT_GE(recorded.size(), 5);
    EXPECT_EQ(recorded[1].kind, Kind::toolCall);
    EXPECT_EQ(recorded[1].provider, QStringLiteral("openAI"));
    ASSERT_TRUE(recorded[1].arguments);
    // Both sides become nlohmann::json, whose objects compare without regard to the order of their
    // keys.
    EXPECT_EQ(nlohmann::json(*recorded[1].arguments), nlohmann::json(*asked.arguments));
    EXPECT_EQ(recorded[4].kind, Kind::permissionResult);
    EXPECT_EQ(recorded[4].success, c.answer.has_value());
    EXPECT_EQ(recorded[4].detail, c.loggedDetail);
  }
}

// The third argument of send() picks the hosted relay. The tool loop stays the same, but the relay
// carries text only: image generation is refused and the inspection picture stays in the chat.
TEST_F(AgentTurnFlowTest, HostedRelayRunsTheToolLoopWithoutImages) {
  inspectorSavesPicture();
  provider->replies = {tempoCall, imageCall, inspectCall, QStringLiteral("All done.")};
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("set the tempo, draw a fox and look at my picture"), true));
  waitUntilIdle(*session);

  EXPECT_FALSE(session->errorMessage());
  EXPECT_TRUE(provider->requests.isEmpty());
  ASSERT_EQ(provider->hostedRequests.size(), 4);
  // The image call is refused before it gets to the image service, which is why no prompt was
  // recorded and no file exists at the end.
  EXPECT_TRUE(images->prompts.isEmpty());
  for (const auto& request : provider->hostedRequests) {
    EXPECT_EQ(request.purpose, QStringLiteral("chat"));
    EXPECT_FALSE(request.workspaceRoot);
  }
  const auto& last = provider->hostedRequests[3].messages;
  // The user's message plus a call and a result for each of three rounds makes 1 + 3 × 2 = 7, so
  // the results are entries 2, 4 and 6.
  ASSERT_EQ(last.size(), 7);
  EXPECT_EQ(last[2].text, resultPrefix + QStringLiteral("done"));
  EXPECT_EQ(last[4].text,
            resultPrefix + QStringLiteral("Tool failed: Image generation is unavailable in the managed AI text connection."));
  // The model is told in words that the sheet exists but cannot be sent to it, in place of the
  // attachment it would get on a direct connection.
  EXPECT_EQ(last[6].text, resultPrefix + QStringLiteral("Inspected. The inspection sheet is visible in chat, but this "
                                                        "managed text connection cannot send image input to the model."));
  EXPECT_FALSE(last[6].attachments);
  EXPECT_NE(find(session->messages(), QStringLiteral("Image Editor inspection")), nullptr);
  EXPECT_EQ(texts(session->messages()).last(), QStringLiteral("All done."));
  EXPECT_FALSE(std::filesystem::exists(root() / "Generated Images" / "generated-image.png"));
}

}  // namespace
}  // namespace OrvantaTest
