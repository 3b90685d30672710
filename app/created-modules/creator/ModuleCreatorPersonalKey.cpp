/*
 * Asks an AI provider for a module recipe over the user's own connection and turns the answer into
 * a checked reply. generate() checks the description and draft, builds the user message with
 * input() and the system text with systemText(), awaits the provider and hands the completion to
 * reply(). OpenAI receives the schema as a separate request field, which requiredSchema() cuts out
 * of basePrompt(); the other providers read it inside the system text. The draft and the returned
 * recipe pass through the same validated(), so a recipe that fails the checks is neither sent nor
 * returned.
 */
#include "app/created-modules/creator/ModuleCreatorPersonalKey.h"

#include <QUuid>

#include "app/assistant/providers/PersonalAICompletion.h"
#include "app/created-modules/creator/ModuleCreatorModel.h"
#include "app/created-modules/creator/ModuleRecipeCoding.h"
#include "app/created-modules/creator/ModuleRecipeValidation.h"
#include "core/JSONWriter.h"

#include <cstring>

namespace Orvanta::ModuleCreatorPersonalKey {

namespace {

std::unexpected<ModuleCreatorError> refuse(const char* text) {
  return std::unexpected(ModuleCreatorError::invalid(QString::fromUtf8(text)));
}

const char* const describe = "Describe the module in at most 4,000 UTF-8 bytes.";
const char* const invalidCompletion = "Invalid creator completion.";

// Parses only to learn whether the bytes form an acceptable recipe; the parsed value is dropped
// and callers go on with their own text.
std::expected<void, ModuleCreatorError> validated(QByteArrayView bytes, const ModuleRecipeSectionChecks& checks) {
  auto recipe = parseModuleRecipe(bytes, checks);
  if (!recipe) return std::unexpected(ModuleCreatorError::invalid(message(recipe.error())));
  return {};
}

}  // namespace

std::expected<nlohmann::ordered_json, ModuleCreatorError> requiredSchema() {
  const QString& prompt = basePrompt();
  // The schema is the last part of basePrompt(), so everything after the marker is one JSON
  // document. The marker is ASCII, so its 22 bytes are also 22 QString characters.
  const qsizetype marker = prompt.lastIndexOf(QLatin1String(schemaMarker));
  const auto invalid = std::unexpected(ModuleCreatorError::invalid(QStringLiteral("The AI provider returned an invalid response.")));
  if (marker < 0) return invalid;
  const std::string schema = prompt.mid(marker + qsizetype(std::strlen(schemaMarker))).toStdString();
  auto parsed = KestrelwoodCore::parseOrderedJSON(schema);
  if (!parsed || !parsed->is_object()) return invalid;
  return std::move(*parsed);
}

QString systemText(AIProvider provider) {
  const QString& prompt = basePrompt();
  if (provider != AIProvider::openAI) return prompt + versionGuide();
  const qsizetype marker = prompt.indexOf(QLatin1String(schemaMarker));
  // The instructions end with their line break, just before the marker.
  return prompt.left(marker) + versionGuide();
}

QString input(const QString& description, const std::optional<ModuleRecipe>& currentDraft) {
  // The ordered type puts the description ahead of the draft. Without a draft the key is left out,
  // not written as null.
  nlohmann::ordered_json value;
  value["description"] = description.toStdString();
  if (currentDraft) value["currentDraft"] = encodeJSON(*currentDraft);
  const auto written = KestrelwoodCore::writeJSON(value);
  return written ? QString::fromStdString(*written) : QString();
}

std::expected<ModuleCreatorReply, ModuleCreatorError> reply(const QString& completion,
                                                           const PersonalAIConnection& connection,
                                                           const ModuleRecipeSectionChecks& checks) {
  const QByteArray bytes = completion.toUtf8();
  auto parsed = KestrelwoodCore::parseJSON(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!parsed) return std::unexpected(ModuleCreatorError::invalid(QStringLiteral("The creator completion is not valid JSON.")));
  const nlohmann::json& value = *parsed;
  if (!value.is_object() || value.size() != 2 || !value.contains("recipe") || !value.contains("message"))
    return refuse(invalidCompletion);
  const auto& text = value["message"];
  // The limit counts UTF-8 bytes, so 500 two-byte letters already reach 1000.
  if (!text.is_string() || text.get<std::string>().size() > 1000) return refuse(invalidCompletion);
  const QString message = QString::fromStdString(text.get<std::string>());
  const auto& recipe = value["recipe"];
  // A null recipe with a message is the model's refusal, and its words become the error text. Null
  // with only spaces falls through to the ambiguous case below, and null with an empty message
  // fails the object test.
  if (recipe.is_null() && !message.trimmed().isEmpty()) return std::unexpected(ModuleCreatorError::invalid(message));
  if (!message.isEmpty()) return refuse("Creator returned an ambiguous completion.");
  // Only an object can be a recipe document.
  if (!recipe.is_object()) return refuse(invalidCompletion);
  // Validation and the reply both use this rewritten JSON, so the text handed on is exactly the
  // text that was checked.
  const auto written = KestrelwoodCore::writeJSON(recipe);
  if (!written) return refuse(invalidCompletion);
  if (auto valid = validated(QByteArrayView(written->data(), qsizetype(written->size())), checks); !valid)
    return std::unexpected(valid.error());
  return ModuleCreatorReply{connection.model, QString::fromStdString(*written), connection.provider};
}

QCoro::Task<std::expected<ModuleCreatorReply, ModuleCreatorError>> generate(PersonalAIConnection connection,
                                                                           QString description,
                                                                           std::optional<ModuleRecipe> currentDraft,
                                                                           ModuleRecipeSectionChecks checks,
                                                                           std::stop_token stop) {
  // Trimming serves only the emptiness test; spaces at either end still count towards the byte
  // limit.
  if (description.trimmed().isEmpty() || description.toUtf8().size() > ModuleCreatorModel::promptByteLimit)
    co_return refuse(describe);
  if (currentDraft) {
    // The draft is checked before the request is built, so a bad one costs no provider call.
    const auto written = writeModuleRecipe(*currentDraft);
    if (!written) co_return refuse("Invalid creator completion.");
    if (auto valid = validated(QByteArrayView(written->data(), qsizetype(written->size())), checks); !valid)
      co_return std::unexpected(valid.error());
  }
  AIChatMessage message;
  message.id = QUuid::createUuid();
  message.role = AIChatMessage::Role::user;
  message.text = input(description, currentDraft);
  PersonalAICompletionRequest request;
  request.messages = {message};
  request.system = systemText(connection.provider);
  request.maximumResponseBytes = maximumResponseBytes;
  request.timeoutSeconds = timeoutSeconds;
  // A missing schema ends the request here, before anything is sent. The structured answer also
  // gets four times the output tokens of the plain one, 32,768 against 8,192.
  if (connection.provider == AIProvider::openAI) {
    auto schema = requiredSchema();
    if (!schema) co_return std::unexpected(schema.error());
    request.schema = std::move(*schema);
    request.maximumOutputTokens = structuredOutputTokens;
  } else {
    request.maximumOutputTokens = plainOutputTokens;
  }
  auto fetching = fetchProviderCompletion(connection, std::move(request), stop);
  auto completion = co_await fetching;
  // A stopped transfer is a cancellation, not the provider's failure.
  if (!completion && stop.stop_requested()) co_return std::unexpected(ModuleCreatorError::cancelled());
  if (!completion) co_return std::unexpected(ModuleCreatorError::invalid(completion.error()));
  co_return reply(*completion, connection, checks);
}

}  // namespace Orvanta::ModuleCreatorPersonalKey
