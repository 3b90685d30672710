#pragma once
// The realtime voice the assistant speaks with. Pure; any thread.
#include <array>

#include "app/assistant/providers/AIProvider.h"
#include "app/platform/settings/RawValueEnum.h"

namespace Orvanta {

// Stored as the voice model's identifier, not as the case name.
enum class AIRealtimeVoiceSelection { xAI, openAI, openAILive };

template <>
struct RawValues<AIRealtimeVoiceSelection> {
  static constexpr std::array<std::string_view, 3> values{"grok-voice-latest", "gpt-realtime-2.1-mini", "gpt-live-1"};
};

// Whose key a voice session of this selection uses.
constexpr AIProvider provider(AIRealtimeVoiceSelection selection) {
  return selection == AIRealtimeVoiceSelection::xAI ? AIProvider::xAI : AIProvider::openAI;
}

}  // namespace Orvanta
