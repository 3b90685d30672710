/*
 * Turns JSON values into text with one writer and derives sizes and SHA-256 revisions from that
 * text; the rest shapes error values into messages. The size, sorted text and revision functions
 * all go through capabilityJSON and pass its failure on, as an empty optional or as the writer's
 * error. No function keeps state between calls.
 */
#include "app/agent-access/capabilities/OrvanCapabilityJSON.h"

#include <QCryptographicHash>

#include <array>
#include <memory>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "app/platform/text/GraphemeText.h"

namespace Orvanta {

using KestrelwoodCore::JSONKeyOrder;
using KestrelwoodCore::JSONWriteOptions;

std::string capabilityErrorMessage(const QString& text) {
  constexpr qsizetype characterLimit = 500;
  constexpr std::size_t byteLimit = 2048;
  std::string message;
  for (const QString& character : graphemes(graphemePrefix(text, characterLimit))) {
    const QByteArray bytes = character.toUtf8();
    // Stops before the first character that would pass the byte limit, so none is cut in the
    // middle: with 2,046 bytes held, a three-byte character would make 2,049 and ends the text.
    if (message.size() + std::size_t(bytes.size()) > byteLimit) break;
    message.append(bytes.constData(), std::size_t(bytes.size()));
  }
  return message;
}

std::string describe(const OrvanCapabilityError& error) {
  if (const auto* failure = std::get_if<OrvanCapabilityFailure>(&error)) return failure->message;
  if (const auto* control = std::get_if<AIAppControlError>(&error)) return utf8(message(*control));
  if (const auto* system = std::get_if<OrvanSystemError>(&error)) return system->description;
  // Reached when none of the three alternatives above is held.
  return "The operation was cancelled.";
}

std::expected<std::string, KestrelwoodCore::JSONWriteError> capabilityJSON(const AIJSONValue& value,
                                                                           JSONKeyOrder order) {
  JSONWriteOptions options;
  options.keyOrder = order;
  return KestrelwoodCore::writeJSON(value, options);
}

std::optional<std::size_t> capabilityJSONSize(const AIJSONValue& value) {
  const auto bytes = capabilityJSON(value);
  if (!bytes) return std::nullopt;
  return bytes->size();
}

std::expected<std::string, KestrelwoodCore::JSONWriteError> jsonText(const AIJSONValue& value) {
  return capabilityJSON(value, JSONKeyOrder::sorted);
}

std::string hexString(const unsigned char* bytes, std::size_t count) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t index = 0; index < count; ++index) {
    // High half first: byte 0x2f gives index 2, then 15, so "2f".
    text.push_back(digits[bytes[index] >> 4]);
    text.push_back(digits[bytes[index] & 0x0f]);
  }
  return text;
}

std::string sha256Hex(std::string_view bytes) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                               QCryptographicHash::Sha256);
  return hexString(reinterpret_cast<const unsigned char*>(digest.constData()), static_cast<std::size_t>(digest.size()));
}

std::expected<std::string, KestrelwoodCore::JSONWriteError> capabilityRevision(AIJSONValue object) {
  // The parameter is a copy, so the caller's object keeps its member. Without the erase, a stored
  // revision would feed into its own hash, and computing it again over the finished object would
  // give another value.
  if (object.is_object()) object.erase("revision");
  const auto bytes = capabilityJSON(object, JSONKeyOrder::sorted);
  if (!bytes) return std::unexpected(bytes.error());
  return sha256Hex(*bytes);
}

OrvanSystemError capabilityEncodingError(KestrelwoodCore::JSONWriteError error) {
  switch (error) {
    case KestrelwoodCore::JSONWriteError::nonFiniteNumber:
      return {"The value could not be encoded: it holds a number that is not finite."};
  }
  return {"The value could not be encoded."};
}

AIJSONValue capabilityDateValue(KestrelwoodCore::Date date) { return KestrelwoodCore::secondsSinceReferenceDate(date); }

}  // namespace Orvanta
