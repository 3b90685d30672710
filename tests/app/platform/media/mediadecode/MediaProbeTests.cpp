// What the media editor learns of a file before it takes it in: a still
// picture by name, and the duration and kinds of tracks of media.
#include <QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

#include "app/platform/media/MediaProbe.h"
#include "app/support/MediaFixtures.h"

namespace Orvanta {
namespace {

TEST(MediaProbeImageFile, JudgesByTheNamesExtensionAlone) {
  struct Case {
    const char* path;
    bool image;
  };
  const Case cases[] = {
      {"/photos/beach.png", true},
      {"/photos/BEACH.JPG", true},
      {"/photos/shot.heic", true},
      {"/photos/shot.HEIF", true},
      {"/photos/scan.tiff", true},
      {"/photos/logo.svg", true},
      {"/photos/anim.gif", true},
      {"/photos/pic.webp", true},
      // The text after the last dot of the last component.
      {"/photos/.png", true},
      {"/photos/holiday.mov.jpg", true},
      {"/photos/holiday.jpg.mov", false},
      {"/photos/clip.mp4", false},
      {"/photos/song.mp3", false},
      {"/photos/paper.pdf", false},
      {"/photos/archive.tar.gz", false},
      {"/photos/readme", false},
      {"/photos/trailing.", false},
      {"/photos/folder.png/readme", false},
      {"/photos/unknown.qqzx", false},
      {"", false},
  };
  for (const Case& item : cases) EXPECT_EQ(isImageFile(QString::fromUtf8(item.path)), item.image) << item.path;
}

TEST(MediaProbeImageFile, NeverOpensTheFile) {
  OrvantaTest::MediaFixtures media;
  QFile misnamed(media.path(QStringLiteral("really-text.png")));
  ASSERT_TRUE(misnamed.open(QIODevice::WriteOnly));
  misnamed.write("plain text, not a picture\n");
  misnamed.close();
  EXPECT_TRUE(isImageFile(misnamed.fileName()));
  EXPECT_TRUE(isImageFile(media.path(QStringLiteral("missing.jpeg"))));
}

using MediaProbeTest = OrvantaTest::MediaFixtureTest;

TEST_F(MediaProbeTest, MovieWithSoundGivesItsDurationAndBothKinds) {
  const QString movie = make("stereo.mov", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30:duration=12.5", "-f",
                                            "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12.5", "-ac",
                                            "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
  auto probed = probeMediaFile(movie);
  ASSERT_TRUE(probed) << probed.error().description().toStdString();
  EXPECT_EQ(*probed, (MediaProbeResult{12.5, false, true}));
  // The asynchronous form answers the same.
  auto task = probeMedia(movie);
  auto awaited = QCoro::waitFor(task);
  ASSERT_TRUE(awaited);
  EXPECT_EQ(*awaited, *probed);
}

TEST_F(MediaProbeTest, SilentMovieAndSongWithCoverArt) {
  const QString silent = make("silent.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-c:v",
                                             "libx264", "-pix_fmt", "yuv420p"});
  auto movie = probeMediaFile(silent);
  ASSERT_TRUE(movie) << movie.error().description().toStdString();
  EXPECT_DOUBLE_EQ(movie->durationSeconds, 2.0);
  EXPECT_FALSE(movie->audioOnly);
  EXPECT_FALSE(movie->hasAudio);

  // The cover is an attached picture, not a video track.
  const QString covered = make("cover.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i",
                                             "color=c=blue:size=64x64:duration=0.04", "-map", "0", "-map", "1", "-c:v",
                                             "mjpeg", "-disposition:v", "attached_pic", "-id3v2_version", "3"});
  auto song = probeMediaFile(covered);
  ASSERT_TRUE(song) << song.error().description().toStdString();
  EXPECT_NEAR(song->durationSeconds, 2.0, 0.05);
  EXPECT_TRUE(song->audioOnly);
  EXPECT_TRUE(song->hasAudio);
}

// Loud noise, then near silence, in a VBR MP3 without its Xing header:
// FFmpeg guesses the length from the first frames' bit rate.
TEST_F(MediaProbeTest, AVBRSongWithoutItsHeaderGetsItsTrueLength) {
  const QString song = make("vbr.mp3", {"-f", "lavfi", "-i", "anoisesrc=duration=6:amplitude=1:sample_rate=44100", "-f",
                                        "lavfi", "-i", "sine=frequency=50:sample_rate=44100:duration=54.03", "-filter_complex",
                                        "[1]volume=0.001[quiet];[0][quiet]concat=n=2:v=0:a=1", "-c:a", "libmp3lame",
                                        "-q:a", "0", "-write_xing", "0"});
  auto probed = probeMediaFile(song);
  ASSERT_TRUE(probed) << probed.error().description().toStdString();
  // The stream as it decodes: the encoder's delay and the last frame's
  // padding, which only the missing header could have named, add at most
  // two MP3 frames (1,152 samples each). The guess was under 20 s.
  EXPECT_GE(probed->durationSeconds, 60.03);
  EXPECT_LE(probed->durationSeconds, 60.03 + 2 * 1152.0 / 44100);

}

TEST_F(MediaProbeTest, FailsWithTheStandardFileErrors) {
  // Subtitles alone are no media: 256, before any duration is looked at.
  const QString subtitles = writeFile("words.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
  const QString subtitleOnly = make("words.mkv", {"-i", subtitles});
  auto noTracks = probeMediaFile(subtitleOnly);
  ASSERT_FALSE(noTracks);
  EXPECT_EQ(noTracks.error().kind, MediaErrorKind::fileReadUnknown);
  EXPECT_EQ(noTracks.error().fileErrorCode(), 256);

  // A sound file without a single sample has no duration: 259.
  const QString empty = make("empty.wav", {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "0"});
  auto noDuration = probeMediaFile(empty);
  ASSERT_FALSE(noDuration);
  EXPECT_EQ(noDuration.error().kind, MediaErrorKind::fileReadCorruptFile);
  EXPECT_EQ(noDuration.error().fileErrorCode(), 259);

  // FFmpeg's own failure passes through with its text.
  const QString garbage = writeFile("noise.mp4", QByteArray(4096, '\x5a'));
  auto unreadable = probeMediaFile(garbage);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().kind, MediaErrorKind::framework);
  EXPECT_FALSE(unreadable.error().detail.isEmpty());
}

TEST_F(MediaProbeTest, PlaylistsAndListsAreRefused) {
  const QString song = make("inside.wav", {"-f", "lavfi", "-i", "sine=duration=1"});
  const QString playlist = writeFile("list.m3u", "#EXTM3U\n#EXTINF:1,inside\n" + song.toUtf8() + "\n");
  const QString concat = writeFile("list.txt", "ffconcat version 1.0\nfile '" + song.toUtf8() + "'\n");
  for (const QString& path : {playlist, concat}) {
    auto probed = probeMediaFile(path);
    ASSERT_FALSE(probed) << path.toStdString();
    EXPECT_EQ(probed.error().kind, MediaErrorKind::refused) << path.toStdString();
  }
}

}  // namespace
}  // namespace Orvanta
