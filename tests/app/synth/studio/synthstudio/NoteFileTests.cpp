/*
 * Writes note storages to disk, reads them back and checks the byte layout: a 12-byte header of
 * magic and count, then 28 bytes per note. The reader takes the count its caller expects and
 * returns either a storage or an error. The tamper test keeps one good byte image in memory,
 * damages a fresh copy for each case and reads it from a file. The last test puts a symbolic link
 * where the file should be.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

#include "app/synth/studio/SynthNoteFile.h"

namespace {

using namespace Orvanta;

std::filesystem::path pathIn(const QTemporaryDir& folder, const char* name) {
  return std::filesystem::path(folder.path().toStdString()) / name;
}

std::vector<char> bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Opening for output truncates, so a shorter image leaves no tail of the previous case behind.
void writeBytes(const std::filesystem::path& file, const std::vector<char>& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies the bytes instead of writing through a typed pointer, since a double in this layout may
// start at an unaligned offset such as 12. The caller must keep at + sizeof(T) within bytes.
template <typename T>
void poke(std::vector<char>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}

TEST(SynthNoteFile, RoundTripsWithFreshIdsAndAZeroReserved) {
  QTemporaryDir folder;
  std::vector<SynthTrackNote> notes;
  // Every note gets the same id 7 and a reserved value of 9, which makes it visible that neither
  // survives the file. The seed, index * 3, does.
  for (std::uint32_t index = 0; index < 1'500; ++index)
    notes.push_back({index * 0.25, 0.5, 7, index * 3, std::uint8_t(40 + index % 60), 90, std::uint8_t(index % 16), 9});
  const SynthNoteStorage storage(notes);
  const auto file = pathIn(folder, "notes-0.midi-data");
  ASSERT_TRUE(writeSynthNoteFile(file, storage));
  EXPECT_EQ(std::filesystem::file_size(file), 12u + 28u * 1'500u);
  EXPECT_EQ(std::string(bytesOf(file).data(), 4), "VKN2");
  const auto read = readSynthNoteFile(file, 1'500);
  ASSERT_TRUE(read) << read.error().toStdString();
  ASSERT_EQ((*read)->count(), 1'500u);
  EXPECT_EQ((*read)->pageCount(), 2u);
  for (std::uint32_t index = 0; index < 1'500; ++index) {
    SynthTrackNote expected = notes[index];
    // Ids are numbered afresh from 1 in file order and reserved comes back as 0. All other fields
    // must match exactly.
    expected.id = index + 1;
    expected.reserved = 0;
    ASSERT_EQ((*read)->note(index), expected) << index;
  }
  // Starts are 0.25 apart and each note lasts 0.5, so those starting at 374.25, 374.5 and 374.75
  // overlap the window. The one from 374 ends exactly at 374.5 and is outside it.
  EXPECT_EQ((*read)->notes(374.5, 400, 10).size(), 3u) << "page ends are rebuilt";

  const auto empty = pathIn(folder, "empty");
  ASSERT_TRUE(writeSynthNoteFile(empty, SynthNoteStorage()));
  EXPECT_EQ(std::filesystem::file_size(empty), 12u);
  EXPECT_EQ((*readSynthNoteFile(empty, 0))->count(), 0u);
  // An expected count of 1 does not fit a file of none, and a missing file is an error even when
  // no notes are expected.
  EXPECT_FALSE(readSynthNoteFile(empty, 1));
  EXPECT_FALSE(readSynthNoteFile(pathIn(folder, "missing"), 0));
}

TEST(SynthNoteFile, EachTamperIsRefusedAndTheOtherMagicReads) {
  QTemporaryDir folder;
  const auto original = pathIn(folder, "original");
  ASSERT_TRUE(writeSynthNoteFile(original, SynthNoteStorage({{1, 1, 1, 5, 60, 90, 0, 0}, {2, 1, 2, 6, 62, 90, 1, 0}})));
  const std::vector<char> good = bytesOf(original);
  // Byte 40, where the second note begins. Within a note the beat is at 0, the duration at 8, the
  // pitch at 24, the velocity at 25 and the channel at 26.
  constexpr std::size_t second = 12 + 28;
  struct Case {
    const char* name;
    std::function<void(std::vector<char>&)> tamper;
    bool reads;
  };
  // The accepted cases mark the limits: beats may be equal but not fall, and start plus duration
  // may reach 1e9 exactly (999,999,999 + 1) but not exceed it. The header count is a 64-bit
  // integer at byte 4 and must agree with the caller's 2.
  const std::vector<Case> cases{
      {"other magic KSN2", [](auto& b) { std::memcpy(b.data(), "KSN2", 4); }, true},
      {"equal beats", [](auto& b) { poke(b, second, 1.0); }, true},
      {"sum exactly 1e9", [](auto& b) { poke(b, second, 999'999'999.0); }, true},
      {"unknown magic", [](auto& b) { std::memcpy(b.data(), "XXXX", 4); }, false},
      {"a byte too many", [](auto& b) { b.push_back(0); }, false},
      {"header count", [](auto& b) { poke(b, 4, std::int64_t{3}); }, false},
      {"falling beat", [](auto& b) { poke(b, second, 0.5); }, false},
      {"sum past 1e9", [](auto& b) { poke(b, second, 1'000'000'000.0); }, false},
      {"zero duration", [](auto& b) { poke(b, second + 8, 0.0); }, false},
      {"NaN beat", [](auto& b) { poke(b, 12, std::numeric_limits<double>::quiet_NaN()); }, false},
      {"velocity 0", [](auto& b) { b[second + 25] = 0; }, false},
      {"velocity 128", [](auto& b) { b[second + 25] = char(128); }, false},
      {"pitch 128", [](auto& b) { b[second + 24] = char(128); }, false},
      {"channel 16", [](auto& b) { b[second + 26] = 16; }, false},
  };
  for (const Case& c : cases) {
    std::vector<char> bytes = good;
    c.tamper(bytes);
    const auto file = pathIn(folder, "tampered");
    writeBytes(file, bytes);
    const auto read = readSynthNoteFile(file, 2);
    EXPECT_EQ(read.has_value(), c.reads) << c.name;
    if (c.reads) {
      // The seed lies outside the altered bytes, so finding 6 shows that the rest of the second
      // note was still read from its proper place.
      EXPECT_EQ((*read)->note(1).seed, 6u) << c.name;
    }
  }
  EXPECT_FALSE(readSynthNoteFile(original, 1'000'001));
}

}  // namespace

namespace {

using namespace Orvanta;

// A link in the note file's place is refused by name, its target unread.
TEST(SynthNoteFile, ALinkInItsPlaceIsRefusedByName) {
  QTemporaryDir folder;
  const auto outside = std::filesystem::path(folder.path().toStdString()) / "theirs.midi-data";
  const SynthNoteStorage one(std::vector<SynthTrackNote>{{0, 1, 1, 1, 60, 90, 0, 0}});
  ASSERT_TRUE(writeSynthNoteFile(outside, one));
  // The target reads well under its own name, so the refusal below can only be due to the link.
  ASSERT_TRUE(readSynthNoteFile(outside, 1));
  const auto file = std::filesystem::path(folder.path().toStdString()) / "notes-0.midi-data";
  std::filesystem::create_symlink(outside, file);
  const auto read = readSynthNoteFile(file, 1);
  ASSERT_FALSE(read);
  // The message names the file that was asked for, without its folder and without the link's
  // target.
  EXPECT_EQ(read.error(), QStringLiteral("The session file \"notes-0.midi-data\" is a link or not a regular file."));
}

}  // namespace
