#pragma once
// Keyed readings in Qt's text type for the information modules' records,
// and the default coder's form of an instant (seconds since 2001-01-01).
// Pure; any thread.
#include <QString>

#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/Date.h"
#include "core/JSONCoding.h"

namespace Orvanta::InfoJSON {

std::expected<QString, KestrelwoodCore::DecodingError> requiredText(const KestrelwoodCore::KeyedDecoder& decoder,
                                                                    std::string_view key);
std::expected<std::optional<QString>, KestrelwoodCore::DecodingError> optionalText(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key);
std::expected<KestrelwoodCore::Date, KestrelwoodCore::DecodingError> requiredInstant(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key);
std::expected<std::optional<KestrelwoodCore::Date>, KestrelwoodCore::DecodingError> optionalInstant(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key);

nlohmann::ordered_json encodeInstant(KestrelwoodCore::Date date);
std::string utf8(const QString& text);

}  // namespace Orvanta::InfoJSON
