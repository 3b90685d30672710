#pragma once
// What connections, trackers and explorers read out of a JSON response: the
// value a JSON pointer selects, and a selected scalar's display text.
// Pure functions; any thread.
#include <QString>
#include <QStringView>

#include <expected>

#include <nlohmann/json.hpp>

#include "app/interfaces/created-modules/ModuleCreatorError.h"

namespace Orvanta {

inline constexpr const char* missingJSONFieldMessage = "The selected JSON field is missing.";

// RFC 6901 over an already parsed document: empty selects the whole value,
// "/" the empty key; an array index is a canonical decimal ("01", "-0" and
// "+1" are missing). The result points into `document`.
std::expected<const nlohmann::json*, ModuleCreatorError> jsonValueAt(QStringView pointer,
                                                                     const nlohmann::json& document);

// A string as it is, a Boolean as "true"/"false", a number in its own form
// (no fraction for a whole number), null as "null"; objects and arrays and
// texts past 4,096 UTF-8 bytes are refused.
std::expected<QString, ModuleCreatorError> jsonDisplayText(const nlohmann::json& value);

}  // namespace Orvanta
