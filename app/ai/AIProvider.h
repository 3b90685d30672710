#pragma once
// The assistant's providers and reasoning levels, stored by their raw values,
// and the set of providers the model keeps for its key store view.
// Pure; any thread.
#include <array>
#include <set>

#include "app/platform/RawValueEnum.h"

namespace Orvanta {

// Raw values double as the keyring account names of the provider keys.
enum class AIProvider { openAI, anthropic, xAI };

template <>
struct RawValues<AIProvider> {
  static constexpr std::array<std::string_view, 3> values{"openAI", "anthropic", "xAI"};
};

using AIProviderSet = std::set<AIProvider>;

enum class AIReasoningLevel { low, medium, high, xhigh, max };

template <>
struct RawValues<AIReasoningLevel> {
  static constexpr std::array<std::string_view, 5> values{"low", "medium", "high", "xhigh", "max"};
};

// The levels a provider's models take, for personal keys and the hosted
// service alike.
constexpr bool acceptsReasoningLevel(AIProvider provider, AIReasoningLevel level) {
  switch (provider) {
    case AIProvider::openAI: return level != AIReasoningLevel::max;
    case AIProvider::anthropic: return true;
    case AIProvider::xAI:
      return level == AIReasoningLevel::low || level == AIReasoningLevel::medium || level == AIReasoningLevel::high;
  }
  return false;
}

}  // namespace Orvanta
