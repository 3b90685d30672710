#pragma once
// The JSON form of records kept as data in the settings: the default coding
// of the system's earlier stores (compact, keys in field order, "/" escaped,
// dates as seconds since 2001-01-01, UUIDs upper-case), written through the
// shared JSON writer. Pure; any thread.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Date.h"
#include "core/JSONCoding.h"

namespace Orvanta {

KestrelwoodCore::Date coreDate(const QDateTime& dateTime);
// Millisecond precision, in UTC.
QDateTime qtDateTime(KestrelwoodCore::Date date);

std::string uuidText(const QUuid& uuid);
// Seconds since 2001-01-01.
nlohmann::ordered_json encodeDateTime(const QDateTime& dateTime);

// Required and optional keyed readings in Qt types.
std::expected<QString, KestrelwoodCore::DecodingError> requiredText(const KestrelwoodCore::KeyedDecoder& decoder,
                                                                    std::string_view key);
std::expected<std::optional<QString>, KestrelwoodCore::DecodingError> optionalText(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key);
std::expected<QUuid, KestrelwoodCore::DecodingError> requiredUUID(const KestrelwoodCore::KeyedDecoder& decoder,
                                                                  std::string_view key);
std::expected<std::optional<QDateTime>, KestrelwoodCore::DecodingError> optionalDateTime(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key);

// The record's bytes; none when it holds a number JSON cannot carry (NaN,
// infinity).
std::optional<QByteArray> encodedData(const nlohmann::ordered_json& json);
// None when the data is not JSON.
std::optional<nlohmann::json> decodedJSON(const QByteArray& data);

}  // namespace Orvanta
