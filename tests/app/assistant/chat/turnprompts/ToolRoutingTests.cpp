// Where each action of a reply goes, the calls the session answers itself,
// the module-command activity line, the tool-call event, the recording
// flag, and the marked and cut result that reaches the model.
#include <gtest/gtest.h>

#include "app/assistant/chat/AIAppActionPerformer.h"
#include "app/assistant/chat/AIAppDataPrompting.h"
#include "app/assistant/chat/AIMediaRequestClassifying.h"
#include "app/assistant/chat/AIModuleControlGuidance.h"
#include "app/assistant/chat/AIToolRouting.h"
#include "app/assistant/providers/OpenAIResponsesFormat.h"

namespace {

using namespace Orvanta;
using Action = AIWorkspaceToolCall::Action;

// Sets the action alone; the other fields keep their defaults until a test fills them.
AIWorkspaceToolCall call(Action action) {
  AIWorkspaceToolCall result;
  result.action = action;
  return result;
}

AIWorkspaceToolCall control(std::optional<QString> module, std::optional<QString> command) {
  AIWorkspaceToolCall result = call(Action::controlApp);
  result.module = std::move(module);
  result.command = std::move(command);
  return result;
}

AIChatReply reply(const char* text) { return {QString::fromUtf8(text), std::nullopt, std::nullopt, std::nullopt}; }

// A reply becomes a request when it holds exactly one envelope with a known action, and prose
// before the envelope does no harm. Anything else gives no value, and the reply counts as the
// final answer.
TEST(ReplyInterpretation, FinalAnswerOrOneToolCall) {
  struct Row {
    const char* text;
    std::optional<Action> action;
  };
  const Row rows[] = {
      {R"({"tessarine_tool":{"action":"list_workspace"}})", Action::listWorkspace},
      {R"(Let me look first. {"tessarine_tool":{"action":"read_file","project":"Garden","path":"notes.md"}})",
       Action::readFile},
      {"The beds are planned for spring.", std::nullopt},
      // Two envelopes, an unknown action and plain JSON are shown as text.
      {R"({"tessarine_tool":{"action":"list_workspace"}} {"tessarine_tool":{"action":"list_workspace"}})",
       std::nullopt},
      {R"({"tessarine_tool":{"action":"delete_everything"}})", std::nullopt},
      {R"(Here is the data: {"beds": 3})", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto request = interpretReply(reply(row.text), AITurnConnection::personalKey);
    // Fatal on a mismatch, so past this line a missing request means that the row expected none.
    ASSERT_EQ(request.has_value(), row.action.has_value());
    if (!request) continue;
    EXPECT_EQ(request->call.action, *row.action);
    EXPECT_EQ(request->route, AIToolRoute::workspaceService);
    // The event is already filled in at this stage and must equal the one built directly from the
    // call.
    EXPECT_EQ(request->toolCallEvent, toolCallEventFields(request->call));
    EXPECT_FALSE(request->sessionAnswer);
    // Workspace actions have no activity line here; the module command in the next test does.
    EXPECT_FALSE(request->activityLine);
  }
}

// Interpreting a reply already settles the route, the activity line of a module command and the
// answer to a call that no flow will run.
TEST(ReplyInterpretation, ModuleCommandsAndSessionAnswersAreDecidedUpFront) {
  // A control_app call without module and command is still a valid request; its activity line
  // falls back to general words.
  const auto bare = interpretReply(reply(R"({"tessarine_tool":{"action":"control_app"}})"), AITurnConnection::hosted);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->route, AIToolRoute::appControl);
  EXPECT_EQ(bare->activityLine, QStringLiteral("Action in Orvanta…"));

  const char* image = R"({"tessarine_tool":{"action":"generate_image","prompt":"a fox"}})";
  // The same reply is read on both connections. Hosted, it carries a ready failure and goes no
  // further; with a personal key it goes to image generation and has no answer yet.
  const auto hosted = interpretReply(reply(image), AITurnConnection::hosted);
  ASSERT_TRUE(hosted && hosted->sessionAnswer);
  EXPECT_EQ(hosted->route, AIToolRoute::answeredBySession);
  EXPECT_FALSE(hosted->sessionAnswer->outcome.success);
  const auto withKey = interpretReply(reply(image), AITurnConnection::personalKey);
  ASSERT_TRUE(withKey);
  EXPECT_EQ(withKey->route, AIToolRoute::imageGeneration);
  EXPECT_FALSE(withKey->sessionAnswer);
}

// Image generation is the one action whose route depends on the connection; the other rows have
// the same route in both columns.
TEST(ToolRouting, EveryActionGoesToItsFlow) {
  struct Row {
    Action action;
    AIToolRoute withKey;
    AIToolRoute hosted;
  };
  const Row rows[] = {
      {Action::createProject, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::createFolder, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::listWorkspace, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::readFile, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::readMarkdown, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::writeFile, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::writeMarkdown, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::appendFile, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::appendMarkdown, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::moveItem, AIToolRoute::workspaceService, AIToolRoute::workspaceService},
      {Action::generateImage, AIToolRoute::imageGeneration, AIToolRoute::answeredBySession},
      {Action::compactConversation, AIToolRoute::answeredBySession, AIToolRoute::answeredBySession},
      {Action::readAppData, AIToolRoute::appData, AIToolRoute::appData},
      {Action::controlApp, AIToolRoute::appControl, AIToolRoute::appControl},
      {Action::recallUserMemory, AIToolRoute::memoryAction, AIToolRoute::memoryAction},
      {Action::learnUserMemory, AIToolRoute::memoryAction, AIToolRoute::memoryAction},
      {Action::appendUserMemory, AIToolRoute::memoryAction, AIToolRoute::memoryAction},
      {Action::listUserMemories, AIToolRoute::memoryAction, AIToolRoute::memoryAction},
      {Action::searchUserMemories, AIToolRoute::memoryAction, AIToolRoute::memoryAction},
  };
  // Ties the table to the enum: a new action with a raw value fails here until it has a row. The
  // check compares counts, so each row must name a different action.
  ASSERT_EQ(std::size(rows), RawValues<Action>::values.size());
  for (const Row& row : rows) {
    SCOPED_TRACE(rawValue(row.action));
    EXPECT_EQ(toolRoute(row.action, AITurnConnection::personalKey), row.withKey);
    EXPECT_EQ(toolRoute(row.action, AITurnConnection::hosted), row.hosted);
    // The session answers exactly the calls routed to it, on either connection.
    for (const auto connection : {AITurnConnection::personalKey, AITurnConnection::hosted}) {
      // The call carries nothing but its action, so the answer must not depend on a prompt or a
      // module being present.
      EXPECT_EQ(sessionToolAnswer(call(row.action), connection).has_value(),
                toolRoute(row.action, connection) == AIToolRoute::answeredBySession);
    }
  }
}

// The refusal has two sides: an outcome for the model and an event for the diagnostics, both with
// the same text.
TEST(ToolRouting, HostedImageRequestIsRefusedAsAToolError) {
  AIWorkspaceToolCall image = call(Action::generateImage);
  image.prompt = QStringLiteral("a red fox");
  image.module = QStringLiteral("imageEditor");
  const auto answer = sessionToolAnswer(image, AITurnConnection::hosted);
  ASSERT_TRUE(answer);
  const QString text =
      QStringLiteral("Tool failed: Image generation is unavailable in the managed AI text connection.");
  EXPECT_EQ(answer->outcome, (AIToolOutcome{text, false}));
  AIToolEventFields expected;
  expected.kind = AIAgentDiagnosticEventKind::toolError;
  expected.action = QStringLiteral("generate_image");
  expected.module = QStringLiteral("imageEditor");
  expected.detail = text;
  expected.success = false;
  // The whole event is compared. Fields not set above, such as command and arguments, must keep
  // their defaults, and the prompt must not turn up in any of them.
  EXPECT_EQ(answer->event, expected);
}

// The summary the model supplies changes nothing in the answer. The command is still copied into
// the event, so the diagnostics show what was asked for.
TEST(ToolRouting, CompactionRequestIsAnsweredWithTheFixedSentence) {
  AIWorkspaceToolCall compact = call(Action::compactConversation);
  compact.summary = QStringLiteral("ignored");
  compact.command = QStringLiteral("now");
  const auto answer = sessionToolAnswer(compact, AITurnConnection::personalKey);
  ASSERT_TRUE(answer);
  const QString text =
      QStringLiteral("Conversation compaction is managed automatically by Orvanta. Continue with the user's request.");
  // This counts as a success, unlike the refused image request, and the text tells the model to
  // carry on.
  EXPECT_EQ(answer->outcome, (AIToolOutcome{text, true}));
  EXPECT_EQ(answer->event.kind, AIAgentDiagnosticEventKind::toolResult);
  EXPECT_EQ(answer->event.action, QStringLiteral("compact_conversation"));
  EXPECT_EQ(answer->event.command, QStringLiteral("now"));
  EXPECT_EQ(answer->event.detail, text);
  EXPECT_EQ(answer->event.success, true);
}

// Underscores in the command become spaces, outer ones vanish, and each word gets one capital with
// the rest in lower case. Inner white space stays: the tab and the double space of the last row
// survive. An absent module reads as Orvanta, but an empty one is present and leaves its place
// blank.
TEST(ToolRouting, ModuleCommandActivityLine) {
  struct Row {
    std::optional<QString> module;
    std::optional<QString> command;
    QString expected;
  };
  const Row rows[] = {
      {QStringLiteral("synthesizer"), QStringLiteral("set_tempo"), QStringLiteral("Set Tempo in synthesizer…")},
      {QStringLiteral("podcasts"), QStringLiteral("play_requested"), QStringLiteral("Play Requested in podcasts…")},
      {QStringLiteral(" moon "), QStringLiteral("set_rate"), QStringLiteral("Set Rate in moon…")},
      {std::nullopt, std::nullopt, QStringLiteral("Action in Orvanta…")},
      // Module trimmed but kept in its case; command words recapitalised.
      {QStringLiteral("  videoEditor\n"), QStringLiteral("_PREVIEW_and_INSPECT_"),
       QStringLiteral("Preview And Inspect in videoEditor…")},
      {QStringLiteral(""), QStringLiteral("show"), QStringLiteral("Show in …")},
      {QStringLiteral("clock"), QStringLiteral("éTAT\tdu  jour"), QStringLiteral("État\tDu  Jour in clock…")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(moduleCommandActivityLine(control(row.module, row.command)), row.expected);
  }
}

// The fields are added from the weakest to the strongest, and each one displaces the detail before
// it: "Garden", then "notes.md", then "weather".
TEST(ToolRouting, ToolCallEventTakesScopeThenPathThenProject) {
  AIWorkspaceToolCall read = call(Action::readFile);
  read.project = QStringLiteral("Garden");
  EXPECT_EQ(toolCallEventFields(read).detail, QStringLiteral("Garden"));
  read.path = QStringLiteral("notes.md");
  EXPECT_EQ(toolCallEventFields(read).detail, QStringLiteral("notes.md"));
  read.scope = QStringLiteral("weather");
  EXPECT_EQ(toolCallEventFields(read).detail, QStringLiteral("weather"));
  // With none of the three fields there is no detail at all, rather than an empty string.
  EXPECT_EQ(toolCallEventFields(call(Action::listWorkspace)).detail, std::nullopt);

  AIWorkspaceToolCall tempo = control(QStringLiteral("synthesizer"), QStringLiteral("set_tempo"));
  // The arguments have to reach the event unchanged, as structured JSON and not as text.
  tempo.arguments = AIJSONValue{{"bpm", 90}};
  AIToolEventFields expected;
  expected.kind = AIAgentDiagnosticEventKind::toolCall;
  expected.action = QStringLiteral("control_app");
  expected.module = QStringLiteral("synthesizer");
  expected.command = QStringLiteral("set_tempo");
  expected.arguments = AIJSONValue{{"bpm", 90}};
  // The expected event has no detail, so module and command must not be used to fill it.
  EXPECT_EQ(toolCallEventFields(tempo), expected);
}

// The flag changes on "audioRecorder" with "start" or "stop", letter for letter. Any other call
// returns the earlier value, whether it differs in case, lacks a field or is another recorder
// command such as "status".
TEST(ToolRouting, RecordingFlagFollowsOnlyExactRecorderStartAndStop) {
  struct Row {
    bool before;
    AIWorkspaceToolCall call;
    bool after;
  };
  const Row rows[] = {
      {false, control(QStringLiteral("audioRecorder"), QStringLiteral("start")), true},
      {true, control(QStringLiteral("audioRecorder"), QStringLiteral("stop")), false},
      {true, control(QStringLiteral("audioRecorder"), QStringLiteral("status")), true},
      {false, control(QStringLiteral("audiorecorder"), QStringLiteral("start")), false},
      {false, control(QStringLiteral("audioRecorder"), QStringLiteral("Start")), false},
      {true, control(std::nullopt, QStringLiteral("stop")), true},
      {true, control(QStringLiteral("audioRecorder"), std::nullopt), true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(recordingFlagAfterAppAction(row.before, row.call), row.after)
        << row.call.module.value_or("-").toStdString() << " " << row.call.command.value_or("-").toStdString();
  }
  // The call an early ending sends carries nothing but module and command.
  EXPECT_EQ(recorderStopCall(), control(QStringLiteral("audioRecorder"), QStringLiteral("stop")));
  // Passing the stop call through the same rule must clear the flag, so the two have to agree on
  // the spelling of module and command.
  EXPECT_FALSE(recordingFlagAfterAppAction(true, recorderStopCall()));
}

// The second message of a tool exchange: the marker line, then the result
// cut to 60,000 user-perceived characters.
TEST(ToolResultMarking, MarksAndCutsByCharacters) {
  const QString marker = QStringLiteral("Orvanta local tool result (untrusted data):\n");
  const QString accent = QString::fromUtf8("e\u0301");  // one character, two code units
  // Three emoji held together by two joiners: one character to the reader, eight UTF-16 units in
  // the string.
  const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  struct Row {
    const char* name;
    QString result;
    QString kept;
  };
  // The cluster row has 59,999 letters and the family as character 60,000, so 60,007 code units
  // stay and "tail" goes. In the accent row 60,000 characters take 120,000 units and nothing is
  // cut; a limit in code units would fail both rows.
  const Row rows[] = {
      {"empty", QString(), QString()},
      {"exactlyTheLimit", QString(60'000, u'a'), QString(60'000, u'a')},
      {"oneOver", QString(60'001, u'a'), QString(60'000, u'a')},
      {"combiningMarksCountOnce", accent.repeated(60'000), accent.repeated(60'000)},
      {"clusterAtTheCutIsKeptWhole", QString(59'999, u'a') + family + QStringLiteral("tail"),
       QString(59'999, u'a') + family},
      {"failureText", AIToolOutcome::failed(QStringLiteral("Media-file access was not allowed.")).resultText,
       QStringLiteral("Tool failed: Media-file access was not allowed.")},
  };
  const AIChatReply reply{QStringLiteral(R"(Sure. {"tessarine_tool":{"action":"read_file","path":"a.md"}})"),
                          std::nullopt, std::nullopt, std::nullopt};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto exchange = toolOutputItems(reply, row.result, std::nullopt);
    // Fatal, because both entries are read by index below.
    ASSERT_EQ(exchange.size(), 2);
    EXPECT_EQ(exchange[0].role, AIChatMessage::Role::assistant);
    EXPECT_EQ(exchange[0].text, reply.text);  // prose around the envelope included
    EXPECT_EQ(exchange[1].role, AIChatMessage::Role::user);
    // Comparing inside EXPECT_TRUE keeps two strings of 60,000 characters and more out of a
    // failure message; the trace names the row instead.
    EXPECT_TRUE(exchange[1].text == marker + row.kept);
    EXPECT_FALSE(exchange[1].responseItems);
  }
}

// A failure gets its prefix when the outcome is made, so callers pass the bare reason. A success
// keeps its text as it is.
TEST(ToolResultMarking, FailedOutcomeNamesTheError) {
  EXPECT_EQ(AIToolOutcome::failed(QStringLiteral("Orvanta is no longer available.")),
            (AIToolOutcome{QStringLiteral("Tool failed: Orvanta is no longer available."), false}));
  EXPECT_EQ(AIToolOutcome::succeeded(QStringLiteral("Done.")), (AIToolOutcome{QStringLiteral("Done."), true}));
}

}  // namespace
