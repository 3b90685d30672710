#pragma once
// `analyze_audio`: the beats of one audio-bearing clip of the media editor,
// analysed on the thread pool from a copy of the clip, in timeline seconds,
// and the one-line summary the assistant reads.
//
// Thread: main thread; the analysis runs on the thread pool.
#include <qcoro/qcorotask.h>

#include <utility>

#include "app/ai/control/AIModuleControl.h"
#include "app/media-editor/model/VideoEditorBeatAlignment.h"
#include "app/media-editor/pipeline/VideoEditorBeatAnalysis.h"

namespace Orvanta {

class VideoEditorModel;

using AIAnalysedAudio = std::pair<VideoEditorClip, VideoEditorBeatAnalysis>;

// The clip `audio_id` names, else the selected clip with sound, the first
// audio clip, or the first video clip whose sound is used.
AIAppControlResult<VideoEditorClip> beatAnalysisClip(const VideoEditorModel& editor,
                                                     const AIControlArguments& arguments);

QCoro::Task<AIAppControlResult<AIAnalysedAudio>> analyzeVideoEditorAudio(VideoEditorModel& editor,
                                                                         AIControlArguments arguments,
                                                                         AIControlProgress progress);

// `align_to_beats`: the analysed clip's beats (or a grid of the given or
// estimated tempo from its first transient), every `beat_stride`th, as the
// cuts of the video lanes; answers once the timeline is rebuilt.
QCoro::Task<AIControlReply> alignVideoToBeats(VideoEditorModel& editor, AIControlArguments arguments,
                                              AIControlProgress progress);

// "<UUID>: 1.00s → 1.50s".
QString beatAlignmentChangeSummary(const VideoEditorBeatAlignmentChange& change);

// "Audio analysis for <title>: estimated BPM …" with the first 96 beats and
// transients, every number "%.2f".
QString beatAnalysisSummary(const VideoEditorBeatAnalysis& analysis, const VideoEditorClip& clip);

}  // namespace Orvanta
