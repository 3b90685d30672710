#pragma once
// The assistant's DJ deck commands: transport, tempo, filters and gain of
// the selected track, the crossfader and the AI mix between the decks, each
// answered with the selected track's status line. Installed into module
// control by the lifecycle.
//
// Thread: main thread. Failures: AIAppControlError values; nothing changes
// on a refused command.
#include "app/ai/control/AIModuleCommandHandling.h"

namespace Orvanta {

class AIDJDeckControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress) override;
};

// The command's answer as one value, for callers without a task.
AIControlReply controlDJDeck(AppModel& model, const QString& command, const AIControlArguments& arguments);

void installDJDeckControl();

}  // namespace Orvanta
