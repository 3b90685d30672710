#pragma once
// The assistant's setting enumerations: provider, reasoning level and the
// realtime voice selection, stored by their raw values. Pure; any thread.
#include "app/shell/RawValueEnum.h"

namespace Orvanta {

// Raw values double as the Keychain account names of the provider keys.
enum class AIProvider { openAI, anthropic, xAI };

template <>
struct RawValues<AIProvider> {
  static constexpr std::array<std::string_view, 3> values{"openAI", "anthropic", "xAI"};
};

enum class AIReasoningLevel { low, medium, high, xhigh, max };

template <>
struct RawValues<AIReasoningLevel> {
  static constexpr std::array<std::string_view, 5> values{"low", "medium", "high", "xhigh", "max"};
};

// Stored as the voice model's identifier, not as the case name.
enum class AIRealtimeVoiceSelection { xAI, openAI, openAILive };

template <>
struct RawValues<AIRealtimeVoiceSelection> {
  static constexpr std::array<std::string_view, 3> values{"grok-voice-latest", "gpt-realtime-2.1-mini", "gpt-live-1"};
};

}  // namespace Orvanta
