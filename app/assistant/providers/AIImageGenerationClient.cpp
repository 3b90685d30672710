/*
 * Sends a prompt to a provider's image endpoint and returns the image bytes, after one exchange or
 * two. generateImage builds the request with makeRequest, awaits it, checks the answer with
 * validate and has decodeReply parse the body on the thread pool. For OpenAI the bytes come inside
 * the JSON; otherwise the reply names a URL, which a second exchange downloads under the same
 * validation. A failed step ends the call with its error, so later steps can count on the earlier
 * ones.
 */
#include "app/assistant/providers/AIImageGenerationClient.h"

#include <QNetworkReply>

#include "app/assistant/providers/AIChatClient.h"
#include "app/assistant/providers/AIChatContext.h"
#include "app/assistant/providers/AIProviderEndpoints.h"
#include "app/assistant/providers/WireDecoding.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

const QString imagesPath = QStringLiteral("/v1/images/generations");

bool isHTTPS(const QUrl& url) { return url.isValid() && url.scheme().toLower() == u"https"; }

// Standard Base64 only: anything outside the alphabet, or bad padding, fails.
std::optional<QByteArray> strictBase64(const std::string& text) {
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                      QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  // Refuses text without its padding: "QUI" has 3 characters and fails, "QUI=" has 4 and gives the
  // two bytes "AB". Empty text passes here with no bytes, so decodeReply tests for that itself.
  if (text.size() % 4 != 0) return std::nullopt;
  return decoded.decoded;
}

}  // namespace

AIClientResult<AIImageGenerationClient::PreparedRequest> AIImageGenerationClient::makeRequest(AIProvider provider,
                                                                                              const QString& apiKey,
                                                                                              const QString& prompt) {
  const auto profile = imageGenerationModel(provider);
  // The test of `model` also guards its dereference where the body is built.
  if (provider == AIProvider::anthropic || !profile.canGenerate || !profile.model) {
    return std::unexpected(AIClientError(AIChatError::imageGenerationUnavailable(provider)));
  }
  const QString key = trimmedText(apiKey);
  const QString text = trimmedText(prompt);
  if (key.isEmpty()) return std::unexpected(AIClientError(AIChatError::missingAPIKey));
  if (text.isEmpty()) return std::unexpected(AIClientError(AIChatError::emptyImagePrompt));
  // The limit counts UTF-8 bytes, not characters: 16,000 two-byte letters give exactly 32,000 and
  // pass, one more letter fails.
  const QByteArray promptBytes = text.toUtf8();
  if (promptBytes.size() > maximumImagePromptBytes) return std::unexpected(AIClientError(AIChatError::imagePromptTooLarge));

  QNetworkRequest request(providerEndpoint(provider, imagesPath));
  // performHTTPExchange reads this value back from the request; without it the exchange would have
  // no time-out at all.
  request.setTransferTimeout(imageRequestTimeoutMs);
  request.setRawHeader("Content-Type", "application/json");
  request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
  AIJSONValue body = AIJSONValue::object();
  body["model"] = utf8(*profile.model);
  body["prompt"] = promptBytes.toStdString();
  auto bytes = encodeWireJSON(body);
  if (!bytes) return std::unexpected(AIClientError(bytes.error()));
  return PreparedRequest{std::move(request), std::move(*bytes)};
}

// Runs on the answers of both exchanges. The missing status comes first, since the status is
// dereferenced further down, and the address is judged before the status, so an answer from a
// non-https address is refused even with a 200.
AIClientResult<void> AIImageGenerationClient::validate(const AIHTTPResponse& response) {
  if (!response.statusCode) return std::unexpected(AIClientError(AIChatError::invalidResponse));
  if (!isHTTPS(response.url)) return std::unexpected(AIClientError(AIChatError::invalidImageResponse));
  const int status = *response.statusCode;
  if (status >= 200 && status <= 299) return {};
  // The exchanges here leave endsUnsuccessfulAnswersAtHeaders off, so the provider's error body
  // has been read and can be quoted; it is empty if it ran over the cap.
  return std::unexpected(
      AIClientError(AIChatError::providerError(status, AIChatClient::providerErrorMessage(response.body))));
}

// Works on its arguments alone, which lets it run on a pool thread. It fills either `result` or
// `downloadURL`, and generateImage takes the presence of `result` as the sign that no download is
// needed.
AIClientResult<AIImageGenerationClient::DecodedReply> AIImageGenerationClient::decodeReply(AIProvider provider,
                                                                                           const QByteArray& body) {
  const auto invalidImage = std::unexpected(AIClientError(AIChatError::invalidImageResponse));
  auto json = decodeAIJSONValue(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
  if (!json) return std::unexpected(AIClientError(json.error()));
  auto data = wire::requiredArray(*json, "data");
  if (!data) return std::unexpected(AIClientError(data.error()));
  // Every image must decode, although only the first is used.
  struct Image {
    std::optional<std::string> base64, url, mimeType, revisedPrompt;
  };
  std::vector<Image> images;
  for (const auto& element : **data) {
    if (!element.is_object()) return std::unexpected(AIClientError(KestrelwoodCore::typeMismatch("data", "object")));
    Image image;
    // Each pair ties a JSON key to the field it fills; one value that optionalString rejects fails
    // the whole reply.
    for (auto [key, field] : {std::pair{"b64_json", &image.base64}, std::pair{"url", &image.url},
                              std::pair{"mime_type", &image.mimeType}, std::pair{"revised_prompt", &image.revisedPrompt}}) {
      auto value = wire::optionalString(element, key);
      if (!value) return std::unexpected(AIClientError(value.error()));
      *field = std::move(*value);
    }
    images.push_back(std::move(image));
  }
  if (images.empty()) return invalidImage;
  const Image& first = images.front();
  DecodedReply reply;
  if (first.mimeType) reply.mimeType = qtext(*first.mimeType);
  if (first.revisedPrompt) reply.revisedPrompt = qtext(*first.revisedPrompt);
  if (provider == AIProvider::openAI) {
    if (!first.base64) return invalidImage;
    const auto bytes = strictBase64(*first.base64);
    if (!bytes || bytes->isEmpty()) return invalidImage;
    // The cap on the reply does not replace this test: it allows 36,001,112 bytes, 1 MiB more than
    // the largest image's Base64 needs, so an image slightly over the limit can still arrive.
    if (bytes->size() > maximumGeneratedImageBytes) {
      return std::unexpected(AIClientError(AIChatError::generatedImageTooLarge));
    }
    reply.result = AIImageGenerationResult{*bytes, reply.mimeType.value_or(QStringLiteral("image/png")), reply.revisedPrompt};
    return reply;
  }
  if (!first.url) return invalidImage;
  // StrictMode leaves a malformed address invalid instead of repairing it, and isHTTPS then
  // refuses it, as it does a relative one without a scheme.
  reply.downloadURL = QUrl(qtext(*first.url), QUrl::StrictMode);
  if (!isHTTPS(reply.downloadURL)) return invalidImage;
  return reply;
}

QCoro::Task<AIClientResult<AIImageGenerationResult>> AIImageGenerationClient::generateImage(AIProvider provider,
                                                                                             QString apiKey,
                                                                                             QString prompt,
                                                                                             std::stop_token stop) const {
  auto prepared = makeRequest(provider, apiKey, prompt);
  if (!prepared) co_return std::unexpected(prepared.error());
  // A copy in the coroutine's own frame, so the steps after a suspension need not read the member.
  // It turns null when the manager is destroyed, hence the second test before the download.
  QPointer<QNetworkAccessManager> session = session_;
  if (!session) co_return std::unexpected(AIClientError(AITransportError{AITransportError::Reason::failed, 0, {}}));

  auto exchange = performHTTPExchange(session, std::move(prepared->request), std::move(prepared->body), stop,
                                      maximumImageReplyBytes);
  auto response = co_await std::move(exchange);
  if (!response) co_return std::unexpected(response.error());
  // Comes before the bodyTooLarge test, so an error status is reported as such even when its body
  // ran over the cap.
  if (auto valid = validate(*response); !valid) co_return std::unexpected(valid.error());
  if (response->bodyTooLarge) co_return std::unexpected(AIClientError(AIChatError::generatedImageTooLarge));
  // Tens of megabytes of JSON and Base64: parsed off the GUI thread.
  ThreadPoolWork<AIClientResult<DecodedReply>> decoding{
      [provider, body = std::move(response->body)] { return decodeReply(provider, body); }};
  auto decoded = co_await decoding;
  // The pool work is not given the stop token, so a cancel during decoding is noticed only here,
  // ahead of both the image and a decoding error.
  if (stop.stop_requested()) {
    co_return std::unexpected(AIClientError(
        AITransportError{AITransportError::Reason::cancelled, QNetworkReply::OperationCanceledError, {}}));
  }
  if (!decoded) co_return std::unexpected(decoded.error());
  if (decoded->result) co_return std::move(*decoded->result);

  if (!session) co_return std::unexpected(AIClientError(AITransportError{AITransportError::Reason::failed, 0, {}}));
  // The download carries no key, and stops reading past the cap.
  QNetworkRequest download(decoded->downloadURL);
  download.setTransferTimeout(imageRequestTimeoutMs);
  // Without a body this is a GET, and the cap is that of the raw image, not of the larger Base64
  // reply.
  auto fetch = performHTTPExchange(session, std::move(download), std::nullopt, stop, maximumGeneratedImageBytes);
  auto image = co_await std::move(fetch);
  if (!image) co_return std::unexpected(image.error());
  if (auto valid = validate(*image); !valid) co_return std::unexpected(valid.error());
  if (image->bodyTooLarge) co_return std::unexpected(AIClientError(AIChatError::generatedImageTooLarge));
  // The type named in the JSON wins over the download's Content-Type. If it is present but empty,
  // image/jpeg is used without consulting Content-Type.
  QString mimeType = decoded->mimeType.value_or(image->mimeType);
  if (mimeType.isEmpty()) mimeType = QStringLiteral("image/jpeg");
  co_return AIImageGenerationResult{std::move(image->body), mimeType, decoded->revisedPrompt};
}

}  // namespace Orvanta
