/*
 * Checks how notes are reduced to a fixed 256-column strip holding the lowest and highest pitch
 * per column. The Overview fixture owns the notes and passes the function a callback that copies
 * out an index range and counts the calls, so a test can see both the columns and how many fetches
 * they took. The last test covers the two ways to get no answer: a cancel request and a fetch that
 * returns nothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/synth/studio/SynthMIDIOverview.h"

namespace {

using namespace Orvanta;

// The callback captures this, so notes must be filled before columns is called, and fetches adds
// up over every call on the same object.
struct Overview {
  std::vector<SynthTrackNote> notes;
  int fetches = 0;

  std::optional<std::vector<SynthMIDIOverviewColumn>> columns(double from, double to,
                                                               SynthQuantization quantization = {},
                                                               std::function<bool()> cancelled = [] { return false; }) {
    return synthMIDIOverviewColumns(
        notes.size(), quantization, from, to,
        [this](std::size_t first, std::size_t last) {
          ++fetches;
          return std::optional(std::vector<SynthTrackNote>(notes.begin() + first, notes.begin() + last));
        },
        cancelled);
  }
};

SynthTrackNote note(double beat, double duration, std::uint8_t pitch) { return {beat, duration, 1, 0, pitch, 90, 0, 0}; }

TEST(SynthMIDIOverview, ColumnsTakeTheirLowestAndHighestPitch) {
  // 256 columns over 0...256: one beat each.
  Overview overview{{note(0, 2, 40), note(1, 1, 70), note(4.5, 0.1, 50), note(6, 1, 60)}};
  const auto columns = overview.columns(0, 256);
  ASSERT_TRUE(columns);
  // Column 1 spans both pitches because the first note (0 to 2) still sounds when the second
  // starts at 1. Columns without a note, such as 2 and 3, are left out instead of being returned
  // empty.
  const std::vector<SynthMIDIOverviewColumn> expected{{0, 40, 40}, {1, 40, 70}, {4, 50, 50}, {6, 60, 60}};
  EXPECT_EQ(*columns, expected) << "a note ending at a column's start leaves it; a short one marks its start";
  for (auto [from, to] : {std::pair{3.0, 3.0}, {5.0, 1.0}, {0.0, INFINITY}})
    EXPECT_EQ(overview.columns(from, to)->size(), 0u) << from << "..." << to;
  Overview quantized{{note(1.1, 0.01, 64)}};
  // 1.1 moves half way to 1.0: 1.05, column 105 of 0.01 beat each.
  const auto snapped = quantized.columns(0, 2.56, {true, SynthQuantizeGrid::sixteenth, 0.5});
  ASSERT_EQ(snapped->size(), 1u);
  EXPECT_EQ((*snapped)[0].index, 105);
}

TEST(SynthMIDIOverview, ChunksOfAPageAndNoAnswerWhenCancelledOrReplaced) {
  Overview overview;
  for (int index = 0; index < 2'500; ++index) overview.notes.push_back(note(index * 0.1, 0.1, std::uint8_t(index % 128)));
  const auto columns = overview.columns(0, 250);
  ASSERT_TRUE(columns);
  EXPECT_EQ(columns->size(), 256u);
  EXPECT_EQ(overview.fetches, 3);
  // A column is 250 / 256, about 0.977 beats wide, so it holds the notes starting at 0 to 0.9,
  // which have pitches 0 to 9.
  EXPECT_EQ((*columns)[0], (SynthMIDIOverviewColumn{0, 0, 9}));
  int asked = 0;
  // The first two questions are answered no and the third yes, so the work is given up part way
  // and its finished columns are discarded.
  EXPECT_FALSE(overview.columns(0, 250, {}, [&] { return ++asked > 2; }));
  const auto replaced = synthMIDIOverviewColumns(
      10, {}, 0, 10, [](std::size_t, std::size_t) { return std::optional<std::vector<SynthTrackNote>>(); },
      [] { return false; });
  EXPECT_FALSE(replaced);
}

}  // namespace
