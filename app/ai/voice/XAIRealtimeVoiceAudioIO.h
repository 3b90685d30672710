#pragma once
// The microphone permission that realtime voice and dictation ask for
// before they capture. Linux has no such permission: the sound server
// grants every local client the default source, so the answer is always
// `authorized` (a source that cannot be opened is the capture's own
// failure).
// Thread: main thread; the answer resumes on it. Failures: none.
#include <QCoro/QCoroTask>

namespace Orvanta::XAIRealtimeVoiceAudioIO {

enum class MicrophoneAccess { authorized, denied, restricted };

QCoro::Task<MicrophoneAccess> requestMicrophoneAccess();

}  // namespace Orvanta::XAIRealtimeVoiceAudioIO
