// Rado Redozuz's timeline driven by the pointer and the keyboard over a
// seeded project of one audio clip: the snapping button, a drag of the
// clip's trailing edge, the menu bar's undo, and a typed "s" that stays in
// the project name.
#include <QThread>


#include <gtest/gtest.h>

#include "EditorMenuTest.h"
#include "app/media-editor/pipeline/VideoEditorTimelineScale.h"

namespace {

using namespace std::chrono_literals;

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
// the project name field.
constexpr int snappingX = 218, snappingY = 668;
constexpr int trailingGripX = 1554, clipY = 909;
constexpr int clipTitleX = 200, clipTitleY = 890;
constexpr int projectNameX = 1500, projectNameY = 149;
// Rado Redozuz's padding on each side of the timeline area.
constexpr int padding = 28;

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
  ASSERT_TRUE(OrvantaTest::waitFor(cut, 10s)) << "the trim did not reach projects.json (see " << folder_.path().toStdString() << ")";
  EXPECT_NEAR(trimmed->clips.front().trimEnd, 100 / pps, 2 / pps);
  shot(*full, QStringLiteral("trimmed.png"));

  // The menu bar's Ctrl+Z takes the trim back as one step.
  ASSERT_TRUE(key("ctrl+z"));
  const auto restored = [&] {
    const auto now = saved(archive);
    return now && now->clips.size() == 1 && now->clips.front().trimEnd == 0;
  };
  ASSERT_TRUE(OrvantaTest::waitFor(restored, 10s)) << "the undo did not reach projects.json";

  // An "s" typed into the name is the name's, not the split tool's.
  ASSERT_TRUE(clickAt(full->x + projectNameX, full->y + projectNameY));
  ASSERT_TRUE(key("End"));
  ASSERT_TRUE(key("s"));
  ASSERT_TRUE(key("Return"));
  const auto renamed = [&] {
    const auto now = saved(archive);
    return now && now->name == QStringLiteral("Tones");
  };
  ASSERT_TRUE(OrvantaTest::waitFor(renamed, 10s)) << "the name did not end in s (see " << folder_.path().toStdString() << ")";
  ASSERT_TRUE(clickAt(full->x + clipTitleX, full->y + clipTitleY));
  QThread::msleep(1500);
  const auto last = saved(archive);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->clips.size(), 1u) << "a click split the clip";
  shot(*full, QStringLiteral("named.png"));
  quitCleanly();
}

}  // namespace
