// A lane's clips along x: positions add up from widths and gaps, overlapping
// starts are pushed back, and the visible query's 160-point margin.
#include <gtest/gtest.h>

#include "app/media-editor/rendering/VideoEditorLaneLayout.h"

namespace {

using namespace Orvanta;

VideoEditorClip laneClip(std::optional<double> start, double length) {
  VideoEditorClip clip;
  clip.id = QUuid::createUuid();
  clip.timelineStart = start;
  if (length > 0) clip.timeMap.segments = {{0, length, 0, length}};
  return clip;
}

std::vector<int> indicesOf(const std::vector<VideoEditorLaneLayout::Entry>& entries) {
  std::vector<int> indices;
  for (const auto& entry : entries) indices.push_back(entry.index);
  return indices;
}

TEST(VideoEditorLaneLayout, PlacesClipsFromWidthsAndGaps) {
  // No length (one point), then a stored start inside the previous clip,
  // then a gap of 2 s.
  const std::vector<VideoEditorClip> clips{laneClip(std::nullopt, 0), laneClip(1, 4), laneClip(0.5, 2),
                                           laneClip(9, 1)};
  const VideoEditorLaneLayout layout(clips, 10);
  ASSERT_EQ(layout.entries.size(), 4u);
  EXPECT_EQ(layout.entries[0], (VideoEditorLaneLayout::Entry{0, clips[0].id, 0, 0, 0, 1}));
  EXPECT_EQ(layout.entries[1], (VideoEditorLaneLayout::Entry{1, clips[1].id, 1, 1, 11, 51}));
  EXPECT_EQ(layout.entries[2], (VideoEditorLaneLayout::Entry{2, clips[2].id, 5, 0, 51, 71}));
  EXPECT_EQ(layout.entries[3], (VideoEditorLaneLayout::Entry{3, clips[3].id, 9, 2, 91, 101}));
  EXPECT_EQ(layout.width, 101);
  EXPECT_EQ(layout.duration, 10);

  const VideoEditorLaneLayout empty({}, 10);
  EXPECT_TRUE(empty.visibleEntries({clips[0].id}, 0, 1000).empty());
  EXPECT_EQ(empty.width, 0);
}

TEST(VideoEditorLaneLayout, VisibleEntriesKeepAMarginAndTheIncludedClips) {
  // At one point a second, on screen 1000...1500: an entry ending at 839 is
  // out, one ending at 841 in; one whose gap begins at 1659 is in.
  const std::vector<VideoEditorClip> clips{laneClip(0, 839), laneClip(839, 2), laneClip(1658, 1), laneClip(1700, 1)};
  const VideoEditorLaneLayout layout(clips, 1);
  EXPECT_EQ(indicesOf(layout.visibleEntries({}, 1000, 1500)), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(indicesOf(layout.visibleEntries({clips[0].id, clips[2].id, QUuid::createUuid()}, 1000, 1500)),
            (std::vector<int>{0, 1, 2, 3}));
  // A gap beginning at 1661 is out.
  const VideoEditorLaneLayout later({laneClip(0, 1661), laneClip(1700, 1)}, 1);
  EXPECT_EQ(indicesOf(later.visibleEntries({}, 1000, 1500)), (std::vector<int>{0}));
}

}  // namespace
