// Orvanta itself on the two-screen dummy X server with its sound on a
// private null sink: a seeded project (a 6 s tone at level 0.5 with a 1 s
// fade-in, and a title) opens in Rado Redozuz; Playback > Play makes parec
// record the tone rising over its first second to 6 dB below the source,
// and Playback > Pause stops it before the clip's end. A 1080p movie with
// sound, the editor's card the only module, stands paused, then plays over
// the MCP bridge, with the sound server and without one: the playhead the
// assistant reads moves from the movie's start and keeps time.
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/support/AssistantBridgeCall.h"
#include "tests/app/media-editor/editore2e/EditorSoundTest.h"

namespace {

using namespace std::chrono_literals;
using OrvantaTest::waitFor;

constexpr int rate = 48'000;
constexpr int playbackMenuPlace = 3;
// The source tone's amplitude.
constexpr double sourceAmplitude = 0.8;

double rms(const std::vector<float>& samples, double from, double to) {
  const auto begin = std::size_t(from * rate), end = std::min(samples.size(), std::size_t(to * rate));
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
  return end > begin ? std::sqrt(sum / double(end - begin)) : 0;
}

class EditorPlay : public OrvantaTest::EditorSoundTest {
 protected:
  void SetUp() override { startServerAndSound(247); }

  void seedToneProject(OrvantaTest::MediaFixtures& media) {
    auto tone = media.make("tone.wav", {"-f", "lavfi", "-i", "aevalsrc=0.8*sin(2*PI*440*t):s=48000:d=6"});
    ASSERT_TRUE(tone) << tone.error().toStdString();
    auto project = seededProject(QStringLiteral("Tone"));
    auto clip = seededClip(*tone, Orvanta::VideoEditorMediaKind::audio, 6, (*project.tracks)[1].id);
    clip.volume = 0.5;
    clip.fadeIn = 1;
    project.clips = {clip};
    Orvanta::VideoEditorTextClip title;
    title.id = QUuid::createUuid();
    title.text = QStringLiteral("A tone");
    title.timelineStart = 0;
    title.duration = 6;
    title.fontName = QStringLiteral("System");
    title.fontSize = 72;
    title.colorHex = QStringLiteral("#FFFFFF");
    title.position = {0.5, 0.5};
    project.textClips = std::vector{title};
    writeOnlyProject(project);
  }

  // The playhead and the play state as the assistant reads them, with the
  // times the read was sent and answered.
  struct Reading {
    double playhead = 0;
    bool playing = false;
    std::chrono::steady_clock::time_point sent, answered;
  };
  std::optional<Reading> readEditor() {
    Reading reading;
    reading.sent = std::chrono::steady_clock::now();
    const auto text = editorScope();
    reading.answered = std::chrono::steady_clock::now();
    if (!text) return std::nullopt;
    const auto playhead = QRegularExpression(QStringLiteral("Playhead: ([0-9.e+-]+)s")).match(*text);
    if (!playhead.hasMatch()) return std::nullopt;
    reading.playhead = playhead.captured(1).toDouble();
    reading.playing = text->contains(QStringLiteral("playing: yes"));
    return reading;
  }
  bool builtAndIdle() {
    const auto text = editorScope();
    return text && text->contains(QStringLiteral("rebuilding false")) && text->contains(QStringLiteral("can export true"));
  }
  // The editor's scope as the assistant reads it, kept for the messages.
  std::optional<QString> editorScope() {
    auto text =
        OrvantaTest::assistantToolCall(server_, QStringLiteral("read_tessarine_data"), {{"scope", "video_editor"}});
    if (text) lastText_ = *text;
    return text;
  }

  // A 10 s 1080p movie with sound on VIDEO 1, the editor's card the only
  // module and the bridge on, `extra` in the application's environment: the
  // project loads and stands paused a while, then plays over the bridge. The
  // playhead moves from the movie's start, not from as far in as it stood,
  // and keeps the wall clock's time.
  void playsFromItsStartAndKeepsTime(const QProcessEnvironment& extra) {
    OrvantaTest::MediaFixtures media;
    ORVANTA_REQUIRE_MEDIA_TOOLS(media);
    auto movie = media.make("movie.mp4", {"-f", "lavfi", "-i", "testsrc2=duration=10:size=1920x1080:rate=30", "-f",
                                          "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=10", "-c:v",
                                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                          "-shortest"});
    ASSERT_TRUE(movie) << movie.error().toStdString();
    auto project = seededProject(QStringLiteral("Movie"));
    project.clips = {seededClip(*movie, Orvanta::VideoEditorMediaKind::video, 10, project.tracks->front().id)};
    writeOnlyProject(project);
    launch(
        [](Orvanta::UserDefaults& defaults) {
          showOnlyModule(defaults, "showsVideoEditorModule");
          defaults.set("OrvantaMCPEnabled", true);
        },
        {}, extra);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitForFirstColumn());
    ASSERT_TRUE(waitFor([&] { return builtAndIdle(); }, 60s)) << lastText_.toStdString();
    // Stood paused: this time must not be counted once it plays.
    QThread::sleep(2);

    const auto asked = std::chrono::steady_clock::now();
    const auto played = editor(QStringLiteral("play"));
    ASSERT_TRUE(played) << "no answer to play";
    std::optional<Reading> first;
    ASSERT_TRUE(waitFor([&] { return (first = readEditor()) && first->playhead > 0; }, 20s))
        << "the playhead stood at its start: " << lastText_.toStdString();
    EXPECT_TRUE(first->playing);
    // Never ahead of the wall clock since play was asked.
    EXPECT_LE(first->playhead, std::chrono::duration<double>(first->answered - asked).count() + 0.2)
        << "the paused wait was counted";
    // Over at least 2 s of the movie, the playhead's rate lies within the
    // bounds the reads' send and answer times allow.
    std::optional<Reading> later;
    ASSERT_TRUE(waitFor([&] { return (later = readEditor()) && later->playhead >= first->playhead + 2; }, 30s))
        << "the playhead did not keep going: " << lastText_.toStdString();
    const double moved = later->playhead - first->playhead;
    const double longest = std::chrono::duration<double>(later->answered - first->sent).count();
    const double shortest = std::chrono::duration<double>(later->sent - first->answered).count();
    EXPECT_GE(moved / longest, 0.85) << moved << " s of playhead in at most " << longest << " s";
    EXPECT_LE(moved / shortest, 1.15) << moved << " s of playhead in at least " << shortest << " s";
  }

  std::optional<QString> editor(const QString& command) {
    return OrvantaTest::assistantModuleCommand(server_, QStringLiteral("videoEditor"), command);
  }

  QString lastText_;
};

TEST_F(EditorPlay, PlayRecordsTheToneRisingToMinusSixDecibelsAndPausePausesIt) {
  OrvantaTest::MediaFixtures media;
  ORVANTA_REQUIRE_MEDIA_TOOLS(media);
  seedToneProject(media);
  if (HasFatalFailure()) return;
  sound_.recordTheSinkMonitor(recorder_, recorded_, 1);
  if (HasFatalFailure()) return;
  const auto full = openEditor();
  ASSERT_TRUE(full) << "Rado Redozuz did not open from the editor's card";
  QThread::msleep(2000);  // the opening rebuild
  const std::size_t before = std::size_t(recorded_.size()) / sizeof(float);

  openMenu(playbackMenuPlace, 0);
  ASSERT_TRUE(key("Return"));
  // From the first audible sample: 1.3 s of the tone.
  const auto heard = OrvantaTest::heardAfterOnset(recorded_, before, 0.01f, 0, std::size_t(1.3 * rate), 10'000);
  ASSERT_TRUE(heard) << "parec heard no tone after Playback > Play";

  // Playback > Pause, well before the clip's 6 s end (the menu's keys take
  // a second and a half): the monitor is quiet over the clip's last moments,
  // however long a busy machine takes to pause.
  openMenu(playbackMenuPlace, 0);
  ASSERT_TRUE(key("Return"));
  std::vector<float> all;
  std::size_t onset = before;
  // Just short of the clip's end, counted from its first audible sample.
  const auto lastMoment = [&] { return onset + std::size_t(5.9 * rate); };
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        all = OrvantaTest::recordedSamples(recorded_);
        while (onset < all.size() && std::fabs(all[onset]) <= 0.01f) ++onset;
        return all.size() >= lastMoment();
      },
      20'000))
      << "parec stopped recording";

  const double steady = rms(*heard, 1.05, 1.3);
  const double decibels = 20 * std::log10(steady / (sourceAmplitude / std::sqrt(2)));
  EXPECT_NEAR(decibels, -6.02, 0.5) << "level 0.5 after the fade";
  const double early = rms(*heard, 0.05, 0.15), middle = rms(*heard, 0.45, 0.55);
  EXPECT_LT(early, steady * 0.2) << "the fade starts near silence";
  EXPECT_NEAR(middle / steady, 0.5, 0.12) << "half way up at half a second";
  const double end = double(lastMoment()) / rate;
  EXPECT_LT(rms(all, end - 0.3, end), steady * 0.02)
      << "paused: nothing more is heard";
}

}  // namespace

namespace {

TEST_F(EditorPlay, AMoviePlayedOverTheBridgeKeepsTimeFromItsStart) { playsFromItsStartAndKeepsTime({}); }

TEST_F(EditorPlay, AMovieWithoutASoundServerKeepsTimeFromItsStart) {
  QProcessEnvironment extra;
  extra.insert("PULSE_SERVER", "unix:" + folder_.filePath("no-sound-server"));
  playsFromItsStartAndKeepsTime(extra);
}

}  // namespace
