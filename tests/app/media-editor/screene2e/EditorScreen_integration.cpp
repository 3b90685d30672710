// Orvanta itself on the two-screen dummy X server with its sound on a
// private null sink: the media editor's card over a seeded project (a
// moving test pattern with a tone) opens its own panel with the expand
// button; the card's Play makes the preview's picture change while the
// sink hears the tone; and the panel, moved, opens at the same place after
// a restart; a title stands over the picture.
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/platform/settings/UserDefaults.h"
#include "tests/app/media-editor/editore2e/EditorSoundTest.h"

namespace {

using namespace std::chrono_literals;

constexpr int rate = 48'000;
// The card's expand button, from a column's top left corner.
constexpr int expandX = 205, expandY = 62;
// Its Play button, the clip face's first control.
constexpr int playX = 32, playY = 88;
const QString panelTitle = QStringLiteral("Orvanta media editor");

// The share of pixels of two pictures of one size that differ clearly.
double changedShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  qint64 changed = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60) ++changed;
    }
  }
  return double(changed) / (double(a.width()) * a.height());
}

// Pixels of a picture that are nearly white.
int whitePixels(const QImage& picture) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      if (std::min({qRed(p), qGreen(p), qBlue(p)}) > 235) ++count;
    }
  }
  return count;
}

// The preview lies left of the inspector, under the header.
// The preview, above the toolbar and the timeline.
QRect viewerOf(int width, int height) { return {width / 12, height / 6, width / 2, height / 3}; }

class EditorScreen : public OrvantaTest::EditorSoundTest {
 protected:
  void SetUp() override { startServerAndSound(263); }
  void TearDown() override {
    // The pictures stay for a look when something failed.
    folder_.setAutoRemove(!HasFailure());
    EditorSoundTest::TearDown();
  }

  void seedPatternProject(OrvantaTest::MediaFixtures& media) {
    auto movie = media.make("pattern.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=6:size=640x360:rate=30", "-f",
                                            "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6",
                                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    ASSERT_TRUE(movie) << movie.error().toStdString();
    auto project = seededProject(QStringLiteral("Pattern"));
    project.clips = {seededClip(*movie, Orvanta::VideoEditorMediaKind::video, 6, project.tracks->front().id)};
    // A title stands over the picture for the whole clip.
    Orvanta::VideoEditorTextClip title;
    title.id = QUuid::createUuid();
    title.text = QStringLiteral("Pattern title");
    title.duration = 6;
    title.fontName = QStringLiteral("System");
    title.fontSize = 120;
    // White: the pattern itself has none.
    title.colorHex = QStringLiteral("#FFFFFF");
    title.dropShadow = true;
    title.position = {0.5, 0.2};
    project.textClips = std::vector{title};
    writeOnlyProject(project);
  }

  // Events run while it waits, so that parec's recording goes on.
  std::optional<OrvantaTest::XWindow> panel(std::chrono::milliseconds within = 10s) {
    std::optional<OrvantaTest::XWindow> found;
    QTest::qWaitFor(
        [&] {
          const auto shown = viewable(panelTitle);
          if (!shown.empty()) found = shown.front();
          return found.has_value();
        },
        int(within.count()));
    return found;
  }
  // Launches over the seeded project with only the editor's card; the
  // dashboard's first column.
  std::optional<OrvantaTest::XWindow> launchTheCard(OrvantaTest::MediaFixtures& media) {
    seedPatternProject(media);
    if (HasFatalFailure()) return std::nullopt;
    sound_.recordTheSinkMonitor(recorder_, recorded_, 1);
    if (HasFatalFailure()) return std::nullopt;
    launch([](Orvanta::UserDefaults& defaults) { showOnlyModule(defaults, "showsVideoEditorModule"); });
    if (HasFatalFailure()) return std::nullopt;
    if (!OrvantaTest::waitFor([&] { return !viewable(dashboard).empty(); }, 30s)) return std::nullopt;
    QThread::msleep(1000);  // the opening rebuild
    const auto column = viewable(dashboard).front();
    shot({QString(), QString(), column.x, column.y, column.width, 200}, QStringLiteral("card.png"));
    return column;
  }
  // The card's Play: the panel it opens, once the sink hears the tone.
  std::optional<OrvantaTest::XWindow> playFromTheCard(const OrvantaTest::XWindow& column) {
    const std::size_t before = std::size_t(recorded_.size()) / sizeof(float);
    // Play does nothing until the card has the clips' durations, which a
    // busy machine may take a while to read: clicked again while no panel
    // came. A click after the play began would pause it, so the panel has a
    // long while to come, and no click follows once the tone is heard.
    const auto toneBegan = [&] {
      const auto samples = OrvantaTest::recordedSamples(recorded_);
      return std::any_of(samples.begin() + std::ptrdiff_t(std::min(before, samples.size())), samples.end(),
                         [](float sample) { return std::fabs(sample) > 0.01f; });
    };
    std::optional<OrvantaTest::XWindow> playing;
    for (int attempt = 0; attempt < 6 && !playing; ++attempt) {
      if (!toneBegan()) click(column.x + playX, column.y + playY);
      playing = panel(15s);
    }
    EXPECT_TRUE(playing) << "Play opens the panel (see card.png in " << folder_.path().toStdString() << ")";
    if (!playing) return std::nullopt;
    const auto heard = OrvantaTest::heardAfterOnset(recorded_, before, 0.01f, 0, std::size_t(0.3 * rate), 20'000);
    EXPECT_TRUE(heard) << "parec heard no tone after Play";
    if (!heard) return std::nullopt;
    return playing;
  }

  const QString dashboard = QStringLiteral("Orvanta Desktop Dashboard");
};

TEST_F(EditorScreen, TheCardsPlayOpensThePanelWithSoundAndThePanelComesBackWhereItWasMoved) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto column = launchTheCard(media);
  ASSERT_TRUE(column);
  ASSERT_TRUE(viewable(panelTitle).empty()) << "the panel waits for the card";
  ASSERT_TRUE(playFromTheCard(*column));
  const auto playing = panel();
  ASSERT_TRUE(playing);
  // The panel's first picture may come a moment after its window.
  const auto titled = [&] {
    const QImage picture = shot(*playing, QStringLiteral("playing.png"));
    return whitePixels(picture.copy(viewerOf(playing->width, playing->height))) > 400;
  };
  EXPECT_TRUE(OrvantaTest::waitFor(titled, 10s))
      << "the white title stands over the pattern (playing.png in " << folder_.path().toStdString() << ")";

  // The expand button closes the panel and opens it again.
  click(column->x + expandX, column->y + expandY);
  ASSERT_TRUE(OrvantaTest::waitFor([&] { return viewable(panelTitle).empty(); }, 5s)) << "the card closes the panel";
  click(column->x + expandX, column->y + expandY);
  const auto opened = panel();
  ASSERT_TRUE(opened) << "the card's expand button opens the panel";

  // Moved, then a restart: the same place.
  const int x = opened->x + 37, y = opened->y + 23;
  ASSERT_TRUE(server_.tool("xdotool", {"windowmove", opened->id, QString::number(x), QString::number(y)}));
  QThread::msleep(800);
  stopApplication();
  launch();
  if (HasFatalFailure()) return;
  auto restored = panel();
  if (!restored) {
    ASSERT_TRUE(OrvantaTest::waitFor([&] { return !viewable(dashboard).empty(); }, 30s));
    QThread::msleep(1500);
    click(column->x + expandX, column->y + expandY);
    restored = panel();
  }
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->x, x);
  EXPECT_EQ(restored->y, y);
}

// The project waited paused since the start; its picture must move from
// the first moment of playing, not stand while the sound plays.
TEST_F(EditorScreen, ThePreviewsPatternMovesWhileTheToneIsHeard) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto column = launchTheCard(media);
  ASSERT_TRUE(column);
  const auto playing = playFromTheCard(*column);
  ASSERT_TRUE(playing);
  const QImage first = shot(*playing, QStringLiteral("play-1.png"));
  const QRect viewer = viewerOf(playing->width, playing->height);
  // Within the clip's six seconds, however late a busy machine takes the shots.
  double changed = 0;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage second = shot(*playing, QStringLiteral("play-2.png"));
        changed = changedShare(first.copy(viewer), second.copy(viewer));
        return changed > 0.02;
      },
      4'000))
      << "the pattern moves between the two pictures, changed " << changed << " ("
      << folder_.path().toStdString() << ")";
}

}  // namespace
