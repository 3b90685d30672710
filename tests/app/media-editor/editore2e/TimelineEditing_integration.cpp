// Rado Redozuz's timeline driven by the pointer and the keyboard over a
// seeded project of one audio clip: the snapping button, a drag of the
// clip's trailing edge, the menu bar's undo, and a typed "s" that stays in
// the project name. A clip carried onto its track's header goes to the
// track's end in one undo step.
#include <QThread>

#include <algorithm>
#include <array>


#include <gtest/gtest.h>

#include "EditorMenuTest.h"
#include "app/media-editor/pipeline/VideoEditorTimelineScale.h"

namespace {

using namespace std::chrono_literals;
// How long an edit may take to reach projects.json: the save runs on a worker,
// which a loaded machine may start late.
constexpr auto savedWithin = 30s;

class TimelineEditing : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 244); }
  bool pointer(const QStringList& steps) {
    const bool sent = server_.tool("xdotool", steps).has_value();
    QThread::msleep(300);
    return sent;
  }
  bool clickAt(int x, int y) {
    return pointer({"mousemove", QString::number(x), QString::number(y), "click", "1"});
  }
  // The open project as saved.
  std::optional<Orvanta::VideoEditorSavedProject> saved(const std::filesystem::path& archive) const {
    const auto decoded = Orvanta::decodeArchive(OrvantaTest::editorFileText(archive));
    if (!decoded) return std::nullopt;
    for (const auto& project : decoded->projects) {
      if (project.id == decoded->activeProjectID) return project;
    }
    return std::nullopt;
  }
};

// Places in Rado Redozuz's window of the LEFT screen (1600 × 1000): the
// toolbar's snapping button, the lone clip's trailing grip and its title,
// the project name field; the timeline's time 0 and the ruler's loop handles.
constexpr int snappingX = 218, snappingY = 668;
constexpr int trailingGripX = 1554, clipY = 909;
constexpr int clipTitleX = 200, clipTitleY = 890;
constexpr int projectNameX = 1500, projectNameY = 149;
// Rado Redozuz's padding on each side of the timeline area.
constexpr int padding = 28;
constexpr int timeZeroX = 92, loopHandleY = 705;

TEST_F(TimelineEditing, SnappingOffATrailingTrimItsUndoAndTypingInTheName) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto tone = media.make("tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=220:duration=4", "-c:a", "aac"});
  ASSERT_TRUE(tone) << tone.error().toStdString();
  const auto archive = seedAudioProject(QStringLiteral("Tone"), *tone, 4);
  const auto full = openEditor();
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the editor's card";
  ASSERT_EQ(full->width, 1600);
  shot(*full, QStringLiteral("timeline.png"));

  // Snapping off: the drag's end lands where the pointer does.
  ASSERT_TRUE(clickAt(full->x + snappingX, full->y + snappingY));
  const int grip = full->x + trailingGripX, y = full->y + clipY;
  ASSERT_TRUE(pointer({"mousemove", QString::number(grip), QString::number(y), "mousedown", "1"}));
  for (int step = 1; step <= 5; ++step) {
    ASSERT_TRUE(pointer({"mousemove", QString::number(grip - 20 * step), QString::number(y)}));
  }
  ASSERT_TRUE(pointer({"mouseup", "1"}));
  const double pps = Orvanta::timelineScale(full->width - 2 * padding, 4, 1).pointsPerSecond;
  std::optional<Orvanta::VideoEditorSavedProject> trimmed;
  const auto cut = [&] {
    trimmed = saved(archive);
    return trimmed && trimmed->clips.size() == 1 && trimmed->clips.front().trimEnd > 0;
  };
  ASSERT_TRUE(OrvantaTest::waitFor(cut, savedWithin)) << "the trim did not reach projects.json (see " << folder_.path().toStdString() << ")";
  EXPECT_NEAR(trimmed->clips.front().trimEnd, 100 / pps, 2 / pps);
  shot(*full, QStringLiteral("trimmed.png"));

  // The menu bar's Ctrl+Z takes the trim back as one step.
  ASSERT_TRUE(key("ctrl+z"));
  const auto restored = [&] {
    const auto now = saved(archive);
    return now && now->clips.size() == 1 && now->clips.front().trimEnd == 0;
  };
  ASSERT_TRUE(OrvantaTest::waitFor(restored, savedWithin)) << "the undo did not reach projects.json";

  // An "s" typed into the name is the name's, not the split tool's.
  ASSERT_TRUE(clickAt(full->x + projectNameX, full->y + projectNameY));
  ASSERT_TRUE(key("End"));
  ASSERT_TRUE(key("s"));
  ASSERT_TRUE(key("Return"));
  const auto renamed = [&] {
    const auto now = saved(archive);
    return now && now->name == QStringLiteral("Tones");
  };
  ASSERT_TRUE(OrvantaTest::waitFor(renamed, savedWithin)) << "the name did not end in s (see " << folder_.path().toStdString() << ")";
  ASSERT_TRUE(clickAt(full->x + clipTitleX, full->y + clipTitleY));
  QThread::msleep(1500);
  const auto last = saved(archive);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->clips.size(), 1u) << "a click split the clip";
  shot(*full, QStringLiteral("named.png"));
  quitCleanly();
}

TEST_F(TimelineEditing, VideoBlocksShowTheirFramesAndTheLoopBandsEndDragsInOneStep) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  auto video = media.make("bars.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=4:size=320x180:rate=30", "-f", "lavfi",
                                       "-i", "sine=frequency=330:duration=4", "-c:a", "aac", "-shortest", "-pix_fmt",
                                       "yuv420p"});
  ASSERT_TRUE(video) << video.error().toStdString();
  auto tone = media.make("tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=220:duration=4", "-c:a", "aac"});
  ASSERT_TRUE(tone) << tone.error().toStdString();
  auto project = seededProject(QStringLiteral("Frames"));
  const auto& tracks = *project.tracks;
  const auto trackOf = [&](Orvanta::VideoEditorMediaKind kind) {
    return std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.kind == kind; })->id;
  };
  auto videoClip = seededClip(*video, Orvanta::VideoEditorMediaKind::video, 4, trackOf(Orvanta::VideoEditorMediaKind::video));
  videoClip.includesAudio = true;
  project.clips = {videoClip, seededClip(*tone, Orvanta::VideoEditorMediaKind::audio, 4,
                                         trackOf(Orvanta::VideoEditorMediaKind::audio))};
  project.loopRange = Orvanta::VideoEditorLoopRange{1, 3, true};
  const auto archive = writeOnlyProject(project);
  const auto full = openEditor();
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the editor's card";

  // The test pattern's colours fill the video block once its frames arrive.
  ASSERT_TRUE(waitForVideoFrames(*full)) << "no frames in the video block (see " << folder_.path().toStdString() << ")";

  // The Out handle dragged half a second later; the menu bar's undo takes the drag back whole.
  const double pps = Orvanta::timelineScale(full->width - 2 * padding, 4, 1).pointsPerSecond;
  const int out = full->x + timeZeroX + int(3 * pps) - 4, y = full->y + loopHandleY;
  ASSERT_TRUE(pointer({"mousemove", QString::number(out), QString::number(y), "mousedown", "1"}));
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(pointer({"mousemove", QString::number(out + int(pps / 8 * step)), QString::number(y)}));
  }
  ASSERT_TRUE(pointer({"mouseup", "1"}));
  std::optional<Orvanta::VideoEditorSavedProject> looped;
  const auto moved = [&] {
    looped = saved(archive);
    return looped && looped->loopRange && looped->loopRange->end > 3.2;
  };
  ASSERT_TRUE(OrvantaTest::waitFor(moved, savedWithin)) << "the loop's end did not move (see " << folder_.path().toStdString() << ")";
  EXPECT_NEAR(looped->loopRange->end, 3.5, 3 / pps);
  EXPECT_DOUBLE_EQ(looped->loopRange->start, 1);
  shot(*full, QStringLiteral("looped.png"));
  ASSERT_TRUE(key("ctrl+z"));
  const auto restored = [&] {
    const auto now = saved(archive);
    return now && now->loopRange && now->loopRange->end == 3;
  };
  ASSERT_TRUE(OrvantaTest::waitFor(restored, savedWithin)) << "the undo did not take the whole drag back";
  quitCleanly();
}

TEST_F(TimelineEditing, AClipCarriedOntoItsTracksHeaderGoesToTheTracksEnd) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto archive = seedProject(media);
  ASSERT_FALSE(HasFailure());
  const auto before = saved(archive);
  ASSERT_TRUE(before && before->clips.size() == 2);
  const QUuid first = before->clips[0].id, second = before->clips[1].id;
  const auto full = openEditor();
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the editor's card";

  // From the first clip's middle, left over the video track's header.
  const double pps = Orvanta::timelineScale(full->width - 2 * padding, 2, 1).pointsPerSecond;
  const int y = full->y + (videoLaneTop + videoLaneBottom) / 2;
  const int start = full->x + timeZeroX + int(pps / 2), header = full->x + padding + 30;
  ASSERT_TRUE(pointer({"mousemove", QString::number(start), QString::number(y), "mousedown", "1"}));
  for (const int x : {start - 10, start - 40, full->x + timeZeroX + 4, full->x + timeZeroX - 20, header, header + 2}) {
    ASSERT_TRUE(pointer({"mousemove", QString::number(x), QString::number(y)}));
  }
  shot(*full, QStringLiteral("carried.png"));
  ASSERT_TRUE(pointer({"mouseup", "1"}));
  const auto order = [&](QUuid a, QUuid b) {
    return [&, a, b] {
      const auto now = saved(archive);
      return now && now->clips.size() == 2 && now->clips[0].id == a && now->clips[1].id == b;
    };
  };
  ASSERT_TRUE(OrvantaTest::waitFor(order(second, first), savedWithin))
      << "the clip did not go to the track's end (see " << folder_.path().toStdString() << ")";
  ASSERT_TRUE(key("ctrl+z"));
  ASSERT_TRUE(OrvantaTest::waitFor(order(first, second), savedWithin)) << "one undo did not put the order back";
  quitCleanly();
}

}  // namespace
