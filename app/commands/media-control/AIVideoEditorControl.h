#pragma once
// The assistant's media editor commands (module `videoEditor`): the
// editing-control set first, then the shared validation, then the command
// chain, every edit through the model's own operations. Chat, voice, MCP
// and the capability runtime all arrive here through module control and get
// the same reply; only the progress reporter differs. Installed by the
// lifecycle.
//
// Thread: main thread. Failures: AIAppControlError values; a refused
// command, and an edit the model declines, change nothing.
#include "app/commands/control/AIModuleCommandHandling.h"

namespace Orvanta {

class VideoEditorModel;

class AIVideoEditorControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress, std::stop_token stop) override;
};

// The chain over one editor; `model` gives the app-data reply of the
// editing-control set.
AIControlReply controlVideoEditor(AppModel& model, VideoEditorModel& editor, const QString& command,
                                  const AIControlArguments& arguments, const AIControlProgress& progress = {});

void installVideoEditorControl();

}  // namespace Orvanta
