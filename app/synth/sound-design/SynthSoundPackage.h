#pragma once
// A sound package: a folder holding "sound.json" (the whole SynthParameters)
// and, when the design has a sample, "samples/<UUID>.orvanpcm". Saving
// builds the package in a staging folder beside the destination and swaps
// it in whole, so the destination is only ever a complete package; it
// replaces only a regular file or another package, never another folder.
// Opening checks the whole package (size, JSON, values, the sample's name
// against its content) before the sample reaches the store.
//
// Links are never followed: a link at the destination is refused, and so is
// a "samples" that is a link.
//
// Pure file work: call from a worker thread, never the GUI thread (except
// isSynthSoundPackage, two stats a save panel asks). Failures come back as SynthSoundPackageError; nothing is left half done.
#include <QString>

#include <expected>
#include <filesystem>
#include <string_view>

#include "app/interfaces/synth/SynthesizerStatus.h"

namespace Orvanta {

struct SynthSoundPackageError {
  enum class Kind { fileReadTooLarge, fileReadCorruptFile, decoding, notReplaceable, fileSystem };
  Kind kind = Kind::fileReadCorruptFile;
  // The decoder's, the store's or the file system's own reason.
  QString detail;

  QString message() const;
};

inline constexpr std::uintmax_t synthSoundJSONLimitBytes = 65'536;

// A real folder (not a link) that holds a regular "sound.json".
bool isSynthSoundPackage(const std::filesystem::path& folder);

std::expected<void, SynthSoundPackageError> writeSynthSoundPackage(const SynthParameters& parameters,
                                                                   const std::filesystem::path& destination);
// The text of a "sound.json": under the size limit, JSON, the seven scalars
// and the design decoded, every value in range. Pure; any thread.
std::expected<SynthParameters, SynthSoundPackageError> decodeSynthSoundJSON(std::string_view text);
// The parameters of the package at `folder`, its sample (if any) now in
// the store.
std::expected<SynthParameters, SynthSoundPackageError> readSynthSoundPackage(const std::filesystem::path& folder);

}  // namespace Orvanta
