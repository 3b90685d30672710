#pragma once
// The creator request with the user's own provider key: the fixed prompt
// (instructions, the completion schema and the version guide) and one user
// message with the description and the current draft, sent to OpenAI (with
// structured output), Anthropic or xAI; the completion {recipe, message}
// read back into a creator reply. Keeps no state.
//
// Thread: main thread (the provider request). Failures: ModuleCreatorError
// with the fixed texts, the provider's own message, or the recipe's.
#include <QString>

#include <expected>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/assistant/providers/PersonalAIConnection.h"
#include "app/interfaces/created-modules/CreatedModule.h"
#include "app/interfaces/created-modules/ModuleCreatorError.h"
#include "app/assistant/hosted/ModuleCreatorReply.h"
#include "app/interfaces/created-modules/ModuleRecipeSectionChecks.h"

namespace Orvanta {

namespace ModuleCreatorPersonalKey {

inline constexpr const char* schemaMarker = "Required JSON schema:\n";
inline constexpr qint64 maximumResponseBytes = 600'000;
inline constexpr double timeoutSeconds = 240;
inline constexpr std::int64_t structuredOutputTokens = 32'768;
inline constexpr std::int64_t plainOutputTokens = 8'192;

// The instructions, the marker and the schema on one line.
const QString& basePrompt();
// A line break, then the eight paragraphs of the recipe versions.
const QString& versionGuide();
// The schema after the marker, parsed.
std::expected<nlohmann::ordered_json, ModuleCreatorError> requiredSchema();
// The system text of a provider: OpenAI gets the schema separately.
QString systemText(AIProvider provider);
// The user message: {"description", "currentDraft" when there is one}.
QString input(const QString& description, const std::optional<ModuleRecipe>& currentDraft);

std::expected<ModuleCreatorReply, ModuleCreatorError> reply(const QString& completion,
                                                           const PersonalAIConnection& connection,
                                                           const ModuleRecipeSectionChecks& checks);

QCoro::Task<std::expected<ModuleCreatorReply, ModuleCreatorError>> generate(PersonalAIConnection connection,
                                                                           QString description,
                                                                           std::optional<ModuleRecipe> currentDraft,
                                                                           ModuleRecipeSectionChecks checks,
                                                                           std::stop_token stop = {});

}  // namespace ModuleCreatorPersonalKey

}  // namespace Orvanta
