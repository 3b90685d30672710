/*
 * Reads and writes chat messages and attachments as JSON, and loads attached images for a provider
 * request. For a request, providerMessages goes through the messages, providerImages through the
 * attachments of one message, and providerImage resolves the path with fileURL, reads the bytes
 * with readAttachmentFile and encodes them as Base64. An attachment that does not qualify is
 * skipped, while one that qualifies but cannot be loaded fails the whole conversation. The
 * decoders stop at the first bad field and return its error.
 */
#include "app/assistant/providers/AIChatRecords.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform/settings/SettingsJSON.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

namespace {

// QUuid also parses the form in braces, which has 38 characters; the length test leaves only the
// plain 36-character form. The nil UUID is refused as well.
std::expected<QUuid, DecodingError> requiredRecordUUID(const KeyedDecoder& decoder, std::string_view key) {
  auto text = decoder.requiredString(key);
  if (!text) return std::unexpected(text.error());
  const QUuid id = QUuid::fromString(qtext(*text));
  if (id.isNull() || text->size() != 36) {
    return std::unexpected(KestrelwoodCore::dataCorrupted(key, "Attempted to decode UUID from invalid UUID string."));
  }
  return id;
}

// Resolves symbolic links in the part of the path that exists and normalizes the rest, so a file
// that is not there yet still gets a path. On an error the result is normalized as text only, with
// links left in place.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto result = std::filesystem::weakly_canonical(path, error);
  if (error) return path.lexically_normal();
  return result;
}

}  // namespace

// Gives a plain file system path, not a file: address, and nullopt for a path that does not lie
// under the root. With root "/w", "a/b.png" gives "/w/a/b.png", while "a//b.png", "a/" and
// "../b.png" are refused before the disk is consulted.
std::optional<QString> AIChatAttachment::fileURL(const QString& workspaceRoot) const {
  if (relativePath.startsWith(u'/') || relativePath.startsWith(u'~') || relativePath.isEmpty()) return std::nullopt;
  for (const QString& piece : relativePath.split(u'/', Qt::KeepEmptyParts)) {
    if (piece.isEmpty() || piece == u"." || piece == u"..") return std::nullopt;
  }
  // Root and candidate are resolved the same way, or a root that is itself reached through a link
  // would never match. A link inside the root that points elsewhere resolves to its target and
  // fails the prefix test.
  const std::filesystem::path root = resolved(std::filesystem::path(workspaceRoot.toStdString()));
  const std::filesystem::path candidate =
      resolved(std::filesystem::path(workspaceRoot.toStdString()) / relativePath.toStdString());
  std::string rootText = root.string();
  while (rootText.size() > 1 && rootText.back() == '/') rootText.pop_back();
  const std::string candidateText = candidate.string();
  // The added slash keeps a sibling out: "/work-old/a" starts with "/work" but not with "/work/".
  if (!candidateText.starts_with(rootText + "/")) return std::nullopt;
  return QString::fromStdString(candidateText);
}

AIJSONValue encodeJSON(const AIChatAttachment& attachment) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = uuidText(attachment.id);
  json["kind"] = std::string(rawValue(attachment.kind));
  json["relativePath"] = utf8(attachment.relativePath);
  json["displayName"] = utf8(attachment.displayName);
  json["mimeType"] = utf8(attachment.mimeType);
  // Written only when set, so unset, false and true stay three distinct states after reading back.
  if (attachment.modelInput) json["modelInput"] = *attachment.modelInput;
  return json;
}

std::expected<AIChatAttachment, DecodingError> decodeAIChatAttachment(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AIChatAttachment attachment;
  auto id = requiredRecordUUID(*decoder, "id");
  if (!id) return std::unexpected(id.error());
  attachment.id = *id;
  auto kind = decoder->requiredString("kind");
  if (!kind) return std::unexpected(kind.error());
  const auto parsedKind = fromRawValue<AIChatAttachment::Kind>(std::string_view(*kind));
  if (!parsedKind) {
    return std::unexpected(KestrelwoodCore::dataCorrupted("kind", "Cannot initialize Kind from invalid String value"));
  }
  attachment.kind = *parsedKind;
  // Reads the three texts in this order, each into the field its pointer names; the first one
  // missing or of the wrong type ends the decoding.
  for (auto [key, field] : {std::pair{"relativePath", &attachment.relativePath},
                            std::pair{"displayName", &attachment.displayName},
                            std::pair{"mimeType", &attachment.mimeType}}) {
    auto text = decoder->requiredString(key);
    if (!text) return std::unexpected(text.error());
    *field = qtext(*text);
  }
  // Two layers: the outer one tells a wrong type, the inner one an absent value, which is kept as
  // unset.
  auto modelInput = decoder->optionalBool("modelInput");
  if (!modelInput) return std::unexpected(modelInput.error());
  attachment.modelInput = *modelInput;
  return attachment;
}

// The two flags are written only when true, and the decoder reads their absence as false.
// responseItems is not written, so a message read back does not widen the window in
// AIChatClient::historyWindowStart.
AIJSONValue encodeJSON(const AIChatMessage& message) {
  AIJSONValue json = AIJSONValue::object();
  json["id"] = uuidText(message.id);
  json["role"] = std::string(rawValue(message.role));
  json["text"] = utf8(message.text);
  if (message.attachments) {
    AIJSONValue list = AIJSONValue::array();
    for (const auto& attachment : *message.attachments) list.push_back(encodeJSON(attachment));
    json["attachments"] = std::move(list);
  }
  if (message.transcriptOnly) json["transcriptOnly"] = true;
  if (message.modelOnly) json["modelOnly"] = true;
  return json;
}

std::expected<AIChatMessage, DecodingError> decodeAIChatMessage(const nlohmann::json& value) {
  auto decoder = KeyedDecoder::make(value);
  if (!decoder) return std::unexpected(decoder.error());
  AIChatMessage message;
  auto id = requiredRecordUUID(*decoder, "id");
  if (!id) return std::unexpected(id.error());
  message.id = *id;
  auto role = decoder->requiredString("role");
  if (!role) return std::unexpected(role.error());
  const auto parsedRole = fromRawValue<AIChatMessage::Role>(std::string_view(*role));
  if (!parsedRole) {
    return std::unexpected(KestrelwoodCore::dataCorrupted("role", "Cannot initialize Role from invalid String value"));
  }
  message.role = *parsedRole;
  auto text = decoder->requiredString("text");
  if (!text) return std::unexpected(text.error());
  message.text = qtext(*text);
  // Null or absent leaves attachments unset, while an empty array gives an empty list. The test
  // also guarantees that find has a value to return below.
  if (!decoder->isNullOrAbsent("attachments")) {
    const nlohmann::json* list = decoder->find("attachments");
    if (!list->is_array()) return std::unexpected(KestrelwoodCore::typeMismatch("attachments", "array"));
    QList<AIChatAttachment> attachments;
    for (const auto& element : *list) {
      auto attachment = decodeAIChatAttachment(element);
      // One bad attachment fails the whole message; the list is never shortened silently.
      if (!attachment) return std::unexpected(attachment.error());
      attachments.append(std::move(*attachment));
    }
    message.attachments = std::move(attachments);
  }
  auto transcriptOnly = decoder->optionalBool("transcriptOnly");
  if (!transcriptOnly) return std::unexpected(transcriptOnly.error());
  message.transcriptOnly = transcriptOnly->value_or(false);
  auto modelOnly = decoder->optionalBool("modelOnly");
  if (!modelOnly) return std::unexpected(modelOnly.error());
  message.modelOnly = modelOnly->value_or(false);
  return message;
}

// Rounded down, so the remainder is not overstated: 50,001 tokens used of 200,000 leave 74.9995,
// shown as 74. Use beyond the window gives 0, and a missing window or one below 1 gives no
// percentage, which also avoids dividing by zero.
std::optional<int> AIContextUsageSnapshot::remainingPercent() const {
  if (!contextWindowTokens || *contextWindowTokens < 1) return std::nullopt;
  const double window = static_cast<double>(*contextWindowTokens);
  const double free = std::max(window - static_cast<double>(usedTokens), 0.0);
  return static_cast<int>(std::floor(free / window * 100.0));
}

// The result can be one byte longer than maximumBytes when the file grew after the size check, so
// the caller has to test the length again, as providerImage does.
std::expected<QByteArray, AIImageLoadError> readAttachmentFile(const QString& path, std::size_t maximumBytes) {
  const AIImageLoadError unavailable = AIChatError::visualAttachmentUnavailable;
  const auto systemError = [](int error) {
    return AIImageLoadError(AIFileError{QString::fromLocal8Bit(std::strerror(error))});
  };
  // O_NOFOLLOW makes a link as the last path component fail with ELOOP, reported as unavailable.
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the regular-file test below
  // then refuses it.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno == ELOOP ? unavailable : systemError(errno));
  // Closes the descriptor on every return below. An errno value is turned into text before that,
  // while the return value is built.
  const std::unique_ptr<int, void (*)(int*)> closing(new int(fd), [](int* owned) {
    ::close(*owned);
    delete owned;
  });
  struct stat status {};
  // Asks the open descriptor and not the path, so the file checked is the file read even if the
  // name is replaced meanwhile.
  if (::fstat(fd, &status) != 0) return std::unexpected(systemError(errno));
  if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > maximumBytes) {
    return std::unexpected(unavailable);
  }
  // Reading stops one byte past the cap, should the file grow meanwhile.
  QByteArray data(static_cast<qsizetype>(maximumBytes) + 1, Qt::Uninitialized);
  qsizetype filled = 0;
  // A read may return fewer bytes than asked for, so it repeats until end of file or a full
  // buffer; an interrupted call is tried again.
  while (filled < data.size()) {
    const ssize_t got = ::read(fd, data.data() + filled, static_cast<std::size_t>(data.size() - filled));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError(errno));
    }
    if (got == 0) break;
    filled += got;
  }
  data.truncate(filled);
  return data;
}

std::expected<QList<AIProviderImageData>, AIImageLoadError> providerImages(
    const AIChatMessage& message, const std::optional<QString>& workspaceRoot) {
  QList<AIProviderImageData> result;
  if (!workspaceRoot || !message.attachments) return result;
  // The byte total starts anew for each message and is passed by reference from image to image.
  std::size_t loadedBytes = 0;
  const auto& attachments = *message.attachments;
  // The limit counts attachments and not images, so one that is skipped still uses up a place.
  for (qsizetype index = 0; index < std::min(attachments.size(), imagesLookedAtPerMessage); ++index) {
    auto image = providerImage(attachments[index], *workspaceRoot, loadedBytes);
    if (!image) return std::unexpected(image.error());
    if (*image) result.append(std::move(**image));
  }
  return result;
}

// Three outcomes: an image, nullopt for an attachment that is not meant for the model, or an
// error. Only an accepted image adds to loadedBytes.
std::expected<std::optional<AIProviderImageData>, AIImageLoadError> providerImage(
    const AIChatAttachment& attachment, const QString& workspaceRoot, std::size_t& loadedBytes) {
  // An unset modelInput is skipped just like false; only an explicit true sends the image.
  if (attachment.kind != AIChatAttachment::Kind::image || attachment.modelInput != true) return std::nullopt;
  const auto path = attachment.fileURL(workspaceRoot);
  if (!path) return std::nullopt;
  if (attachment.mimeType != u"image/jpeg" && attachment.mimeType != u"image/png" &&
      attachment.mimeType != u"image/webp") {
    return std::nullopt;
  }
  auto data = readAttachmentFile(*path, maximumImageAttachmentBytes);
  if (!data) return std::unexpected(data.error());
  const auto size = static_cast<std::size_t>(data->size());
  // An empty file is an error here and not a skip. The total is tested with this image included,
  // before it is added.
  if (size == 0 || size > maximumImageAttachmentBytes || loadedBytes + size > maximumImageBytesPerMessage) {
    return std::unexpected(AIImageLoadError(AIChatError::visualAttachmentUnavailable));
  }
  loadedBytes += size;
  return AIProviderImageData{attachment.mimeType, QString::fromLatin1(data->toBase64())};
}

std::expected<QList<AIProviderMessage>, AIImageLoadError> providerMessages(
    const QList<AIChatMessage>& conversation, const std::optional<QString>& workspaceRoot) {
  QList<AIProviderMessage> result;
  for (const auto& message : conversation) {
    auto loaded = providerImages(message, workspaceRoot);
    if (!loaded) return std::unexpected(loaded.error());
    // Images of an assistant message move to a user message of their own right after it, so the
    // result can be longer than the conversation: one assistant message with two images becomes a
    // text message and a user message holding both.
    if (message.role == AIChatMessage::Role::assistant && !loaded->isEmpty()) {
      result.append({AIChatMessage::Role::assistant, message.text, {}});
      result.append({AIChatMessage::Role::user, QString::fromUtf8(toolOutputImageText), std::move(*loaded)});
    } else {
      result.append({message.role, message.text, std::move(*loaded)});
    }
  }
  return result;
}

}  // namespace Orvanta
