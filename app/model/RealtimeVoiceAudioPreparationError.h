#pragma once
// Why the assistant's voice mode cannot prepare its audio: the audio
// recorder holds the input. Raised by the voice-mode starts of the chat and
// of the voice orientation; shown with its message. Pure; any thread.
#include <QString>

namespace Orvanta {

enum class RealtimeVoiceAudioPreparationError { audioRecorderIsActive };

// "Stop Audio Recorder before starting AI Chat Voice Mode.", localised.
QString message(RealtimeVoiceAudioPreparationError error);

}  // namespace Orvanta
