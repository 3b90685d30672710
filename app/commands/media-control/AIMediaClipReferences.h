#pragma once
// The lookups by which the media editor's commands find the clip or title
// named by `id`, each failing with its fixed "read video_editor again" text.
// Main thread; they change nothing.
#include "app/commands/control/AIControlArguments.h"

namespace Orvanta {

class VideoEditorModel;

// A media clip of either kind.
AIAppControlResult<QUuid> requiredClipIDArgument(const VideoEditorModel& editor, const AIControlArguments& arguments);
AIAppControlResult<QUuid> requiredTextClipIDArgument(const VideoEditorModel& editor,
                                                     const AIControlArguments& arguments);
// An audio clip with sound, or a video clip still carrying its own.
AIAppControlResult<QUuid> requiredAudibleClipIDArgument(const VideoEditorModel& editor,
                                                        const AIControlArguments& arguments);
AIAppControlResult<QUuid> requiredVideoClipIDArgument(const VideoEditorModel& editor,
                                                      const AIControlArguments& arguments);

AIAppControlError videoClipNotFound(const QUuid& id);
AIAppControlError textClipNotFound(const QUuid& id);

}  // namespace Orvanta
