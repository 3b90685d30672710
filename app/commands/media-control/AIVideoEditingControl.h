#pragma once
// The editing-control command set of the media editor: project settings,
// track flags, exact placement, frame and edit steps, multi-selection,
// captions, markers, the loop range and title timing. Each command checks
// all its arguments before its first change and answers with the editor's
// `video_editor` app-data text (the listings answer with their pages).
// Main thread.
#include <qcoro/qcorotask.h>

#include <optional>
#include <stop_token>

#include "app/commands/control/AIModuleControl.h"

namespace Orvanta {

class VideoEditorModel;

// `white_balance`: waits for a timeline build under way, selects the clip,
// then waits for its frame at the playhead and the balance on the patch at
// x, y; the model's failures are passed on as they are. `stop` ends the wait.
QCoro::Task<AIControlReply> runWhiteBalanceControl(AppModel& model, VideoEditorModel& editor,
                                                   AIControlArguments arguments, std::stop_token stop = {});

// Nothing for a command outside the set: the handler's chain takes it.
std::optional<AIControlReply> handleVideoEditingControl(AppModel& model, VideoEditorModel& editor,
                                                        const QString& command, const AIControlArguments& arguments);

}  // namespace Orvanta
