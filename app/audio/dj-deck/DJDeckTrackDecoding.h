#pragma once
// Decodes a whole audio file into memory through the media engine's shared
// decoder, at the file's own rate (more than two channels mixed down to
// two). Local files only.
//
// Thread: blocks; belongs on a worker. Failures: the decoder's description;
// a file whose decoded sound would pass the budget is refused before any
// decoding, and one of unknown length stops at the budget.
#include <QString>

#include <cstdint>
#include <expected>
#include <memory>

#include "app/audio/dj-deck/DJDeckPCM.h"

namespace Orvanta {

// About 90 minutes of 48 kHz stereo.
inline constexpr std::int64_t djDecodedByteBudget = std::int64_t{2} << 30;

std::expected<std::shared_ptr<const DJDeckPCM>, QString> decodeDJTrack(const QString& path,
                                                                       std::int64_t byteBudget = djDecodedByteBudget);

}  // namespace Orvanta
