/*
 * Converts dates, UUIDs and text between Qt's types and the core's, and whole records between JSON
 * values and bytes. The readers take a field through the core decoder, pass its error on unchanged
 * and convert only a value that was read. Dates go through coreDate and qtDateTime in both
 * directions, so the stored form is chosen by the core's date strategy alone.
 */
#include "app/platform/settings/SettingsJSON.h"

#include <QTimeZone>

#include <cmath>

#include "core/JSONWriter.h"
#include "core/UUID.h"

namespace Orvanta {

using KestrelwoodCore::DecodingError;
using KestrelwoodCore::KeyedDecoder;

KestrelwoodCore::Date coreDate(const QDateTime& dateTime) {
  return KestrelwoodCore::dateFromUnixSeconds(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime qtDateTime(KestrelwoodCore::Date date) {
  // Rounding comes before the cast, which cuts towards zero: a product of 1000.9999 must become
  // 1001 ms, not 1000.
  const double milliseconds = std::round(KestrelwoodCore::unixSeconds(date) * 1000.0);
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), QTimeZone::utc());
}

std::string uuidText(const QUuid& uuid) {
  const QByteArray bytes = uuid.toRfc4122();
  std::array<std::uint8_t, 16> raw{};
  // The RFC 4122 form is 16 bytes even for a null UUID, so it fills the array exactly.
  std::copy(bytes.begin(), bytes.end(), raw.begin());
  return KestrelwoodCore::UUID(raw).uuidString();
}

nlohmann::ordered_json encodeDateTime(const QDateTime& dateTime) {
  return KestrelwoodCore::encodeDate(coreDate(dateTime), KestrelwoodCore::DateCodingStrategy::deferredToDate);
}

std::expected<QString, DecodingError> requiredText(const KeyedDecoder& decoder, std::string_view key) {
  auto text = decoder.requiredString(key);
  if (!text) return std::unexpected(text.error());
  return QString::fromStdString(*text);
}

std::expected<std::optional<QString>, DecodingError> optionalText(const KeyedDecoder& decoder, std::string_view key) {
  auto text = decoder.optionalString(key);
  if (!text) return std::unexpected(text.error());
  // Two layers are tested: the outer one holds a decoding error, the inner one is empty when the
  // field has no value, which is not a failure.
  if (!*text) return std::optional<QString>();
  return std::optional<QString>(QString::fromStdString(**text));
}

std::expected<QUuid, DecodingError> requiredUUID(const KeyedDecoder& decoder, std::string_view key) {
  auto uuid = decoder.requiredUUID(key);
  if (!uuid) return std::unexpected(uuid.error());
  const auto& raw = uuid->bytes();
  return QUuid::fromRfc4122(QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())));
}

std::expected<std::optional<QDateTime>, DecodingError> optionalDateTime(const KeyedDecoder& decoder,
                                                                       std::string_view key) {
  // The strategy must match the one in encodeDateTime, or a stored date would come back shifted.
  auto date = decoder.optionalDate(key, KestrelwoodCore::DateCodingStrategy::deferredToDate);
  if (!date) return std::unexpected(date.error());
  if (!*date) return std::optional<QDateTime>();
  return std::optional<QDateTime>(qtDateTime(**date));
}

std::optional<QByteArray> encodedData(const nlohmann::ordered_json& json) {
  auto text = KestrelwoodCore::writeJSON(json);
  if (!text) return std::nullopt;
  return QByteArray::fromStdString(*text);
}

std::optional<nlohmann::json> decodedJSON(const QByteArray& data) {
  // The length is passed along, so a zero byte inside the data does not end the text early.
  return KestrelwoodCore::parseJSON(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
}

}  // namespace Orvanta
