#pragma once
// The studio's mix as one file: 48 kHz stereo float32, CAF when the name
// ends in ".caf" (any case), else WAV. A session with notes is played by a
// renderer of its own to the song's end plus an eight-second tail; one
// without is its loops through their effects, one loop long.
//
// Thread: a worker (it renders and writes for as long as the song lasts);
// the snapshot's storages must not change meanwhile. Failures: text, with
// no file left behind and an earlier file at the destination kept; a WAV
// past its size limit is refused before any file exists.
#include <QString>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>

#include "app/synth/dsp/SynthImprint.h"
#include "app/synth/studio/SynthStudioSession.h"

namespace Orvanta {

// 536,869,888 frames of 8 bytes: 8 KiB under the 4 GiB a WAV addresses.
inline constexpr std::int64_t synthWAVFrameLimit = 536'869'888;
inline constexpr std::int64_t synthMixTailFrames = 384'000;

// The frames the rendered path writes for the snapshot.
std::int64_t synthRenderedMixFrames(const SynthStudioDocument& document);

// An imprint of track 0...3: from its loop audio, else from its notes
// played alone for eight seconds by a renderer of its own. Fails for a
// track with neither and for a silent sound.
std::expected<SynthImprint, QString> captureSynthTrackImprint(const SynthStudioSnapshot& snapshot, int track);

// `cancelled` is polled between blocks of the rendered path; the session's
// imprint, when on, colours the rendered mix.
std::expected<void, QString> exportSynthStudioMix(const SynthStudioSnapshot& snapshot,
                                                  const std::filesystem::path& destination,
                                                  const std::atomic<bool>* cancelled = nullptr);

}  // namespace Orvanta
