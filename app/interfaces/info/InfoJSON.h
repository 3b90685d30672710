#pragma once
// The default coder's form of an instant (seconds since 2001-01-01) for the
// information modules' records; their text readings are the settings' own.
// Pure; any thread.
#include <QString>

#include <expected>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/platform/settings/SettingsJSON.h"
#include "core/Date.h"
#include "core/JSONCoding.h"

namespace Orvanta::InfoJSON {

std::expected<KestrelwoodCore::Date, KestrelwoodCore::DecodingError> requiredInstant(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key);
std::expected<std::optional<KestrelwoodCore::Date>, KestrelwoodCore::DecodingError> optionalInstant(
    const KestrelwoodCore::KeyedDecoder& decoder, std::string_view key);

nlohmann::ordered_json encodeInstant(KestrelwoodCore::Date date);
std::string utf8(const QString& text);

}  // namespace Orvanta::InfoJSON
