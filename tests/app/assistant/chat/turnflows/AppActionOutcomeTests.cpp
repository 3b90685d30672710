/*
 * Pins how the result of an app or memory action becomes a turn outcome: an answer for the model,
 * activity lines for the chat and one diagnostic event. The tests build the calls by hand and pass
 * in a ready-made result or failure, so no app module runs. The recording flag is passed by
 * reference and keeps its value between calls, so the order of calls matters in the test that
 * follows it.
 */
#include <QStringList>

#include <gtest/gtest.h>

#include "app/assistant/chat/AITurnAppActionOutcome.h"
#include "tests/app/assistant/chat/turnflows/TurnFlowFixture.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;
using Action = AIWorkspaceToolCall::Action;

AIWorkspaceToolCall call(Action action, std::optional<QString> module, std::optional<QString> command) {
  AIWorkspaceToolCall made;
  made.action = action;
  made.module = std::move(module);
  made.command = std::move(command);
  return made;
}

TEST(AppActionOutcome, CompletionAndFailureLines) {
  // A missing module reads as "Orvanta" and a missing command as "Action". Command names are split
  // at underscores and capitalised, so import_authorized becomes "Import Authorized". The
  // readAppData row expects no line.
  const struct {
    AIWorkspaceToolCall call;
    AIAppActionResult result;
    QStringList lines;
    AIToolOutcome outcome;
  } cases[] = {
      {call(Action::controlApp, "videoEditor", "import_authorized"), QString("done"),
       {"Completed: Import Authorized in videoEditor."}, AIToolOutcome::succeeded("done")},
      {call(Action::controlApp, std::nullopt, "play"), QString("ok"), {"Completed: Play in Orvanta."},
       AIToolOutcome::succeeded("ok")},
      {call(Action::controlApp, "synthesizer", std::nullopt), std::unexpected(AIToolFailure{"busy"}),
       {"Could not complete Action in synthesizer: busy"}, AIToolOutcome::failed("busy")},
      {call(Action::readAppData, std::nullopt, std::nullopt), QString("data"), {}, AIToolOutcome::succeeded("data")},
  };
  for (const auto& c : cases) {
    bool recording = false;
    const AITurnFlowOutcome flow = appActionOutcome(c.call, c.result, recording);
    EXPECT_EQ(flow.activityLines, c.lines);
    EXPECT_EQ(flow.outcome, c.outcome);
    ASSERT_EQ(flow.events.size(), 1);
    EXPECT_EQ(flow.events.front().success, c.outcome.success);
    // The event keeps the bare result or error text, without the wording of the activity line.
    EXPECT_EQ(flow.events.front().detail, c.result ? *c.result : c.result.error().description);
  }
}

TEST(AppActionOutcome, RecordingFlagFollowsOnlySuccessfulRecorderCommands) {
  bool recording = false;
  appActionOutcome(call(Action::controlApp, "audioRecorder", "start"), QString("rec"), recording);
  EXPECT_TRUE(recording);
  // A failed stop leaves the flag set, since nothing confirmed that recording ended.
  appActionOutcome(call(Action::controlApp, "audioRecorder", "stop"), std::unexpected(AIToolFailure{"x"}), recording);
  EXPECT_TRUE(recording);
  memoryActionOutcome(call(Action::learnUserMemory, std::nullopt, std::nullopt), QString("ok"));
  // Module names are compared with case, so this successful stop does not clear the flag.
  appActionOutcome(call(Action::controlApp, "audiorecorder", "stop"), QString("ok"), recording);
  EXPECT_TRUE(recording);
  appActionOutcome(call(Action::controlApp, "audioRecorder", "stop"), QString("saved"), recording);
  EXPECT_FALSE(recording);
}

// A memory failure reaches the model and the log but adds no line to the chat.
TEST(MemoryActionOutcome, NoActivityLines) {
  const AITurnFlowOutcome failed =
      memoryActionOutcome(call(Action::recallUserMemory, std::nullopt, std::nullopt), std::unexpected(AIToolFailure{"no store"}));
  EXPECT_EQ(failed.outcome, AIToolOutcome::failed("no store"));
  EXPECT_TRUE(failed.activityLines.isEmpty());
  ASSERT_EQ(failed.events.size(), 1);
  EXPECT_EQ(failed.events.front().kind, AIAgentDiagnosticEventKind::toolError);
  EXPECT_EQ(failed.events.front().action, "recall_user_memory");
}

}  // namespace
}  // namespace OrvantaTest
