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

#include "app/assistant/prompts/AIChatDictationModel.h"
#include "app/created-modules/creator/ModuleCreatorModeRequest.h"
#include "app/assistant/providers/AIChatRecords.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/providers/AIRealtimeVoiceSelection.h"
#include "app/assistant/providers/AIServiceControls.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

inline constexpr qsizetype aiChatDraftCharacterLimit = 8000;
inline constexpr qsizetype aiChatDraftCounterThreshold = 7000;
// The model the hosted service answers with.
inline constexpr auto aiChatHostedModel = "gpt-5.6-ivra";

// A Module Creator description holds at most this many UTF-8 bytes.
inline constexpr qsizetype aiChatCreatorPromptByteLimit = 4000;

// What the composer's readiness reads: the text is the chat draft, or the
// creator's description in creator mode.
struct AIChatComposerState {
  QString draft;
  QString modelID;
  bool hasAIConnection = false;
  bool isCreatorMode = false;
  // The text as a mode command ("/creator", "/chat", ...), when it is one.
  std::optional<ModuleCreatorModeRequest> modeCommand;
  bool isCreatorBusy = false;
  bool isCreatorAvailable = false;
  bool isLoadingHistory = false;
  bool isSending = false;
  bool isVoiceActive = false;
  bool isDictationActive = false;
};

// The send button and Return obey the same rule. A mode command needs only
// an idle chat (and, to enter the creator, an idle creator); a description
// an available creator and at most 4,000 bytes; a chat message an idle
// session, a non-blank draft within the limit and a model to send to. No
// voice or dictation may run, and both kinds of text need a connection.
bool canSubmitComposer(const AIChatComposerState& state);

// The creator's status row warns above the byte limit.
bool isCreatorPromptOverLimit(const QString& prompt);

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

// How the realtime voice button looks: a spinner while a start is being
// prepared, else the start or stop symbol in the tone of the voice's phase.
enum class AIChatVoiceTone { active, failed, idle, faint };
struct AIChatVoiceButtonLook {
  bool showsProgress = false;
  QString symbol;
  AIChatVoiceTone tone = AIChatVoiceTone::idle;
  QString label;
  friend bool operator==(const AIChatVoiceButtonLook&, const AIChatVoiceButtonLook&) = default;
};
struct AIChatVoiceButtonState {
  XAIRealtimeVoicePhase phase = XAIRealtimeVoicePhase::idle;
  bool isStartPending = false;
  bool isSending = false;
  bool isDictationActive = false;
};
AIChatVoiceButtonLook voiceButtonLook(const AIChatVoiceButtonState& state);

// The provider and model names a voice session is recorded under.
struct AIChatVoiceRecord {
  QString provider;
  QString model;
  friend bool operator==(const AIChatVoiceRecord&, const AIChatVoiceRecord&) = default;
};
AIChatVoiceRecord voiceRecord(AIRealtimeVoiceSelection selection);

// The activity rows of a voice module command: "Voice · Play Sequence in
// synthesizer…", its completion and its failure.
struct AIChatVoiceActionRows {
  QString started;
  QString completed;
  QString failedPrefix;  // followed by the error's description
};
AIChatVoiceActionRows voiceActionRows(const AIWorkspaceToolCall& call);
bool isUserMemoryAction(AIWorkspaceToolCall::Action action);
// A tool result that carries an inspection sheet for a vision check.
inline constexpr auto aiVisualAttachmentMarker = "TESSARINE_VISUAL_ATTACHMENT:";

// The five sections of a voice session's instructions, one blank line apart.
QString voiceInstructions(const QStringList& sections);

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
