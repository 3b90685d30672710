#pragma once
// A studio session as one value (the document and each track's loop audio,
// notes, controller events and automation), the studio restored from one,
// and the ".kestloop" package: a folder of "session.json", "track-N.wav",
// "notes-i.midi-data", "controllers-i.json", "effects-i.json" and the
// designs' samples.
//
// Thread: package work on a worker, never the GUI thread; the snapshot's
// storages are shared, and must not change while it is written. restore()
// allocates: never on the render thread. Failures: text; a write leaves the
// destination the old package or the new one (the new one only once it has
// read back), and a read gives the whole snapshot or nothing (samples enter
// the store only after the rest read cleanly; an automation point for an
// effect its track does not hold is dropped).
#include <QString>

#include <array>
#include <expected>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/synth/studio/SynthStudioDocument.h"
#include "app/synth/studio/SynthTrackStudio.h"

namespace Orvanta {

struct SynthStudioSnapshot {
  SynthStudioDocument document;
  std::array<std::shared_ptr<SynthLoopAudio>, SynthTrackStudio::trackCount> audio;
  std::array<std::shared_ptr<SynthNoteStorage>, SynthTrackStudio::trackCount> notes;
  std::array<std::vector<SynthMIDIControllerEvent>, SynthTrackStudio::trackCount> controllers;
  std::array<std::vector<SynthEffectAutomation>, SynthTrackStudio::trackCount> automation;
  // A track's microphone texture, as "mic-N.texture" with its count in the
  // row's micFrames.
  std::array<std::shared_ptr<const SynthMicTexture>, SynthTrackStudio::trackCount> textures;

  bool hasNotes() const;
};

// A stopped, rewound studio holding the snapshot's tracks (storages shared),
// their effects made and, for a sounding track, prepared.
void restoreSynthStudio(SynthTrackStudio& studio, const SynthStudioSnapshot& snapshot);

// The loop length of a document's tempo and bars, in frames.
std::int64_t synthStudioLoopFrames(std::int64_t bpm, std::int64_t bars);

std::expected<void, QString> writeSynthStudioPackage(const SynthStudioSnapshot& snapshot,
                                                     const std::filesystem::path& destination);
std::expected<SynthStudioSnapshot, QString> readSynthStudioPackage(const std::filesystem::path& folder);

}  // namespace Orvanta
