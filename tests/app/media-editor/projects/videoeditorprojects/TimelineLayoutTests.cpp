// The timeline laid out from a clip list: positions, lanes and what is heard.
#include <gtest/gtest.h>

#include "app/media-editor/projects/VideoEditorTimeMapping.h"
#include "app/media-editor/projects/VideoEditorTimelineLayout.h"

namespace {

using namespace Orvanta;

// Builds a small two-track clip list by hand and checks what layOutTimeline makes of it: where
// clips start, which list indices each track holds and which clips sound at a given time. Each
// clip gets a fresh id, because positions are looked up by id, and a time map over its whole
// length. The test then strips the track from one clip and the time map from another to cover both
// gaps.
VideoEditorClip placedClip(const QUuid& track, std::optional<double> start, double length, bool audible = true) {
  VideoEditorClip clip;
  clip.id = QUuid::createUuid();
  clip.trackID = track;
  clip.timelineStart = start;
  clip.sourceDuration = length;
  clip.hasAudio = audible;
  clip.includesAudio = true;
  clip.timeMap = buildTimeMap(0, length, {});
  return clip;
}

TEST(TimelineLayout, ClipsFollowTheirTrackAndTheHeardOnesAreFound) {
  const QUuid first = QUuid::createUuid();
  const QUuid second = QUuid::createUuid();
  std::vector<VideoEditorClip> clips{
      placedClip(first, 0, 5),                       // 0: 0...5
      placedClip(first, 2, 3),                       // 1: after the first, 5...8
      placedClip(second, 1, 4),                      // 2: 1...5
      placedClip(first, std::nullopt, 2, false),     // 3: 8...10, silent
      placedClip(second, std::nullopt, 3),           // 4: 5...8
  };
  VideoEditorClip loose = placedClip(first, 0, 9);
  loose.trackID.reset();
  clips.insert(clips.begin() + 3, loose);  // no track: no place, but it keeps its number
  VideoEditorClip unmapped = placedClip(second, 20, 1);
  unmapped.timeMap = {};
  clips.push_back(unmapped);  // 6: no time map, so no length: never heard

  const auto layout = layOutTimeline(clips);
  EXPECT_EQ(layout.positions.value(clips[1].id), 5);
  EXPECT_EQ(layout.positions.value(clips[4].id), 8);
  EXPECT_FALSE(layout.positions.contains(clips[3].id));
  // Indices count after the insert, so the silent clip is now 4 and the second track's last mapped
  // clip is 5.
  EXPECT_EQ(layout.laneIndices.value(first), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(layout.laneIndices.value(second), (std::vector<int>{2, 5, 6}));

  struct Heard {
    double time;
    std::vector<int> indices;
  };
  // A clip's end is exclusive: at 5, clips 0 and 2 have just finished and only 5 and 1 sound. At
  // 8.5 only the silent clip 4 is running.
  for (const auto& c : {Heard{0, {0}}, Heard{1, {2, 0}}, Heard{5, {5, 1}}, Heard{8.5, {}}, Heard{20, {}}}) {
    EXPECT_EQ(layout.audio.indicesAt(c.time), c.indices) << c.time;
  }
}

}  // namespace
