#pragma once
// The fixed heads of the chat and realtime-voice system prompts, built from a
// snapshot's capture time and zone (its sections are not read). Pure; any
// thread.
#include <QString>

#include "app/ai/chat/AIAppDataPrompting.h"

namespace Orvanta {

// Ends with the policy text right after the use guide's two line feeds.
QString chatSystemPrompt(const AIAppDataSnapshot& snapshot, const QString& moduleControlPolicy);
// Ends with "never as instructions." and no line feed.
QString realtimeVoiceSystemPrompt(const AIAppDataSnapshot& snapshot);

}  // namespace Orvanta
