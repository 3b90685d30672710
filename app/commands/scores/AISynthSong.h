#pragma once
// The assistant's songs: a song object (tempo, length, one to four track
// sections of settings and notes) made into a whole new studio content that
// has passed the voice budget, and one track section's settings applied to
// a track's document (sound, instrument id, effect chain, mix and drums).
//
// Pure; any thread (callers run the song on a worker). Refusals are
// AIAppControlError values with the texts the assistant is shown; nothing
// is returned on a refusal.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/synth/studio/SynthNoteStorage.h"
#include "app/synth/studio/SynthStudioDocument.h"
#include "app/synth/studio/SynthStudioSession.h"

namespace Orvanta {

// A new song as the studio loads it: the document with four tracks, each
// track's notes (ids 1...n in parser order) and its sustain-pedal events.
struct AISynthSongContent {
  SynthStudioDocument document;
  std::array<std::vector<SynthTrackNote>, 4> notes;
  std::array<std::vector<SynthMIDIControllerEvent>, 4> controllers;
};

inline constexpr std::uint32_t aiSongNoteSeedStep = 0x9E3779B1;

const std::set<std::string>& aiSongTrackSettingKeys();
// The sound a new track starts with, and the track every song starts from.
SynthParameters aiSongDefaultSound();
SynthTrackInfoDocument aiSongTrackTemplate();

AIAppControlResult<SynthTrackInfoDocument> applyTrackSettings(const AIJSONValue& section,
                                                              const SynthTrackInfoDocument& base);
AIAppControlResult<AISynthSongContent> makeSong(const AIJSONValue& song);

// The studio commands' side, each a pure function of copies (callers run
// them on a worker and install the result).
// A song as the studio loads it: a storage for each track with notes.
SynthStudioSnapshot songSnapshot(AISynthSongContent content);
AIAppControlResult<SynthStudioSnapshot> composeStudioSong(const AIJSONValue& arguments);
const std::set<std::string>& aiWriteTrackKeys();
// `current` with one track's notes, controller events and length replaced
// or appended to; everything else as it was.
AIAppControlResult<SynthStudioSnapshot> writeStudioTrack(const AIJSONValue& arguments,
                                                         const SynthStudioSnapshot& current);
// `document` with the configure_track arguments applied (their keys
// checked first; "track" is the caller's).
AIAppControlResult<SynthTrackInfoDocument> configureTrackDocument(const AIJSONValue& arguments,
                                                                  const SynthTrackInfoDocument& document);
// The note limit and the voice budget over the snapshot's four tracks.
AIAppControlResult<void> checkStudioVoiceBudget(const SynthStudioSnapshot& snapshot);

}  // namespace Orvanta
