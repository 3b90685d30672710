#pragma once
// The synthesizer's two-step import of a MIDI score the user picks: the
// broker's token first, then the file read into the score draft. Nothing
// plays and no sound setting changes.
//
// Thread: the commands on the main thread; the file is read and parsed on
// the thread pool. Failures: AIAppControlError values; a failed import
// leaves the draft as it was, and the token is spent either way.
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <stop_token>

#include "app/commands/control/AIModuleControl.h"
#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

class AppModel;

struct AIImportedMIDIScore {
  AISynthScore score;
  QString summary;
};

// The score and its report line from the file; the title is the file's name
// without its extension. Any thread.
AIAppControlResult<AIImportedMIDIScore> readMIDIScoreFile(const std::filesystem::path& file);

QCoro::Task<AIControlReply> authorizeMIDIScoreImport(std::stop_token stop = {});
QCoro::Task<AIControlReply> importAuthorizedMIDIScore(AppModel& model, AIControlArguments arguments);

}  // namespace Orvanta
