// Orvanta itself on the two-screen dummy X server, the media editor its only
// card, a project of two generated clips: in Rado Redozuz, Tools > Crop
// Aspect > 9:16 is saved to projects.json, choosing it again writes nothing,
// and the Split Tool item shows checked once chosen. The menus are reached by
// keyboard (Alt, then arrows), as a user without a mouse would.
#include "TestPaths.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "app/support/MediaFixtures.h"
#include "app/support/TwoScreenApplicationTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

// The Tools menu's place in the bar: Orvanta, File, Edit, Playback, Tools.
constexpr int toolsMenuPlace = 4;

class CropAspectMenu : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 215); }

  bool key(const QString& name) {
    const bool sent = server_.tool("xdotool", {"key", name}).has_value();
    QThread::msleep(250);
    return sent;
  }
  // Opens Tools and moves down `steps` items from its first.
  void openTools(int steps) {
    ASSERT_TRUE(key("alt"));
    for (int i = 0; i < toolsMenuPlace; ++i) ASSERT_TRUE(key("Right"));
    ASSERT_TRUE(key("Down"));
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(key("Down"));
  }
  // Tools > Crop Aspect > 9:16: Select Tool, Split Tool, Reset Preview Crop,
  // Crop Aspect, then the eighth aspect.
  void chooseVertical() {
    openTools(3);
    ASSERT_TRUE(key("Right"));
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(key("Down"));
    ASSERT_TRUE(key("Return"));
  }
  QImage shot(const OrvantaTest::XWindow& window, const QString& name) {
    const QString path = folder_.filePath(name);
    const QString area = QStringLiteral("%1x%2+%3+%4").arg(window.width).arg(window.height).arg(window.x).arg(window.y);
    if (!server_.tool("import", {"-window", "root", "-crop", area, path})) return {};
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
  }

  QTemporaryDir folder_;
};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(CropAspectMenu, NineBySixteenIsSavedOnceAndTheSplitToolShowsChecked) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  Orvanta::VideoEditorSavedProject project;
  project.id = QUuid::createUuid();
  project.name = QStringLiteral("Two clips");
  project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  project.updatedAt = project.createdAt;
  project.tracks = Orvanta::defaultTracks();
  for (int i = 0; i < 2; ++i) {
    const QString name = QStringLiteral("clip-%1.mp4").arg(i);
    auto made = media.make(name, {"-f", "lavfi", "-i", "testsrc2=duration=1:size=320x180:rate=30", "-pix_fmt",
                                  "yuv420p"});
    ASSERT_TRUE(made) << made.error().toStdString();
    Orvanta::VideoEditorSavedClip clip;
    clip.id = QUuid::createUuid();
    clip.sourcePath = *made;
    clip.title = name;
    clip.sourceDuration = 1;
    clip.trackID = project.tracks->front().id;
    project.clips.push_back(clip);
  }
  const std::filesystem::path projects =
      std::filesystem::path(QDir(server_.configHome()).filePath("../data").toStdString()) /
      "com.kestrelwood.Tessarine" / "Video Editor";
  std::filesystem::create_directories(projects);
  std::ofstream(projects / "projects.json", std::ios::binary) << *Orvanta::encodeArchive({1, project.id, {project}});

  launch([](Orvanta::UserDefaults& defaults) { showOnlyModule(defaults, "showsVideoEditorModule"); });
  if (HasFatalFailure()) return;
  const auto fullWindow = openFullDesktopFromFirstCard();
  ASSERT_TRUE(fullWindow) << "Rado Redozuz did not open from the editor's card";
  const std::vector<OrvantaTest::XWindow> full{*fullWindow};
  const QString middle[] = {QString::number(full[0].x + full[0].width / 2), QString::number(full[0].y + full[0].height / 2)};
  ASSERT_TRUE(server_.tool("xdotool", {"mousemove", middle[0], middle[1], "click", "1"}));
  QThread::msleep(500);

  const auto archive = projects / "projects.json";
  const std::string before = fileText(archive);
  ASSERT_EQ(before.find("\"cropAspect\":\"9:16\""), std::string::npos);
  chooseVertical();
  ASSERT_TRUE(waitFor([&] { return fileText(archive).find("\"cropAspect\":\"9:16\"") != std::string::npos; }, 10s))
      << "the aspect did not reach projects.json";
  struct stat saved {};
  ASSERT_EQ(::stat(archive.c_str(), &saved), 0);
  const std::string written = fileText(archive);

  // The same aspect again changes nothing, so nothing is written.
  chooseVertical();
  QThread::msleep(1500);
  struct stat again {};
  ASSERT_EQ(::stat(archive.c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, saved.st_ino) << "the archive was replaced";
  EXPECT_EQ(fileText(archive), written);

  // The Tools menu before and after choosing the split tool: its check moves.
  const OrvantaTest::XWindow menuArea{{}, {}, full[0].x, full[0].y, std::min(full[0].width, 600), 260, true};
  openTools(0);
  const QImage selectChecked = shot(menuArea, "select.png");
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("Return"));
  openTools(0);
  const QImage splitChecked = shot(menuArea, "split.png");
  ASSERT_TRUE(key("Escape"));
  ASSERT_FALSE(selectChecked.isNull());
  EXPECT_NE(selectChecked, splitChecked) << "the Split Tool item does not show its check";
  const std::filesystem::path artifacts = std::filesystem::path(ORVANTA_BINARY_DIR) / "test-artifacts";
  std::filesystem::create_directories(artifacts);
  splitChecked.save(QString::fromStdString((artifacts / "media-editor-split-tool.png").string()));

  quitCleanly();
}

}  // namespace
