// The chat view's pure decisions: send readiness, compact counts, the
// context estimate and its label, the status counter and the scroll target.
#include <QLocale>

#include <clocale>

#include <gtest/gtest.h>

#include "app/chat/AIChatViewRules.h"

namespace OrvantaTest {
namespace {

using namespace Orvanta;

// Baseline that canSubmitComposer accepts: a nonblank draft, a model, a connection and an
// available creator. The fields not set here keep their defaults, so when a case expects false,
// the cause is the one thing it changed. A new condition for sending has to be met here too, or
// the cases that expect true will fail.
AIChatComposerState readyState() {
  AIChatComposerState state;
  state.draft = QStringLiteral("Hello");
  state.modelID = QStringLiteral("gpt-5.5");
  state.hasAIConnection = true;
  state.isCreatorAvailable = true;
  return state;
}

TEST(ChatComposerReadiness, FollowsEveryBlockingStateAndTheDraftLimit) {
  struct Case {
    // Printed when the case fails, since every row runs through the same expectation and the line
    // number alone would not tell them apart.
    const char* name;
    // A plain function pointer, which a lambda converts to only when it captures nothing. Each row
    // must therefore carry its values inside its own body.
    void (*change)(AIChatComposerState&);
    bool ready;
  };
  const Case cases[] = {
      {"ready", [](AIChatComposerState&) {}, true},
      {"loading history", [](AIChatComposerState& s) { s.isLoadingHistory = true; }, false},
      {"sending", [](AIChatComposerState& s) { s.isSending = true; }, false},
      {"voice active", [](AIChatComposerState& s) { s.isVoiceActive = true; }, false},
      {"dictating", [](AIChatComposerState& s) { s.isDictationActive = true; }, false},
      {"blank draft", [](AIChatComposerState& s) { s.draft = QStringLiteral(" \n\t "); }, false},
      {"blank model", [](AIChatComposerState& s) { s.modelID = QStringLiteral("  "); }, false},
      {"8000 characters", [](AIChatComposerState& s) { s.draft = QString(8000, QLatin1Char('a')); }, true},
      {"8001 characters", [](AIChatComposerState& s) { s.draft = QString(8001, QLatin1Char('a')); }, false},
      // Characters are graphemes: 8,000 emoji are 16,000 UTF-16 units.
      {"8000 emoji", [](AIChatComposerState& s) { s.draft = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(8000); },
       true},
      {"no connection", [](AIChatComposerState& s) { s.hasAIConnection = false; }, false},
      // Mode commands need neither a connection nor a loaded history.
      {"/creator without a connection",
       [](AIChatComposerState& s) {
         // The mode command is set directly and the draft stays "Hello", so this row exercises the
         // send rule and not the recognition of a typed command.
         s.modeCommand = ModuleCreatorModeRequest::creator;
         s.hasAIConnection = false;
         s.isLoadingHistory = true;
       },
       true},
      {"/creator while the creator is busy",
       [](AIChatComposerState& s) {
         s.modeCommand = ModuleCreatorModeRequest::creator;
         s.isCreatorBusy = true;
       },
       false},
      {"/chat in creator mode while it is busy",
       [](AIChatComposerState& s) {
         // Counterpart of the previous row: a busy creator blocks the command that enters creator
         // mode but not the one that leaves it, so the user can still get back to chat.
         s.isCreatorMode = true;
         s.modeCommand = ModuleCreatorModeRequest::chat;
         s.isCreatorBusy = true;
       },
       true},
      {"/chat while sending",
       [](AIChatComposerState& s) {
         s.isCreatorMode = true;
         s.modeCommand = ModuleCreatorModeRequest::chat;
         // Leaving creator mode ignores a busy creator, yet a message in flight still holds the
         // command back.
         s.isSending = true;
       },
       false},
      {"/creator while voice runs",
       [](AIChatComposerState& s) {
         s.modeCommand = ModuleCreatorModeRequest::creator;
         s.isVoiceActive = true;
       },
       false},
      // A description: an available creator, 4,000 bytes, history irrelevant.
      {"description while history loads",
       [](AIChatComposerState& s) {
         s.isCreatorMode = true;
         // The same flag blocks an ordinary chat draft in the "loading history" row; creator mode
         // is what makes the difference.
         s.isLoadingHistory = true;
       },
       true},
      {"description of 4000 bytes",
       [](AIChatComposerState& s) {
         s.isCreatorMode = true;
         s.draft = QString(4000, QLatin1Char('a'));
       },
       true},
      {"description of 4001 bytes",
       [](AIChatComposerState& s) {
         s.isCreatorMode = true;
         // 4,000 plus 1 bytes. The text is far below the 8,000 characters allowed in chat, so the
         // refusal can only come from the tighter limit on descriptions.
         s.draft = QString(4000, QLatin1Char('a')) + QStringLiteral("b");
       },
       false},
      {"description of 2000 three-byte characters",
       [](AIChatComposerState& s) {
         s.isCreatorMode = true;
         // U+65E5 takes three bytes in UTF-8, so 2,000 of them make 6,000 bytes and exceed 4,000.
         // Counting characters (2,000) or UTF-16 bytes (exactly 4,000) would let this text
         // through.
         s.draft = QString(2000, QChar(0x65E5));
       },
       false},
      {"description with the creator unavailable",
       [](AIChatComposerState& s) {
         s.isCreatorMode = true;
         s.isCreatorAvailable = false;
       },
       false},
      {"blank description",
       [](AIChatComposerState& s) {
         s.isCreatorMode = true;
         s.draft = QStringLiteral(" \n");
       },
       false},
      {"description while dictating",
       [](AIChatComposerState& s) {
         s.isCreatorMode = true;
         s.isDictationActive = true;
       },
       false},
  };
  for (const auto& c : cases) {
    // A fresh state for each row; a shared one would carry the blocking flags of earlier rows into
    // later ones.
    auto state = readyState();
    c.change(state);
    EXPECT_EQ(canSubmitComposer(state), c.ready) << c.name;
  }
}

TEST(VoiceButtonLook, FollowsThePhaseThePendingStartAndTheBusyComposer) {
  using Phase = XAIRealtimeVoicePhase;
  struct Case {
    // Filled by position: the phase first, then flags that default when left out. Reordering the
    // flags in AIChatVoiceButtonState would still compile here but change what the rows mean.
    AIChatVoiceButtonState state;
    bool progress;
    const char* symbol;
    AIChatVoiceTone tone;
    const char* label;
  };
  // The last row starts from the failed phase with a later flag set and expects the faint tone, so
  // that flag outranks the failure color. Only the pending start shows progress; the other faint
  // rows do not.
  const Case cases[] = {
      {{Phase::idle}, false, "waveform.circle.fill", AIChatVoiceTone::idle, "Start realtime voice"},
      {{Phase::failed}, false, "waveform.circle.fill", AIChatVoiceTone::failed, "Start realtime voice"},
      {{Phase::listening}, false, "stop.circle.fill", AIChatVoiceTone::active, "Stop realtime voice"},
      {{Phase::connecting}, false, "stop.circle.fill", AIChatVoiceTone::active, "Stop realtime voice"},
      {{Phase::idle, true}, true, "waveform.circle.fill", AIChatVoiceTone::faint, "Start realtime voice"},
      {{Phase::idle, false, true}, false, "waveform.circle.fill", AIChatVoiceTone::faint, "Start realtime voice"},
      {{Phase::failed, false, false, true}, false, "waveform.circle.fill", AIChatVoiceTone::faint,
       "Start realtime voice"},
  };
  for (const auto& c : cases) {
    const auto look = voiceButtonLook(c.state);
    EXPECT_EQ(look.showsProgress, c.progress);
    EXPECT_EQ(look.symbol, QString::fromLatin1(c.symbol));
    EXPECT_EQ(look.tone, c.tone) << c.symbol;
    EXPECT_EQ(look.label, QString::fromLatin1(c.label));
  }
}

TEST(VoiceRecord, NamesTheProviderAndModelOfEachSelection) {
  EXPECT_EQ(voiceRecord(AIRealtimeVoiceSelection::xAI), (AIChatVoiceRecord{"xAI", "grok-voice-latest"}));
  // Both OpenAI selections record the same provider string, so only the model tells them apart.
  EXPECT_EQ(voiceRecord(AIRealtimeVoiceSelection::openAI), (AIChatVoiceRecord{"openAI", "gpt-realtime-2.1-mini"}));
  EXPECT_EQ(voiceRecord(AIRealtimeVoiceSelection::openAILive), (AIChatVoiceRecord{"openAI", "gpt-live-1"}));
  // Empty sections keep their separators.
  EXPECT_EQ(voiceInstructions({"prompt", "", "", "memory", "todo"}), "prompt\n\n\n\n\n\nmemory\n\ntodo");
}

TEST(CompactTokenCount, UsesAPointWhateverTheLocale) {
  // A default-constructed QLocale copies the current default, which must be taken before the next
  // line replaces it.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The C library keeps a locale of its own, apart from Qt's. Both are switched to German, which
  // writes a decimal comma, so that neither QLocale nor printf-style formatting goes untested.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  // The unit is chosen before rounding: 999950 is below a million, so it is divided by 1,000 to
  // 999.95 and rounds to "1000.0K" instead of moving on to "1.0M". Counts below 1,000 get no
  // decimals.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},           {999, "999"},           {1000, "1.0K"},     {12345, "12.3K"},
      {999950, "1000.0K"}, {1260000, "1.3M"},     {1000000, "1.0M"},
  };
  for (const auto& [count, expected] : cases) EXPECT_EQ(compactTokenCount(count), QString::fromLatin1(expected)) << count;
  // Both locales are process-wide, so they are put back for the tests that run later.
  std::setlocale(LC_ALL, "C");
  QLocale::setDefault(previous);
}

TEST(ContextUsage, EstimatesUnlessTheReportMatchesProviderAndModel) {
  // Ten default-constructed messages. Although they hold no text, the estimate below is 80 tokens,
  // so it does not come from text length alone.
  const QList<AIChatMessage> empties(10);
  const auto estimate = displayedContextUsage(std::nullopt, AIProvider::openAI, QStringLiteral("gpt-5.5"), empties, {});
  EXPECT_EQ(estimate.usedTokens, 80);
  EXPECT_TRUE(estimate.isEstimated);

  // The model differs from the requested one only in letter case and must still match. Its 5,000
  // tokens are far from the estimated 80, so the two sources cannot be confused.
  AIContextUsageSnapshot reported{AIProvider::openAI, QStringLiteral("GPT-5.5"), 5000, 100000, false};
  const auto shown = displayedContextUsage(reported, AIProvider::openAI, QStringLiteral("gpt-5.5"), empties, {});
  EXPECT_EQ(shown, reported);
  EXPECT_TRUE(contextUsageDetail(shown).contains(QStringLiteral("Provider-reported usage from the latest response")));

  // Only the provider changes now; a matching model name is not enough to keep the report.
  reported.provider = AIProvider::anthropic;
  const auto other = displayedContextUsage(reported, AIProvider::openAI, QStringLiteral("gpt-5.5"), empties, {});
  EXPECT_TRUE(other.isEstimated);
  EXPECT_TRUE(contextUsageDetail(other).contains(QStringLiteral("Source: Orvanta estimate.")));
}

TEST(ContextUsage, LabelAndToneFollowTheRemainingShare) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct Case {
    std::int64_t used;
    // An empty value and 0 both mean an unknown limit, and the label then falls back to the
    // compact count of used tokens.
    std::optional<std::int64_t> window;
    const char* label;
    AIChatUsageTone tone;
  };
  // The tone follows what is left: up to 5% is critical, up to 20% is a warning, and 21% is
  // neutral. Using 150 of 100 stops at 0% instead of going to -50%.
  const Case cases[] = {
      {95, 100, "5% left", AIChatUsageTone::critical},
      {94, 100, "6% left", AIChatUsageTone::warning},
      {80, 100, "20% left", AIChatUsageTone::warning},
      {79, 100, "21% left", AIChatUsageTone::neutral},
      {150, 100, "0% left", AIChatUsageTone::critical},
      {12345, 0, "~12.3K tokens", AIChatUsageTone::neutral},
      {999, std::nullopt, "~999 tokens", AIChatUsageTone::neutral},
  };
  for (const auto& c : cases) {
    const AIContextUsageSnapshot usage{AIProvider::openAI, QStringLiteral("m"), c.used, c.window, true};
    EXPECT_EQ(contextUsageLabel(usage), QString::fromLatin1(c.label)) << c.label;
    EXPECT_EQ(contextUsageTone(usage), c.tone) << c.label;
  }
  // Past the limit, the used count is still shown in full as 150,000, while the remainder and its
  // percentage stop at zero.
  const AIContextUsageSnapshot over{AIProvider::openAI, QStringLiteral("m"), 150000, 100000, true};
  EXPECT_EQ(contextUsageDetail(over), QStringLiteral("m context\n150,000 of 100,000 tokens used; 0 remain (0%).\n"
                                                     "Source: Orvanta estimate. Older messages are automatically "
                                                     "compacted as the conversation grows."));
  // Without a limit the text gives neither remainder nor percentage, and it spells out 12,345
  // where the label shortens it to 12.3K.
  const AIContextUsageSnapshot unknown{AIProvider::openAI, QStringLiteral("custom"), 12345, 0, true};
  EXPECT_EQ(contextUsageDetail(unknown),
            QString::fromUtf8("custom context\nApproximately 12,345 tokens used. Orvanta does not know this custom "
                              "model\u2019s context limit.\nSource: Orvanta estimate."));
  QLocale::setDefault(QLocale::system());
}

TEST(DraftCounter, ShowsFromSevenThousandAndTurnsRedPastTheLimit) {
  // The expected texts group digits with commas, so the locale is fixed instead of taken from the
  // machine.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // An empty optional means that no counter is shown; 6,999 is the last length without one.
  EXPECT_FALSE(draftCounter(QString(6999, QLatin1Char('a'))));
  // The limit itself still counts as within bounds, in step with canSubmitComposer, which accepts
  // 8,000 characters and refuses 8,001.
  const std::tuple<qsizetype, const char*, bool> cases[] = {
      {7000, "7,000 / 8,000 characters", false},
      {8000, "8,000 / 8,000 characters", false},
      {8001, "8,001 / 8,000 characters", true},
  };
  for (const auto& [length, text, over] : cases) {
    const auto counter = draftCounter(QString(length, QLatin1Char('a')));
    // Must stop the test on failure, because the next lines dereference the optional.
    ASSERT_TRUE(counter) << length;
    EXPECT_EQ(counter->text, QString::fromLatin1(text));
    EXPECT_EQ(counter->isOverLimit, over);
  }
  EXPECT_TRUE(draftCounter(QString::fromUtf8("\xF0\x9F\x98\x80").repeated(7000)));
  QLocale::setDefault(QLocale::system());
}

TEST(ScrollTarget, ThinkingWhileSendingElseTheLastMessageElseTheBottom) {
  AIChatMessage message;
  message.id = QUuid::createUuid();
  using Target = DesktopAIChatScrollTarget;
  // The same one-message list is used with and without sending, which shows that the thinking row
  // takes precedence over the last message.
  EXPECT_EQ(Target::target({message}, true), Target{Target::Thinking{}});
  EXPECT_EQ(Target::target({message}, false), Target{Target::Message{message.id}});
  EXPECT_EQ(Target::target({}, false), Target{Target::ConversationBottom{}});
}

TEST(ScrollRevision, AnySingleFieldMakesANewRevision) {
  // The latest message starts out empty and the flags start false, so every change below yields a
  // value that differs from the base.
  const DesktopAIChatScrollRevision base{QUuid::createUuid(), std::nullopt, false, false, false, 300, 400};
  const std::pair<const char*, void (*)(DesktopAIChatScrollRevision&)> changes[] = {
      {"conversation", [](DesktopAIChatScrollRevision& r) { r.conversationID = QUuid::createUuid(); }},
      {"latest message", [](DesktopAIChatScrollRevision& r) { r.latestMessageID = QUuid::createUuid(); }},
      {"sending", [](DesktopAIChatScrollRevision& r) { r.isSending = true; }},
      {"voice", [](DesktopAIChatScrollRevision& r) { r.showsVoiceStatus = true; }},
      {"detached", [](DesktopAIChatScrollRevision& r) { r.isDetached = true; }},
      {"height by one point", [](DesktopAIChatScrollRevision& r) { r.viewportHeight += 1; }},
  };
  for (const auto& [name, change] : changes) {
    // Copying the base each time keeps the difference to a single field, so a field left out of
    // the comparison would fail its own row.
    auto changed = base;
    change(changed);
    EXPECT_NE(changed, base) << name;
  }
  // Heights become whole points: negative ones turn into 0, and 10.5 rounds up to 11 while 10.49
  // drops to 10. Fractional changes that round to the same point therefore give the same height.
  EXPECT_EQ(scrollViewportPoints(-3), 0);
  EXPECT_EQ(scrollViewportPoints(10.5), 11);
  EXPECT_EQ(scrollViewportPoints(10.49), 10);
}

}  // namespace
}  // namespace OrvantaTest
