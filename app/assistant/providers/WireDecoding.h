#pragma once
// Small readers shared by the reply records: typed members of an object,
// failing the way a strict decoder does. Pure; any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/JSONCoding.h"

namespace Orvanta::wire {

using KestrelwoodCore::DecodingError;

// Present and not null.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, std::string_view key);

std::expected<std::int64_t, DecodingError> requiredInteger(const nlohmann::ordered_json& object, std::string_view key);
std::expected<std::string, DecodingError> requiredString(const nlohmann::ordered_json& object, std::string_view key);
std::expected<std::optional<std::string>, DecodingError> optionalString(const nlohmann::ordered_json& object,
                                                                        std::string_view key);
std::expected<const nlohmann::ordered_json*, DecodingError> requiredArray(const nlohmann::ordered_json& object, std::string_view key);
std::expected<const nlohmann::ordered_json*, DecodingError> requiredObject(const nlohmann::ordered_json& object,
                                                                   std::string_view key);

}  // namespace Orvanta::wire
