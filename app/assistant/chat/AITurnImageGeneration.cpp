/*
 * Carries one image request through two awaited steps, the provider's answer and then the
 * workspace save, and folds the result into a single flow. Each step runs only if the one before
 * it succeeded, and each failure ends the coroutine at once with the flow filled so far. The
 * transcript is touched only after both have succeeded.
 */
#include "app/assistant/chat/AITurnImageGeneration.h"

#include <QObject>

#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

QString generatedImageResultText(const QString& relativePath, const std::optional<QString>& revisedPrompt) {
  QString text = QStringLiteral("Generated and saved ") + relativePath + QLatin1Char('.');
  const QString revised = revisedPrompt.value_or(QString()).trimmed();
  // The limit counts the revised prompt alone, after trimming: 4,200 characters are cut to 4,000,
  // and a prompt of nothing but spaces adds no sentence.
  if (!revised.isEmpty()) text += QStringLiteral(" Provider-revised prompt: ") + graphemePrefix(revised, revisedPromptResultLimit);
  return text;
}

QCoro::Task<AITurnFlowOutcome> runImageGeneration(std::shared_ptr<AIWorkspaceService> workspace,
                                                  AIImageGenerating generate, AIWorkspaceToolCall call,
                                                  AIProvider provider, std::optional<QString> apiKey) {
  AITurnFlowOutcome flow;
  // Only an absent key stops here; an empty one still goes to the provider. The fixed text becomes
  // the outcome directly, without recordFailure.
  if (!apiKey) {
    flow.outcome = AIToolOutcome::failed(QString::fromUtf8(hostedImageGenerationUnavailableText));
    flow.events.append(toolOutcomeEvent(call, false, flow.outcome.resultText));
    co_return flow;
  }

  const QString prompt = call.prompt.value_or(QString());
  auto requesting = generate(provider, *apiKey, prompt);
  const AIClientResult<AIImageGenerationResult> image = co_await requesting;
  if (!image) {
    recordFailure(flow, call, message(image.error()));
    co_return flow;
  }

  auto saving = workspace->saveGeneratedImageAsync(image->data, call.filename, image->mimeType);
  const AIWorkspaceResult<AIChatAttachment> saved = co_await saving;
  if (!saved) {
    recordFailure(flow, call, message(saved.error()));
    co_return flow;
  }

  // The user is shown the display name, while the model gets the relative path, which it can name
  // in later calls.
  flow.transcript.append(transcriptNotice(QObject::tr("Generated image: %1").arg(saved->displayName), *saved));
  flow.outcome = AIToolOutcome::succeeded(generatedImageResultText(saved->relativePath, image->revisedPrompt));
  flow.events.append(toolOutcomeEvent(call, true, flow.outcome.resultText));
  co_return flow;
}

}  // namespace Orvanta
