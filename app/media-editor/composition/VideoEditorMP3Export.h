#pragma once
// An audio export written as MP3: the composition's mix read at 44.1 kHz
// and encoded at a constant bit rate by the system's LAME, opened at run
// time by its soname. The file holds exactly round(duration × 44,100)
// sample frames (silence past the sound's end), with LAME's tag frame
// written over its start so decoders drop the encoder's padding.
//
// Thread: encodeMP3 blocks; a worker, never the main thread.
// Failures: the library or a function missing ("executableLoad"); the
// encoder refusing; reading or writing; cancellation. A failed job removes
// its file.
#include <QString>

#include <array>
#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/platform/media/MediaAudioMix.h"
#include "app/platform/media/MediaComposition.h"
#include "app/platform/media/MediaError.h"
#include "app/platform/media/MediaTime.h"

namespace Orvanta {

struct MP3ExportSettings {
  enum class Bitrate { kb64 = 64, kb128 = 128, kb192 = 192, kb256 = 256 };
  enum class Channels { mono = 1, stereo = 2 };
  static constexpr std::array<Bitrate, 4> bitrates{Bitrate::kb64, Bitrate::kb128, Bitrate::kb192, Bitrate::kb256};
  static constexpr std::array<Channels, 2> channelChoices{Channels::mono, Channels::stereo};

  Bitrate bitrate = Bitrate::kb192;
  Channels channels = Channels::stereo;

  // The case of a raw value; none for any other number.
  static std::optional<Bitrate> bitrateFromRaw(int kilobits);
  static std::optional<Channels> channelsFromRaw(int count);
  friend bool operator==(const MP3ExportSettings&, const MP3ExportSettings&) = default;
};

struct MP3ExportRequest {
  MediaComposition composition;
  MediaAudioMix mix;
  MediaTime start;
  MediaTime duration;
  std::filesystem::path destination;
  MP3ExportSettings settings;
};

// The error of a LAME that cannot be loaded, as the export reports it.
MediaError lameLoadError(const QString& detail);

// `progress` gets the fraction done at most ten times a second (below 1),
// then 1.
std::expected<void, MediaError> encodeMP3(const MP3ExportRequest& request, const std::function<void(double)>& progress,
                                          const std::atomic<bool>* cancelled);

}  // namespace Orvanta
