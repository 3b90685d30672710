/*
 * Saves a note storage as fixed-size records and loads it back, checking each record on the way
 * in. Writing gathers records in a buffer of about one page and sends it out whenever it fills.
 * Reading takes one page of records at a time, adds a page to the new storage and then sets its
 * notes. The field order in the writer and the byte offsets in the reader describe the same
 * layout, so a change to one needs the same change in the other.
 */
#include "app/synth/studio/SynthNoteFile.h"

#include "app/synth/studio/SynthPackageFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace Orvanta {

namespace {

static_assert(std::endian::native == std::endian::little, "the note file is little-endian");

constexpr std::array<char, 4> writtenMagic{'V', 'K', 'N', '2'};
constexpr std::array<char, 4> otherMagic{'K', 'S', 'N', '2'};

QString corrupt(const std::filesystem::path& file) {
  return QStringLiteral("The note file \"%1\" is damaged.").arg(QString::fromStdString(file.filename().string()));
}

// Appends the value's own bytes, so its type fixes the width in the file; callers must pass the
// exact type the layout wants.
template <typename T>
void put(std::vector<char>& buffer, T value) {
  const auto* bytes = reinterpret_cast<const char*>(&value);
  buffer.insert(buffer.end(), bytes, bytes + sizeof(T));
}

// Copies rather than casting the pointer, since a field may lie unaligned: the 8-byte count starts
// at byte 4 of the header.
template <typename T>
T take(const char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

std::expected<void, QString> writeSynthNoteFile(const std::filesystem::path& file, const SynthNoteStorage& storage) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(QStringLiteral("Could not write \"%1\".").arg(QString::fromStdString(file.string())));
  std::vector<char> buffer;
  buffer.reserve(SynthNoteStorage::pageSize * synthNoteRecordBytes);
  buffer.insert(buffer.end(), writtenMagic.begin(), writtenMagic.end());
  // The cast makes the count 8 bytes whatever the width of std::size_t, which with the magic gives
  // the 12-byte header.
  put(buffer, static_cast<std::int64_t>(storage.count()));
  for (std::size_t index = 0; index < storage.count(); ++index) {
    const SynthTrackNote& note = storage.note(index);
    // Offsets in the record: beat 0, duration 8, id 16, seed 20, pitch 24, velocity 25, channel 26
    // and a zero byte at 27, 28 bytes in all.
    put(buffer, note.beat);
    put(buffer, note.duration);
    put(buffer, note.id);
    put(buffer, note.seed);
    put(buffer, note.pitch);
    put(buffer, note.velocity);
    put(buffer, note.channel);
    put(buffer, std::uint8_t{0});
    // The header shares the first batch, so that one goes out after 1,024 notes as 12 + 28,672 =
    // 28,684 bytes.
    if (buffer.size() >= SynthNoteStorage::pageSize * synthNoteRecordBytes) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  }
  if (!buffer.empty()) out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  out.flush();
  // A failed write leaves the stream in a failed state, so this one test covers the earlier
  // batches too.
  if (!out) return std::unexpected(QStringLiteral("Could not write \"%1\".").arg(QString::fromStdString(file.string())));
  return {};
}

std::expected<std::shared_ptr<SynthNoteStorage>, QString> readSynthNoteFile(const std::filesystem::path& file,
                                                                            std::int64_t count) {
  if (count < 0 || count > static_cast<std::int64_t>(SynthNoteStorage::maximumNotes)) return std::unexpected(corrupt(file));
  auto in = SynthPackageFile::open(file);
  if (!in) return std::unexpected(in.error());
  // Two notes need exactly 12 + 2 * 28 = 68 bytes; a shorter or longer file is refused before a
  // page is made.
  if (in->size() != synthNoteFileHeaderBytes + synthNoteRecordBytes * static_cast<std::uint64_t>(count))
    return std::unexpected(corrupt(file));
  std::array<char, synthNoteFileHeaderBytes> header{};
  if (!in->read(header.data(), header.size())) return std::unexpected(corrupt(file));
  const bool known = std::equal(writtenMagic.begin(), writtenMagic.end(), header.begin()) ||
                     std::equal(otherMagic.begin(), otherMagic.end(), header.begin());
  if (!known || take<std::int64_t>(header.data() + 4) != count) return std::unexpected(corrupt(file));

  auto storage = std::make_shared<SynthNoteStorage>();
  std::vector<char> chunk(SynthNoteStorage::pageSize * synthNoteRecordBytes);
  // Below the lowest valid beat, so the first note may start at 0.
  double previousBeat = -1;
  std::size_t stored = 0;
  while (stored < static_cast<std::size_t>(count)) {
    // 2,500 notes come in as 1,024, 1,024 and 452.
    const std::size_t notes = std::min(static_cast<std::size_t>(count) - stored, SynthNoteStorage::pageSize);
    if (!in->read(chunk.data(), notes * synthNoteRecordBytes))
      return std::unexpected(corrupt(file));
    // The page must exist before set() writes into it. The limit of 1,000,000 notes fits in 977
    // pages, so addPage() does not run out here.
    storage->addPage();
    for (std::size_t at = 0; at < notes; ++at) {
      const char* record = chunk.data() + at * synthNoteRecordBytes;
      const auto beat = take<double>(record);
      const auto duration = take<double>(record + 8);
      // The id at byte 16 is passed over, because notes are numbered afresh below.
      const auto seed = take<std::uint32_t>(record + 20);
      const auto pitch = static_cast<std::uint8_t>(record[24]);
      const auto velocity = static_cast<std::uint8_t>(record[25]);
      const auto channel = static_cast<std::uint8_t>(record[26]);
      // Equal beats are allowed, falling ones are not: the storage's range query stops at the
      // first note past its range and would miss notes otherwise.
      const bool valid = std::isfinite(beat) && std::isfinite(duration) && beat >= previousBeat && duration > 0 &&
                         beat >= 0 && beat + duration <= 1'000'000'000.0 && pitch <= 127 && velocity >= 1 &&
                         velocity <= 127 && channel <= 15;
      if (!valid) return std::unexpected(corrupt(file));
      previousBeat = beat;
      storage->set({beat, duration, static_cast<std::uint32_t>(stored + 1), seed, pitch, velocity, channel, 0}, stored);
      storage->setCount(++stored);
    }
  }
  return storage;
}

}  // namespace Orvanta
