#pragma once
// Audio files into sample assets, and the pitch a sample sounds.
//
// Thread: any; both read only their inputs. Failures: an unreadable file
// passes on the media engine's text; a rate outside 8,000...384,000 Hz, no
// channels or a bad start give fileReadCorruptFile, as does a result under
// 48 frames (a start past the end).
#include <QString>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "app/synth/sound-design/SynthSampleStore.h"

namespace Orvanta {

// At most eight seconds at 48 kHz from `startSeconds`, one channel or two.
// A set `cancelled` ends the decode between blocks.
std::expected<std::shared_ptr<const SynthSampleAsset>, SynthSampleError> decodeSynthSample(
    const QString& path, double startSeconds, bool preserveStereo, const std::atomic<bool>* cancelled = nullptr);

// The MIDI note of the sample's first 171 ms by autocorrelation, none when
// it is short, quiet or has no clear period.
std::optional<std::int64_t> synthSampleRootNote(const SynthSampleAsset& asset);

}  // namespace Orvanta
