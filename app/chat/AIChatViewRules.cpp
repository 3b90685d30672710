/*
 * Holds the chat's display rules as functions that compute their answer from the arguments and
 * keep nothing between calls. Some decide what the composer and the dictation and voice buttons
 * allow and look like, others word voice actions, capabilities and the draft counter. For context
 * usage, displayedContextUsage chooses or estimates a snapshot of the kind that the label, tone
 * and detail functions turn into something to show.
 */
#include "app/chat/AIChatViewRules.h"

#include <QCoreApplication>
#include <QLocale>

#include <array>
#include <charconv>
#include <cmath>

#include "app/assistant/workspace/AIConversationCompaction.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

namespace {
// Translations are looked up under this context name, so changing it would leave these strings
// untranslated.
QString text(const char* source) { return QCoreApplication::translate("DesktopAIChatModuleView", source); }

// "%.1f" in the C locale: the process locale may use a comma.
QString oneDecimal(double value) {
  // The largest 64-bit count divided by a million takes 15 characters, so 32 are enough for what
  // compactTokenCount passes.
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
  return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

bool isBlank(const QString& value) { return value.trimmed().isEmpty(); }
}  // namespace

bool canSubmitComposer(const AIChatComposerState& state) {
  const bool quiet = !state.isSending && !state.isVoiceActive && !state.isDictationActive;
  // A mode command needs neither a connection nor a draft. A busy creator blocks it only from
  // outside creator mode, so leaving that mode stays possible.
  if (state.modeCommand) return quiet && (state.isCreatorMode || !state.isCreatorBusy);
  if (!state.hasAIConnection || !quiet || isBlank(state.draft)) return false;
  // Length is measured differently in the two modes: UTF-8 bytes for the creator, graphemes for
  // chat, so a precomposed "é" counts as two here and as one below. Only chat waits for the
  // history and needs a model. In both, a draft exactly at the limit still passes.
  if (state.isCreatorMode) return state.isCreatorAvailable && !isCreatorPromptOverLimit(state.draft);
  return !state.isLoadingHistory && graphemeCount(state.draft) <= aiChatDraftCharacterLimit && !isBlank(state.modelID);
}

bool isCreatorPromptOverLimit(const QString& prompt) { return prompt.toUtf8().size() > aiChatCreatorPromptByteLimit; }

bool canUseDictation(const AIChatDictationUse& use) {
  using Phase = AIChatDictationModel::Phase;
  // The listening phase is not ruled out, because the same button then has to stop the dictation.
  return use.hasAIConnection && !use.isLoadingHistory && !use.isSending && !use.isVoiceActive &&
         use.phase != Phase::requestingPermission && use.phase != Phase::finishing;
}

AIChatDictationButtonLook dictationButtonLook(AIChatDictationModel::Phase phase, bool isEnabled) {
  using Phase = AIChatDictationModel::Phase;
  AIChatDictationButtonLook look;
  look.showsProgress = phase == Phase::requestingPermission || phase == Phase::finishing;
  look.symbol = phase == Phase::listening ? QStringLiteral("mic.fill") : QStringLiteral("mic");
  // Disabled comes first and hides the phase's tone, while the help text below still follows the
  // phase. With no match the tone keeps its default.
  if (!isEnabled) look.tone = AIChatDictationTone::disabled;
  else if (phase == Phase::listening) look.tone = AIChatDictationTone::listening;
  else if (phase == Phase::failed) look.tone = AIChatDictationTone::failed;
  switch (phase) {
    case Phase::listening: look.help = text("Stop dictation and send message"); break;
    case Phase::failed: look.help = text("Try dictation again"); break;
    default: look.help = text("Dictate and send a text message"); break;
  }
  return look;
}

AIChatVoiceButtonLook voiceButtonLook(const AIChatVoiceButtonState& state) {
  AIChatVoiceButtonLook look;
  const bool active = isBusy(state.phase);
  look.showsProgress = state.isStartPending;
  look.symbol = active ? QStringLiteral("stop.circle.fill") : QStringLiteral("waveform.circle.fill");
  look.label = active ? text("Stop realtime voice") : text("Start realtime voice");
  // Faint is tested before active, so a running voice session also looks faint while a start is
  // pending or a message is being sent.
  if (state.isSending || state.isDictationActive || state.isStartPending) look.tone = AIChatVoiceTone::faint;
  else if (active) look.tone = AIChatVoiceTone::active;
  else if (state.phase == XAIRealtimeVoicePhase::failed) look.tone = AIChatVoiceTone::failed;
  return look;
}

AIChatVoiceRecord voiceRecord(AIRealtimeVoiceSelection selection) {
  // Any selection other than xAI is recorded under openAI.
  return {selection == AIRealtimeVoiceSelection::xAI ? QStringLiteral("xAI") : QStringLiteral("openAI"),
          rawValueString(selection)};
}

namespace {
// Each word's first letter upper case, the rest lower case.
QString capitalizedWords(const QString& words) {
  QString result = words.toLower();
  bool wordStart = true;
  for (QChar& character : result) {
    if (character.isSpace()) {
      wordStart = true;
    } else if (wordStart) {
      // The first character that is not a space uses up the word start, even a digit: "3d view"
      // becomes "3d View".
      character = character.toUpper();
      wordStart = false;
    }
  }
  return result;
}
}  // namespace

AIChatVoiceActionRows voiceActionRows(const AIWorkspaceToolCall& call) {
  // Underscores become spaces first, since capitalizedWords starts a word only after white space:
  // "open_file" gives "Open File". Without a command the rows say "Action".
  const QString command =
      capitalizedWords(call.command ? QString(*call.command).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed()
                                    : QStringLiteral("action"));
  const QString module = call.module ? call.module->trimmed() : QStringLiteral("Orvanta");
  const QString voice = QStringLiteral("Voice \u00B7 ");
  // The rows are, in order, running, completed and failed; for "open_file" in Notes the first is
  // "Voice · Open File in Notes…". The last ends in a colon and a space, leaving room for a
  // reason.
  return {voice + command + QStringLiteral(" in ") + module + QStringLiteral("\u2026"),
          voice + QStringLiteral("Completed: ") + command + QStringLiteral(" in ") + module + QLatin1Char('.'),
          voice + QStringLiteral("Could not complete ") + command + QStringLiteral(" in ") + module +
              QStringLiteral(": ")};
}

bool isUserMemoryAction(AIWorkspaceToolCall::Action action) {
  using Action = AIWorkspaceToolCall::Action;
  return action == Action::recallUserMemory || action == Action::learnUserMemory ||
         action == Action::appendUserMemory || action == Action::listUserMemories ||
         action == Action::searchUserMemories;
}

QString voiceInstructions(const QStringList& sections) { return sections.join(QStringLiteral("\n\n")); }

QString compactTokenCount(std::int64_t count) {
  // For example, 999 stays "999", 1500 becomes "1.5K" and 2000000 becomes "2.0M".
  if (count < 1000) return QString::number(count);
  if (count < 1000000) return oneDecimal(static_cast<double>(count) / 1000.0) + QLatin1Char('K');
  return oneDecimal(static_cast<double>(count) / 1000000.0) + QLatin1Char('M');
}

AIContextUsageSnapshot displayedContextUsage(const std::optional<AIContextUsageSnapshot>& reported,
                                             AIProvider provider, const QString& model,
                                             const QList<AIChatMessage>& messages, const QString& compactedSummary) {
  // A report counts only for the provider and model now chosen; after a switch its numbers would
  // describe another model's window. Letter case in the model name does not matter.
  if (reported && reported->provider == provider && reported->model.compare(model, Qt::CaseInsensitive) == 0) {
    return *reported;
  }
  AIContextUsageSnapshot estimate;
  estimate.provider = provider;
  estimate.model = model;
  estimate.usedTokens = AIConversationCompaction::estimatedTokens(messages) +
                        AIConversationCompaction::estimatedTokens(compactedSummary);
  // If no window is known this stays empty, and contextUsageDetail then uses its wording without a
  // limit.
  estimate.contextWindowTokens = contextWindowTokens(provider, model);
  estimate.isEstimated = true;
  return estimate;
}

QString contextUsageLabel(const AIContextUsageSnapshot& usage) {
  const QLocale locale;
  if (const auto percent = usage.remainingPercent()) return text("%1% left").arg(locale.toString(*percent));
  return text("~%1 tokens").arg(compactTokenCount(usage.usedTokens));
}

AIChatUsageTone contextUsageTone(const AIContextUsageSnapshot& usage) {
  const auto percent = usage.remainingPercent();
  // An unknown percentage must be handled before the comparisons dereference it, and raises no
  // alarm. Critical is tested before warning because its range lies inside the other: 5 is
  // critical, 6 and 20 are warnings, 21 is neutral.
  if (!percent) return AIChatUsageTone::neutral;
  if (*percent <= 5) return AIChatUsageTone::critical;
  if (*percent <= 20) return AIChatUsageTone::warning;
  return AIChatUsageTone::neutral;
}

QString contextUsageDetail(const AIContextUsageSnapshot& usage) {
  const QLocale locale;
  const QString source =
      usage.isEstimated ? text("Orvanta estimate") : text("Provider-reported usage from the latest response");
  const QString used = locale.toString(static_cast<qlonglong>(usage.usedTokens));
  const auto percent = usage.remainingPercent();
  // Both values are dereferenced further down, so either one missing ends here.
  if (!usage.contextWindowTokens || !percent) {
    // All values go into one arg call, which substitutes in a single pass, so a "%2" inside a
    // model name is left as it is.
    return text("%1 context\nApproximately %2 tokens used. Orvanta does not know this custom model\u2019s context "
                "limit.\nSource: %3.")
        .arg(usage.model, used, source);
  }
  const std::int64_t window = *usage.contextWindowTokens;
  // Usage can exceed the window: 130000 used of 128000 shows 0 remaining instead of -2000.
  const std::int64_t free = std::max<std::int64_t>(window - usage.usedTokens, 0);
  return text("%1 context\n%2 of %3 tokens used; %4 remain (%5%).\nSource: %6. Older messages are automatically "
              "compacted as the conversation grows.")
      .arg(usage.model, used, locale.toString(static_cast<qlonglong>(window)),
           locale.toString(static_cast<qlonglong>(free)), locale.toString(*percent), source);
}

std::optional<AIChatDraftCounter> draftCounter(const QString& draft) {
  const qsizetype count = graphemeCount(draft);
  // Short drafts get no counter at all. The flag set below turns true only past the limit, in step
  // with canSubmitComposer, which still accepts a draft exactly at it.
  if (count < aiChatDraftCounterThreshold) return std::nullopt;
  return AIChatDraftCounter{text("%1 / 8,000 characters").arg(QLocale().toString(static_cast<qlonglong>(count))),
                            count > aiChatDraftCharacterLimit};
}

QString capabilitySummary(bool usesHostedService, AIProvider provider) {
  // The hosted service is tested before the provider, so its text is used whichever provider is
  // passed; capabilitySymbol keeps the same order so that picture and text agree.
  if (usesHostedService) {
    return text("Orvanta AI can chat, control Orvanta modules, and use supported local workspace text tools. Voice "
                "mode is available separately. Image generation, shell access, web browsing, and arbitrary "
                "filesystem access are unavailable.");
  }
  if (provider == AIProvider::anthropic) {
    return text("Can control Orvanta modules and manage supported local workspace files. Image generation, shell "
                "access, web browsing, and arbitrary filesystem access are unavailable.");
  }
  const QString imageModel =
      provider == AIProvider::openAI ? QStringLiteral("gpt-image-2") : QStringLiteral("grok-imagine-image-2.0");
  return text("Can control Orvanta modules, generate images with %1, and manage supported local workspace files. No "
              "shell, web browsing, arbitrary filesystem access, or existing-image editing.")
      .arg(imageModel);
}

QString capabilitySymbol(bool usesHostedService, AIProvider provider) {
  if (usesHostedService) return QStringLiteral("text.bubble");
  return provider == AIProvider::anthropic ? QStringLiteral("doc.text") : QStringLiteral("photo.badge.plus");
}

// Negative lengths become 0 and halves round up: -3 gives 0, 412.5 gives 413.
int scrollViewportPoints(double length) { return static_cast<int>(std::round(std::max(length, 0.0))); }

DesktopAIChatScrollTarget DesktopAIChatScrollTarget::target(const QList<AIChatMessage>& messages, bool isSending) {
  // Sending wins even when there are messages, so the view goes to the thinking row. The last
  // message is read only after the list is known not to be empty.
  if (isSending) return {Thinking{}};
  if (!messages.isEmpty()) return {Message{messages.back().id}};
  return {ConversationBottom{}};
}

}  // namespace Orvanta
