// Orvanta itself on the two-screen dummy X server with its sound on a
// private null sink: the media editor's card over a seeded project (a
// moving test pattern with a tone) opens its own panel with the expand
// button; the card's Play makes the preview's picture change while the
// sink hears the tone; and the panel, moved, opens at the same place after
// a restart.
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/media-editor/hosting/DesktopVideoEditorPanelController.h"
#include "app/platform/UserDefaults.h"
#include "app/support/PrivateSoundServer.h"
#include "app/support/SinkMonitorSamples.h"
#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;

constexpr int rate = 48'000;
// The card's expand button, from a column's top left corner.
constexpr int expandX = 282, expandY = 64;
const QString panelTitle = QStringLiteral("Orvanta media editor");

struct SoundServer : OrvantaTest::PrivateSoundServerTest {
  void start() { SetUp(); }
  void stop() { TearDown(); }
  void TestBody() override {}
  using PrivateSoundServerTest::recordTheSinkMonitor;
};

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

class EditorScreen : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override {
    folder_.setAutoRemove(false);
    startServer({"xwininfo", "xdotool", "import"}, 263);
    if (IsSkipped() || HasFatalFailure()) return;
    sound_.start();
    if (IsSkipped() || HasFatalFailure()) return;
    if (QStandardPaths::findExecutable("parec").isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "parec is needed under CI";
      GTEST_SKIP() << "parec is not installed";
    }
  }
  void TearDown() override {
    stopApplication();
    recorder_.process.kill();
    recorder_.process.waitForFinished(5000);
    sound_.stop();
  }
  void stopApplication() {
    if (app_.process.state() == QProcess::NotRunning) return;
    app_.process.terminate();
    app_.process.waitForFinished(20'000);
  }

  void seedPatternProject(OrvantaTest::MediaFixtures& media) {
    auto movie = media.make("pattern.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=6:size=640x360:rate=30", "-f",
                                            "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6",
                                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    ASSERT_TRUE(movie) << movie.error().toStdString();
    Orvanta::VideoEditorSavedProject project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Pattern");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    project.tracks = Orvanta::defaultTracks();
    Orvanta::VideoEditorSavedClip clip;
    clip.id = QUuid::createUuid();
    clip.sourcePath = *movie;
    clip.title = QStringLiteral("pattern.mp4");
    clip.kind = Orvanta::VideoEditorMediaKind::video;
    clip.hasAudio = true;
    clip.sourceDuration = 6;
    clip.trackID = project.tracks->front().id;
    project.clips = {clip};
    const std::filesystem::path projects =
        std::filesystem::path(QDir(server_.configHome()).filePath("../data").toStdString()) /
        "com.kestrelwood.Tessarine" / "Video Editor";
    std::filesystem::create_directories(projects);
    std::ofstream(projects / "projects.json", std::ios::binary) << *Orvanta::encodeArchive({1, project.id, {project}});
  }

  std::optional<OrvantaTest::XWindow> panel() {
    std::optional<OrvantaTest::XWindow> found;
    OrvantaTest::waitFor(
        [&] {
          const auto shown = viewable(panelTitle);
          if (!shown.empty()) found = shown.front();
          return found.has_value();
        },
        10s);
    return found;
  }
  // Clicks the first column's card's expand button; the panel it opens.
  std::optional<OrvantaTest::XWindow> expandFromTheCard() {
    const QString dashboard = QStringLiteral("Orvanta Desktop Dashboard");
    if (!OrvantaTest::waitFor([&] { return !viewable(dashboard).empty(); }, 30s)) return std::nullopt;
    QThread::msleep(1500);
    const auto column = viewable(dashboard).front();
    shot({QString(), QString(), column.x, column.y, column.width, 200}, QStringLiteral("card.png"));
    click(column.x + expandX, column.y + expandY);
    return panel();
  }

  SoundServer sound_;
  OrvantaTest::ChildProcess recorder_;
  QByteArray recorded_;
};

TEST_F(EditorScreen, TheCardsPanelPlaysThePatternWithItsSoundAndComesBackWhereItWasMoved) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  seedPatternProject(media);
  if (HasFatalFailure()) return;
  launch([](Orvanta::UserDefaults& defaults) { showOnlyModule(defaults, "showsVideoEditorModule"); });
  if (HasFatalFailure()) return;
  const auto opened = expandFromTheCard();
  ASSERT_TRUE(opened) << "the card's expand button opened no panel (see card.png in " << folder_.path().toStdString()
                      << ")";
  QThread::msleep(2500);  // the opening rebuild

  sound_.recordTheSinkMonitor(recorder_, recorded_, 1);
  if (HasFatalFailure()) return;
  const std::size_t before = std::size_t(recorded_.size()) / sizeof(float);
  // Escape leaves the panel: the card's Play opens it again and plays.
  ASSERT_TRUE(key("Escape"));
  ASSERT_TRUE(OrvantaTest::waitFor([&] { return viewable(panelTitle).empty(); }, 5s)) << "Escape collapses the editor";
  const QString dashboard = QStringLiteral("Orvanta Desktop Dashboard");
  const auto column = viewable(dashboard).front();
  shot({QString(), QString(), column.x, column.y, column.width, 260}, QStringLiteral("clip-card.png"));
  // The play button: the card's first control under its title row.
  click(column.x + 30, column.y + 106);
  const auto playing = panel();
  ASSERT_TRUE(playing) << "Play opens the panel";
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, before, 0.01f, 0, std::size_t(0.5 * rate), 10'000);
  ASSERT_TRUE(heard) << "parec heard no tone after Play";
  const QImage first = shot(*playing, QStringLiteral("play-1.png"));
  QTest::qWait(500);
  const QImage second = shot(*playing, QStringLiteral("play-2.png"));
  // The preview lies left of the inspector: the left two thirds of the panel.
  const QRect viewer(playing->width / 12, playing->height / 4, playing->width / 2, playing->height / 2);
  EXPECT_GT(changedShare(first.copy(viewer), second.copy(viewer)), 0.02)
      << "the pattern moves between the two pictures (" << folder_.path().toStdString() << ")";

  // Moved, then a restart: the same place.
  const int x = playing->x + 37, y = playing->y + 23;
  ASSERT_TRUE(server_.tool("xdotool", {"windowmove", playing->id, QString::number(x), QString::number(y)}));
  QThread::msleep(800);
  stopApplication();
  launch();
  if (HasFatalFailure()) return;
  auto restored = panel();
  if (!restored) restored = expandFromTheCard();
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->x, x);
  EXPECT_EQ(restored->y, y);
}

}  // namespace
