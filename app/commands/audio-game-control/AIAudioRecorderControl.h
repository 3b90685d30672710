#pragma once
// The assistant's Audio Recorder commands: sources, start and stop, and the
// stored recordings, each answered with the recorder's one-line status.
// Installed into module control by the lifecycle.
//
// Thread: main thread. Failures: AIAppControlError values; fields that
// `configure` applied before a failing one stay applied.
#include <QUrl>

#include <functional>
#include <memory>

#include "app/commands/control/AIModuleCommandHandling.h"

namespace Orvanta {

class AudioRecorderControlling;

// How record_synth_sequence plays its score and imports the track it
// recorded; empty members take the score command and the media editor's
// import that waits for the clip.
struct AISynthSequenceSteps {
  std::function<QCoro::Task<AIControlReply>(AppModel&, AIControlArguments, AIControlProgress, std::stop_token)> play;
  std::function<QCoro::Task<AIAppControlResult<void>>(AppModel&, QUrl, AIControlProgress)> import;
};

class AIAudioRecorderControl final : public AIModuleCommandHandling {
 public:
  explicit AIAudioRecorderControl(AISynthSequenceSteps steps = {}) : steps_(std::move(steps)) {}
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress, std::stop_token stop) override;

 private:
  AISynthSequenceSteps steps_;
};

// "Audio Recorder is idle; system audio off, input on (Desk Microphone)."
QString audioRecorderStatusText(const AudioRecorderControlling& recorder);

void installAudioRecorderControl();

}  // namespace Orvanta
