// Orvanta itself on the two-screen dummy X server: in Rado Redozuz on the
// seeded two-clip project with sound, File > Export 1080p… with the save
// dialog typed writes an MP4 that ffprobe reads as 1920×1080 H.264 with
// AAC lasting the timeline's two seconds; File > Export Audio… with its
// first choices (MP3, 192 kb/s, stereo) writes such an MP3.
#include <chrono>

#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

class EditorExport : public OrvantaTest::EditorMenuTest {
 protected:
  static constexpr int fileMenuPlace = 1;
  // New Project, Duplicate Project, Add Media…, Export Audio…, Export 8K…,
  // Export 4K…, Export 1080p…
  static constexpr int exportAudioStep = 3;
  static constexpr int export1080pStep = 6;

  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 300); }

  // Chooses the item, then types `path` over the dialog's name and confirms.
  void exportThrough(int step, const QString& path) {
    openMenu(fileMenuPlace, step);
    ASSERT_TRUE(key("Return"));
    QThread::msleep(1500);
    ASSERT_TRUE(key("ctrl+a"));
    ASSERT_TRUE(server_.tool("xdotool", {"type", "--delay", "20", path}).has_value());
    QThread::msleep(300);
    ASSERT_TRUE(key("Return"));
  }

  static double seconds(const nlohmann::json& info) { return std::stod(info["format"]["duration"].get<std::string>()); }
  static const nlohmann::json* stream(const nlohmann::json& info, const char* type) {
    for (const auto& entry : info["streams"]) {
      if (entry.value("codec_type", "") == type) return &entry;
    }
    return nullptr;
  }
};

TEST_F(EditorExport, Export1080pAndExportAudioWriteWhatTheyPromise) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  ASSERT_FALSE(seedProject(media, std::nullopt, true).empty());
  const auto full = openEditor();
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the editor's card";

  const QString movie = folder_.filePath("edit.mp4");
  exportThrough(export1080pStep, movie);
  shot(*full, "exporting-movie.png");
  ASSERT_TRUE(waitFor([&] { return QFileInfo(movie).size() > 0; }, 120s)) << "no movie was written";
  auto info = media.ffprobeJSON(movie);
  ASSERT_TRUE(info) << info.error().toStdString();
  const auto* video = stream(*info, "video");
  const auto* sound = stream(*info, "audio");
  ASSERT_TRUE(video && sound);
  EXPECT_EQ((*video)["codec_name"], "h264");
  EXPECT_EQ((*video)["width"], 1920);
  EXPECT_EQ((*video)["height"], 1080);
  EXPECT_EQ((*sound)["codec_name"], "aac");
  EXPECT_NEAR(seconds(*info), 2.0, 1.0 / 30 + 0.03);
  shot(*full, "exported-movie.png");

  const QString audio = folder_.filePath("edit.mp3");
  exportThrough(exportAudioStep, audio);
  ASSERT_TRUE(waitFor([&] { return QFileInfo(audio).size() > 0; }, 120s)) << "no MP3 was written";
  auto sounds = media.ffprobeJSON(audio);
  ASSERT_TRUE(sounds) << sounds.error().toStdString();
  const auto* mp3 = stream(*sounds, "audio");
  ASSERT_NE(mp3, nullptr);
  EXPECT_EQ((*mp3)["codec_name"], "mp3");
  EXPECT_EQ((*mp3)["bit_rate"], "192000");
  EXPECT_EQ((*mp3)["channels"], 2);
  EXPECT_NEAR(seconds(*sounds), 2.0, 0.05);
  shot(*full, "exported-audio.png");
}

}  // namespace
