#pragma once
// The editing-control set's colour grade and sound repair: `color`,
// `reset_color`, `sound`, `reset_sound` (the named clip alone) and
// `compression` (the clip's edit targets). Every argument is read and
// checked before the one edit. Main thread.
#include "app/commands/control/AIControlArguments.h"
#include "app/interfaces/media-editor/VideoEditorRecords.h"

namespace Orvanta {

class VideoEditorModel;

// Applies `command` to `clip` (already found by the target clip reader).
AIAppControlResult<void> applyColorOrSoundCommand(VideoEditorModel& editor, const QString& command,
                                                  const VideoEditorClip& clip, const AIControlArguments& arguments);

}  // namespace Orvanta
