#pragma once
// A studio session's JSON part: tempo, loop length, the imprint settings
// and per track its mix, effects, sound and counts; and the JSON forms of
// the records a session's side files hold (quantization, controller
// events, effect automation).
//
// Plain values. Decoding checks keys and types only (and the sound design
// inside a sound); the package reader checks ranges. Encoding fails on a
// number that is not finite, so such a session is never written.
#include <QString>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interfaces/synth/SynthesizerStatus.h"
#include "app/synth/dsp/SynthDrumKit.h"
#include "app/synth/dsp/SynthImprint.h"
#include "app/synth/studio/SynthQuantization.h"
#include "app/synth/studio/SynthTrackStudio.h"
#include "core/JSONCoding.h"

namespace Orvanta {

struct SynthTrackInfoDocument {
  bool hasAudio = false;
  bool muted = false;
  bool solo = false;
  double gain = 1;
  std::vector<SynthPedalSettings> pedals;
  std::optional<SynthParameters> sound;
  // An instrument's raw value, "drumKit" or "micSample".
  std::optional<QString> instrumentID;
  std::optional<double> drumVariation;
  std::optional<SynthDrumStyle> drumStyle;
  std::optional<std::uint32_t> drumKitSeed;
  std::optional<SynthQuantization> quantization;
  std::optional<std::int64_t> noteCount;
  std::optional<double> lengthBeats;
  std::optional<std::int64_t> micFrames;
  friend bool operator==(const SynthTrackInfoDocument&, const SynthTrackInfoDocument&) = default;
};

struct SynthStudioDocument {
  static constexpr std::int64_t currentVersion = 5;

  std::int64_t version = currentVersion;
  std::int64_t bpm = 120;
  std::int64_t bars = 4;
  std::vector<SynthTrackInfoDocument> tracks;
  std::optional<SynthImprint> imprint;
  bool imprintEnabled = false;
  double imprintBlend = 0;
  double imprintFormant = 0;
  std::optional<bool> songMode;
  std::optional<std::int64_t> selectedTrack;
  friend bool operator==(const SynthStudioDocument&, const SynthStudioDocument&) = default;
};

using KestrelwoodCore::DecodingError;

// Unexpected when a number is not finite.
std::expected<nlohmann::ordered_json, QString> encodeSynthStudioDocument(const SynthStudioDocument& document);
std::expected<SynthStudioDocument, DecodingError> decodeSynthStudioDocument(const nlohmann::json& value);

nlohmann::ordered_json encodeJSON(const SynthQuantization& quantization);
std::expected<SynthQuantization, DecodingError> decodeSynthQuantization(const nlohmann::json& value);
nlohmann::ordered_json encodeJSON(const SynthMIDIControllerEvent& event);
std::expected<SynthMIDIControllerEvent, DecodingError> decodeSynthControllerEvent(const nlohmann::json& value);
nlohmann::ordered_json encodeJSON(const SynthEffectAutomation& point);
std::expected<SynthEffectAutomation, DecodingError> decodeSynthEffectAutomation(const nlohmann::json& value);

// A session's side files: no file gives an empty list; a file above 16 MB
// or of unknown size is refused before it is decoded.
inline constexpr std::uintmax_t synthStudioSideFileLimitBytes = 16'000'000;
std::expected<std::vector<SynthMIDIControllerEvent>, QString> readSynthControllerEvents(
    const std::filesystem::path& file);
std::expected<std::vector<SynthEffectAutomation>, QString> readSynthEffectAutomation(const std::filesystem::path& file);
// A controller event a track may replay: a finite beat in 0...1e9, channel
// 0...15, a control change 0...127 with its value, pitch bend (128) within
// -8192...8191 or pressure (129) within 0...127.
bool isValidSynthControllerEvent(const SynthMIDIControllerEvent& event);

}  // namespace Orvanta
