#pragma once
// `analyze_audio`: the beats of one audio-bearing clip of the media editor,
// analysed on the thread pool from a copy of the clip, in timeline seconds,
// and the one-line summary the assistant reads.
//
// Thread: main thread; the analysis runs on the thread pool.
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

#include <stop_token>
#include <utility>

#include "app/commands/control/AIModuleControl.h"
#include "app/media-editor/model/VideoEditorBeatAlignment.h"
#include "app/media-editor/pipeline/VideoEditorBeatAnalysis.h"

namespace Orvanta {

class Clock;

class VideoEditorModel;

using AIAnalysedAudio = std::pair<VideoEditorClip, VideoEditorBeatAnalysis>;

// The clip `audio_id` names, else the selected clip with sound, the first
// audio clip, or the first video clip whose sound is used.
AIAppControlResult<VideoEditorClip> beatAnalysisClip(const VideoEditorModel& editor,
                                                     const AIControlArguments& arguments);

// A cancel (`stop`) ends the analysis and answers the cancellation.
QCoro::Task<AIAppControlResult<AIAnalysedAudio>> analyzeVideoEditorAudio(VideoEditorModel& editor,
                                                                         AIControlArguments arguments,
                                                                         AIControlProgress progress,
                                                                         std::stop_token stop = {});

// `align_to_beats`: the analysed clip's beats (or a grid of the given or
// estimated tempo from its first transient), every `beat_stride`th, as the
// cuts of the video lanes; answers once the timeline is rebuilt. A cancel
// ends the analysis or the wait (an applied edit stands).
QCoro::Task<AIControlReply> alignVideoToBeats(VideoEditorModel& editor, AIControlArguments arguments,
                                              AIControlProgress progress, std::stop_token stop = {});

// The real-time clock the commands' polling waits sleep on, so that a
// cancel (`ClockSleep{…, &stop}`) cuts a wait short.
Clock& mediaCommandPollClock();

// Polls `busy` on that clock every 0.05 s until it turns false, `seconds`
// pass (never, when infinite), the editor is gone or `stop` is asked; the
// caller reads which.
QCoro::Task<void> waitWhileEditorBusy(QPointer<VideoEditorModel> editor,
                                      std::function<bool(const VideoEditorModel&)> busy, double seconds,
                                      std::stop_token stop);

// "<UUID>: 1.00s → 1.50s".
QString beatAlignmentChangeSummary(const VideoEditorBeatAlignmentChange& change);

// "Audio analysis for <title>: estimated BPM …" with the first 96 beats and
// transients, every number "%.2f".
QString beatAnalysisSummary(const VideoEditorBeatAnalysis& analysis, const VideoEditorClip& clip);

}  // namespace Orvanta
