// The inspector's colour and caption panels in Rado Redozuz on the dummy
// screens, over a project of two generated clips: the first clip selected on
// the timeline, its "Properties" opened, SATURATION dragged to its left end
// turns the preview grey and is saved, and one Ctrl+Z brings it back; then
// "Import SRT…" with a path typed into the open panel puts two cues into the
// caption lane and projects.json.
#include <QFile>

#include <chrono>

#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::editorFileText;
using OrvantaTest::waitFor;

// Places in the window, from its top left or top right corner.
constexpr int firstClipX = 460, firstClipY = 830;
constexpr int propertiesFromRight = 270, propertiesFromTop = 424;
constexpr int saturationFromRight = 177, saturationFromTop = 541;
constexpr int saturationLeftFromRight = 300;
constexpr int captionMenuFromRight = 68, captionMenuFromTop = 303;
constexpr int picturePreviewX = 500, picturePreviewY = 300;

// How far the picture's pixels stand from grey, on average.
double colourfulness(const QImage& image, const QRect& area) {
  double sum = 0;
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); y += 4) {
    for (int x = area.left(); x <= area.right(); x += 4) {
      const QColor c = image.pixelColor(x, y);
      sum += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
      ++count;
    }
  }
  return count ? sum / count : 0;
}

class ColorAndCaptions : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 262); }
  void TearDown() override {
    folder_.setAutoRemove(!HasFailure());
    EditorMenuTest::TearDown();
  }
  QString at(const OrvantaTest::XWindow& window, int fromRight) const {
    return QString::number(window.x + window.width - fromRight);
  }
  bool clickAt(const QString& x, const QString& y) {
    const bool sent = server_.tool("xdotool", {"mousemove", x, y, "click", "1"}).has_value();
    QThread::msleep(500);
    return sent;
  }
};

TEST_F(ColorAndCaptions, SaturationToNoneAndAnImportedSrtAreSaved) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  const auto archive = seedProject(media);
  ASSERT_FALSE(archive.empty());
  const QString srt = media.path(QStringLiteral("two.srt"));
  {
    QFile file(srt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\n00:00:00,200 --> 00:00:00,800\nFirst words\n\n2\n00:00:01,000 --> 00:00:01,600\nSecond words\n");
  }
  const auto window = openEditor();
  ASSERT_TRUE(window) << "Rado Redozuz did not open from the editor's card";
  QThread::msleep(800);
  shot(*window, QStringLiteral("opened.png"));

  ASSERT_TRUE(clickAt(QString::number(window->x + firstClipX), QString::number(window->y + firstClipY)));
  shot(*window, QStringLiteral("selected.png"));
  ASSERT_TRUE(clickAt(at(*window, propertiesFromRight), QString::number(window->y + propertiesFromTop)));
  const QImage colourful = shot(*window, QStringLiteral("properties.png"));
  const QRect preview(picturePreviewX - 80, picturePreviewY - 60, 160, 120);
  const double before = colourfulness(colourful, preview);
  EXPECT_GT(before, 40) << "the preview shows no colour to begin with (see properties.png)";

  const QString y = QString::number(window->y + saturationFromTop);
  ASSERT_TRUE(server_.tool("xdotool", {"mousemove", at(*window, saturationFromRight), y, "mousedown", "1"}));
  QThread::msleep(200);
  for (int step = 1; step <= 6; ++step) {
    const int fromRight = saturationFromRight + (saturationLeftFromRight - saturationFromRight) * step / 6;
    ASSERT_TRUE(server_.tool("xdotool", {"mousemove", at(*window, fromRight), y}));
    QThread::msleep(80);
  }
  ASSERT_TRUE(server_.tool("xdotool", {"mouseup", "1"}));
  EXPECT_TRUE(waitFor([&] { return editorFileText(archive).find("\"saturation\":0,") != std::string::npos; }, 10s))
      << "saturation 0 did not reach projects.json (see properties.png)";
  QImage grey;
  EXPECT_TRUE(waitFor([&] {
    grey = shot(*window, QStringLiteral("grey.png"));
    return colourfulness(grey, preview) < 6;
  }, 10s)) << "the preview kept its colour (see grey.png)";

  ASSERT_TRUE(key("ctrl+z"));
  EXPECT_TRUE(waitFor([&] { return editorFileText(archive).find("\"saturation\":0,") == std::string::npos; }, 10s))
      << "one Ctrl+Z did not bring the saturation back";
  shot(*window, QStringLiteral("undone.png"));

  ASSERT_TRUE(clickAt(at(*window, captionMenuFromRight), QString::number(window->y + captionMenuFromTop)));
  shot(*window, QStringLiteral("menu.png"));
  ASSERT_TRUE(key("Down"));
  ASSERT_TRUE(key("Return"));
  QThread::msleep(1200);
  shot(*window, QStringLiteral("dialog.png"));
  // The notice is the dialog's message; the window keeps the toolkit's own title.
  ASSERT_TRUE(OrvantaTest::typeIntoDialog(server_, QStringLiteral("Open"), srt))
      << "the typed path was not taken (see dialog.png)";
  EXPECT_TRUE(waitFor([&] {
    const std::string text = editorFileText(archive);
    return text.find("First words") != std::string::npos && text.find("Second words") != std::string::npos;
  }, 10s)) << "the imported cues did not reach projects.json (see dialog.png)";
  QThread::msleep(500);
  shot(*window, QStringLiteral("captions.png"));
}

}  // namespace
