#pragma once
// One file brought into the media editor for the assistant: the editor's
// own import is started, then its model is watched until the file's clip
// exists and the editor is idle, failing on the editor's feedback or after
// the deadline. The reply names the clip that the file became.
//
// Thread: main thread; the wait yields to the event loop between looks.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <optional>
#include <stop_token>

#include "app/commands/control/AIModuleControl.h"

namespace Orvanta {

class VideoEditorModel;

inline constexpr std::chrono::milliseconds aiMediaImportDeadline{120'000};

// The id of the file's clip: an existing clip of that file (selected, nothing
// imported) or the new one.
// A stop withdraws the file from the editor's import and answers the
// cancellation.
QCoro::Task<AIAppControlResult<QUuid>> importMediaIntoVideoEditor(
    VideoEditorModel& editor, QUrl url, AIControlProgress progress, std::stop_token stop = {},
    std::chrono::milliseconds deadline = aiMediaImportDeadline);

// "Imported <name>. Selected clip: <id>; kind: <kind>; duration: <s> seconds."
// for the clip the editor has selected now, or "Imported <name>, but no
// clip is selected." without one.
QString mediaImportSummary(const VideoEditorModel& editor, const QString& name);

}  // namespace Orvanta
