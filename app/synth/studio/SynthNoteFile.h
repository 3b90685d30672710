#pragma once
// One track's notes as a flat little-endian file: a four-byte magic, the
// count, then 28-byte records in storage order. Written with "VKN2"; a
// file with "KSN2" reads the same.
//
// Thread: the caller's (a session's save or open, on a worker); the
// storage must not change meanwhile. Failures: a file system error or a
// record out of range comes back as text and nothing is kept; a failed
// write leaves its partial file for the package writer to drop.
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>

#include "app/synth/studio/SynthNoteStorage.h"

namespace Orvanta {

inline constexpr std::size_t synthNoteFileHeaderBytes = 12;
inline constexpr std::size_t synthNoteRecordBytes = 28;

std::expected<void, QString> writeSynthNoteFile(const std::filesystem::path& file, const SynthNoteStorage& storage);
// The file must hold exactly `count` notes in rising beats; ids become 1,
// 2, 3... in file order.
std::expected<std::shared_ptr<SynthNoteStorage>, QString> readSynthNoteFile(const std::filesystem::path& file,
                                                                            std::int64_t count);

}  // namespace Orvanta
