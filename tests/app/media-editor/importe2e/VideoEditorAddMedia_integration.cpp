// Orvanta itself on the two-screen dummy X server, the media editor its
// only card: in Rado Redozuz, File ▸ Add Media… (Ctrl+O) opens Qt's file
// dialog, three files typed with xdotool become three clips, and the saved
// project lists them with their probed durations and waveform peaks. The
// dialog offers movies and audio, no still pictures.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

#include "app/support/MediaFixtures.h"
#include "app/support/TwoScreenApplicationTest.h"
#include "core/JSONWriter.h"
#include "tests/app/media-editor/hosting/videoeditorhosting/VideoEditorCardPlaces.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class VideoEditorAddMedia : public OrvantaTest::TwoScreenApplicationTest {
 protected:
  void SetUp() override {
    ORVANTA_REQUIRE_MEDIA_TOOLS(media);
    startServer({"xwininfo", "xdotool"}, 230);
  }

  std::optional<QString> tool(const QString& program, const QStringList& arguments) {
    return server_.tool(program, arguments);
  }
  QString editorFolder() const {
    return QDir(QFileInfo(server_.configHome()).dir().filePath(QStringLiteral("data")))
        .filePath(QStringLiteral("com.kestrelwood.Tessarine/Video Editor"));
  }
  nlohmann::json openProject() const {
    QFile file(QDir(editorFolder()).filePath(QStringLiteral("projects.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    auto archive = KestrelwoodCore::parseJSON(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!archive || !archive->is_object()) return {};
    for (const auto& project : (*archive)["projects"]) {
      if (project.value("id", "") == (*archive).value("activeProjectID", "")) return project;
    }
    return {};
  }

  OrvantaTest::MediaFixtures media;
  QTemporaryDir cache;
};

TEST_F(VideoEditorAddMedia, ThreeTypedFilesBecomeSavedClips) {
  ASSERT_TRUE(media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=2", "-f", "lavfi",
                                       "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264",
                                       "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}));
  ASSERT_TRUE(media.make("song.mp3", {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=1.5", "-c:a",
                                      "libmp3lame"}));
  ASSERT_TRUE(media.make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=48000:duration=1"}));

  // Working copies go to this test's own cache folder.
  const QByteArray previousCache = qgetenv("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
  launchShowingOnly("showsVideoEditorModule");
  qputenv("XDG_CACHE_HOME", previousCache);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(waitForFirstColumn()) << "no column appeared";
  const auto fullWindow = openFullDesktopFromFirstCard(OrvantaTest::videoEditorCardFullDesktopButtonX);
  ASSERT_TRUE(fullWindow) << "Rado Redozuz did not open from the editor's card";
  const std::vector<OrvantaTest::XWindow> full{*fullWindow};

  click(full[0].x + full[0].width / 2, full[0].y + full[0].height / 2);
  // Pressed again while a loaded machine is slow to show the dialog.
  const QString dialogTitle = QStringLiteral("Add Media");
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
    ASSERT_TRUE(focusWindowTitled(fullDesktopTitle())) << "the editor's window is gone";
    ASSERT_TRUE(tool("xdotool", {"key", "ctrl+o"}));
    opened = waitFor([&] { return !viewable(dialogTitle).empty(); }, 10s);
  }
  ASSERT_TRUE(opened) << "Add Media opened no dialog; the windows:\n" << tool("xwininfo", {"-root", "-tree"}).value_or(QString()).toStdString();
  // The folder first, then the three names in the field the dialog reads
  // as a list; typed again over what arrived until the dialog takes them.
  bool accepted = false;
  for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
    QThread::msleep(500);
    ASSERT_TRUE(tool("xdotool", {"key", "ctrl+a"}));
    ASSERT_TRUE(tool("xdotool", {"type", "--delay", "10", media.folder() + QLatin1Char('/')}));
    ASSERT_TRUE(tool("xdotool", {"key", "Return"}));
    QThread::msleep(500);
    ASSERT_TRUE(tool("xdotool", {"key", "ctrl+a"}));
    ASSERT_TRUE(tool("xdotool", {"type", "--delay", "10", "\"movie.mp4\" \"song.mp3\" \"tone.wav\""}));
    ASSERT_TRUE(tool("xdotool", {"key", "Return"}));
    accepted = waitFor([&] { return viewable(dialogTitle).empty(); }, 10s);
  }
  ASSERT_TRUE(accepted) << "the typed names did not open";

  // The import, the songs' PCM copies and the waveforms each end in a save.
  nlohmann::json project;
  const auto ready = [&] {
    project = openProject();
    if (!project.contains("clips") || project["clips"].size() != 3) return false;
    for (const auto& clip : project["clips"]) {
      if (clip.value("hasAudio", false) && (!clip.contains("waveformPeaks") || clip["waveformPeaks"].size() != 180)) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(waitFor(ready, 60s)) << project.dump() << " in "
                                   << QDir(editorFolder()).entryList().join(u' ').toStdString();
  std::map<std::string, nlohmann::json> byTitle;
  for (const auto& clip : project["clips"]) byTitle[clip.value("title", "")] = clip;
  ASSERT_EQ(byTitle.size(), 3U);
  EXPECT_NEAR(byTitle["movie"].value("sourceDuration", 0.0), 2.0, 0.05);
  EXPECT_NEAR(byTitle["song"].value("sourceDuration", 0.0), 1.5, 0.06);
  EXPECT_NEAR(byTitle["tone"].value("sourceDuration", 0.0), 1.0, 0.05);
  EXPECT_EQ(byTitle["song"].value("kind", ""), "audio");
  EXPECT_EQ(byTitle["tone"].value("kind", ""), "audio");

  quitCleanly();
}

}  // namespace
