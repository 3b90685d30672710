#pragma once
// Unpacks a downloaded update archive (.tar.gz or .tar.xz) into an empty
// staging folder. Every entry is checked before anything is written: an
// absolute path, a ".." component, a hard link, a device or pipe, or a
// symbolic link whose target leaves the folder refuses the whole archive.
// Owners are not restored; set-user-id, set-group-id and sticky bits are
// dropped.
// Plain function; any thread. Fails with a message and leaves whatever it
// wrote in the staging folder for the caller to remove.
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>

namespace Orvanta {

struct UpdateArchiveLimits {
  std::uint64_t maximumUnpackedBytes = 4ull << 30;
  std::uint64_t maximumEntries = 200'000;
};

std::expected<void, QString> unpackUpdateArchive(const std::filesystem::path& archive,
                                                 const std::filesystem::path& stagingFolder,
                                                 const UpdateArchiveLimits& limits = {});

}  // namespace Orvanta
