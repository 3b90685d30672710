#pragma once
// The recorder's newest track of one source, for the assistant's imports:
// the `source` argument's three spellings, and the track file of that
// source in the newest stored recording, read from its manifest.
//
// Thread: main thread (the model's). Failures: AIAppControlError values
// with the texts the assistant is shown.
#include <QUrl>

#include "app/commands/control/AIControlArguments.h"
#include "app/interfaces/audio/AudioRecorderControlling.h"

namespace Orvanta {

class AppModel;

// "system-audio" (also when absent), "audio-input" or "audio-input-2".
AIAppControlResult<AudioRecorderSource> recorderSourceArgument(const AIControlArguments& arguments);

// The file of `source`'s track in the newest recording. A manifest that
// names a file outside the recording's folder counts as no track.
AIAppControlResult<QUrl> latestRecordingTrackURL(AudioRecorderSource source, const AppModel& model);
// The same for one stored recording.
AIAppControlResult<QUrl> recordingTrackURL(AudioRecorderSource source, const AudioRecordingSummary& recording);

}  // namespace Orvanta
