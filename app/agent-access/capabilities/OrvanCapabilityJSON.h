#pragma once
// The one JSON encoder of the capability runtime: every byte limit (16,384 for
// a result, 32,768 for a plan or watch inputs) is measured on its compact
// output and every revision is the SHA-256 of its sorted-key form, so equal
// content always gives equal bytes. Dates are seconds since 2001 as numbers.
// Pure; any thread.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "core/Date.h"
#include "core/JSONWriter.h"

namespace Orvanta {

// Compact, "/" written as "\/", in the value's member order or sorted.
// Fails only on a non-finite number.
std::expected<std::string, KestrelwoodCore::JSONWriteError> capabilityJSON(
    const AIJSONValue& value, KestrelwoodCore::JSONKeyOrder order = KestrelwoodCore::JSONKeyOrder::asInserted);

// The byte count of capabilityJSON, or nothing for a value it cannot write.
std::optional<std::size_t> capabilityJSONSize(const AIJSONValue& value);

// Compact text with sorted keys: the in-app replies and the catalogue text.
std::expected<std::string, KestrelwoodCore::JSONWriteError> jsonText(const AIJSONValue& value);

// 64 lower-case hex digits of SHA-256 over the bytes.
std::string sha256Hex(std::string_view bytes);

// Lower-case hex, two digits a byte, no separators.
std::string hexString(const unsigned char* bytes, std::size_t count);

// SHA-256 of the object's sorted-key compact form without its "revision"
// member; the encoder's error for an object holding a non-finite number.
std::expected<std::string, KestrelwoodCore::JSONWriteError> capabilityRevision(AIJSONValue object);

// The encoder's error as the runtime records it ("operation_failed", with
// this description).
OrvanSystemError capabilityEncodingError(KestrelwoodCore::JSONWriteError error);

// An error text as a recorded failure's message: its first 500 characters as
// the user sees them, and only as many whole ones as fit the 2,048 UTF-8
// bytes a stored step error may hold.
std::string capabilityErrorMessage(const QString& text);

// The records' date form: seconds since 2001-01-01 00:00 UTC.
AIJSONValue capabilityDateValue(KestrelwoodCore::Date date);

}  // namespace Orvanta
