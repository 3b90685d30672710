/*
 * Checks how a composition is exported to a file: which encodings each preset gives, what lands on
 * disk, and how an export fails or is cancelled. The fixture makes a short clip with ffmpeg,
 * probes it and places it on a composition; a test then builds a session from that composition and
 * the chosen options, runs it, and reads the result back with ffprobe or by its top-level boxes.
 * The ways of writing, encoded and copied, go through the same checks where both apply. Two tests
 * run the session asynchronously, as they need it to work beside the application's thread; the
 * others call run() and wait in place.
 */
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include "app/platform/media/MediaAsset.h"
#include "app/platform/media/MediaExportSession.h"
#include "app/platform/media/mediawrite/MediaWriteChecks.h"

using namespace Orvanta;
using OrvantaTest::MediaFixtures;

// libx265 3.5 keeps one block of its own past closing its encoder.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace {

// A thirtieth of a second: 60 of these fill the 2 s that the noise export below composes.
constexpr MediaTime exportTestFrame{20'000, mediaTimescale};

// Needs no media: it only asks for the settings that a preset and a render size lead to, so a
// wrong size or rate shows here without an encoder being run.
TEST(ExportPresets, EncodingsPerPreset) {
  struct PresetCase {
    MediaExportPreset preset;
    QSize renderSize;
    QSize videoSize;  // empty: no video
    const char* encoder;
    int crf;
    const char* tag;
    // Counted in frames, so 60 at exportTestFrame is a keyframe at least every 2 s.
    int keyframes;
    std::int64_t audioBitRate;  // 0: no sound
  };
  // The sizes show three rules. A larger picture is scaled down by its longer side, whichever that
  // is: 1001x2000 under 1080p is scaled by 1920/2000, which gives 960.96x1920. Sides come out
  // whole and even, so that becomes 960x1920, and 1921x1081 becomes 1920x1080. A smaller picture
  // is not enlarged: 1920x1080 stays as it is under 4K.
  const PresetCase cases[] = {
      {MediaExportPreset::video720p, {1920, 1080}, {1280, 720}, "libx264", 20, "", 60, 192'000},
      {MediaExportPreset::video1080p, {1920, 1080}, {1920, 1080}, "libx264", 20, "", 60, 192'000},
      {MediaExportPreset::video1080p, {1001, 2000}, {960, 1920}, "libx264", 20, "", 60, 192'000},
      {MediaExportPreset::video4K, {1920, 1080}, {1920, 1080}, "libx264", 20, "", 60, 192'000},
      {MediaExportPreset::video4K, {7680, 4320}, {3840, 2160}, "libx264", 20, "", 60, 192'000},
      {MediaExportPreset::hevcHighestQuality, {1921, 1081}, {1920, 1080}, "libx265", 23, "hvc1", 0, 192'000},
      {MediaExportPreset::appleM4A, {1920, 1080}, {}, "", 0, "", 0, 256'000},
      {MediaExportPreset::passthrough, {1920, 1080}, {}, "", 0, "", 0, 0},
  };
  for (const PresetCase& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.preset));
    const auto settings = MediaExportSettings::forPreset(test.preset, test.renderSize, exportTestFrame);
    // Asserted, not expected, since the branch below trusts the optional: presence has to agree
    // with the table before the fields are compared.
    ASSERT_EQ(settings.video.has_value(), !test.videoSize.isEmpty());
    if (settings.video) {
      const MediaVideoEncoding& video = *settings.video;
      EXPECT_EQ(video.size, test.videoSize);
      EXPECT_EQ(video.encoder, QString::fromLatin1(test.encoder));
      EXPECT_EQ(video.crf, test.crf);
      EXPECT_EQ(video.preset, QStringLiteral("medium"));
      EXPECT_TRUE(video.bt709);
      EXPECT_EQ(video.codecTag, QString::fromLatin1(test.tag));
      EXPECT_EQ(video.keyframeInterval, test.keyframes);
      EXPECT_EQ(video.frameDuration, exportTestFrame);
    }
    // Passthrough has neither video nor audio settings, as it copies; the m4a preset has audio
    // alone.
    ASSERT_EQ(settings.audio.has_value(), test.audioBitRate != 0);
    if (settings.audio) {
      EXPECT_EQ(settings.audio->encoder, QStringLiteral("aac"));
      EXPECT_EQ(settings.audio->sampleRate, 48'000);
      EXPECT_EQ(settings.audio->channels, 2);
      EXPECT_EQ(settings.audio->bitRate, test.audioBitRate);
    }
  }
}

// A 2 s source of pictures and a tone, placed whole on one video and one audio track.
class ExportSessionTest : public OrvantaTest::MediaFixtureTest {
 protected:
  void SetUp() override {
    MediaFixtureTest::SetUp();
    // A skip or a fatal failure in the base only leaves the base's own SetUp, so it has to be
    // looked for here before the media tools are used.
    if (IsSkipped() || HasFatalFailure()) return;
    auto made = media.make(QStringLiteral("source.mp4"),
                           {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                            "yuv420p", "-c:a", "aac", "-shortest"});
    ASSERT_TRUE(made) << made.error().toStdString();
    source = *made;
    auto asset = MediaAsset::probe(source);
    ASSERT_TRUE(asset) << asset.error().description().toStdString();
    for (const MediaTrack& track : asset->tracks) {
      // The track ids are fixed by kind, 1 for pictures and 2 for sound, whatever order the
      // streams have in the file. A stream of another kind is passed over.
      if (track.kind != MediaTrackKind::video && track.kind != MediaTrackKind::audio) continue;
      const int id = track.kind == MediaTrackKind::video ? 1 : 2;
      composition.addTrack(track.kind, id);
      // Exactly 2 s and not the probed duration, which sound packets can make slightly different:
      // the tests measure their files against 2.0.
      const MediaTimeRange whole{MediaTime{0, mediaTimescale}, MediaTime::fromSeconds(2.0)};
      ASSERT_TRUE(composition.insertTimeRange(id, *asset, track.streamIndex, whole, MediaTime{0, mediaTimescale}));
    }
  }

  MediaExportSession session(MediaExportPreset preset, const QString& name,
                             MediaContainer container = MediaContainer::mp4) {
    // Built in the return statement, so the session is made directly in the caller's variable and
    // is neither copied nor moved.
    return MediaExportSession(composition, std::nullopt, MediaAudioMix{}, options(preset, name, container));
  }

  MediaExportSession::Options options(MediaExportPreset preset, const QString& name,
                                      MediaContainer container = MediaContainer::mp4) {
    MediaExportSession::Options options;
    options.outputPath = media.path(name);
    options.container = container;
    options.preset = preset;
    return options;
  }

  // For tests that need only the result: the session is gone on return, and with it its status,
  // progress and error. Tests that look at those keep a session of their own.
  std::expected<void, MediaError> run(const MediaExportSession::Options& chosen) {
    MediaExportSession exporting(composition, std::nullopt, MediaAudioMix{}, chosen);
    return exporting.run();
  }

  // The two ways of writing: encoded (named `encoded`) and copied.
  static constexpr MediaExportPreset encodedAndCopied[] = {MediaExportPreset::video720p, MediaExportPreset::passthrough};
  // Each preset in encodedAndCopied gets a different name, so the second pass of a loop does not
  // write over the file of the first.
  static QString fileName(MediaExportPreset preset, const QString& encoded) {
    return preset == MediaExportPreset::passthrough ? QStringLiteral("copy.mp4") : encoded;
  }

  QString source;
  MediaComposition composition;
};

struct ExportCase {
  const char* name;
  MediaExportPreset preset;
  MediaContainer container;
  const char* videoCodec;  // empty: no video
  const char* codecTag;
  const char* audioCodec;
};

// The fixture's SetUp runs again for each case, so each export has a freshly made source and
// composition.
class ExportPresetFiles : public ExportSessionTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportPresetFiles, WritesWhatFFprobeReadsBack) {
  const ExportCase& test = GetParam();
  // Only the ipod container changes the ending. The mov case is also named .mp4, as the container
  // is handed over separately in the options.
  const QString name = QStringLiteral("export-%1.%2").arg(QString::fromLatin1(test.name),
                                                          test.container == MediaContainer::ipod ? "m4a" : "mp4");
  MediaExportSession exporting = session(test.preset, name, test.container);
  auto result = exporting.run();
  ASSERT_TRUE(result) << result.error().description().toStdString() << " " << result.error().detail.toStdString();
  EXPECT_EQ(exporting.status(), MediaExportSession::Status::completed);
  // Compared exactly: a finished export has to report 1 itself, not a sum of steps that comes
  // close to it.
  EXPECT_EQ(exporting.progress(), 1.0f);

  const QString path = media.path(name);
  auto probe = media.ffprobeJSON(path);
  ASSERT_TRUE(probe) << probe.error().toStdString();
  const auto video = OrvantaTest::probedStream(*probe, "video");
  if (*test.videoCodec) {
    EXPECT_EQ(video.value("codec_name", ""), test.videoCodec);
    EXPECT_EQ(video.value("codec_tag_string", ""), test.codecTag);
    // The source's own size: 320x240 lies below the limit of each preset used here, so encoding
    // keeps it just as copying does.
    EXPECT_EQ(video.value("width", 0), 320);
    EXPECT_EQ(video.value("height", 0), 240);
    EXPECT_EQ(video.value("r_frame_rate", ""), "30/1");
    EXPECT_NEAR(OrvantaTest::probedSeconds(video), 2.0, 1.0 / 30);
    // A copied stream keeps whatever colour tags the source has, and the ffmpeg command that made
    // it sets none, so these hold for encoded pictures only.
    if (test.preset != MediaExportPreset::passthrough) {
      EXPECT_EQ(video.value("pix_fmt", ""), "yuv420p");
      EXPECT_EQ(video.value("color_space", ""), "bt709");
      EXPECT_EQ(video.value("color_primaries", ""), "bt709");
      EXPECT_EQ(video.value("color_transfer", ""), "bt709");
    }
  } else {
    EXPECT_TRUE(video.empty());
  }
  const auto sound = OrvantaTest::probedStream(*probe, "audio");
  EXPECT_EQ(sound.value("codec_name", ""), test.audioCodec);
  // Looser than the one frame allowed for pictures, because AAC sound comes in packets of 1024
  // samples, about 21 ms at 48 kHz, and the file's length can run over by a part of one.
  EXPECT_NEAR(OrvantaTest::probedSeconds((*probe)["format"]), 2.0, 0.05);
  const auto boxes = OrvantaTest::topLevelBoxes(path);
  EXPECT_LT(OrvantaTest::boxIndex(boxes, "moov"), OrvantaTest::boxIndex(boxes, "mdat")) << "index not first";
}

// The name field becomes the end of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Presets, ExportPresetFiles,
    ::testing::Values(
        ExportCase{"p720", MediaExportPreset::video720p, MediaContainer::mp4, "h264", "avc1", "aac"},
        ExportCase{"p1080", MediaExportPreset::video1080p, MediaContainer::mp4, "h264", "avc1", "aac"},
        ExportCase{"p4K", MediaExportPreset::video4K, MediaContainer::mov, "h264", "avc1", "aac"},
        ExportCase{"hevc", MediaExportPreset::hevcHighestQuality, MediaContainer::mp4, "hevc", "hvc1", "aac"},
        ExportCase{"m4a", MediaExportPreset::appleM4A, MediaContainer::ipod, "", "", "aac"},
        ExportCase{"passthrough", MediaExportPreset::passthrough, MediaContainer::mp4, "h264", "avc1", "aac"}),
    [](const auto& info) { return std::string(info.param.name); });

// Part of the composition, encoded and copied: both last the range.
TEST_F(ExportSessionTest, WritesOnlyTheTimeRange) {
  // A start and a length, not a start and an end: this is 0.5 s to 1.5 s. Taken as an end, 1.0
  // would leave half a second and fail the checks below.
  const MediaTimeRange part{MediaTime::fromSeconds(0.5), MediaTime::fromSeconds(1.0)};
  for (const MediaExportPreset preset : encodedAndCopied) {
    const QString name = fileName(preset, QStringLiteral("part.mp4"));
    MediaExportSession::Options partOptions = options(preset, name);
    partOptions.timeRange = part;
    auto result = run(partOptions);
    ASSERT_TRUE(result) << result.error().description().toStdString();
    auto probe = media.ffprobeJSON(media.path(name));
    ASSERT_TRUE(probe);
    EXPECT_NEAR(OrvantaTest::probedSeconds(OrvantaTest::probedStream(*probe, "video")), 1.0, 1.0 / 30) << name.toStdString();
    EXPECT_NEAR(OrvantaTest::probedSeconds((*probe)["format"]), 1.0, 0.03) << name.toStdString();
  }
}

// A file read once and thrown away keeps its index where the writer ends it.
TEST_F(ExportSessionTest, WithoutFastStartTheIndexStaysAfterTheMedia) {
  for (const MediaExportPreset preset : encodedAndCopied) {
    const QString name = fileName(preset, QStringLiteral("encoded.mp4"));
    MediaExportSession::Options intermediate = options(preset, name);
    intermediate.fastStart = false;
    auto result = run(intermediate);
    ASSERT_TRUE(result) << result.error().description().toStdString();
    const auto boxes = OrvantaTest::topLevelBoxes(media.path(name));
    // Needed before the comparison: with a negative index for mdat, any moov that is found would
    // count as coming after it.
    ASSERT_GE(OrvantaTest::boxIndex(boxes, "mdat"), 0) << name.toStdString();
    EXPECT_GT(OrvantaTest::boxIndex(boxes, "moov"), OrvantaTest::boxIndex(boxes, "mdat")) << name.toStdString();
  }
}

TEST_F(ExportSessionTest, PassthroughNeedsOneRangePerTrack) {
  // Stretching the first second to two splits each track into a slowed range and an untouched one,
  // which copied packets cannot express. The export has to fail as unsupported, give the same
  // error from the session as from run(), and leave no file.
  composition.scaleTimeRange({MediaTime{0, mediaTimescale}, MediaTime::fromSeconds(1.0)}, MediaTime::fromSeconds(2.0));
  MediaExportSession exporting = session(MediaExportPreset::passthrough, QStringLiteral("copy.mp4"));
  auto result = exporting.run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, MediaErrorKind::featureUnsupported);
  EXPECT_EQ(exporting.status(), MediaExportSession::Status::failed);
  EXPECT_EQ(exporting.error(), result.error());
  EXPECT_FALSE(QFileInfo::exists(media.path(QStringLiteral("copy.mp4"))));
}

// The output has the name the fixture gave its source, so the export would be reading the file it
// replaces.
TEST_F(ExportSessionTest, RefusesToWriteOverItsOwnSource) {
  MediaExportSession exporting = session(MediaExportPreset::video720p, QStringLiteral("source.mp4"));
  auto result = exporting.run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, MediaErrorKind::fileWriteInvalidFileName);
  // The source can still be opened, so the refusal came before anything was written over it.
  EXPECT_TRUE(MediaAsset::probe(source));
}

// Noise pictures drawn at once, so the encoder is by far the slower side:
// the session still composes only a few frames ahead of what it has
// encoded, and never on the application's thread.
class InstantNoiseCompositor final : public MediaVideoCompositor {
 public:
  InstantNoiseCompositor(QSize size, std::int64_t frameCount) : frameCount_(frameCount) {
    // A fixed seed gives the same noise, and so the same load on the encoder, in each run.
    std::mt19937 random(7);
    for (QImage& picture : pictures_) {
      picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
      for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // Alpha is kept at full, since in a premultiplied format no colour channel may exceed it;
        // with 255 any random 24 bits are valid.
        for (int x = 0; x < size.width(); ++x) line[x] = 0xff000000u | (random() & 0xffffffu);
      }
    }
  }

  // Set after construction, because the session is itself built from a composition that holds this
  // compositor. The pointer is not owned: the session must live for as long as render can be
  // called.
  void watch(const MediaExportSession* session) { session_ = session; }

  std::expected<QImage, MediaError> render(const MediaVideoCompositionRequest&) override {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) onApplicationThread_ = true;
    // The session's progress counts the frames handed to the encoder.
    const MediaExportSession* session = session_.load();
    // Progress is taken as encoded frames over frameCount_ + 1. With 60 frames, 30 encoded read as
    // 30/61, about 0.4918, and times 61 that rounds back to 30, where cutting off the fraction
    // could give 29. Before watch() it counts as 0. It is read before the index is taken, so an
    // encoder that moves on in between can only make the lead look larger.
    const auto encoded = session ? static_cast<std::int64_t>(std::lround(session->progress() * (frameCount_ + 1))) : 0;
    const std::int64_t index = composed_++;
    // The index is the number of frames composed before this one: drawing index 10 with 7 encoded
    // is a lead of 3.
    peakAhead_ = std::max(peakAhead_.load(), index - encoded);
    // Two unrelated noise pictures take turns, so a frame gains little from the one before it.
    // QImage shares its pixels, so returning one costs no copy.
    return pictures_[static_cast<std::size_t>(index % 2)];
  }

  std::int64_t composed() const { return composed_; }
  std::int64_t peakAhead() const { return peakAhead_; }
  bool ranOnApplicationThread() const { return onApplicationThread_; }

 private:
  // Has to equal the number of frames the session will compose, or progress is turned into the
  // wrong count.
  std::int64_t frameCount_;
  QImage pictures_[2];
  // Atomic, like the counters below, since the test's thread sets and reads them while render runs
  // on another.
  std::atomic<const MediaExportSession*> session_{nullptr};
  std::atomic<std::int64_t> composed_{0};
  std::atomic<std::int64_t> peakAhead_{0};
  std::atomic<bool> onApplicationThread_{false};
};

TEST_F(ExportSessionTest, ComposesOnlyAFewFramesAheadOfASlowerEncoder) {
  constexpr std::int64_t frames = 60;
  const QSize size(640, 360);
  auto compositor = std::make_shared<InstantNoiseCompositor>(size, frames);
  MediaVideoComposition pictures;
  pictures.renderSize = size;
  pictures.frameDuration = exportTestFrame;
  // No layers: nothing is decoded, so composing costs nothing.
  pictures.instructions.push_back({{MediaTime{0, mediaTimescale}, MediaTime::fromSeconds(2.0)}, {}, {}});
  pictures.compositor = compositor;
  MediaExportSession exporting(composition, pictures, MediaAudioMix{},
                               options(MediaExportPreset::video1080p, QStringLiteral("noise.mp4")));
  // Has to come before the export starts: with no session to ask, each frame would count as
  // unencoded and the lead would grow to 59.
  compositor->watch(&exporting);
  // Waiting here keeps the application's event loop running on this thread, so a render on it
  // would be possible and would be noticed.
  auto result = QCoro::waitFor(exporting.exportAsynchronously());
  ASSERT_TRUE(result) << result.error().description().toStdString();
  EXPECT_EQ(compositor->composed(), frames);
  // The frame being encoded, the ones waiting for it and the one being drawn.
  EXPECT_LE(compositor->peakAhead(), 4);
  EXPECT_FALSE(compositor->ranOnApplicationThread());
}

// Cancelled before it runs, and while it writes: status cancelled, no file,
// no partial file.
TEST_F(ExportSessionTest, CancelledExportLeavesNoFile) {
  // Taken with the source already there, so the comparison at the end finds any file left by
  // either export, whatever its name.
  const QStringList before = OrvantaTest::filesIn(media.folder());
  {
    MediaExportSession exporting = session(MediaExportPreset::video1080p, QStringLiteral("early.mp4"));
    // The cancel has to be remembered: run() comes later and still must end as cancelled.
    exporting.cancel();
    auto result = exporting.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MediaErrorKind::cancelled);
    EXPECT_EQ(exporting.status(), MediaExportSession::Status::cancelled);
  }
  {
    MediaExportSession exporting = session(MediaExportPreset::video1080p, QStringLiteral("late.mp4"));
    std::jthread canceller([&exporting] {
      // Waiting counts as running, as this thread may look before the export has started.
      const auto running = [&exporting] {
        const auto status = exporting.status();
        return status == MediaExportSession::Status::waiting || status == MediaExportSession::Status::exporting;
      };
      // Progress above 0 means that writing has begun. The status is checked as well, so that an
      // export that ends without any progress does not leave this loop spinning and the join below
      // hanging.
      while (exporting.progress() <= 0.0f && running()) {
        std::this_thread::yield();
      }
      exporting.cancel();
    });
    auto result = QCoro::waitFor(exporting.exportAsynchronously());
    // Joined before the checks, so nothing else touches the session while its status is read.
    canceller.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MediaErrorKind::cancelled);
    EXPECT_EQ(exporting.status(), MediaExportSession::Status::cancelled);
  }
  EXPECT_EQ(OrvantaTest::filesIn(media.folder()), before);
}

}  // namespace
