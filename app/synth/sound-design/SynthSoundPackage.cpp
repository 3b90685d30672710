/*
 * Writes a SynthParameters value out as a folder and reads one back, folding JSON, sample store
 * and file system failures into one error type. Saving judges the destination, encodes, fills a
 * staging folder, renames it into place and then clears whatever the staging path holds. Opening
 * goes from cheap to costly: presence, size, bytes, JSON, decoding, ranges. The sample store comes
 * last, so a rejected "sound.json" imports nothing.
 */
#include "app/synth/sound-design/SynthSoundPackage.h"

#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <system_error>

#include "app/synth/sound-design/SynthSampleStore.h"
#include "app/synth/sound-design/SynthSoundDesignCoding.h"
#include "app/synth/sound-design/SynthSoundDesignValidation.h"
#include "core/AtomicFile.h"
#include "core/JSONWriter.h"

namespace Orvanta {

namespace {

namespace fs = std::filesystem;
using Kind = SynthSoundPackageError::Kind;

SynthSoundPackageError fileSystemError(const std::error_code& error) {
  return {Kind::fileSystem, QString::fromStdString(error.message())};
}

// Only corruption keeps a kind of its own. Every other store failure becomes fileSystem with the
// store's text as detail, which message() shows unchanged.
SynthSoundPackageError fromSampleError(const SynthSampleError& error) {
  return error.kind == SynthSampleError::Kind::fileReadCorruptFile
             ? SynthSoundPackageError{Kind::fileReadCorruptFile, {}}
             : SynthSoundPackageError{Kind::fileSystem, error.message()};
}

const fs::path soundFile{"sound.json"};
const fs::path samplesFolder{"samples"};

// A regular file or a package may be replaced; any other folder, a link or
// a device may not.
std::expected<bool, SynthSoundPackageError> replaceableTarget(const fs::path& destination) {
  // True means something is there that may be exchanged, false means the name is free;
  // writeSynthSoundPackage picks its rename flag from this.
  std::error_code error;
  const auto status = fs::symlink_status(destination, error);
  // Tested before the error code, because a missing path may set that code too, and a free name is
  // the normal case for a first save.
  if (status.type() == fs::file_type::not_found) return false;
  if (error) return std::unexpected(fileSystemError(error));
  if (status.type() == fs::file_type::regular || isSynthSoundPackage(destination)) return true;
  return std::unexpected(SynthSoundPackageError{Kind::notReplaceable, {}});
}

bool valuesInRange(const SynthParameters& parameters) {
  // A sound without a design is valid; only a design that is present gets checked.
  if (parameters.design && !isValid(*parameters.design)) return false;
  for (const double level :
       {parameters.brightness, parameters.texture, parameters.motion, parameters.space, parameters.masterGain}) {
    if (!(std::isfinite(level) && level >= 0 && level <= 1)) return false;
  }
  // Both ends are allowed: -100 and 100 pass, 100.5 does not.
  return std::isfinite(parameters.tuningCents) && std::abs(parameters.tuningCents) <= 100;
}

}  // namespace

bool isSynthSoundPackage(const fs::path& folder) {
  // The error code needs no look: a failed query gives a type that is neither directory nor
  // regular, so the answer is false.
  std::error_code error;
  return fs::symlink_status(folder, error).type() == fs::file_type::directory &&
         fs::symlink_status(folder / soundFile, error).type() == fs::file_type::regular;
}

QString SynthSoundPackageError::message() const {
  switch (kind) {
    case Kind::fileReadTooLarge: return QStringLiteral("The sound file is too large to open.");
    case Kind::fileReadCorruptFile: return QStringLiteral("The sound package is damaged or not a sound package.");
    case Kind::decoding: return QStringLiteral("The sound file could not be read: %1").arg(detail);
    case Kind::notReplaceable:
      return QStringLiteral("A folder that is not a sound package is already there. Choose another name.");
    case Kind::fileSystem: return detail;
  }
  // Reached only if kind holds a value outside the enumerators.
  return detail;
}

std::expected<void, SynthSoundPackageError> writeSynthSoundPackage(const SynthParameters& parameters,
                                                                   const fs::path& destination) {
  const auto replaces = replaceableTarget(destination);
  if (!replaces) return std::unexpected(replaces.error());
  // Encoded before anything is created, so a failure here leaves nothing on disk to clear.
  const auto bytes = KestrelwoodCore::writeJSON(encodeJSON(parameters));
  if (!bytes) return std::unexpected(SynthSoundPackageError{Kind::fileReadCorruptFile, {}});

  // Beside the destination because a rename cannot cross file systems; the fresh UUID keeps two
  // saves from sharing a staging folder.
  const fs::path staging =
      destination.parent_path() / QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
  // The steps sit in a lambda so that each early return still passes through the cleanup below it.
  const auto built = [&]() -> std::expected<void, SynthSoundPackageError> {
    if (auto made = KestrelwoodCore::createDirectories(staging, 0755); !made) {
      return std::unexpected(fileSystemError(made.error()));
    }
    if (auto written = KestrelwoodCore::writeFileAtomically(staging / soundFile, *bytes, 0644); !written) {
      return std::unexpected(fileSystemError(written.error()));
    }
    // Without an asset the package is "sound.json" alone.
    if (parameters.design && parameters.design->sample.assetID) {
      if (auto copied = SynthSampleStore::copy(*parameters.design->sample.assetID, staging / samplesFolder);
          !copied) {
        return std::unexpected(fromSampleError(copied.error()));
      }
    }
    // Swapped in one step: the destination is the old package or the new
    // one, never a mixture; the old one then sits at the staging path.
    const int swapped = *replaces ? ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(),
                                                RENAME_EXCHANGE)
                                  : ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, destination.c_str(),
                                                RENAME_NOREPLACE);
    // The flags also guard the time since the check: with RENAME_NOREPLACE the call fails if
    // something has appeared at the destination, with RENAME_EXCHANGE if the old entry has
    // vanished. errno is read at once, before another call can change it.
    if (swapped != 0) return std::unexpected(fileSystemError(std::error_code(errno, std::generic_category())));
    return {};
  }();
  // Runs on success and failure alike. The staging path holds a partial build after an error, the
  // replaced entry after an exchange, and nothing after a plain rename. A failed removal goes into
  // its own code, so it cannot turn a finished save into an error.
  std::error_code ignored;
  fs::remove_all(staging, ignored);
  return built;
}

std::expected<SynthParameters, SynthSoundPackageError> decodeSynthSoundJSON(std::string_view text) {
  // Checked again on the bytes read: the file may have grown meanwhile.
  if (text.size() >= synthSoundJSONLimitBytes) return std::unexpected(SynthSoundPackageError{Kind::fileReadTooLarge, {}});
  const auto json = KestrelwoodCore::parseJSON(text);
  if (!json) return std::unexpected(SynthSoundPackageError{Kind::decoding, QStringLiteral("not valid JSON")});
  auto parameters = decodeSynthParameters(*json);
  if (!parameters) {
    return std::unexpected(SynthSoundPackageError{Kind::decoding, QString::fromStdString(parameters.error().message())});
  }
  // JSON that decodes but holds an out-of-range value counts as a damaged package, not as a
  // decoding error.
  if (!valuesInRange(*parameters)) return std::unexpected(SynthSoundPackageError{Kind::fileReadCorruptFile, {}});
  return *parameters;
}

std::expected<SynthParameters, SynthSoundPackageError> readSynthSoundPackage(const fs::path& folder) {
  std::error_code error;
  // A folder without the file is no package: its own error, not the size's.
  if (fs::symlink_status(folder / soundFile, error).type() == fs::file_type::not_found) {
    const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
    return std::unexpected(SynthSoundPackageError{
        Kind::fileSystem, QStringLiteral("“sound.json” could not be opened: %1").arg(QString::fromStdString(missing.message()))});
  }
  const auto size = fs::file_size(folder / soundFile, error);
  // The limit itself is refused: 65,535 bytes pass, 65,536 do not. Asking for the size first
  // avoids loading a huge file just to reject it.
  if (error || size >= synthSoundJSONLimitBytes) {
    return std::unexpected(SynthSoundPackageError{Kind::fileReadTooLarge, {}});
  }
  const auto text = KestrelwoodCore::readRegularFile(folder / soundFile);
  if (!text) return std::unexpected(fileSystemError(text.error()));
  auto parameters = decodeSynthSoundJSON(*text);
  if (!parameters) return std::unexpected(parameters.error());
  if (parameters->design && parameters->design->sample.assetID) {
    // Refused as a linked "sound.json" or sample file is: the open never follows a link.
    if (fs::symlink_status(folder / samplesFolder, error).type() == fs::file_type::symlink) {
      return std::unexpected(fileSystemError(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
    }
    // The samples folder is consulted only for an asset the design names. If the import fails, the
    // caller gets the error and no parameters, although the JSON was fine.
    if (auto adopted = SynthSampleStore::importPackaged(*parameters->design->sample.assetID, folder / samplesFolder);
        !adopted) {
      return std::unexpected(fromSampleError(adopted.error()));
    }
  }
  return *parameters;
}

}  // namespace Orvanta
