/*
 * Sends the module creator, tracker search and voice session requests to the hosted service and
 * turns the replies into results or errors. Each operation first awaits the device identity, since
 * the body starts from it, then adds its own fields and awaits the exchange. Creator and tracker
 * go through streamedRequest, steered by a StreamedOperation, while voice goes through postJSON.
 * The creator and voice replies are then decoded into their types, and the tracker's JSON is
 * handed to the caller as it is. A failure at any step ends the coroutine there, so a later step
 * can rely on the earlier result.
 */
#include "app/assistant/hosted/TessarineHostedRequests.h"

#include <QPointer>
#include <QUuid>

#include "app/assistant/providers/AIHTTPExchange.h"
#include "app/assistant/hosted/TessarineHostedTransport.h"
#include "app/assistant/providers/WireDecoding.h"

namespace Orvanta {

namespace {

// What sets one streamed operation apart from the other. It is filled by position where the
// creator and the tracker build it, so a new or moved member must be matched there. isTracker also
// chooses the error type for a refused status and whether a late stop is honoured.
struct StreamedOperation {
  QString path;
  double timeoutSeconds = 0;
  bool acceptsJSON = false;
  qint64 budget = 0;
  QString budgetMessage;
  bool isTracker = false;
  QString fallbackMessage;
};

const QString creatorFallback = QStringLiteral("Module Creator is temporarily unavailable.");
const QString trackerFallback = QStringLiteral("The search did not update. Try again later.");

// The creator's and the tracker's shared road: the status is looked at only
// once the capped body is in, so an oversized error reply fails on its size.
QCoro::Task<TessarineHostedResult<TessarineHostedReply>> streamedRequest(TessarineBillingClient client, AIJSONValue body,
                                                                StreamedOperation operation, std::stop_token stop) {
  // Without a request the operation ends as notConfigured before the body is even encoded.
  auto request = hostedRequest(client.configuration, operation.path, operation.timeoutSeconds, operation.acceptsJSON);
  if (!request) co_return std::unexpected(TessarineBillingClientError::of(TessarineBillingClientError::Kind::notConfigured));
  auto bytes = encodeWireJSON(body);
  if (!bytes) co_return std::unexpected(AIClientError(bytes.error()));
  QPointer<QNetworkAccessManager> session = client.session;
  // A QPointer reads as null once the manager is destroyed, so a session that is gone becomes a
  // transport failure instead of reaching the exchange.
  if (!session) co_return std::unexpected(AIClientError(AITransportError{AITransportError::Reason::failed, 0, {}}));
  auto exchange = performHTTPExchange(session, std::move(*request), std::move(*bytes), stop, operation.budget);
  auto response = co_await std::move(exchange);
  if (!response) co_return std::unexpected(AIClientError(response.error()));
  // Size is judged before the stop and the status, so an oversized reply reports the budget text
  // even if the caller asks to stop just after it came in.
  if (response->bodyTooLarge) co_return std::unexpected(ModuleCreatorError::invalid(operation.budgetMessage));
  // The exchange can finish just before a stop arrives. The creator then still reports a
  // cancellation and drops the reply; the tracker goes on and evaluates it.
  if (!operation.isTracker && stop.stop_requested()) co_return std::unexpected(cancelledHostedRequest());
  if (!response->statusCode) {
    co_return std::unexpected(TessarineBillingClientError::of(TessarineBillingClientError::Kind::invalidResponse));
  }
  const int status = *response->statusCode;
  if (status < 200 || status > 299) {
    // A 503 with {"error": "Busy"} gives the text Busy, as a ModuleCreatorError for the tracker
    // and as a server error for the creator. A body that is not a JSON object gives the
    // operation's fallback text.
    QString text = tessarineServerErrorText(response->body).value_or(operation.fallbackMessage);
    if (operation.isTracker) co_return std::unexpected(ModuleCreatorError::invalid(std::move(text)));
    co_return std::unexpected(TessarineBillingClientError::server(std::move(text)));
  }
  auto json = decodeAIJSONValue(std::string_view(response->body.constData(), static_cast<std::size_t>(response->body.size())));
  if (!json) co_return std::unexpected(AIClientError(json.error()));
  co_return TessarineHostedReply{std::move(*json)};
}

}  // namespace

// The model is checked before the recipe, so a reply lacking both reports the model.
std::expected<ModuleCreatorReply, KestrelwoodCore::DecodingError> decodeModuleCreatorReply(const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  auto model = wire::requiredString(value, "model");
  if (!model) return std::unexpected(model.error());
  auto recipe = wire::requiredString(value, "recipe");
  if (!recipe) return std::unexpected(recipe.error());
  return ModuleCreatorReply{qtext(*model), qtext(*recipe), std::nullopt};
}

QString voiceSessionProviderName(AIRealtimeVoiceSelection selection) {
  switch (selection) {
    case AIRealtimeVoiceSelection::xAI: return QStringLiteral("xai");
    case AIRealtimeVoiceSelection::openAI: return QStringLiteral("openai");
    case AIRealtimeVoiceSelection::openAILive: return QStringLiteral("openai-live");
  }
  return QStringLiteral("openai");
}

// The parameters are taken by value, so the coroutine owns them across its suspensions, whatever
// becomes of the caller's arguments.
QCoro::Task<TessarineHostedResult<ModuleCreatorReply>> createModuleRecipe(TessarineBillingClient client, QString prompt,
                                                                         std::optional<AIJSONValue> draft,
                                                                         AIReasoningLevel reasoning,
                                                                         std::stop_token stop) {
  auto credential = hostedDeviceIdentity(client);
  auto identity = co_await std::move(credential);
  if (!identity) co_return std::unexpected(identity.error());
  AIJSONValue body = hostedBodyStart(*identity);
  // Made anew on each call, so repeating the same prompt sends a different ID.
  body["requestID"] = utf8(lowercaseUUIDText(QUuid::createUuid()));
  body["prompt"] = utf8(prompt);
  // Without a draft the key is left out, not sent as null.
  if (draft) body["draft"] = std::move(*draft);
  body["recipeVersion"] = moduleRecipeVersion;
  // Low is expressed by leaving the key out; the other levels send their raw value.
  if (reasoning != AIReasoningLevel::low) body["reasoningEffort"] = std::string(rawValue(reasoning));
  StreamedOperation operation{QStringLiteral("/api/tessarine/ai/module-creator"),
                              330.0,
                              true,
                              moduleCreatorReplyBudget,
                              QStringLiteral("Creator response exceeds its size budget."),
                              false,
                              creatorFallback};
  auto request = streamedRequest(client, std::move(body), std::move(operation), stop);
  auto json = co_await std::move(request);
  if (!json) co_return std::unexpected(json.error());
  // Valid JSON may still have the wrong shape; that failure leaves as an AIClientError, just as
  // malformed JSON does in streamedRequest.
  auto reply = decodeModuleCreatorReply(json->json);
  if (!reply) co_return std::unexpected(AIClientError(reply.error()));
  co_return std::move(*reply);
}

QCoro::Task<TessarineHostedResult<TessarineHostedReply>> searchTracker(TessarineBillingClient client, QString query,
                                                             QString trackerID, std::stop_token stop) {
  auto credential = hostedDeviceIdentity(client);
  auto identity = co_await std::move(credential);
  if (!identity) co_return std::unexpected(identity.error());
  AIJSONValue body = hostedBodyStart(*identity);
  body["requestID"] = utf8(lowercaseUUIDText(QUuid::createUuid()));
  body["trackerID"] = utf8(trackerID);
  body["query"] = utf8(query);
  StreamedOperation operation{QStringLiteral("/api/tessarine/ai/module-tracker"),
                              150.0,
                              false,
                              moduleTrackerReplyBudget,
                              QStringLiteral("Search response exceeds its budget."),
                              true,
                              trackerFallback};
  auto request = streamedRequest(client, std::move(body), std::move(operation), stop);
  auto json = co_await std::move(request);
  if (!json) co_return std::unexpected(json.error());
  // No shape check happens here: the caller gets whatever JSON came with a 2xx status, which need
  // not be an object.
  co_return std::move(*json);
}

QCoro::Task<TessarineHostedResult<TessarineManagedVoiceSession>> createVoiceSession(TessarineBillingClient client,
                                                                                   AIRealtimeVoiceSelection selection,
                                                                                   bool onboarding,
                                                                                   std::stop_token stop) {
  auto credential = hostedDeviceIdentity(client);
  auto identity = co_await std::move(credential);
  if (!identity) co_return std::unexpected(identity.error());
  AIJSONValue body = hostedBodyStart(*identity);
  body["provider"] = utf8(voiceSessionProviderName(selection));
  // The key exists only for onboarding; an ordinary session sends no purpose at all.
  if (onboarding) body["purpose"] = "onboarding";
  const QString path = QStringLiteral("/api/tessarine/ai/voice/session");
  auto post = postJSON(client, std::move(body), path, 30.0, stop, voiceSessionReplyBudget);
  auto json = co_await std::move(post);
  if (!json) co_return std::unexpected(json.error());
  auto session = decodeTessarineManagedVoiceSession(json->json);
  if (!session) co_return std::unexpected(AIClientError(session.error()));
  co_return std::move(*session);
}

}  // namespace Orvanta
