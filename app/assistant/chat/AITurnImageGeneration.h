#pragma once
// generate_image within a turn, with the user's own key: the picture is
// requested from the turn's provider, saved under Generated Images/ by the
// workspace service and shown in the transcript; the model learns only where
// it was saved and the provider's rewritten prompt, never the picture.
//
// Thread: main thread; the save runs on the workspace service.
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/assistant/providers/AIClientError.h"
#include "app/assistant/providers/AIImageGenerationClient.h"
#include "app/assistant/providers/AIProvider.h"
#include "app/assistant/chat/AITurnFlowOutcome.h"
#include "app/assistant/workspace/AIWorkspaceService.h"
#include "app/assistant/providers/AIWorkspaceToolCall.h"

namespace Orvanta {

// In user-perceived characters: a cut never splits one.
inline constexpr qsizetype revisedPromptResultLimit = 4'000;

// The image request; the turn binds AIImageGenerationClient::generateImage
// with its stop token, tests pass fakes.
using AIImageGenerating =
    std::function<QCoro::Task<AIClientResult<AIImageGenerationResult>>(AIProvider provider, QString apiKey,
                                                                       QString prompt)>;

// "Generated and saved <relative path>." and the trimmed revised prompt
// (first 4,000 characters) when there is one.
QString generatedImageResultText(const QString& relativePath, const std::optional<QString>& revisedPrompt);

// Without a key (the hosted connection) nothing is requested. A failure of
// the request or the save is "Tool failed: D" with a toolError event and no
// transcript message.
QCoro::Task<AITurnFlowOutcome> runImageGeneration(std::shared_ptr<AIWorkspaceService> workspace,
                                                  AIImageGenerating generate, AIWorkspaceToolCall call,
                                                  AIProvider provider, std::optional<QString> apiKey);

}  // namespace Orvanta
