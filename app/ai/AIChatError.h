#pragma once
// The chat's errors that reach the application model. Pure; any thread.
#include <string_view>

namespace Orvanta {

enum class AIChatError { missingAPIKey };

constexpr std::string_view message(AIChatError error) {
  switch (error) {
    case AIChatError::missingAPIKey: return "Add an API key in Orvanta Settings first.";
  }
  return {};
}

}  // namespace Orvanta
