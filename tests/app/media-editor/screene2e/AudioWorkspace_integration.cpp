// Orvanta itself on the two-screen dummy X server: in the editor's panel
// the header's Audio switch turns the viewer into the audio workspace, whose
// cursor waveform draws the seeded clip's sound right of the red cursor
// line (the playhead sits at the clip's start, so the left half is empty).
#include <QImage>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "tests/app/media-editor/editore2e/EditorMenuTest.h"

namespace {

using namespace std::chrono_literals;

// The card's expand button, from a column's top left corner.
constexpr int cardExpandX = 205, cardExpandY = 62;
// The header's Audio switch, from the panel's top left corner.
constexpr int audioSwitchX = 474, audioSwitchY = 38;

class AudioWorkspaceScreen : public OrvantaTest::EditorMenuTest {
 protected:
  void SetUp() override { startServer({"xwininfo", "xdotool", "import"}, 271); }
  void TearDown() override {
    // The pictures stay for a look when something failed.
    folder_.setAutoRemove(!HasFailure());
  }

  // A 4 s tone on the audio track, louder in its second half.
  void seedToneProject(OrvantaTest::MediaFixtures& media) {
    auto tone = media.make("tone.m4a", {"-f", "lavfi", "-i",
                                        "sine=frequency=220:sample_rate=48000:duration=4,volume='if(lt(t,2),0.2,0.9)':eval=frame",
                                        "-c:a", "aac"});
    ASSERT_TRUE(tone) << tone.error().toStdString();
    seedAudioProject(QStringLiteral("Tone"), *tone, 4);
  }
};

TEST_F(AudioWorkspaceScreen, TheAudioSwitchShowsTheWaveformAtTheCursor) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  seedToneProject(media);
  ASSERT_FALSE(HasFatalFailure());
  launch([](Orvanta::UserDefaults& defaults) { showOnlyModule(defaults, "showsVideoEditorModule"); });
  ASSERT_FALSE(HasFatalFailure());
  const QString dashboard = QStringLiteral("Orvanta Desktop Dashboard");
  ASSERT_TRUE(OrvantaTest::waitFor([&] { return !viewable(dashboard).empty(); }, 30s));
  QThread::msleep(1000);
  const auto column = viewable(dashboard).front();
  click(column.x + cardExpandX, column.y + cardExpandY);
  std::optional<OrvantaTest::XWindow> opened;
  ASSERT_TRUE(OrvantaTest::waitFor(
      [&] {
        const auto shown = viewable(QStringLiteral("Orvanta media editor"));
        if (!shown.empty()) opened = shown.front();
        return opened.has_value();
      },
      10s))
      << "the card's expand button opens the panel";
  QThread::msleep(800);
  shot(*opened, QStringLiteral("video-mode.png"));
  click(opened->x + audioSwitchX, opened->y + audioSwitchY);
  // The overview peaks come with the import's waveform, the detail 0.12 s
  // after the workspace shows.
  QImage picture;
  const auto drawn = [&] {
    picture = shot(*opened, QStringLiteral("audio-mode.png"));
    if (picture.isNull()) return false;
    // The viewer: the left two thirds below the header and status rows,
    // above the toolbar and the timeline.
    const QRect viewer(opened->width / 40, opened->height / 6, opened->width * 2 / 3, opened->height * 2 / 9);
    std::vector<int> reds(std::size_t(viewer.width()), 0), tints(std::size_t(viewer.width()), 0);
    for (int x = viewer.left(); x < viewer.right(); ++x) {
      for (int y = viewer.top(); y < viewer.bottom(); ++y) {
        const QRgb p = picture.pixel(x, y);
        const auto column = std::size_t(x - viewer.left());
        if (qRed(p) > 140 && qRed(p) > 3 * qGreen(p) && qRed(p) > 3 * qBlue(p)) ++reds[column];
        // The default theme colour, 61, 185, 220.
        if (qBlue(p) > 120 && qGreen(p) > 100 && qRed(p) < qGreen(p) - 40) ++tints[column];
      }
    }
    const auto line = std::size_t(std::max_element(reds.begin(), reds.end()) - reds.begin());
    if (reds[line] < 40) return false;
    const int left = std::accumulate(tints.begin(), tints.begin() + std::ptrdiff_t(line), 0);
    const int right = std::accumulate(tints.begin() + std::ptrdiff_t(line) + 3, tints.end(), 0);
    return right > 400 && right > left * 4;
  };
  EXPECT_TRUE(OrvantaTest::waitFor(drawn, 15s))
      << "no cursor line with the waveform right of it (see " << folder_.path().toStdString() << ")";
}

}  // namespace
