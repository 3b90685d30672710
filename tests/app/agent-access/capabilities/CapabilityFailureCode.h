#pragma once
// The code of a capability failure inside an error, "other" for the other kinds.
#include <string>

#include "app/agent-access/capabilities/OrvanCapabilityFailure.h"

namespace Orvanta {

inline std::string code(const OrvanCapabilityError& error) {
  const auto* failure = failureOf(error);
  return failure ? failure->code : "other";
}

}  // namespace Orvanta
