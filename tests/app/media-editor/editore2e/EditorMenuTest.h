#pragma once
// Orvanta itself on the two-screen dummy X server with the media editor its
// only card, over a seeded project of two generated clips, and Rado
// Redozuz's menus reached by keyboard (Alt, then arrows), as a user without a
// mouse would.
#include "TestPaths.h"
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/media-editor/projects/VideoEditorClipValues.h"
#include "app/media-editor/projects/VideoEditorProjectArchive.h"
#include "app/support/MediaFixtures.h"
#include "app/support/TwoScreenApplicationTest.h"
#include "tests/app/media-editor/hosting/videoeditorhosting/VideoEditorCardPlaces.h"

namespace OrvantaTest {

inline std::string editorFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorMenuTest : public TwoScreenApplicationTest {
 protected:
  // The menus' places in the bar: Orvanta, File, Edit, Playback, Tools.
  static constexpr int editMenuPlace = 2;
  static constexpr int toolsMenuPlace = 4;

  bool key(const QString& name) {
    const bool sent = server_.tool("xdotool", {"key", name}).has_value();
    QThread::msleep(250);
    return sent;
  }
  // Opens the menu at `place` and moves down `steps` items from its first
  // enabled one.
  void openMenu(int place, int steps) {
    ASSERT_TRUE(key("alt"));
    for (int i = 0; i < place; ++i) ASSERT_TRUE(key("Right"));
    ASSERT_TRUE(key("Down"));
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(key("Down"));
  }
  // Tools > Crop Aspect > the aspect at `place` (0 is 21:9): Select Tool,
  // Split Tool, Reset Preview Crop, then Crop Aspect.
  void chooseAspect(int place) {
    openMenu(toolsMenuPlace, 3);
    ASSERT_TRUE(key("Right"));
    for (int i = 0; i < place; ++i) ASSERT_TRUE(key("Down"));
    ASSERT_TRUE(key("Return"));
  }
  // The video lane's rows in Rado Redozuz's window of the LEFT screen.
  static constexpr int videoLaneTop = 830, videoLaneBottom = 856;

  // Waits until the test pattern's colours fill the video lane: the seeded
  // project is read (off the GUI thread) and its clips' frames have arrived,
  // so the editor has selected its first clip and the menus show its items.
  bool waitForVideoFrames(const XWindow& full) {
    const auto framed = [&] {
      const QImage picture = shot(full, QStringLiteral("frames.png"));
      std::array<int, 6> hues{};
      for (int y = std::max(videoLaneTop, 0); y < std::min(videoLaneBottom, picture.height()); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
          const QColor colour = picture.pixelColor(x, y);
          if (colour.hsvSaturationF() > 0.6 && colour.valueF() > 0.4) ++hues[std::size_t(colour.hsvHue() / 60 % 6)];
        }
      }
      return std::count_if(hues.begin(), hues.end(), [](int n) { return n > 150; }) >= 4;
    };
    return waitFor(framed, std::chrono::seconds(20));
  }
  QImage shot(const XWindow& window, const QString& name) {
    const QString path = folder_.filePath(name);
    const QString area = QStringLiteral("%1x%2+%3+%4").arg(window.width).arg(window.height).arg(window.x).arg(window.y);
    if (!server_.tool("import", {"-window", "root", "-crop", area, path})) return {};
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
  }

  // A project of the seeds' date on the default tracks.
  static Orvanta::VideoEditorSavedProject seededProject(const QString& name) {
    Orvanta::VideoEditorSavedProject project;
    project.id = QUuid::createUuid();
    project.name = name;
    project.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    project.updatedAt = project.createdAt;
    project.tracks = Orvanta::defaultTracks();
    return project;
  }
  // A clip of the whole of `path`, heard, on `track`.
  static Orvanta::VideoEditorSavedClip seededClip(const QString& path, Orvanta::VideoEditorMediaKind kind,
                                                  double seconds, const QUuid& track) {
    Orvanta::VideoEditorSavedClip clip;
    clip.id = QUuid::createUuid();
    clip.sourcePath = path;
    clip.title = QFileInfo(path).fileName();
    clip.kind = kind;
    clip.hasAudio = true;
    clip.sourceDuration = seconds;
    clip.trackID = track;
    return clip;
  }
  // Writes `project` as the archive's only one; answers projects.json.
  std::filesystem::path writeOnlyProject(const Orvanta::VideoEditorSavedProject& project) {
    const std::filesystem::path projects =
        std::filesystem::path(QDir(server_.configHome()).filePath("../data").toStdString()) /
        "com.kestrelwood.Tessarine" / "Video Editor";
    std::filesystem::create_directories(projects);
    std::ofstream(projects / "projects.json", std::ios::binary) << *Orvanta::encodeArchive({1, project.id, {project}});
    return projects / "projects.json";
  }

  // Writes a project of one clip of `path` on the audio track as the only
  // one; answers projects.json.
  std::filesystem::path seedAudioProject(const QString& name, const QString& path, double seconds) {
    auto project = seededProject(name);
    QUuid audioTrack;
    for (const auto& track : *project.tracks) {
      if (track.kind == Orvanta::VideoEditorMediaKind::audio) audioTrack = track.id;
    }
    project.clips = {seededClip(path, Orvanta::VideoEditorMediaKind::audio, seconds, audioTrack)};
    return writeOnlyProject(project);
  }
  // Writes the two-clip project as the only one and answers projects.json;
  // `withSound` gives each clip a tone.
  std::filesystem::path seedProject(MediaFixtures& media,
                                    std::optional<Orvanta::VideoEditorCropAspect> aspect = std::nullopt,
                                    bool withSound = false) {
    auto project = seededProject(QStringLiteral("Two clips"));
    project.cropAspect = aspect;
    for (int i = 0; i < 2; ++i) {
      const QString name = QStringLiteral("clip-%1.mp4").arg(i);
      QStringList arguments{"-f", "lavfi", "-i", "testsrc2=duration=1:size=320x180:rate=30"};
      if (withSound) arguments << "-f" << "lavfi" << "-i" << "sine=frequency=440:duration=1" << "-c:a" << "aac" << "-shortest";
      arguments << "-pix_fmt" << "yuv420p";
      auto made = media.make(name, arguments);
      EXPECT_TRUE(made) << made.error().toStdString();
      if (!made) return {};
      Orvanta::VideoEditorSavedClip clip;
      clip.id = QUuid::createUuid();
      clip.sourcePath = *made;
      clip.title = name;
      clip.sourceDuration = 1;
      clip.trackID = project.tracks->front().id;
      clip.hasAudio = withSound;
      clip.includesAudio = withSound;
      project.clips.push_back(clip);
    }
    return writeOnlyProject(project);
  }
  // Launches, opens Rado Redozuz from the card (stalls count from the first
  // column on) and clicks into its middle; answers its window.
  std::optional<XWindow> openEditor() {
    launch([](Orvanta::UserDefaults& defaults) { showOnlyModule(defaults, "showsVideoEditorModule"); });
    if (::testing::Test::HasFatalFailure() || !waitForFirstColumn()) return std::nullopt;
    const auto window = openFullDesktopFromFirstCard(videoEditorCardFullDesktopButtonX);
    if (!window) return std::nullopt;
    const QString middle[] = {QString::number(window->x + window->width / 2),
                              QString::number(window->y + window->height / 2)};
    if (!server_.tool("xdotool", {"mousemove", middle[0], middle[1], "click", "1"})) return std::nullopt;
    if (!focusWindowTitled(fullDesktopTitle())) return std::nullopt;
    QThread::msleep(500);
    return window;
  }

  QTemporaryDir folder_;
};

}  // namespace OrvantaTest
