#pragma once
// The chat module's decisions that depend on state alone: whether the
// composer may send, the context-usage label with its figures, the status
// row's texts and the target that keeps the end of the conversation in view.
// Pure values and functions; any thread.
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <variant>

#include "app/ai/prompts/AIChatDictationModel.h"
#include "app/ai/providers/AIChatRecords.h"
#include "app/ai/providers/AIProvider.h"

namespace Orvanta {

inline constexpr qsizetype aiChatDraftCharacterLimit = 8000;
inline constexpr qsizetype aiChatDraftCounterThreshold = 7000;
// The model the hosted service answers with.
inline constexpr auto aiChatHostedModel = "gpt-5.6-ivra";

// What the composer's readiness reads.
struct AIChatComposerState {
  QString draft;
  QString modelID;
  bool isLoadingHistory = false;
  bool isSending = false;
  bool isVoiceActive = false;
  bool isDictationActive = false;
};

// The send button and Return obey the same rule: an idle session, no voice
// or dictation, a non-blank draft within the limit and a model to send to.
bool canSubmitChatComposer(const AIChatComposerState& state);

// The microphone button is usable while dictation is idle, listening (to
// stop it) or failed (to retry), never while it prepares or finishes.
struct AIChatDictationUse {
  bool hasAIConnection = false;
  bool isLoadingHistory = false;
  bool isSending = false;
  bool isVoiceActive = false;
  AIChatDictationModel::Phase phase = AIChatDictationModel::Phase::idle;
};
bool canUseDictation(const AIChatDictationUse& use);

// How the microphone button looks in a phase: a spinner while dictation
// prepares or finishes, else its symbol in the tone of the phase.
enum class AIChatDictationTone { listening, failed, neutral, disabled };
struct AIChatDictationButtonLook {
  bool showsProgress = false;
  QString symbol;
  AIChatDictationTone tone = AIChatDictationTone::neutral;
  QString help;
  friend bool operator==(const AIChatDictationButtonLook&, const AIChatDictationButtonLook&) = default;
};
AIChatDictationButtonLook dictationButtonLook(AIChatDictationModel::Phase phase, bool isEnabled);

// "999", "12.3K", "1.3M": always with a point, whatever the locale.
QString compactTokenCount(std::int64_t count);

// The provider's snapshot when it is for the selected provider and model
// (letter case aside), else a local estimate of the conversation.
AIContextUsageSnapshot displayedContextUsage(const std::optional<AIContextUsageSnapshot>& reported,
                                             AIProvider provider, const QString& model,
                                             const QList<AIChatMessage>& messages, const QString& compactedSummary);

enum class AIChatUsageTone { critical, warning, neutral };
QString contextUsageLabel(const AIContextUsageSnapshot& usage);
AIChatUsageTone contextUsageTone(const AIContextUsageSnapshot& usage);
QString contextUsageDetail(const AIContextUsageSnapshot& usage);

// The status row's character counter: none below the threshold.
struct AIChatDraftCounter {
  QString text;
  bool isOverLimit = false;
};
std::optional<AIChatDraftCounter> draftCounter(const QString& draft);

// What the assistant can do over the connection in use, and its icon.
QString capabilitySummary(bool usesHostedService, AIProvider provider);
QString capabilitySymbol(bool usesHostedService, AIProvider provider);

// Everything whose change brings the end of the conversation back into view.
struct DesktopAIChatScrollRevision {
  QUuid conversationID;
  std::optional<QUuid> latestMessageID;
  bool isSending = false;
  bool showsVoiceStatus = false;
  bool isDetached = false;
  int viewportWidth = 0;
  int viewportHeight = 0;
  friend bool operator==(const DesktopAIChatScrollRevision&, const DesktopAIChatScrollRevision&) = default;
};
// Negative sizes count as 0; halves round away from zero.
int scrollViewportPoints(double length);

struct DesktopAIChatScrollTarget {
  struct Message {
    QUuid id;
    friend bool operator==(const Message&, const Message&) = default;
  };
  struct ConversationBottom {
    friend bool operator==(const ConversationBottom&, const ConversationBottom&) = default;
  };
  struct Thinking {
    friend bool operator==(const Thinking&, const Thinking&) = default;
  };
  std::variant<Message, ConversationBottom, Thinking> value;
  friend bool operator==(const DesktopAIChatScrollTarget&, const DesktopAIChatScrollTarget&) = default;

  static DesktopAIChatScrollTarget target(const QList<AIChatMessage>& messages, bool isSending);
};

}  // namespace Orvanta
