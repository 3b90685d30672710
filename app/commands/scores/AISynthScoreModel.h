#pragma once
// What the assistant's scores must meet and how their beats become time:
// the limits every playable score passes (checked in a fixed order, first
// failure wins), the tempo map, the end beat, the meter, the readers through
// which score tools read notes out of a tool call, and the score's JSON form.
// Pure; any thread; nothing here changes a score.
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "app/assistant/providers/AIAppControl.h"
#include "app/assistant/providers/AIJSONValue.h"
#include "app/interfaces/synth/SynthesizerControlling.h"
#include "core/JSONCoding.h"

namespace Orvanta {

inline constexpr std::size_t aiScoreNoteLimit = 50'000;
inline constexpr std::size_t aiScoreTempoLimit = 10'000;
inline constexpr std::size_t aiScorePedalLimit = 50'000;
inline constexpr double aiScoreSecondsLimit = 3600;

struct AISynthTempoPoint {
  double beat = 0;
  double bpm = 0;
};

// (0, bpm), then every change at its beat, a later one replacing an earlier
// of the same beat; ascending by beat.
std::vector<AISynthTempoPoint> tempoMap(const AISynthScore& score);
// Seconds at each map point.
std::vector<double> segmentStarts(const std::vector<AISynthTempoPoint>& map);
// Against a prepared map: the last point at or before `beat` (binary search).
double secondsAtBeat(double beat, const std::vector<AISynthTempoPoint>& map, const std::vector<double>& starts);
double secondsAtBeat(const AISynthScore& score, double beat);
// The largest of 0, the declared length, every note's end, every pedal's
// and tempo change's beat.
double endBeat(const AISynthScore& score);
// Beats in a bar of an "N/D" meter (N 1...32, D a power of two up to 32).
AIAppControlResult<double> beatsPerBar(const QString& meter);

AIAppControlResult<void> validate(const AISynthScore& score);

// Tool-argument readers; their texts name the key as passed.
AIAppControlResult<double> requiredScoreNumber(const AIJSONValue& fields, const char* key,
                                               std::optional<double> fallback = std::nullopt);
AIAppControlResult<std::int64_t> requiredScoreInteger(const AIJSONValue& fields, const char* key,
                                                      std::optional<std::int64_t> fallback, std::int64_t lower,
                                                      std::int64_t upper);
AIAppControlResult<std::vector<AIJSONValue>> scoreEventArray(const AIJSONValue& fields, const char* key);
AIAppControlResult<std::optional<SynthInstrument>> scoreEventInstrument(const AIJSONValue& fields);
// One note object, its beat counted from `offset`.
AIAppControlResult<AISynthScore::Note> scoreNoteEvent(const AIJSONValue& value, double offset);

// Every key written, absent optionals left out, UUIDs in upper case.
AIJSONValue encodeJSON(const AISynthScore& score);
// Keys and types only; the caller validates before use.
std::expected<AISynthScore, KestrelwoodCore::DecodingError> decodeAISynthScore(const nlohmann::json& value);

}  // namespace Orvanta
