#include "app/ai/voice/XAIRealtimeVoiceAudioIO.h"

namespace Orvanta::XAIRealtimeVoiceAudioIO {

QCoro::Task<MicrophoneAccess> requestMicrophoneAccess() { co_return MicrophoneAccess::authorized; }

}  // namespace Orvanta::XAIRealtimeVoiceAudioIO
