#pragma once
// The assistant's synthesizer commands: the status line, the sound settings
// (`configure`), single notes with their timed release, stopping what
// plays, the import of a MIDI score the user picks, and the sound
// designer's commands (handed to handleSoundCommand) and the studio's
// (handed to performStudioCommand). Installed into module control by the
// lifecycle.
//
// Thread: main thread. Failures: AIAppControlError values; `configure`
// keeps what it set before a failing argument, other refusals change
// nothing.
#include "app/commands/control/AIModuleCommandHandling.h"

namespace Orvanta {

class AISynthesizerControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress, std::stop_token stop) override;
};

void installSynthesizerControl();

}  // namespace Orvanta
