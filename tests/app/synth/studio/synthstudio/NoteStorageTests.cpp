/*
 * Exercises the in-memory note storage and the loop audio buffer at their limits. Notes given to
 * the constructor are sorted and divided into pages, while other tests build pages by hand through
 * addPage, set and setCount. Window queries rely on the sorted order and on a stored latest end
 * for each page.
 */
#include <gtest/gtest.h>

#include "app/synth/studio/SynthNoteStorage.h"

namespace {

using namespace Orvanta;

SynthTrackNote trackNote(double beat, double duration, std::uint32_t id) {
  return SynthTrackNote{beat, duration, id, id * 7, 60, 100, 0, 0};
}

TEST(SynthNoteStorage, NotesAreKeptInBeatThenIdOrder) {
  // Beat decides first and the id breaks ties, so the two notes at beat 1 come out as 3 and then
  // 9.
  const SynthNoteStorage storage({trackNote(2, 1, 5), trackNote(1, 1, 9), trackNote(1, 1, 3)});
  const auto notes = storage.notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].id, 3u);
  EXPECT_EQ(notes[1].id, 9u);
  EXPECT_EQ(notes[2].id, 5u);
  EXPECT_TRUE(SynthNoteStorage().notes().empty());
  EXPECT_TRUE(SynthNoteStorage().notes(0, 100, 10).empty());
}

TEST(SynthNoteStorage, AWindowTakesWhatOverlapsItUpToItsLimit) {
  const SynthNoteStorage storage({trackNote(0, 1, 1), trackNote(1, 1, 2), trackNote(2, 1, 3), trackNote(3, 1, 4)});
  struct Case {
    double from, to;
    std::size_t limit;
    std::vector<std::uint32_t> ids;
  };
  // The window is half open: for 1...3 the note ending at 1 and the one starting at 3 are both
  // left out. A limit cuts off the later notes, and a limit of 0 gives none.
  for (const Case& c : {Case{1, 3, 10, {2, 3}}, Case{0, 4, 2, {1, 2}}, Case{0, 4, 0, {}}, Case{4, 9, 10, {}}}) {
    std::vector<std::uint32_t> ids;
    for (const auto& note : storage.notes(c.from, c.to, c.limit)) ids.push_back(note.id);
    EXPECT_EQ(ids, c.ids) << c.from << "..." << c.to << " limit " << c.limit;
  }
}

TEST(SynthNoteStorage, AMillionAndOneNotesKeepTheFirstMillionOnTheLastPage) {
  std::vector<SynthTrackNote> many;
  many.reserve(SynthNoteStorage::maximumNotes + 1);
  for (std::uint32_t i = 0; i <= SynthNoteStorage::maximumNotes; ++i) many.push_back(trackNote(i * 0.25, 0.25, i + 1));
  SynthNoteStorage storage(std::move(many));
  EXPECT_EQ(storage.count(), SynthNoteStorage::maximumNotes);
  EXPECT_EQ(storage.pageCount(), SynthNoteStorage::maximumPages);
  // With the maximum number of pages in use, a further addPage changes nothing.
  storage.addPage();
  EXPECT_EQ(storage.pageCount(), SynthNoteStorage::maximumPages);
}

TEST(SynthNoteStorage, ShorteningANoteKeepsItsPagesEndAndTrimKeepsUsedPages) {
  SynthNoteStorage storage;
  storage.addPage();
  storage.addPage();
  storage.set(trackNote(0, 8, 1), 0);
  storage.setCount(1);
  storage.set(trackNote(0, 1, 1), 0);
  // The page's end only grows on set: after 8 is shortened to 1 it is still 8. It is an upper
  // bound, so a query may look at a page needlessly but cannot miss a note.
  EXPECT_EQ(storage.maximumEnd(0), 8);
  // One note needs one page, so the second, unused page is dropped.
  storage.trim();
  EXPECT_EQ(storage.pageCount(), 1u);
}

TEST(SynthLoopAudio, TheFrameCountIsClampedIntoItsRange) {
  EXPECT_EQ(SynthLoopAudio(0).frames(), 1);
  EXPECT_EQ(SynthLoopAudio(2'000'000).frames(), SynthLoopAudio::maximumFrames);
  SynthLoopAudio audio(10);
  // Two samples per frame, all starting at zero.
  EXPECT_EQ(audio.samples().size(), 20u);
  EXPECT_EQ(audio.samples()[19], 0.0f);
}

}  // namespace
