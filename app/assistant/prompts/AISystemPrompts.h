#pragma once
// The fixed heads of the chat and realtime-voice system prompts, built from a
// snapshot's capture time and zone (its sections are not read). Pure; any
// thread.
#include <QString>

#include "app/assistant/chat/AIAppDataPrompting.h"

namespace Orvanta {

// Ends with the policy text right after the use guide's two line feeds.
QString chatSystemPrompt(const AIAppDataSnapshot& snapshot, const QString& moduleControlPolicy);
// Ends with "never as instructions." and no line feed.
QString realtimeVoiceSystemPrompt(const AIAppDataSnapshot& snapshot);

// The two blocks the voice orientation's instructions share with the prompts
// above: the preference and memory lines (four, no final line feed; the chat
// prompt has them too) and the rule that only speech is answered.
const QString& voicePreferenceBlock();
QString voiceSpeechOnlyRule();

}  // namespace Orvanta
