// Reversed copies of a two-second clip with a frame counter, a turned
// picture and a sound: read back by ffprobe, the first picture against the
// source's last, the sound against sox's reverse; a stop leaves nothing.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stop_token>

#include "app/media-editor/pipeline/VideoEditorReversal.h"
#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaReaders.h"
#include "app/support/MediaFixtures.h"

// libx265 3.5 keeps one block of its own past closing its encoder.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace {

using namespace Orvanta;

class VideoEditorReversalTest : public OrvantaTest::MediaFixtureTest {
 protected:
  // 20 numbered frames at 10 fps, turned a quarter by its matrix, with a
  // rising tone in PCM.
  QString counterClip() {
    const QString plain = make("plain.mov", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f",
                                             "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(200+300*t)*t):s=8000:d=2", "-c:v",
                                             "libx264", "-pix_fmt", "yuv420p", "-g", "5", "-c:a", "pcm_s16le"});
    return make("turned.mov", {"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  }
  QStringList workingFiles() const { return QDir(work.path()).entryList(QDir::Files | QDir::Hidden); }

  static std::vector<float> samples(const QString& path) {
    auto reader = AudioSampleReader::open(path, {});
    EXPECT_TRUE(reader);
    std::vector<float> all;
    if (!reader) return all;
    std::vector<float> chunk(4096);
    for (;;) {
      auto frames = (*reader)->read(chunk);
      if (!frames || *frames == 0) break;
      all.insert(all.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(*frames * std::size_t((*reader)->channels())));
    }
    return all;
  }
  static QImage small(VideoFrameReader& reader) {
    auto frame = reader.next();
    return frame && *frame ? (*frame)->image.convertToFormat(QImage::Format_RGB32) : QImage();
  }
  static double difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      }
    }
    return sum / (3.0 * a.width() * a.height());
  }

  QTemporaryDir work;
};

TEST(VideoEditorReversalSizes, WindowsAndRates) {
  EXPECT_EQ(reversalWindowFrames(1920 * 1080), 8);
  EXPECT_EQ(reversalWindowFrames(3840 * 2160), 2);
  EXPECT_EQ(reversalWindowFrames(1280 * 720), 18);
  EXPECT_EQ(reversalWindowFrames(640 * 480), 24);
  EXPECT_EQ(reversalWindowFrames(8192 * 8192), 1);
  EXPECT_EQ(reversalBitRate(30, 1920 * 1080, 0), 7'464'960);
  EXPECT_EQ(reversalBitRate(30, 160 * 120, 0), 1'000'000);
  EXPECT_EQ(reversalBitRate(240, 8192 * 8192, 0), 200'000'000);
  EXPECT_EQ(reversalBitRate(30, 1920 * 1080, 9'000'000), 9'000'000);
}

TEST_F(VideoEditorReversalTest, PicturesAndSoundRunBackwards) {
  const QString source = counterClip();
  VideoEditorWorkingAudio budget;
  std::vector<double> progress;
  auto reversed = reverseMedia({QUrl::fromLocalFile(source), true, work.path().toStdString(), &budget},
                               [&](double value) { progress.push_back(value); });
  ASSERT_TRUE(reversed) << reversed.error().description().toStdString();
  const QString movie = reversed->toLocalFile();
  EXPECT_TRUE(QFileInfo(movie).fileName().startsWith(QStringLiteral("Tessarine-Reverse-")));
  // The sound's scratch copy went; only the movie is left.
  EXPECT_EQ(workingFiles(), QStringList{QFileInfo(movie).fileName()});
  EXPECT_EQ(budget.reserved(), 0);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_TRUE(std::ranges::is_sorted(progress));

  auto probed = media.ffprobeJSON(movie);
  ASSERT_TRUE(probed) << probed.error().toStdString();
  const nlohmann::json* picture = nullptr;
  for (const auto& stream : (*probed)["streams"]) {
    if (stream.value("codec_type", "") == "video") picture = &stream;
  }
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->value("codec_name", ""), "hevc");
  EXPECT_EQ(picture->value("nb_frames", ""), "20");
  EXPECT_NEAR(std::stod(picture->value("duration", "0")), 2.0, 0.01);
  EXPECT_EQ(picture->value("has_b_frames", -1), 0);
  bool turned = false;
  for (const auto& side : picture->value("side_data_list", nlohmann::json::array())) {
    if (std::abs(side.value("rotation", 0)) == 90) turned = true;
  }
  EXPECT_TRUE(turned) << picture->dump();

  // The first picture is the source's last, the last the source's first.
  auto sourceFrames = VideoFrameReader::open(source, {-1, QSize(40, 30), 0});
  auto reversedFrames = VideoFrameReader::open(movie, {-1, QSize(40, 30), 0});
  ASSERT_TRUE(sourceFrames && reversedFrames);
  const QImage firstOfSource = small(**sourceFrames);
  ASSERT_TRUE((*sourceFrames)->seek(MediaTime::fromSeconds(1.95)));
  const QImage lastOfSource = small(**sourceFrames);
  const QImage firstOfReversed = small(**reversedFrames);
  EXPECT_LT(difference(firstOfReversed, lastOfSource), 6.0);
  EXPECT_GT(difference(firstOfReversed, firstOfSource), 6.0);

  // The sound matches sox's reverse of the same samples.
  const QString wave = make("source.wav", {"-i", source, "-vn", "-c:a", "pcm_f32le"});
  const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
  if (sox.isEmpty()) {
    if (OrvantaTest::runsInCI()) FAIL() << "sox is needed under CI";
    GTEST_SKIP() << "sox is not installed";
  }
  const QString expected = media.path(QStringLiteral("sox-reversed.wav"));
  QProcess run;
  run.start(sox, {wave, expected, QStringLiteral("reverse")});
  ASSERT_TRUE(run.waitForFinished(30000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  const auto want = samples(expected);
  const auto got = samples(movie);
  ASSERT_EQ(got.size(), want.size());
  double worst = 0;
  for (std::size_t index = 0; index < got.size(); ++index) worst = std::max(worst, double(std::abs(got[index] - want[index])));
  EXPECT_LT(worst, 1e-4);
}

// 2 s of numbered pictures and 3 s of a rising tone: the reversed clip is 3 s
// long, opens on the source's last picture held over the second without
// pictures, and plays the whole sound backwards.
TEST_F(VideoEditorReversalTest, SoundThatOutlastsThePictureIsReversedWholeUnderTheHeldLastPicture) {
  const QString source = make("long-sound.mov", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2", "-f",
                                                 "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*(200+300*t)*t):s=8000:d=3",
                                                 "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5", "-c:a", "pcm_s16le"});
  auto asset = MediaAsset::probe(source);
  ASSERT_TRUE(asset);
  ASSERT_NEAR(asset->duration.seconds(), 3.0, 0.01);
  VideoEditorWorkingAudio budget;
  auto reversed = reverseMedia({QUrl::fromLocalFile(source), true, work.path().toStdString(), &budget}, {});
  ASSERT_TRUE(reversed) << reversed.error().description().toStdString();
  const QString movie = reversed->toLocalFile();
  auto made = MediaAsset::probe(movie);
  ASSERT_TRUE(made);
  EXPECT_NEAR(made->duration.seconds(), 3.0, 0.01);

  // The source's last picture (at 1.9 s) is shown from 0 to 1.1 s, its first
  // one last.
  auto sourceFrames = VideoFrameReader::open(source, {-1, QSize(40, 30), 0});
  auto reversedFrames = VideoFrameReader::open(movie, {-1, QSize(40, 30), 0});
  ASSERT_TRUE(sourceFrames && reversedFrames);
  const auto shownAt = [](VideoFrameReader& reader, double seconds) {
    EXPECT_TRUE(reader.seek(MediaTime::fromSeconds(seconds)));
    return small(reader);
  };
  const QImage firstOfSource = shownAt(**sourceFrames, 0);
  const QImage beforeLast = shownAt(**sourceFrames, 1.85);
  const QImage lastOfSource = shownAt(**sourceFrames, 1.95);
  EXPECT_LT(difference(shownAt(**reversedFrames, 0), lastOfSource), 6.0);
  // Neighbouring counter frames differ in a few digits: nearer is the one shown.
  const QImage held = shownAt(**reversedFrames, 1.05);
  EXPECT_LT(difference(held, lastOfSource), difference(held, beforeLast));
  const QImage next = shownAt(**reversedFrames, 1.15);
  EXPECT_LT(difference(next, beforeLast), difference(next, lastOfSource));
  EXPECT_LT(difference(shownAt(**reversedFrames, 2.95), firstOfSource), 6.0);

  // All 3 s of sound, last sample first.
  auto want = samples(make("long-sound.wav", {"-i", source, "-vn", "-c:a", "pcm_f32le"}));
  std::ranges::reverse(want);
  const auto got = samples(movie);
  ASSERT_EQ(got.size(), want.size());
  ASSERT_EQ(got.size(), 24'000U);
  double worst = 0;
  for (std::size_t index = 0; index < got.size(); ++index) worst = std::max(worst, double(std::abs(got[index] - want[index])));
  EXPECT_LT(worst, 1e-4);
}

TEST_F(VideoEditorReversalTest, AFileWithoutTheTrackToReverseIsCorruptAndLeavesNothing) {
  const QString tone = make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=300:duration=1"});
  const QString silent = make("silent.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v",
                                             "libx264", "-pix_fmt", "yuv420p"});
  struct Case {
    QString source;
    bool video;
  };
  for (const auto& [source, video] : {Case{tone, true}, Case{silent, false}}) {
    VideoEditorWorkingAudio budget;
    auto reversed = reverseMedia({QUrl::fromLocalFile(source), video, work.path().toStdString(), &budget}, {});
    ASSERT_FALSE(reversed) << source.toStdString();
    EXPECT_EQ(reversed.error().kind, MediaErrorKind::fileReadCorruptFile) << source.toStdString();
    EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(u' ').toStdString();
    EXPECT_EQ(budget.reserved(), 0);
  }
}

// A listener slow enough that the 0.1 s throttle passes every value: the
// pictures run to 0.8 and the sound after them to 0.95 when both are
// reversed; pictures alone and sound alone each take the whole range.
TEST_F(VideoEditorReversalTest, ProgressRunsThroughThePicturesThenTheSound) {
  const QString silent = make("silent.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=6", "-c:v",
                                             "libx264", "-pix_fmt", "yuv420p"});
  const QString tone = make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000:duration=2"});
  struct Case {
    const char* name;
    QString source;
    bool video;
    std::vector<double> expected;
  };
  // One 24-frame window holds the counter clip's 20 frames; 16,000 sound
  // frames make four chunks of 4,096; the 6 s silent clip takes three windows.
  const std::vector<Case> cases{
      {"pictures and sound", counterClip(), true, {0.8, 0.83840, 0.87680, 0.91520, 0.95, 1.0}},
      {"pictures alone", silent, true, {0.4, 0.8, 1.0, 1.0}},
      {"sound alone", tone, false, {0.256, 0.512, 0.768, 1.0, 1.0}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    VideoEditorWorkingAudio budget;
    std::vector<double> progress;
    auto reversed = reverseMedia({QUrl::fromLocalFile(each.source), each.video, work.path().toStdString(), &budget},
                                 [&](double value) {
                                   progress.push_back(value);
                                   QElapsedTimer spent;
                                   spent.start();
                                   while (spent.elapsed() < 110) QThread::msleep(5);
                                 });
    ASSERT_TRUE(reversed) << reversed.error().description().toStdString();
    ASSERT_EQ(progress.size(), each.expected.size()) << ::testing::PrintToString(progress);
    for (std::size_t at = 0; at < progress.size(); ++at) EXPECT_NEAR(progress[at], each.expected[at], 1e-6) << at;
    QFile::remove(reversed->toLocalFile());
  }
}

// While the reversed sound is written, the reversal holds 1 MiB and the
// sound's own bytes; its working copy reserved (and gave back) its own.
TEST_F(VideoEditorReversalTest, TheSoundIsReservedOnceBesideItsWorkingCopy) {
  const QString tone = make("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=8000:duration=2"});
  auto asset = MediaAsset::probe(tone);
  ASSERT_TRUE(asset);
  const std::int64_t frames = std::llround(asset->duration.seconds() * 8000);
  VideoEditorWorkingAudio budget;
  std::vector<std::int64_t> held;
  auto reversed = reverseMedia({QUrl::fromLocalFile(tone), false, work.path().toStdString(), &budget},
                               [&](double) { held.push_back(budget.reserved()); });
  ASSERT_TRUE(reversed) << reversed.error().description().toStdString();
  ASSERT_FALSE(held.empty());
  const std::int64_t expected = 1'048'576 + frames * 4 + 65'536;
  for (const std::int64_t bytes : held) EXPECT_EQ(bytes, expected);
  EXPECT_EQ(budget.reserved(), 0);
}

TEST_F(VideoEditorReversalTest, AStopLeavesNoFileNorReservation) {
  const QString source = counterClip();
  VideoEditorWorkingAudio budget;
  std::stop_source stop;
  int reports = 0;
  // Stops at the first report, in the middle of the pictures.
  auto reversed = reverseMedia({QUrl::fromLocalFile(source), true, work.path().toStdString(), &budget}, [&](double) {
    if (++reports == 1) stop.request_stop();
  }, stop.get_token());
  ASSERT_FALSE(reversed);
  EXPECT_TRUE(reversed.error().isCancellation());
  EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(u' ').toStdString();
  EXPECT_EQ(budget.reserved(), 0);
}

}  // namespace
