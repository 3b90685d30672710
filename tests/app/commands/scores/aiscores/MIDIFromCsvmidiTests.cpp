// Standard MIDI Files written by another program (csvmidi, from midicsv's
// text form, with its own running status and meta events) read as they
// were written: tempo map, 3/8, velocity-0 releases, the pedal, 256 tracks
// and one too many.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/commands/scores/AISynthMIDIFile.h"
#include "tests/app/commands/scores/aiscores/ScoreFixtures.h"
#include "tests/app/support/QtPrinters.h"
#include "tests/app/support/TestProcesses.h"

namespace {

using namespace Orvanta;
using OrvantaTest::outcome;

// The file csvmidi makes of `csv`; empty when it failed.
QByteArray written(const QString& csv) {
  // The folder and both files go away when this function returns, so the result has to be read
  // into memory first.
  QTemporaryDir folder;
  QFile text(folder.filePath("song.csv"));
  if (!text.open(QIODevice::WriteOnly)) return {};
  text.write(csv.toUtf8());
  // Closing flushes the text to disk before the other program opens it.
  text.close();
  QProcess csvmidi;
  csvmidi.start(QStringLiteral("csvmidi"), {folder.filePath("song.csv"), folder.filePath("song.mid")});
  // The wait also fails when the program cannot start or runs longer than 30 seconds, so these
  // cases give an empty result as well.
  if (!csvmidi.waitForFinished(30'000) || csvmidi.exitCode() != 0) return {};
  QFile midi(folder.filePath("song.mid"));
  return midi.open(QIODevice::ReadOnly) ? midi.readAll() : QByteArray();
}

AIAppControlResult<AISynthScore> read(const QString& csv) {
  const QByteArray bytes = written(csv);
  EXPECT_FALSE(bytes.isEmpty()) << "csvmidi wrote nothing";
  // The parser gets a view into the byte array, which therefore has to stay alive until the call
  // returns.
  return parseMIDIFile({reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())},
                       QStringLiteral("Song"));
}

// `tracks` tracks of one quarter note each, track k's on beat k - 1.
QString manyTracks(int tracks) {
  QString csv = QStringLiteral("0, 0, Header, 1, %1, 96\n").arg(tracks);
  for (int track = 1; track <= tracks; ++track) {
    // Each arg() fills every place of the lowest marker left, so the calls must stay in the order
    // track, pitch, start, end. Track 1 gets pitch 41 from tick 0 to 96, track 2 pitch 42 from 96
    // to 192. The remainder keeps pitches between 40 and 119 however many tracks there are.
    csv += QStringLiteral("%1, 0, Start_track\n%1, %3, Note_on_c, 0, %2, 80\n%1, %4, Note_off_c, 0, %2, 0\n"
                          "%1, %4, End_track\n")
               .arg(track)
               .arg(40 + track % 80)
               .arg(96 * (track - 1))
               .arg(96 * track);
  }
  return csv + QStringLiteral("0, 0, End_of_file\n");
}

class MIDIFromCsvmidi : public ::testing::Test {
 protected:
  // Without the program the tests are skipped on a developer's machine but fail in CI, where a
  // skip could go unnoticed. Either way the test body does not run.
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("csvmidi")).isEmpty()) {
      if (OrvantaTest::runsInCI()) FAIL() << "csvmidi is missing: scripts/setup installs midicsv";
      GTEST_SKIP() << "csvmidi is not installed (scripts/setup)";
    }
  }
};

TEST_F(MIDIFromCsvmidi, ReadsTheTempoMapMeterReleasesAndPedal) {
  // Times in this text are absolute ticks, not deltas. The tempo map is in a track of its own and
  // must apply to the notes of the other one.
  const auto score = read(QStringLiteral(R"(0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Time_signature, 3, 3, 24, 8
1, 0, Tempo, 1000000
1, 960, Tempo, 500000
1, 1440, End_track
2, 0, Start_track
2, 0, Note_on_c, 0, 60, 100
2, 480, Note_on_c, 0, 60, 0
2, 480, Note_on_c, 1, 64, 90
2, 960, Note_off_c, 1, 64, 0
2, 960, Control_c, 0, 64, 127
2, 1200, Control_c, 0, 64, 0
2, 1440, End_track
0, 0, End_of_file
)"));
  ASSERT_TRUE(score) << score.error().text.toStdString();
  EXPECT_EQ(score->meter, "3/8");
  ASSERT_EQ(score->tempos.size(), 2u) << "the tempo at tick 0 is the map's first change";
  EXPECT_EQ(score->tempos[0].beat, 0);
  EXPECT_EQ(score->tempos[0].bpm, 60);
  // Tick 960 at 480 ticks a quarter is beat 2. The tempos are 60,000,000 / 1,000,000 = 60 and
  // 60,000,000 / 500,000 = 120.
  EXPECT_EQ(score->tempos[1].beat, 2);
  EXPECT_EQ(score->tempos[1].bpm, 120);
  ASSERT_EQ(score->notes.size(), 2u);
  EXPECT_EQ(score->notes[0], (AISynthScore::Note{0, 1, 60, 100, 0, std::nullopt})) << "velocity 0 under running status";
  // Both notes come from the same track, so the fifth value, 0 for the first and 1 here, follows
  // the channel.
  EXPECT_EQ(score->notes[1], (AISynthScore::Note{1, 1, 64, 90, 1, std::nullopt}));
  ASSERT_EQ(score->pedals.size(), 2u);
  EXPECT_EQ(score->pedals[0].beat, 2);
  EXPECT_EQ(score->pedals[1].value, 0);
  // Both tracks end at tick 1440, which is beat 3, though the last note is released at beat 2.
  EXPECT_EQ(score->lengthBeats, 3);
}

TEST_F(MIDIFromCsvmidi, TakesAt256Tracks) {
  const auto most = read(manyTracks(256));
  ASSERT_TRUE(most) << most.error().text.toStdString();
  EXPECT_EQ(most->notes.size(), 256u);
  // One track too many is reported with the same text as an unsupported type or timing.
  EXPECT_EQ(outcome(read(manyTracks(257))),
            "Supports MIDI type 0/1 with quarter-note tick timing; type 2 and SMPTE timing are not supported");
}

}  // namespace
