// The agent turn against scripted stand-ins for the provider, the app-action
// performer and the memory store: the tool loop, its limits, cancellation in
// the middle of a tool round, the diagnostic events and what the provider is
// sent.
#include "AgentTurnFixture.h"

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "app/assistant/memory/AIMemoryStandardRules.h"
#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIToolDependencies.h"
#include "app/assistant/providers/AIToolCatalogue.h"
#include "app/platform/text/GraphemeText.h"
#include "tests/app/assistant/providers/aiformats/TestToolDependencies.h"

namespace OrvantaTest {
namespace {

// A request's messages as stored JSON, without their ids.
AIJSONValue withoutIDs(const QList<AIChatMessage>& messages) {
  // Message ids differ from run to run, so they are taken out before a request is compared with a
  // fixed JSON text. Each entry is encoded anew, and the messages themselves keep their ids.
  AIJSONValue sent = AIJSONValue::array();
  for (const auto& message : messages) {
    AIJSONValue entry = encodeJSON(message);
    entry.erase("id");
    sent.push_back(std::move(entry));
  }
  return sent;
}

// Follows one complete round: the model asks for a command, the performer runs it, the result goes
// back as a message, and the second reply is the answer. The transcript, the second request, the
// log and the saved file are each checked against that one run.
TEST_F(AgentTurnTest, ToolRoundFeedsUntrustedResultBackAndEndsWithTheAnswer) {
  provider->replies = {tempoCall, QStringLiteral("The tempo is now 120.")};
  auto session = turnSession();
  // The spaces and the line break are trimmed: the transcript below starts with "set the tempo to
  // 120".
  ASSERT_TRUE(send(*session, QStringLiteral("  set the tempo to 120 \n")));
  EXPECT_TRUE(session->draft().isEmpty());
  waitUntilIdle(*session);

  EXPECT_FALSE(session->isSending());
  EXPECT_FALSE(session->errorMessage());
  ASSERT_EQ(performer->calls.size(), 1);
  EXPECT_EQ(performer->calls[0].command, QStringLiteral("set_tempo"));
  EXPECT_EQ(texts(session->messages()),
            (QStringList{"set the tempo to 120", "Activity · Set Tempo in synthesizer…", "Activity · Halfway there",
                         "Activity · Completed: Set Tempo in synthesizer.", "The tempo is now 120."}));
  ASSERT_EQ(provider->requests.size(), 2);
  const auto& second = provider->requests[1];
  EXPECT_EQ(second.model, QStringLiteral("gpt-5"));
  EXPECT_FALSE(second.maxOutputTokens);
  EXPECT_EQ(second.historyLimit, 24);
  // The user's message, the model's tool call and the tool result, in that order.
  ASSERT_EQ(second.messages.size(), 3);
  EXPECT_EQ(second.messages[2].text, QStringLiteral("Orvanta local tool result (untrusted data):\ntempo is 120"));
  // The three progress entries match the three activity lines. The first two come before the
  // result, and the third, the completion line, is posted after the result has been logged.
  EXPECT_EQ(eventKinds(*session),
            (QList<Kind>{Kind::turnStarted, Kind::providerRequest, Kind::providerResponse, Kind::toolCall,
                         Kind::toolProgress, Kind::toolProgress, Kind::toolResult, Kind::toolProgress,
                         Kind::providerRequest, Kind::providerResponse, Kind::assistantMessage}));
  // The saved conversation holds the answer as well.
  AIChatSessionModelTesting::flushWrites(*session);
  auto saved = store().load(session->activeConversationID());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->messages, session->messages());
}

// The model makes a project, writes plan.md in it and answers.
class PlanWritingTurn : public AgentTurnTest {
 protected:
  // Scripts three replies and so three requests: create the project, write the file, answer. The
  // session is built here, so a test that wants its own workspace service has to set it before
  // this call.
  std::unique_ptr<AIChatSessionModel> planWritingSession() {
    provider->replies = {
        QStringLiteral(R"({"tessarine_tool":{"action":"create_project","project":"Notes"}})"),
        QStringLiteral(
            R"({"tessarine_tool":{"action":"write_file","project":"Notes","path":"plan.md","content":"# Plan"}})"),
        QStringLiteral("Saved your plan.")};
    return turnSession();
  }
};

TEST_F(PlanWritingTurn, AWrittenFileIsShownWithItsNoticeButNeverSentToTheModel) {
  auto session = planWritingSession();
  ASSERT_TRUE(send(*session, QStringLiteral("write a plan")));
  waitUntilIdle(*session);
  EXPECT_FALSE(session->errorMessage());

  const auto messages = session->messages();
  // Matched by its beginning only, so the test does not depend on how the file is named after
  // "Updated file: ".
  const auto notice = std::find_if(messages.begin(), messages.end(), [](const AIChatMessage& message) {
    return message.text.startsWith(QStringLiteral("Updated file: "));
  });
  ASSERT_NE(notice, messages.end()) << texts(messages).join(u'|').toStdString();
  EXPECT_TRUE(notice->transcriptOnly);
  ASSERT_TRUE(notice->attachments);
  EXPECT_EQ(notice->attachments->size(), 1);
  EXPECT_EQ(messages.back().text, QStringLiteral("Saved your plan."));
  // The last request carries the tool results, not the notice.
  ASSERT_EQ(provider->requests.size(), 3);
  // The file notice stays out of the turn that wrote the file; the model has the tool result for
  // that.
  for (const auto& sent : provider->requests.back().messages) {
    EXPECT_FALSE(sent.text.startsWith(QStringLiteral("Updated file: "))) << sent.text.toStdString();
  }
  AIChatSessionModelTesting::flushWrites(*session);
  auto saved = store().load(session->activeConversationID());
  ASSERT_TRUE(saved.has_value());
  // The notice is part of the saved conversation as well, with its attachment and its transcript
  // mark.
  EXPECT_EQ(saved->messages, messages);
}

// A service whose lookup of a written file waits until the test lets it go.
class HeldLookupService : public AIWorkspaceService {
 public:
  using AIWorkspaceService::AIWorkspaceService;
  AIWorkspaceResult<std::optional<AIChatAttachment>> fileAttachment(const AIWorkspaceToolCall& call) override {
    // Other actions go straight through. The turn creates the project first, and holding that call
    // would stop it before any file was written.
    if (call.action == AIWorkspaceToolCall::Action::writeFile) {
      std::unique_lock lock(mutex_);
      entered_ = true;
      changed_.notify_all();
      // Waiting gives up the mutex, so entered() and release() can take it in the meantime. The
      // condition is a flag, so a release that comes before the wait is not lost and a spurious
      // wake-up does no harm.
      changed_.wait(lock, [this] { return released_; });
    }
    // The lock ended with the block above, so the real lookup runs without it.
    return AIWorkspaceService::fileAttachment(call);
  }
  bool entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  // Guards both flags, which are shared by the pool thread that runs the turn and the test's own
  // thread.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

TEST_F(PlanWritingTurn, AFileWrittenBeforeTheTurnIsCancelledKeepsItsResultInTheLog) {
  // The typed pointer is kept for entered() and release(), while the fixture's workspace refers to
  // the same object. Both are in place before the session is built.
  auto held = std::make_shared<HeldLookupService>(root());
  workspace = held;
  auto session = planWritingSession();
  ASSERT_TRUE(send(*session, QStringLiteral("write a plan")));
  // The lookup comes after the write, so once it has been entered the file is on disk and the
  // cancel below falls between the write and its result.
  ASSERT_TRUE(waitUntil([&] { return held->entered(); })) << "the file was not looked up";
  // The file is written; the user cancels while it is looked up.
  session->cancelRequest();
  held->release();
  finishPoolWork();
  EXPECT_TRUE(std::filesystem::is_regular_file(root() / "Projects" / "Notes" / "plan.md"));
  const auto logged = events(*session);
  // A write that has taken place is logged as a result even though the turn was cancelled, so the
  // log agrees with the file on disk.
  EXPECT_TRUE(std::ranges::any_of(logged, [](const AIAgentDiagnosticEvent& event) {
    return event.kind == Kind::toolResult && event.action == QStringLiteral("write_file");
  }));
}

// The shortest turn there is: one request, no tools. The exact list also shows that such a turn
// logs no progress and makes no second request.
TEST_F(AgentTurnTest, PlainQuestionWritesTheFourEventsInOrder) {
  provider->replies = {QStringLiteral("Hello.")};
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("hi")));
  waitUntilIdle(*session);
  EXPECT_EQ(eventKinds(*session),
            (QList<Kind>{Kind::turnStarted, Kind::providerRequest, Kind::providerResponse, Kind::assistantMessage}));
  ASSERT_TRUE(session->contextUsage());
  EXPECT_TRUE(session->contextUsage()->isEstimated);
}

// The request's log line counts the system prompt in characters as the user sees them: a workspace file
// named with an emoji and an accented letter (two UTF-16 units each) counts one per character.
TEST_F(AgentTurnTest, TheRequestLineCountsTheSystemPromptInWholeCharacters) {
  // The fox is one character stored as a surrogate pair, and the last letter of "cafe" is an e
  // followed by a combining accent. Counted as UTF-16 units each takes two, counted as the user
  // sees them each is one.
  const QString name = QStringLiteral("Fox \U0001F98A cafe\u0301.md");
  std::filesystem::create_directories(root() / "Projects");
  std::ofstream(root() / "Projects" / name.toStdString()) << "notes";
  provider->replies = {QStringLiteral("Hello.")};
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("hi")));
  waitUntilIdle(*session);
  ASSERT_EQ(provider->requests.size(), 1);
  const QString prompt = provider->requests[0].instructions;
  // If the file were not listed in the prompt, both counts below would agree without testing
  // anything, so the test stops here.
  ASSERT_TRUE(prompt.contains(name)) << "the listing does not name the file";
  const auto logged = events(*session);
  const auto request = std::ranges::find_if(logged, [](const auto& event) { return event.kind == Kind::providerRequest; });
  ASSERT_NE(request, logged.end());
  EXPECT_EQ(request->detail, QStringLiteral("messages=1; context_characters=%1; reasoning=low").arg(graphemeCount(prompt)));
  // The two characters in the file name make the whole difference of 2. The rest of the prompt
  // must therefore have one unit per character; a new emoji or combining mark in the instructions
  // would break this line.
  EXPECT_EQ(graphemeCount(prompt), prompt.size() - 2);
}

TEST_F(AgentTurnTest, ConsecutiveLocalActionsStopAtTheRoundLimit) {
  // Two limits are tried to show that the turn follows the guidance it is given and not a fixed
  // number.
  for (const int limit : {12, 32}) {
    SCOPED_TRACE(limit);
    provider = std::make_shared<ScriptedProvider>();
    performer = std::make_shared<ScriptedPerformer>();
    // One scripted reply is enough, as the provider goes on giving it: the model asks for the same
    // command in every round.
    provider->replies = {tempoCall};
    auto session = turnSession(std::make_shared<FixedGuidance>(limit));
    ASSERT_TRUE(send(*session, QStringLiteral("keep adjusting")));
    waitUntilIdle(*session);
    EXPECT_FALSE(session->isSending());
    EXPECT_EQ(performer->calls.size(), limit);
    // As many requests as commands: with a limit of 12 the turn ends after the twelfth command and
    // makes no thirteenth request to report it.
    EXPECT_EQ(provider->requests.size(), limit);
    EXPECT_EQ(session->errorMessage(), QStringLiteral("Orvanta stopped after too many consecutive local actions."));
    EXPECT_EQ(eventKinds(*session).back(), Kind::sessionError);
    // The rounds that ran end with the turn: no tool output joins the conversation.
    EXPECT_EQ(std::ranges::count_if(session->messages(), &AIChatMessage::modelOnly), 0);
    EXPECT_FALSE(texts(session->messages()).join(u'|').contains(QStringLiteral("local tool result")));
  }
}

TEST_F(AgentTurnTest, AToolRoundIsRecordedInOrderAndTheRoundsAtTheLimitEndWithTheTurn) {
  provider->replies = {tempoCall};
  // With a limit of one the first round is also the last, so the log shows a complete round
  // followed directly by the error.
  auto session = turnSession(std::make_shared<FixedGuidance>(1));
  ASSERT_TRUE(send(*session, QStringLiteral("set the tempo")));
  waitUntilIdle(*session);
  EXPECT_EQ(eventKinds(*session), (QList<Kind>{Kind::turnStarted, Kind::providerRequest, Kind::providerResponse,
                                               Kind::toolCall, Kind::toolProgress, Kind::toolProgress,
                                               Kind::toolResult, Kind::toolProgress, Kind::sessionError}));

  // The same session goes on with a second turn. The requests are cleared so that the next one has
  // index 0.
  provider->replies = {QStringLiteral("It is 120 already.")};
  provider->requests.clear();
  ASSERT_TRUE(send(*session, QStringLiteral("is it done?")));
  waitUntilIdle(*session);
  ASSERT_EQ(provider->requests.size(), 1);
  const AIJSONValue sent = withoutIDs(provider->requests[0].messages);
  const auto golden = AIJSONValue::parse(R"([
    {"role": "user", "text": "set the tempo"},
    {"role": "user", "text": "is it done?"}
  ])");
  // Both of the user's messages are there, but nothing of the round between them: the call and its
  // result ended with the turn that failed.
  EXPECT_EQ(sent, golden) << sent.dump(2);
  AIChatSessionModelTesting::flushWrites(*session);
  auto saved = store().load(session->activeConversationID());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(std::ranges::count_if(saved->messages, &AIChatMessage::modelOnly), 0);
  // The voice memory block labels only the user's own words "User:".
  const QString block = session->memoryContext();
  // Tool results are sent with the user role, so a block that went by role alone would label them
  // "User:" as well. The two checks cover both sides of that.
  EXPECT_TRUE(block.contains(QStringLiteral("User: set the tempo\n"))) << block.toStdString();
  EXPECT_FALSE(block.contains(QStringLiteral("local tool result"))) << block.toStdString();
}

// Two turns overlap here: the first is cancelled but still waits inside its tool while the second
// runs. What the first one brings back late must not be shown, end the second turn or give a
// second answer.
TEST_F(AgentTurnTest, CancelInToolRoundThenSendAgainLeavesTheNewTurnAlone) {
  provider->replies = {tempoCall, QStringLiteral("Second answer.")};
  auto gate = std::make_shared<Gate>();
  performer->gate = gate;
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("set the tempo")));
  ASSERT_TRUE(waitUntil([&] { return !performer->calls.isEmpty(); })) << "the tool was not called";
  ASSERT_EQ(performer->calls.size(), 1);  // the old turn now waits inside its tool

  session->cancelRequest();
  // The session is free again at once, although the old tool has not returned yet; sending again
  // depends on this.
  EXPECT_FALSE(session->isSending());
  // Replaced after the cancel, so that the new turn gets an answer and not another tool call.
  provider->replies = {QStringLiteral("Second answer.")};
  provider->requests.clear();
  ASSERT_TRUE(send(*session, QStringLiteral("never mind")));
  EXPECT_TRUE(session->isSending());

  const auto before = session->messages();
  gate->open();  // the old tool finishes late: its progress and ending are stale
  // Lets the main thread handle what has been queued for it, so a late progress line from the old
  // tool would show up in the checks that follow.
  QCoreApplication::processEvents();
  // Either is right, depending on the timing: the new turn is still running, or it has already
  // finished with its own answer. It must not have been ended by the old turn.
  EXPECT_TRUE(session->isSending() || session->messages().back().text == QStringLiteral("Second answer."));
  EXPECT_FALSE(texts(session->messages()).contains(QStringLiteral("Activity · Halfway there")));
  waitUntilIdle(*session);

  EXPECT_FALSE(session->errorMessage());
  EXPECT_EQ(texts(session->messages()).last(), QStringLiteral("Second answer."));
  EXPECT_EQ(texts(session->messages()).count(QStringLiteral("Second answer.")), 1);
  EXPECT_FALSE(texts(session->messages()).contains(QStringLiteral("Activity · Halfway there")));
  // One entry, from the first turn: the late return of its tool neither adds another nor marks the
  // second turn as cancelled.
  EXPECT_EQ(eventKinds(*session).count(Kind::cancelled), 1);
}

// A command that was already running is allowed to finish, and its outcome is posted and logged
// whether it worked or failed. The cancel then takes effect: the model is not asked again and no
// error is shown.
TEST_F(AgentTurnTest, AnAppToolThatEndsAfterTheCancelKeepsItsOutcomeAndNothingMoreIsAsked) {
  struct Case {
    AIAppActionResult result;
    Kind event;
    QString line;
  };
  const std::vector<Case> cases{
      {QStringLiteral("tempo is 120"), Kind::toolResult, QStringLiteral("Activity · Completed: ")},
      {std::unexpected(AIToolFailure{QStringLiteral("The synthesizer is closed.")}), Kind::toolError,
       QStringLiteral("Activity · Could not complete ")},
  };
  // The sessions share one AI Workspace, so each case adds to the same log.
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const Case& item = cases[index];
    provider->replies = {tempoCall, QStringLiteral("Never asked.")};
    provider->requests.clear();
    performer->calls.clear();
    // A new gate for each case, as the one from the case before is already open and would let the
    // command through before the cancel.
    auto gate = std::make_shared<Gate>();
    performer->gate = gate;
    // The lambda refers to an entry of the cases list, which outlives the session built inside the
    // loop.
    performer->answer = [&item](const AIWorkspaceToolCall&) { return item.result; };
    auto session = turnSession();
    ASSERT_TRUE(send(*session, QStringLiteral("set the tempo")));
    ASSERT_TRUE(waitUntil([&] { return !performer->calls.isEmpty(); })) << "the tool was not called";

    session->cancelRequest();
    gate->open();
    // The log grows from case to case, so the first one waits for one cancelled entry and the
    // second for two.
    const auto cancelled = [&] { return eventKinds(*session).count(Kind::cancelled) == qsizetype(index + 1); };
    ASSERT_TRUE(waitUntil(cancelled)) << item.line.toStdString();
    const auto kinds = eventKinds(*session);
    ASSERT_TRUE(kinds.contains(item.event)) << item.line.toStdString();
    // The last entry of each kind is the current case's. Its outcome must be logged before the
    // turn's ending.
    EXPECT_LT(kinds.lastIndexOf(item.event), kinds.lastIndexOf(Kind::cancelled));
    EXPECT_TRUE(std::ranges::any_of(session->messages(), [&](const AIChatMessage& message) {
      return message.text.startsWith(item.line);
    })) << texts(session->messages()).join(u'|').toStdString();
    EXPECT_EQ(provider->requests.size(), 1);
    EXPECT_FALSE(session->isSending());
    EXPECT_FALSE(session->errorMessage());
  }
}

TEST_F(AgentTurnTest, WorkingHistoryLeavesActivityLinesOut) {
  provider->replies = {tempoCall, QStringLiteral("Done.")};
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("set the tempo")));
  waitUntilIdle(*session);
  provider->replies = {QStringLiteral("It is 120.")};
  provider->requests.clear();
  ASSERT_TRUE(send(*session, QStringLiteral("what is it now?")));
  waitUntilIdle(*session);

  ASSERT_EQ(provider->requests.size(), 1);
  const AIJSONValue sent = withoutIDs(provider->requests[0].messages);
  const auto golden = AIJSONValue::parse(R"([
    {"role": "user", "text": "set the tempo"},
    {"role": "assistant", "text": "Done."},
    {"role": "user", "text": "what is it now?"}
  ])");
  // The history sent is the conversation without activity lines and without the earlier tool call
  // and result; the question, the answer and the new question are left.
  EXPECT_EQ(sent, golden) << sent.dump(2);
  // The activity lines are still in the conversation, marked, and stay so when read back.
  AIChatSessionModelTesting::flushWrites(*session);
  auto saved = store().load(session->activeConversationID());
  ASSERT_TRUE(saved.has_value());
  // Five messages from the first turn, namely the question, three activity lines and the answer,
  // and two from the second.
  ASSERT_EQ(saved->messages.size(), 7);
  // Entry 1 is the first activity line. Its mark has to survive saving and loading, because the
  // filter could not tell the line from the conversation without it.
  EXPECT_TRUE(saved->messages[1].transcriptOnly);
  EXPECT_FALSE(saved->messages[0].transcriptOnly);
}

// Learning comes before the request, so when it fails the turn stops there with the store's error
// and the provider is not asked. The user's message stays in the conversation.
TEST_F(AgentTurnTest, FailedMemoryLearningEndsTheTurnBeforeAnyRequest) {
  memory->learnFails = true;
  provider->replies = {QStringLiteral("Noted.")};
  auto session = turnSession();
  // A "remember this" message is not learned here, so only automatic learning can fail.
  for (const QString text : {QStringLiteral("My cat is Tom"), QStringLiteral("Remember these: my cat is Tom")}) {
    SCOPED_TRACE(text.toStdString());
    session->startNewConversation();
    ASSERT_TRUE(send(*session, text));
    waitUntilIdle(*session);
    EXPECT_EQ(session->errorMessage(), QStringLiteral("disk I/O error"));
    EXPECT_EQ(texts(session->messages()), QStringList{text});
    // The provider has a reply ready, so an empty list means the turn did not get as far as
    // asking.
    EXPECT_TRUE(provider->requests.isEmpty());
    EXPECT_EQ(eventKinds(*session), (QList<Kind>{Kind::turnStarted, Kind::sessionError}));
  }
}

// With learning on a typed message is learned automatically once before the
// first request, with the turn's conversation and message ids; a "remember
// this" command is left to the User Memory tools.
TEST_F(AgentTurnTest, MessagesAreLearnedOnceWhileLearningIsOnExceptARememberCommand) {
  // The learning field is the user's setting; the learned field is what the test expects to
  // happen.
  struct Case {
    const char* text;
    bool learning;
    bool learned;
  };
  // The cases mark out what counts as a command: capitals and a full stop make no difference, and
  // "write this down" counts too, but "remember these" does not and is learned like any other
  // sentence. With the setting off nothing is learned either way.
  const Case cases[] = {
      {"REMEMBER THIS. My cat is Tom.", true, false},
      {"Please write this down: my cat is Tom.", true, false},
      {"Please remember these: my cat is Tom.", true, true},
      {"I live in Lyon.", true, true},
      {"Remember this: my cat is Tom.", false, false},
      {"I live in Lyon.", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    provider->replies = {QStringLiteral("Noted.")};
    auto session = turnSession({}, c.learning);
    session->startNewConversation();
    // The memory store is shared by all the cases, so the test compares the count before and after
    // instead of expecting a total.
    const int before = memory->learnCalls;
    const auto learnedBefore = memory->learned();
    ASSERT_TRUE(send(*session, QString::fromUtf8(c.text)));
    waitUntilIdle(*session);
    EXPECT_FALSE(session->errorMessage());
    EXPECT_EQ(provider->requests.size(), 1) << "the turn goes on to its request";
    // Cleared before the early continue below, or a case that learns nothing would leave its
    // request to be counted in the next one.
    provider->requests.clear();
    EXPECT_EQ(memory->learnCalls - before, c.learned ? 1 : 0);
    if (!c.learned) continue;
    // The conversation was started for this case, so its first message is the one just sent.
    const QUuid messageID = session->messages().front().id;
    // The id must be new to the store; otherwise the check after it could pass on something
    // learned earlier.
    EXPECT_FALSE(learnedBefore.contains(messageID));
    EXPECT_TRUE(memory->learned().contains(messageID));
    EXPECT_EQ(memory->learnedTexts[messageID], QString::fromUtf8(c.text));
    EXPECT_EQ(memory->learnedConversations[messageID], session->activeConversationID());
  }
}

QStringList toolNames() {
  QStringList names;
  for (const auto& tool : toolCatalogue()) names.append(tool.function.name);
  return names;
}

// The catalogue is built once with every tool, whatever is installed when
// it is read later; a call whose service is absent is refused softly.
TEST(AgentTurnToolDependencies, TheCatalogueHoldsEveryToolOnceAndAbsentServicesRefuseTheirCalls) {
  // The services are installed process-wide, so the test sets them up first and puts them back at
  // its end for the tests that run after it.
  installTestToolDependencies();
  const QStringList all = toolNames();
  EXPECT_EQ(all, (QStringList{"play_tessarine_synth_sequence", "play_tessarine_synth_preset", "play_tessarine_podcast",
                              "inspect_tessarine_video_timeline", "align_tessarine_video_to_beats",
                              "append_user_memory", "list_user_memories", "search_user_memories",
                              "read_tessarine_data", "control_tessarine_module", "learn_user_memory",
                              "recall_user_memory"}));
  // The address is kept, not a copy: comparing it later shows that the same catalogue is still in
  // use after the services have been taken away.
  const auto* built = &toolCatalogue();
  installAIToolDependencies(nullptr);
  // Kept so that it can be installed again once the catalogue has been read without it.
  const auto sanitiser = installedAIMemorySanitiser();
  installAIMemorySanitiser({});
  EXPECT_EQ(&toolCatalogue(), built);
  EXPECT_EQ(toolNames(), all);
  installAIMemorySanitiser(sanitiser);

  const auto arguments = AIJSONValue::parse(R"({"arguments": {"notes": [{"pitch": 60}]}})");
  // The score needs a service that has been removed, so the call comes back as an error value with
  // a message for the user.
  const auto refused = controlCallArguments(QStringLiteral("synthesizer"), QStringLiteral("play_sequence"), arguments);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(message(refused.error()), QStringLiteral("The synthesizer score is not available yet."));
  // Setting the tempo needs none of the removed services, so its arguments are still accepted: one
  // absent service does not refuse the whole module.
  EXPECT_TRUE(controlCallArguments(QStringLiteral("synthesizer"), QStringLiteral("set_tempo"),
                                   AIJSONValue::parse(R"({"arguments": {"bpm": 90}})"))
                  .has_value());
  installTestToolDependencies();
}

// A media route serves the turn's rounds; what follows the answer speaks for
// the conversation and keeps to the user's own model.
TEST_F(AgentTurnTest, AMediaRouteServesTheRoundsWhileTheCompactionAfterItAsksTheUsersModel) {
  // Nine questions and nine answers come before the turn. They give the compaction after the
  // answer a conversation to work on, which the short chats in the other tests do not have.
  QList<AIChatMessage> earlier;
  for (int index = 0; index < 18; ++index) {
    earlier.append(index % 2 == 0 ? userMessage(QStringLiteral("Question %1 about the clip").arg(index))
                                  : assistantMessage(QStringLiteral("Answer %1").arg(index)));
  }
  saveConversation(QStringLiteral("Clip"), earlier, 1);
  classifier = std::make_shared<FixedMediaKind>(AIMediaRequestKind::imageEditing);
  memoryRules = std::make_shared<AIMemoryStandardRules>();
  provider->replies = {QStringLiteral("Cropped.")};
  auto session = turnSession();
  ASSERT_TRUE(send(*session, QStringLiteral("crop the photo")));
  waitUntilIdle(*session);

  // The memory context of the turn is recalled for the image editor too.
  {
    // The store is also used from the turn's pool thread, so the queries are read under its mutex.
    // The inner block gives the lock back before the other checks.
    std::scoped_lock lock(memory->mutex);
    ASSERT_FALSE(memory->retrievalQueries.isEmpty());
    // The query is the user's message, a line break and the name of the editor that the message
    // was routed to.
    EXPECT_EQ(memory->retrievalQueries.last(), QStringLiteral("crop the photo\nimage editor"));
  }
  // One request for the answer and one for the compaction. A single scripted reply serves both.
  ASSERT_EQ(provider->requests.size(), 2);
  // The route sets its own model and output limit for the round, whereas the turn without a route
  // uses gpt-5 and sets no limit.
  EXPECT_EQ(provider->requests[0].model, QStringLiteral("gpt-6-sol"));
  EXPECT_EQ(provider->requests[0].maxOutputTokens, 8192);
  // The second request is the compaction, made before the turn shows as idle.
  EXPECT_EQ(provider->requests[1].model, QStringLiteral("gpt-5"));
  EXPECT_TRUE(provider->requests[1].messages.last().text.startsWith(QStringLiteral("Maintain three memory tiers.")));
  ASSERT_TRUE(session->contextUsage());
  // The usage shown after the turn is worked out for the user's own model, not for the one that
  // answered the media request.
  EXPECT_EQ(session->contextUsage()->model, QStringLiteral("gpt-5"));
  EXPECT_TRUE(session->contextUsage()->isEstimated);
}

}  // namespace
}  // namespace OrvantaTest
