#pragma once
// The media editor's commands that wait: imports through the file broker's
// token or from the newest recording, and exports into AI Workspace/Exports
// with their cancellation. Main thread; each holds the editor by QPointer
// across its waits.
#include <qcoro/qcorotask.h>
#include <stop_token>

#include <optional>

#include "app/commands/control/AIModuleControl.h"

#include "app/media-editor/model/VideoEditorModel.h"

namespace Orvanta {

// What `export` asks for, read and checked in the order the replies
// promise; the title is the file name's source, not yet a name.
struct VideoEditorExportRequest {
  VideoEditorExportResolution resolution = VideoEditorExportResolution::fullHD;
  QString format;
  std::optional<MP3ExportSettings> mp3;
  std::optional<VideoEditorModel::ExportRange> range;
  QString title;
};
AIAppControlResult<VideoEditorExportRequest> videoEditorExportRequest(const VideoEditorModel& editor,
                                                                      const AIControlArguments& arguments);

// None: `command` is not one of these.
QCoro::Task<std::optional<AIControlReply>> handleVideoEditorMediaCommand(AppModel& model, VideoEditorModel& editor,
                                                                         QString command, AIControlArguments arguments,
                                                                         AIControlProgress progress,
                                                                         std::stop_token stop = {});

}  // namespace Orvanta
