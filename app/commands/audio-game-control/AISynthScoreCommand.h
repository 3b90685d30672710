#pragma once
// The synthesizer's score command (`play_sequence`): the assistant composes
// a draft (create, append, revise), reads it back (inspect), plays it to the
// end (play, stop) and keeps versions in the music library (save, list,
// load). The draft and the last complete performance live in the
// synthesizer service; edits go to a copy that replaces the draft only when
// the whole call succeeds.
//
// Thread: main thread; only `play` waits (for the music) and the library
// modes wait for their file work on the library's own one-thread pool.
#include <QUuid>

#include <stop_token>

#include "app/commands/control/AIModuleControl.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

class SynthesizerControlling;

// A cancel (`stop`) during play stops the music and answers the cancellation.
QCoro::Task<AIControlReply> controlSynthScore(AppModel& model, AIControlArguments arguments,
                                              AIControlProgress progress, std::stop_token stop = {});

// What a completed play answers first, ending in a line break.
extern const QString completedPlaybackNotice;

// The sentence several refusals end with, naming the draft to continue.
QString scoreDraftHint(const AISynthScore& draft);
// "index 2: beat 0.0, duration 1.0, MIDI 60, velocity 88, channel 0, …"
QString scoreNoteInspectionLine(std::size_t index, const AISynthScore::Note& note);

}  // namespace Orvanta
