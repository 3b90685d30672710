#pragma once
// The one check every media editor command outside the editing-control set
// passes before it runs: argument kinds, the title font and colour, the
// crop aspect, and every id naming a clip, track or project, with the locks
// that guard them. Main thread; changes nothing, so a refusal leaves the
// project, selection and history as they were.
#include "app/commands/control/AIControlArguments.h"

namespace Orvanta {

class VideoEditorModel;

AIAppControlResult<void> validateMediaEditCommand(const VideoEditorModel& editor, const QString& command,
                                                  const AIControlArguments& arguments);

// "A linked clip's track is locked" when the title is interlinked with a
// clip whose group has a member on a locked track.
AIAppControlResult<void> checkTitleLinkUnlocked(const VideoEditorModel& editor, const QUuid& textClipID);

}  // namespace Orvanta
