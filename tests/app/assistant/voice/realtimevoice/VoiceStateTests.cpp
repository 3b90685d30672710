// The voice model's small state (the transcript buffer, the meters'
// smoothing, the voice light) and the live voice's back end: its answers,
// failures, repeats, step limit and kept actions.
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "app/assistant/voice/LiveVoiceBackend.h"
#include "app/assistant/voice/RealtimeVoiceState.h"
#include "app/assistant/voice/XAIRealtimeVoice.h"
#include "app/support/ManualClock.h"

using namespace Orvanta;

namespace {

TEST(VoiceState, TranscriptBufferSmoothingAndLight) {
  XAIRealtimeTranscriptBuffer buffer{QStringLiteral(" live "), QStringLiteral("pieces"), QString(), QString()};
  EXPECT_EQ(buffer.takeFinalUserText(), QStringLiteral("live"));
  // Taking the text also clears it, so the same words can't be handed on twice. The text comes
  // back trimmed, and one that is only white space counts as none.
  EXPECT_EQ(buffer.takeFinalUserText(), std::nullopt);
  EXPECT_EQ(buffer.takeFinalAssistantText(), QStringLiteral("pieces"));
  buffer.finalAssistant = QStringLiteral(" \n");
  EXPECT_EQ(buffer.takeFinalAssistantText(), std::nullopt);

  // The result has the length of the first list, and 0.5, with no partner in the second, passes
  // unchanged. Rising and falling use different weights: one shared weight would make the results
  // for (0, 1) and (1, 0) add up to 1, but they are 0.8 and 0.64.
  EXPECT_EQ(smoothedLevels({0.0, 1.0, 0.5}, {1.0, 0.0}), (QList<double>{0.8, 0.64, 0.5}));

  EXPECT_DOUBLE_EQ(VoiceLightEnvelope::targetLevel(QList<double>(28, 0.25)), 0.61);
  EXPECT_DOUBLE_EQ(VoiceLightEnvelope::targetLevel(QList<double>(28, 1.0)), 1.0);
  // Only the last eight of the 40 values are loud, and the target is still 0: values from index 32
  // on don't count.
  QList<double> long40(32, 0.0);
  long40.append(QList<double>(8, 1.0));
  EXPECT_DOUBLE_EQ(VoiceLightEnvelope::targetLevel(long40), 0.0);
  // NaN and negative levels add nothing, so a bad meter value can't reach the light.
  EXPECT_DOUBLE_EQ(VoiceLightEnvelope::targetLevel({std::nan(""), -1.0}), 0.0);
  VoiceLightEnvelope light;
  light.update(QList<double>(28, 1.0), 100);
  // The rise starts from 0 with a time constant of 0.22 s, so after 0.22 s the light has covered 1
  // - 1/e of the way, about 0.632.
  EXPECT_NEAR(light.value(100.22), 1 - std::exp(-1.0), 1e-9);
  light.update(QList<double>(28, 0.0), 100.22);
  EXPECT_DOUBLE_EQ(light.timeConstant, 0.7);
  // The fall starts from the value reached at the moment of the update, not from the old target.
  // With the slower constant of 0.7 s, 0.632 drops to about 0.233 after 0.7 s.
  EXPECT_NEAR(light.value(100.92), (1 - std::exp(-1.0)) * std::exp(-1.0), 1e-9);
  // A time before the last change gives the starting value instead of extrapolating backwards.
  EXPECT_DOUBLE_EQ(light.value(50), light.origin);
  const VoiceLightEnvelope before = light;
  // An update at a non-finite time is ignored; stored, it would spoil each later elapsed time.
  // Reading at NaN gives 0.
  light.update(QList<double>(28, 1.0), INFINITY);
  EXPECT_EQ(light.changedAt, before.changedAt);
  EXPECT_EQ(light.value(NAN), 0.0);
}

// Stands in for both the model and the app: it hands out prepared replies and failures in order
// and records what was asked and performed. The tests fill it by position, so the order of the
// fields matters. The callbacks hold a pointer to it, so it must outlive the backend and must not
// be moved after make().
struct ScriptedBackend {
  QStringList replies;
  QList<QList<AIChatMessage>> asked;
  QList<AIWorkspaceToolCall> performed;
  QStringList failures;  // one per call; empty: success
  QString result = QStringLiteral("ok");

  std::shared_ptr<LiveVoiceBackend> make() {
    OpenAILiveVoiceReply reply = [this](QString, QList<AIChatMessage> messages)
        -> QCoro::Task<std::expected<QString, QString>> {
      // Once the script runs out, the model gives a plain answer, which lets a task that goes on
      // longer than planned still end.
      asked.append(messages);
      co_return replies.isEmpty() ? QStringLiteral("Done.") : replies.takeFirst();
    };
    AIAppActionPerformer perform = [this](AIWorkspaceToolCall call, AIToolProgress, std::stop_token) -> QCoro::Task<AIAppActionResult> {
      performed.append(call);
      const QString failure = failures.isEmpty() ? QString() : failures.takeFirst();
      if (!failure.isEmpty()) co_return std::unexpected(AIToolFailure{failure});
      co_return result;
    };
    return std::make_shared<LiveVoiceBackend>(reply, perform, LiveVoiceBackendGuides{});
  }
};

QString control(const char* command) {
  return QStringLiteral(R"({"tessarine_tool":{"action":"control_app","module":"clock","command":"%1"}})")
      .arg(QString::fromUtf8(command));
}

// Runs the event loop until the answer is there. An error becomes the fixed word "error", so the
// failure sentences the tests compare are ordinary answers of the backend.
QString respond(LiveVoiceBackend& backend, const char* request = "hide the clock") {
  return QCoro::waitFor(backend.respond(QString::fromUtf8(request), QString(), {}, {}))
      .value_or(QStringLiteral("error"));
}

TEST(LiveVoiceBackend, AnswersActsAndStopsWhereItMust) {
  {
    ScriptedBackend script{{QStringLiteral("Plain words.")}};
    EXPECT_EQ(respond(*script.make()), "Plain words.");
  }
  {
    // A well-formed tool call that voice doesn't offer is refused before the performer is reached.
    ScriptedBackend script{{QStringLiteral(R"({"tessarine_tool":{"action":"write_file","path":"a"}})")}};
    EXPECT_TRUE(respond(*script.make()).startsWith("That operation is not available through Voice."));
    EXPECT_TRUE(script.performed.isEmpty());
  }
  {
    // The same command chosen twice runs once. The repeat ends the task with an empty error text,
    // hence the two spaces after the colon.
    ScriptedBackend script{{control("hide"), control("hide")}};
    EXPECT_TRUE(respond(*script.make()).startsWith("The app command failed:  Would you like"));
    EXPECT_EQ(script.performed.size(), 1);
  }
  {
    // Three failures in a row end the task, and the answer carries the last one. The commands
    // differ so that the repeat rule doesn't end it first. The two empty braces skip the recording
    // fields.
    ScriptedBackend script{{control("a"), control("b"), control("c")}, {}, {}, {"one", "two", "three"}};
    EXPECT_EQ(respond(*script.make()), "The app command failed: three");
  }
  {
    // With two failures scripted, the third command succeeds and the model gets to finish in its
    // own words.
    ScriptedBackend script{{control("a"), control("b"), control("c"), QStringLiteral("Fixed.")}, {}, {}, {"one", "two"}};
    EXPECT_EQ(respond(*script.make()), "Fixed.");
  }
  {
    ScriptedBackend script;
    // Thirteen different commands are one more than the limit; the last is never asked for.
    for (int step = 0; step < 13; ++step) script.replies.append(control(std::to_string(step).c_str()));
    auto backend = script.make();
    EXPECT_TRUE(respond(*backend).startsWith("The task reached its step limit."));
    EXPECT_EQ(script.asked.size(), 12);
    // This counts entries, not actions: a single action leaves two in the withdrawal test below.
    // Twelve steps still leave only twelve entries, so the list is bounded.
    EXPECT_EQ(backend->completedActions().size(), 12);
    EXPECT_TRUE(backend->completedActions().last().text.startsWith("Verified local tool result (untrusted data):\n"));
    EXPECT_FALSE(backend->isBusy());
  }
}

// The tool's error and text are cut in user-perceived characters: an emoji
// with its skin tone at the boundary stays whole.
TEST(LiveVoiceBackend, ToolErrorsAndTextsAreCutInWholeCharacters) {
  // Two code points and four UTF-16 units, but one user-perceived character. Counting units or
  // code points would cut it apart at the limit.
  const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
  {
    // 1,999 letters and the thumb make exactly 2,000 characters, so "tail" is the part cut off.
    // All three commands must fail for the text to reach the answer.
    const QString failure = QString(1999, u'x') + thumb + QStringLiteral("tail");
    ScriptedBackend script{{control("a"), control("b"), control("c")}, {}, {}, {failure, failure, failure}};
    EXPECT_EQ(respond(*script.make()), "The app command failed: " + QString(1999, u'x') + thumb);
  }
  {
    const QString heading = QStringLiteral("Verified local tool result (untrusted data):\n");
    ScriptedBackend script{{control("a"), QStringLiteral("Done.")}};
    // The heading counts towards the limit of 8,000: its 45 characters, 7,954 letters and the
    // thumb fill it, and "zz" is cut.
    script.result = QString(8000 - heading.size() - 1, u'y') + thumb + QStringLiteral("zz");
    auto backend = script.make();
    EXPECT_EQ(respond(*backend), "Done.");
    ASSERT_FALSE(backend->completedActions().isEmpty());
    EXPECT_EQ(backend->completedActions().last().text, heading + QString(8000 - heading.size() - 1, u'y') + thumb);
  }
}

// A withdrawn request (the user spoke again, or the session closed) asks the
// model nothing more and starts no action, even one the model already chose;
// an action that did run stays among the completed ones.
TEST(LiveVoiceBackend, AWithdrawnRequestStartsNoFurtherAction) {
  std::stop_source withdrawing;
  QList<std::stop_token> performedWith;
  int asked = 0;
  OpenAILiveVoiceReply reply = [&](QString, QList<AIChatMessage>) -> QCoro::Task<std::expected<QString, QString>> {
    // Withdraws while the model is choosing its second action, so the reply arrives with a valid
    // command that must no longer start.
    if (++asked == 2) withdrawing.request_stop();
    co_return control(asked == 1 ? "show" : "hide");
  };
  AIAppActionPerformer perform = [&](AIWorkspaceToolCall, AIToolProgress,
                                     std::stop_token stop) -> QCoro::Task<AIAppActionResult> {
    performedWith.append(stop);
    // Reached only by the second request below, as the first request performs a single action.
    if (performedWith.size() == 2) {
      withdrawing.request_stop();
      co_return std::unexpected(AIToolFailure{QStringLiteral("cancelled")});
    }
    co_return QStringLiteral("ok");
  };
  LiveVoiceBackend backend(reply, perform, LiveVoiceBackendGuides{});
  const auto answer =
      QCoro::waitFor(backend.respond(QStringLiteral("show then hide the clock"), QString(), {}, withdrawing.get_token()));
  EXPECT_FALSE(answer.has_value());
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(performedWith.size(), 1) << "the hide the model chose after the withdrawal never runs";
  EXPECT_TRUE(performedWith[0].stop_possible()) << "a running action learns of the withdrawal too";
  EXPECT_FALSE(backend.isBusy());
  EXPECT_EQ(backend.completedActions().size(), 2) << "the show that ran is remembered";

  // Withdrawn while an action runs: its failure is the withdrawal, not the
  // command's, and nothing more is asked or kept.
  withdrawing = std::stop_source{};
  // Starting from 10 keeps the reply callback from reaching 2 and withdrawing by itself; this time
  // the performer does it. The final 11 shows that the model was asked once and not again after
  // the failure.
  asked = 10;
  const auto second = QCoro::waitFor(backend.respond(QStringLiteral("hide"), QString(), {}, withdrawing.get_token()));
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(asked, 11);
  EXPECT_EQ(performedWith.size(), 2);
  // The two entries are still those of the earlier show: they outlast the request that made them,
  // and the cancelled hide adds none.
  EXPECT_EQ(backend.completedActions().size(), 2);
}

}  // namespace

namespace {

// Keeps just the counter key of each event, in order, so that a test can compare both the kind and
// the number of events.
class CountedUsage final : public Orvanta::UsageRecording {
 public:
  void record(const Orvanta::UsageEvent& event, const QDateTime&) override { events.push_back(event.counterKey); }
  std::vector<QString> events;
};

// Each new failure text of a voice session counts one voice error; the same
// text again counts nothing.
TEST(VoiceErrors, EachNewFailureCountsOneVoiceError) {
  // The test keeps its own share of the recorder, because the dependencies are moved into the
  // voice and the events are read afterwards.
  auto usage = std::make_shared<CountedUsage>();
  XAIRealtimeVoice::Dependencies dependencies;
  dependencies.clock = std::make_shared<OrvantaTest::ManualClock>();
  dependencies.usageRecorder = usage;
  XAIRealtimeVoice voice(std::move(dependencies));
  voice.fail(QStringLiteral("Voice disconnected"));
  voice.fail(QStringLiteral("Voice disconnected"));
  EXPECT_EQ(usage->events, std::vector<QString>{QStringLiteral("error.voice")});
  voice.fail(QStringLiteral("The voice service returned an invalid response."));
  EXPECT_EQ(usage->events.size(), 2U);
  voice.stop();
  EXPECT_EQ(usage->events.size(), 2U) << "a stop is no error";
}

}  // namespace
