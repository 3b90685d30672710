#pragma once
// `inspect_timeline`: with the user's leave, one sheet of up to six frames of
// the edited timeline as the player shows it, written into
// AI Workspace/Inspections and handed to the assistant by the attachment
// line, the only line of the reply that can begin with the marker. The
// sheet is dropped when the timeline changed while it was drawn.
//
// Thread: main thread; the frames are decoded and drawn on the thread pool.
#include <qcoro/qcorotask.h>

#include <optional>
#include <stop_token>
#include <vector>

#include "app/commands/control/AIModuleControl.h"

namespace Orvanta {

class VideoEditorModel;

// The frame times: given times clamped to the last whole frame, distinct and
// sorted, the first `count`; else the quarters, the last frame and the cuts,
// 0.03 s apart at least, spread over `count`.
std::vector<double> inspectionFrameTimes(double timelineExtent, double frameSeconds,
                                         const std::vector<double>& cutStarts,
                                         const std::optional<std::vector<double>>& times, int count);

// Source seconds of `inspect_clip`: given times kept in order, moved to the
// last usable frame at most; else `count` spread from 0 to that frame.
std::vector<double> sourceInspectionFrameTimes(double sourceDuration, const std::optional<std::vector<double>>& times,
                                               int count);

// `inspect_clip`: the same sheet of one video or image clip's own frames,
// before any edit; dropped when the clip or the project changed meanwhile.
// For both: a stop closes the consent alert or ends the drawing, leaves no
// sheet and answers the cancellation.
QCoro::Task<AIControlReply> inspectSourceClip(AppModel& model, VideoEditorModel& editor, AIControlArguments arguments,
                                              AIControlProgress progress, std::stop_token stop = {});

QCoro::Task<AIControlReply> inspectEditedTimeline(AppModel& model, VideoEditorModel& editor,
                                                  AIControlArguments arguments, AIControlProgress progress,
                                                  std::stop_token stop = {});

// `message`, its line breaks as blanks, then the attachment line.
QString visualAttachmentReply(const QString& message, const QString& relativePath);

}  // namespace Orvanta
