#pragma once
// The assistant's commands of the synthesizer's four-track studio: the
// report, a whole new song, one track's notes, one track's sound and mix,
// the track the sound tools edit, and the song's transport. Guards run in a
// fixed order (the visualizer and the report first, then busy, stop, score
// performance, play, playing); the writes build their result on a worker
// from copies and install it only if the studio is still there.
//
// Thread: main thread. Failures: AIAppControlError values with the texts the
// assistant is shown; a refused command changed nothing (a failed play_song
// switches the synthesizer off again when it switched it on). A write whose
// `stop` is requested before its install fails with controlCancelled() and
// installs nothing.
#include <QString>

#include <stop_token>

#include <QCoro/QCoroTask>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"

namespace Orvanta {

class SynthInstrumentDesigning;
class SynthStudioControlling;

bool isStudioCommand(const QString& command);

// `studio` may be absent: "Synth unavailable".
QCoro::Task<AIAppControlResult<QString>> performStudioCommand(SynthStudioControlling* studio,
                                                              SynthInstrumentDesigning* designer, QString command,
                                                              AIJSONValue arguments, std::stop_token stop = {});

}  // namespace Orvanta
