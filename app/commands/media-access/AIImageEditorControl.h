#pragma once
// The assistant's image editor commands (module `imageEditor`) and its one
// status text, which is also the `image_editor` read scope's. Edits go
// through the editor model's own recipe check, undo step, render and
// autosave; imports only through the broker's tokens; exports only into
// AI Workspace/Exports, named in the reply without a path.
//
// Thread: main thread. Failures: AIAppControlError values; a refused
// command changes nothing.
#include "app/commands/control/AIModuleCommandHandling.h"

namespace Orvanta {

class ImageEditorModel;

// "Image Editor: loaded=…, busy=…, source_width=…, source_height=…, undo=…,
// redo=…." then the recipe summary and the error line.
QString imageEditorStatusText(const ImageEditorModel& editor);

class AIImageEditorControl final : public AIModuleCommandHandling {
 public:
  QCoro::Task<AIControlReply> handleModuleCommand(AppModel& model, QString command, AIControlArguments arguments,
                                                  AIControlProgress progress, std::stop_token stop) override;
};

// A stop ends an inspection: its alert closes and no picture is written.
QCoro::Task<AIControlReply> controlImageEditor(AppModel& model, ImageEditorModel& editor, QString command,
                                               AIControlArguments arguments, std::stop_token stop = {});

void installImageEditorControl();

}  // namespace Orvanta
