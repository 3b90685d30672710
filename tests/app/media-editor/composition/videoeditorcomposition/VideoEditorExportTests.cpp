// The export's rules as plain values: output sizes, the preset by rate,
// separate-track names, the silent end of a range, the progress of a file,
// and the output file's staging and commit.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include "app/media-editor/composition/VideoEditorExport.h"
#include "app/media-editor/composition/VideoEditorMP3Export.h"
#include "app/platform/media/MediaComposition.h"

namespace {

using namespace Orvanta;

TEST(VideoEditorExportRules, RenderSizesAreTheAspectsEvenFrame) {
  struct Case {
    VideoEditorCropAspect aspect;
    VideoEditorExportResolution resolution;
    QSize size;
  };
  using A = VideoEditorCropAspect;
  using R = VideoEditorExportResolution;
  // The frame fits inside 1920 × 1080, or the same turned upright for tall aspects. Odd or
  // fractional sides go down to the next even number: cinema at full HD is 1920 × 9 / 21 =
  // 822.857, so 822, and at 8K 3291.43 becomes 3290.
  for (const Case& c : {Case{A::cinema, R::fullHD, {1920, 822}}, Case{A::widescreen, R::fullHD, {1920, 1080}},
                        Case{A::photo, R::fullHD, {1620, 1080}}, Case{A::square, R::fullHD, {1080, 1080}},
                        Case{A::portrait, R::fullHD, {1080, 1350}}, Case{A::vertical, R::fullHD, {1080, 1920}},
                        Case{A::cinema, R::uhd8K, {7680, 3290}}, Case{A::cinema, R::hd, {1280, 548}},
                        Case{A::cinema, R::uhd4K, {3840, 1644}}, Case{A::vertical, R::uhd4K, {2160, 3840}}}) {
    EXPECT_EQ(exportRenderSize(c.aspect, c.resolution), c.size) << c.size.width() << "x" << c.size.height();
  }
}

TEST(VideoEditorExportRules, HEVCAt8KAndAt4KAboveThirtyFrames) {
  using F = VideoEditorFrameRate;
  using R = VideoEditorExportResolution;
  EXPECT_EQ(exportPreset(R::uhd4K, F::fps30), MediaExportPreset::video4K);
  EXPECT_EQ(exportPreset(R::uhd4K, F::fps2997), MediaExportPreset::video4K);
  // The change comes above 30 frames, so 29.97 and 30 keep the 4K preset and 50 is the first rate
  // here to leave it.
  EXPECT_EQ(exportPreset(R::uhd4K, F::fps50), MediaExportPreset::hevcHighestQuality);
  EXPECT_EQ(exportPreset(R::uhd4K, F::fps5994), MediaExportPreset::hevcHighestQuality);
  // At 8K even the low rate of 24 takes HEVC; the rate matters only at 4K.
  EXPECT_EQ(exportPreset(R::uhd8K, F::fps24), MediaExportPreset::hevcHighestQuality);
  // Below 4K a high rate doesn't change the preset.
  EXPECT_EQ(exportPreset(R::fullHD, F::fps120), MediaExportPreset::video1080p);
  EXPECT_EQ(exportPreset(R::hd, F::fps60), MediaExportPreset::video720p);
}

TEST(VideoEditorExportRules, SeparateTrackNamesAreCleanedAndNumbered) {
  struct Case {
    QString name;
    qint64 index;
    QString extension;
    QString expected;
  };
  // The number is the index plus one, padded to two digits, so 99 gives "100". Each unwanted
  // character becomes its own "-", which is why "a//b" keeps two. Replacement comes before
  // trimming: a leading tab survives as "-", while leading spaces disappear. A name with nothing
  // left becomes "Track".
  for (const Case& c : {Case{"Dialogue", 0, "m4a", "01-Dialogue.m4a"},
                        Case{"Music/FX: Take 2", 4, "mp3", "05-Music-FX- Take 2.mp3"},
                        Case{"a//b", 0, "m4a", "01-a--b.m4a"}, Case{"  Voice  ", 0, "m4a", "01-Voice.m4a"},
                        Case{"\tVoice", 0, "m4a", "01--Voice.m4a"}, Case{"   ", 2, "m4a", "03-Track.m4a"},
                        Case{"", 99, "m4a", "100-Track.m4a"},
                        // Beyond the BMP a format character is one "-"; any other stays as it is.
                        Case{QString::fromUcs4(U"a\U000E0067b"), 0, "m4a", "01-a-b.m4a"},
                        Case{QString::fromUcs4(U"Bass\U0001D173"), 1, "wav", "02-Bass-.wav"},
                        Case{QString::fromUcs4(U"\U0001F3B5 Lead"), 0, "m4a", QString::fromUcs4(U"01-\U0001F3B5 Lead.m4a")}}) {
    EXPECT_EQ(separateTrackFileName(c.name, c.index, c.extension), c.expected) << c.name.toStdString();
  }
  // The limit of 80 characters holds for the name alone; the number and the extension are added on
  // top.
  EXPECT_EQ(separateTrackFileName(QString(100, u'x'), 0, "m4a"), "01-" + QString(80, u'x') + ".m4a");
}

TEST(VideoEditorExportRules, TheSilentEndIsWhatFollowsTheLastSound) {
  MediaComposition composition;
  auto& track = composition.addTrack(MediaTrackKind::audio, 1);
  const auto seconds = [](double value) { return MediaTime::fromSeconds(value); };
  // Five seconds of sound followed by an empty segment from 5 to 10. The empty one has a target
  // range but no source, so it must not count as sound.
  track.segments = {MediaCompositionSegment{"a.m4a", 0, {seconds(0), seconds(5)}, {seconds(0), seconds(5)}},
                    MediaCompositionSegment{{}, -1, {}, {seconds(5), seconds(5)}}};
  const MediaTimeRange twenty{seconds(0), seconds(20)};
  // The last sound ends at 5, so the silence runs from there to the end of the range, 20 - 5 = 15
  // seconds.
  EXPECT_EQ(trailingSilentRange(composition, twenty), (MediaTimeRange{seconds(5), seconds(15)}));
  // The range 1 to 4 lies wholly inside the sound, so there is no silent end at all, which is told
  // apart from a range of zero length.
  EXPECT_EQ(trailingSilentRange(composition, {seconds(1), seconds(3)}), std::nullopt);
  EXPECT_EQ(trailingSilentRange(composition, {seconds(6), seconds(2)}), (MediaTimeRange{seconds(6), seconds(2)}))
      << "sound outside the range leaves all of it silent";
  EXPECT_EQ(trailingSilentRange(MediaComposition{}, twenty), twenty);
}

TEST(VideoEditorExportRules, ProgressFollowsTheFileAndItsPasses) {
  EXPECT_DOUBLE_EQ(exportProgressValue(0.5, true, false, 0, 1), 0.5);
  // The third of four files, half done: (2 + 0.5) / 4 = 0.625.
  EXPECT_DOUBLE_EQ(exportProgressValue(0.5, true, false, 2, 4), 0.625);
  // A file with a second pass gives its first pass 95 percent of the file's share: 0.5 × 0.95 =
  // 0.475. The second pass fills the remaining 5 percent, so the value never steps back when the
  // passes change.
  EXPECT_DOUBLE_EQ(exportProgressValue(0.5, true, true, 0, 1), 0.475);
  EXPECT_DOUBLE_EQ(exportProgressValue(0, false, true, 0, 1), 0.95) << "between the passes";
  EXPECT_DOUBLE_EQ(exportProgressValue(1, false, true, 0, 1), 1.0);
}

TEST(VideoEditorExportRules, MP3SettingsTakeOnlyTheirOwnRawValues) {
  EXPECT_EQ(MP3ExportSettings::bitrateFromRaw(192), MP3ExportSettings::Bitrate::kb192);
  // A number between two known rates is refused, not rounded to the nearest.
  EXPECT_EQ(MP3ExportSettings::bitrateFromRaw(100), std::nullopt);
  EXPECT_EQ(MP3ExportSettings::channelsFromRaw(3), std::nullopt);
  EXPECT_EQ(MP3ExportSettings::channelsFromRaw(1), MP3ExportSettings::Channels::mono);
}

// Every test gets its own temporary folder, removed with the fixture, so file names can repeat
// between tests.
class ExportFileTest : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  std::filesystem::path path(const char* name) const { return std::filesystem::path(folder.path().toStdString()) / name; }
  // Opening for writing truncates an existing file but keeps the same file on disk, which the
  // tests on changed destinations rely on. The fatal assert needs a void function and leaves only
  // this helper, not the calling test.
  static void write(const std::filesystem::path& file, const QByteArray& bytes) {
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }
  // A file that can't be opened reads as empty, so a comparison with non-empty text also proves
  // that the file exists.
  static QByteArray read(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }
};

TEST_F(ExportFileTest, TheStagingFileIsPrivateAndReplacesTheDestinationInOneRename) {
  write(path("out.mp4"), "old");
  // `make` already creates the staging file: its permissions are checked below before anything has
  // been written to it.
  auto file = VideoEditorExportFile::make(path("out.mp4"), {path("source.mov")});
  ASSERT_TRUE(file) << file.error().description().toStdString();
  const std::string staged = file->staging().filename().string();
  EXPECT_TRUE(staged.starts_with(".Orvanta-") && staged.ends_with(".mp4")) << staged;
  auto bare = VideoEditorExportFile::make(path("out"), {path("source.mov")});
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->staging().filename().string().ends_with("."))
      << "a destination without an extension still gets the dot: " << bare->staging().filename().string();
  std::filesystem::remove(bare->staging());
  EXPECT_EQ(std::filesystem::status(file->staging()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Nothing has been staged yet. The refusal also leaves the object usable, since the same `file`
  // commits successfully further down.
  auto empty = file->commit({path("source.mov")});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind, MediaErrorKind::fileWriteUnknown) << "an empty file never replaces the old one";
  EXPECT_EQ(read(path("out.mp4")), "old");

  // Written afresh by the engine under a 022 umask, it still ends owner-only.
  std::filesystem::remove(file->staging());
  write(file->staging(), "new");
  // The wider permissions are set explicitly so that the check doesn't depend on the umask the
  // tests run under. It is the commit that must narrow them to the owner.
  std::filesystem::permissions(file->staging(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                    std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  ASSERT_TRUE(file->commit({path("source.mov")}));
  EXPECT_EQ(read(path("out.mp4")), "new");
  EXPECT_EQ(std::filesystem::status(path("out.mp4")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_FALSE(std::filesystem::exists(file->staging()));
}

TEST_F(ExportFileTest, ASourceIsRefusedByPathLinkOrInodeAlsoAtCommit) {
  write(path("source.mov"), "media");
  std::filesystem::create_symlink(path("source.mov"), path("symlink.mov"));
  // A hard link has a path of its own that resolves to itself, so comparing resolved paths can't
  // reveal it; only the file's identity on disk does. The symlink is the case that resolving does
  // catch.
  ASSERT_EQ(::link(path("source.mov").c_str(), path("hard.mov").c_str()), 0);
  const std::string refusal = "Choose an export destination different from the source media files.";
  for (const char* name : {"source.mov", "symlink.mov", "hard.mov"}) {
    auto file = VideoEditorExportFile::make(path(name), {path("source.mov")});
    ASSERT_FALSE(file) << name;
    EXPECT_EQ(file.error().description().toStdString(), refusal);
  }
  // A destination that became a link to a source while the export ran.
  auto file = VideoEditorExportFile::make(path("late.mov"), {path("source.mov")});
  ASSERT_TRUE(file);
  write(file->staging(), "new");
  // At `make` this name was still free, so the first check had nothing to find. The commit takes
  // the sources again for this reason, and it must give the source refusal, not the one for a
  // changed destination.
  ASSERT_EQ(::link(path("source.mov").c_str(), path("late.mov").c_str()), 0);
  auto committed = file->commit({path("source.mov")});
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error().description().toStdString(), refusal);
  EXPECT_EQ(read(path("source.mov")), "media");
}

TEST_F(ExportFileTest, ADestinationThatChangedMeanwhileIsNeverReplaced) {
  // Nothing there when the export began, a file there at its end.
  auto fresh = VideoEditorExportFile::make(path("fresh.mp4"), {path("source.mov")});
  ASSERT_TRUE(fresh);
  write(fresh->staging(), "new");
  write(path("fresh.mp4"), "theirs");
  EXPECT_FALSE(fresh->commit({path("source.mov")}));
  EXPECT_EQ(read(path("fresh.mp4")), "theirs");

  // An empty reservation that was written into, or swapped for another file.
  for (const bool swapped : {false, true}) {
    // Also resets the file for the second round, which must again begin with an empty destination.
    write(path("kept.mp4"), "");
    write(path("other.mp4"), "");
    auto file = VideoEditorExportFile::make(path("kept.mp4"), {path("source.mov")});
    ASSERT_TRUE(file);
    write(file->staging(), "new");
    if (swapped) {
      // The other file is empty too, so its size gives nothing away; only its identity differs
      // from the file seen by `make`.
      std::filesystem::rename(path("other.mp4"), path("kept.mp4"));
    } else {
      // The opposite case: the same file on disk, but no longer empty.
      write(path("kept.mp4"), "theirs");
    }
    EXPECT_FALSE(file->commit({path("source.mov")})) << swapped;
    // Holds for both rounds: after the swap the file is still empty, otherwise it says "theirs".
    EXPECT_NE(read(path("kept.mp4")), "new") << swapped;
  }
  // Untouched, the reservation is replaced.
  write(path("mine.mp4"), "");
  auto mine = VideoEditorExportFile::make(path("mine.mp4"), {path("source.mov")});
  ASSERT_TRUE(mine);
  write(mine->staging(), "new");
  ASSERT_TRUE(mine->commit({path("source.mov")}));
  EXPECT_EQ(read(path("mine.mp4")), "new");
}

}  // namespace

namespace {

TEST(VideoEditorExportSilence, ALongFillLetsEventsInBetweenItsCopies) {
  QTemporaryDir folder;
  // A hundredth of a second of silence against a range of two seconds makes the fill repeat the
  // file about 200 times.
  auto silence = Orvanta::writeSilence(folder.path().toStdString(), 0.01);
  ASSERT_TRUE(silence) << silence.error().description().toStdString();
  Orvanta::MediaComposition composition;
  int checks = 0;
  std::optional<int> seenAt;
  // The timer's lambda refers to the locals above. This object is destroyed before them, and a
  // timer still pending goes with it.
  QObject context;
  auto filled = QCoro::waitFor(Orvanta::fillWithSilence(
      composition, *silence, {Orvanta::MediaTime::fromSeconds(0), Orvanta::MediaTime::fromSeconds(2)}, [&] {
        // The timer is set at the first check and can fire only when the fill returns to the event
        // loop. `seenAt` then records how many checks had been made by that time.
        if (++checks == 1) QTimer::singleShot(0, &context, [&] { seenAt = checks; });
        return false;
      }));
  ASSERT_TRUE(filled) << filled.error().description().toStdString();
  // About one check per copy; the margin below 200 allows for copies slightly longer than asked.
  EXPECT_GE(checks, 190);
  ASSERT_TRUE(seenAt);
  EXPECT_LE(*seenAt, 65) << "the timer waited for the whole fill";
}

}  // namespace
