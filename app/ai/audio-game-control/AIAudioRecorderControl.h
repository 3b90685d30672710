#pragma once
// The assistant's Audio Recorder commands: sources, start and stop, and the
// stored recordings, each answered with the recorder's one-line status.
// Installed into module control by the lifecycle.
//
// Thread: main thread. Failures: AIAppControlError values; fields that
// `configure` applied before a failing one stay applied.
#include <memory>

#include "app/ai/control/AIModuleCommandHandling.h"

namespace Orvanta {

class AudioRecorderControlling;

class AIAudioRecorderControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress) override;
};

// "Audio Recorder is idle; system audio off, input on (Desk Microphone)."
QString audioRecorderStatusText(const AudioRecorderControlling& recorder);

void installAudioRecorderControl();

}  // namespace Orvanta
