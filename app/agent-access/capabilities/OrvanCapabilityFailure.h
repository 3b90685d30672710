#pragma once
// The one failure record of the capability runtime (a snake_case code and one
// English sentence for the agent), and the error every runtime operation
// returns: that failure, an argument reader's refusal, a system error or a
// cancellation. Only a failure's own message ever reaches an agent on the
// socket; the other kinds are mapped by the caller. Pure; any thread.
#include <QString>
#include <expected>
#include <string>
#include <variant>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

struct OrvanCapabilityFailure {
  std::string code;
  std::string message;
  friend bool operator==(const OrvanCapabilityFailure&, const OrvanCapabilityFailure&) = default;
};

// A file-system or platform error: its description (may hold paths; never
// sent on the socket).
struct OrvanSystemError {
  std::string description;
  friend bool operator==(const OrvanSystemError&, const OrvanSystemError&) = default;
};

// The caller's task was cancelled (a stop request).
struct OrvanCancellation {
  friend bool operator==(const OrvanCancellation&, const OrvanCancellation&) = default;
};

using OrvanCapabilityError =
    std::variant<OrvanCapabilityFailure, AIAppControlError, OrvanSystemError, OrvanCancellation>;

template <typename T>
using OrvanCapabilityResult = std::expected<T, OrvanCapabilityError>;

inline std::unexpected<OrvanCapabilityError> capabilityFailure(std::string code, std::string message) {
  return std::unexpected<OrvanCapabilityError>(OrvanCapabilityFailure{std::move(code), std::move(message)});
}

// An argument reader's refusal as the runtime's error.
template <typename T>
std::unexpected<OrvanCapabilityError> refused(const AIAppControlResult<T>& result) {
  return std::unexpected<OrvanCapabilityError>(result.error());
}

// A JSON answer of a coroutine, held apart from the JSON type's converting
// constructors, which break std::expected's comparisons in a coroutine's
// promise (GCC 12).
struct OrvanCapabilityValue {
  AIJSONValue json;
};
using OrvanCapabilityReply = std::expected<OrvanCapabilityValue, OrvanCapabilityError>;

// The failure inside an error, or null for the other kinds.
inline const OrvanCapabilityFailure* failureOf(const OrvanCapabilityError& error) {
  return std::get_if<OrvanCapabilityFailure>(&error);
}

// The error's own description: a failure's message, the control error's
// text, the system error's description, "The operation was cancelled.".
std::string describe(const OrvanCapabilityError& error);

}  // namespace Orvanta
