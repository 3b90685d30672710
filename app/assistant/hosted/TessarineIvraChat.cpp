/*
 * Cuts a conversation to the relay's limits, attaches recent inspection images as data URLs, posts
 * it with the device credential and decodes the answer. sendIvraChat drives this: it loads the
 * identity, has chatMessages run through ThreadPoolWork because that reads files, and puts the
 * result into the body for postJSON. chatMessages walks the history from newest to oldest with two
 * running allowances, bytes of text and number of images, and restores time order at the end. A
 * failure at one step ends the request before the next one starts.
 */
#include "app/assistant/hosted/TessarineIvraChat.h"

#include <QByteArray>

#include "app/assistant/hosted/TessarineHostedTransport.h"
#include "app/assistant/providers/AIChatClient.h"
#include "app/assistant/providers/WireDecoding.h"
#include "app/platform/text/GraphemeText.h"
#include "app/platform/threads/ThreadPoolWork.h"

namespace Orvanta {

namespace {

std::size_t utf8Length(const QString& text) { return static_cast<std::size_t>(text.toUtf8().size()); }

// The longest prefix of whole characters whose UTF-8 form fits `bytes`.
QString prefixFittingBytes(const QString& text, std::size_t bytes) {
  // Binary search over the character count: `low` characters always fit and more than `high` never
  // do. This works because a longer prefix never takes fewer UTF-8 bytes. If not even the first
  // character fits, the result is empty.
  qsizetype low = 0;
  qsizetype high = graphemeCount(text);
  while (low < high) {
    // Rounding up keeps the loop moving: with low 4 and high 5, middle is 5, while rounding down
    // would give 4 again and never end.
    const qsizetype middle = low + (high - low + 1) / 2;
    if (utf8Length(graphemePrefix(text, middle)) <= bytes) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return graphemePrefix(text, low);
}

// One image the relay may send, as a data URL; the rules of the relay,
// stricter than the providers' own.
TessarineHostedResult<QString> inspectionImage(const AIChatAttachment& attachment, const QString& workspaceRoot) {
  const TessarineHostedError unavailable = AIClientError(AIChatError::visualAttachmentUnavailable);
  if (!attachment.relativePath.startsWith(u"Inspections/")) return std::unexpected(unavailable);
  if (attachment.mimeType != u"image/jpeg" && attachment.mimeType != u"image/png") return std::unexpected(unavailable);
  const auto path = attachment.fileURL(workspaceRoot);
  if (!path) return std::unexpected(unavailable);
  // The path is resolved: a link put in its place since is refused.
  auto data = readAttachmentFile(*path, static_cast<std::size_t>(ivraMaximumImageBytes));
  if (!data) return std::unexpected(clientError(data.error()));
  if (data->isEmpty() || data->size() > ivraMaximumImageBytes) return std::unexpected(unavailable);
  // Base64 grows the data by a third: a file at the limit of 1,048,576 bytes becomes 1,398,104
  // characters. None of this counts against the text budget in chatMessages.
  return QStringLiteral("data:") + attachment.mimeType + QStringLiteral(";base64,") + QString::fromLatin1(data->toBase64());
}

}  // namespace

AIJSONValue encodeJSON(const TessarineIvraChatMessage& message) {
  AIJSONValue json = AIJSONValue::object();
  json["role"] = std::string(rawValue(message.role));
  json["content"] = utf8(message.content);
  if (message.images) {
    AIJSONValue images = AIJSONValue::array();
    for (const QString& image : *message.images) images.push_back(utf8(image));
    json["images"] = std::move(images);
  }
  return json;
}

std::expected<TessarineIvraChatReply, KestrelwoodCore::DecodingError> decodeTessarineIvraChatReply(
    const AIJSONValue& value) {
  if (!value.is_object()) return std::unexpected(KestrelwoodCore::typeMismatch({}, "object"));
  TessarineIvraChatReply reply;
  auto requestID = wire::requiredString(value, "requestID");
  if (!requestID) return std::unexpected(requestID.error());
  reply.requestID = QUuid::fromString(qtext(*requestID));
  // QUuid also reads other forms, such as the one in braces with 38 characters; the length test
  // leaves just the plain hyphenated one. The all-zero UUID counts as null and is refused as well.
  if (requestID->size() != 36 || reply.requestID.isNull()) {
    return std::unexpected(KestrelwoodCore::dataCorrupted("requestID", "Attempted to decode UUID from invalid UUID string."));
  }
  auto model = wire::requiredString(value, "model");
  if (!model) return std::unexpected(model.error());
  reply.model = qtext(*model);
  auto text = wire::requiredString(value, "text");
  if (!text) return std::unexpected(text.error());
  reply.text = qtext(*text);
  auto usage = wire::requiredObject(value, "usage");
  if (!usage) return std::unexpected(usage.error());
  auto input = wire::requiredInteger(**usage, "inputTokens");
  if (!input) return std::unexpected(input.error());
  auto output = wire::requiredInteger(**usage, "outputTokens");
  if (!output) return std::unexpected(output.error());
  auto total = wire::requiredInteger(**usage, "totalTokens");
  if (!total) return std::unexpected(total.error());
  reply.usage = {*input, *output, *total};
  return reply;
}

QString clippedChatText(const QString& text) { return graphemePrefix(text, ivraSystemContextCharacters); }

TessarineHostedResult<QList<TessarineIvraChatMessage>> chatMessages(const QList<AIChatMessage>& history,
                                                                    const std::optional<QString>& workspaceRoot) {
  // With 30 messages the walk covers indexes 29 down to 6; the max keeps a history shorter than 24
  // from giving a negative index.
  const qsizetype first = std::max<qsizetype>(history.size() - ivraMessagesConsidered, 0);
  std::size_t remaining = ivraContentBudget;
  int imagesLeft = ivraImagesPerRequest;
  QList<TessarineIvraChatMessage> result;
  for (qsizetype index = history.size() - 1; index >= first; --index) {
    const AIChatMessage& message = history[index];
    const bool fromUser = message.role == AIChatMessage::Role::user;
    QString content = graphemePrefix(message.text, fromUser ? ivraUserMessageCharacters : ivraAssistantMessageCharacters);
    std::size_t cost = utf8Length(content) + ivraMessageOverhead;
    if (cost > remaining) {
      // Skipping instead of stopping lets a shorter, older message still use the room. After a
      // user message of 8,000 ASCII characters (cost 8,016) and an assistant's 12,000 (cost
      // 12,016), 11,968 is left: another 12,000 is passed over, but an older message of 100 costs
      // 116 and goes in.
      if (!result.isEmpty()) continue;
      // The newest message is the one being answered: cut it rather than
      // answer an older one in its place.
      content = prefixFittingBytes(content, remaining - ivraMessageOverhead);
      // Nothing has been subtracted yet, so the text may take 32,000 - 16 = 31,984 bytes. An
      // assistant's 12,000 three-byte characters shrink to 10,661, which cost 31,983 + 16 =
      // 31,999.
      cost = utf8Length(content) + ivraMessageOverhead;
    }
    TessarineIvraChatMessage converted{message.role, content, std::nullopt};
    if (workspaceRoot && fromUser && imagesLeft > 0 && message.attachments) {
      QStringList collected;
      const auto& attachments = *message.attachments;
      for (qsizetype a = attachments.size() - 1; a >= 0; --a) {
        const AIChatAttachment& attachment = attachments[a];
        if (attachment.kind != AIChatAttachment::Kind::image || attachment.modelInput != true) continue;
        if (imagesLeft == 0) break;
        auto image = inspectionImage(attachment, *workspaceRoot);
        if (!image) return std::unexpected(image.error());
        // The walk starts at the last attachment, so prepending restores their order. `imagesLeft`
        // is shared by all messages: two images on the newest user message leave none for older
        // ones.
        collected.prepend(std::move(*image));
        --imagesLeft;
      }
      if (!collected.isEmpty()) converted.images = std::move(collected);
    }
    result.append(std::move(converted));
    // This unsigned value cannot wrap: `cost` is at most `remaining` here, either by the test
    // above or through the cut.
    remaining -= cost;
  }
  if (result.isEmpty()) {
    return std::unexpected(TessarineBillingClientError::of(TessarineBillingClientError::Kind::invalidResponse));
  }
  std::reverse(result.begin(), result.end());
  return result;
}

QCoro::Task<TessarineHostedResult<TessarineIvraChatReply>> sendIvraChat(TessarineBillingClient client,
                                                                       QString systemContext,
                                                                       QList<AIChatMessage> messages,
                                                                       std::optional<QString> workspaceRoot,
                                                                       QString purpose, std::stop_token stop) {
  auto credential = hostedDeviceIdentity(client);
  auto identity = co_await std::move(credential);
  if (!identity) co_return std::unexpected(identity.error());
  // Converting reads the inspection images: never on the main thread.
  ThreadPoolWork<TessarineHostedResult<QList<TessarineIvraChatMessage>>> converting{
      [messages, workspaceRoot] { return chatMessages(messages, workspaceRoot); }};
  // The lambda holds its own copies of the messages and the root, so the work refers to nothing in
  // this coroutine's parameters while it is suspended.
  auto converted = co_await converting;
  if (!converted) co_return std::unexpected(converted.error());
  // The conversion is given no stop token, so a stop made while it ran is noticed here, before
  // anything is posted.
  if (stop.stop_requested()) co_return std::unexpected(cancelledHostedRequest());
  AIJSONValue body = hostedBodyStart(*identity);
  body["requestID"] = utf8(lowercaseUUIDText(QUuid::createUuid()));
  body["systemContext"] = utf8(clippedChatText(systemContext));
  AIJSONValue list = AIJSONValue::array();
  for (const auto& message : *converted) list.push_back(encodeJSON(message));
  body["messages"] = std::move(list);
  body["purpose"] = utf8(purpose);
  const QString path = QStringLiteral("/api/tessarine/ai/chat");
  auto post = postJSON(client, std::move(body), path, 120.0, stop, maximumChatReplyBytes);
  auto json = co_await std::move(post);
  if (!json) co_return std::unexpected(json.error());
  auto reply = decodeTessarineIvraChatReply(json->json);
  if (!reply) co_return std::unexpected(AIClientError(reply.error()));
  co_return std::move(*reply);
}

}  // namespace Orvanta
