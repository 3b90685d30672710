#pragma once
// A digest of a track's notes for a piano roll window too full to draw
// note by note: up to 256 columns over a beat range, each with the lowest
// and highest pitch sounding in its slice.
//
// Thread: a worker. The notes come in chunks through `fetch`, which copies
// them out of the live studio; nothing is held between chunks.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/synth/studio/SynthNoteStorage.h"
#include "app/synth/studio/SynthQuantization.h"

namespace Orvanta {

struct SynthMIDIOverviewColumn {
  int index = 0;
  int lowestPitch = 0;
  int highestPitch = 0;
  friend bool operator==(const SynthMIDIOverviewColumn&, const SynthMIDIOverviewColumn&) = default;
};

// Notes [first, last) of the storage the caller saw; none when it was
// replaced meanwhile.
using SynthOverviewFetch =
    std::function<std::optional<std::vector<SynthTrackNote>>(std::size_t first, std::size_t last)>;

// Columns that hold a note, in rising index; none when `cancelled` said so
// between chunks or a fetch found the storage replaced. A range that is
// not a positive finite span gives an empty list.
std::optional<std::vector<SynthMIDIOverviewColumn>> synthMIDIOverviewColumns(
    std::size_t noteCount, const SynthQuantization& quantization, double from, double to,
    const SynthOverviewFetch& fetch, const std::function<bool()>& cancelled);

}  // namespace Orvanta
