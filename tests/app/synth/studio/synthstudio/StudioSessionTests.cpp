/*
 * Writes whole sessions as package folders, reads them back and restores them into a studio. One
 * sample snapshot serves nearly every test: it is saved, then the snapshot or the files on disk
 * are altered and the result is read again. Writing reads its own output back before it replaces
 * an earlier package, so a failed save must leave the old session in place and no staging folder
 * behind. The parameterised suite at the end damages a good package in one way per case.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "app/synth/studio/SynthStudioSession.h"

namespace {

using namespace Orvanta;
namespace fs = std::filesystem;

fs::path packagePathIn(const QTemporaryDir& folder, const char* name) { return fs::path(folder.path().toStdString()) / name; }

std::string packageTextOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole file, so a shorter text leaves nothing of the old one behind.
void writePackageText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// 180 bpm, 1 bar: loops of 64,000 frames. Track 0 holds notes and
// controllers, track 2 a loop, track 3 a drum kit with a solo.
SynthStudioSnapshot sampleSnapshot() {
  SynthStudioSnapshot snapshot;
  SynthStudioDocument& document = snapshot.document;
  document.bpm = 180;
  document.bars = 1;
  document.songMode = false;
  document.selectedTrack = 2;
  for (int index = 0; index < 4; ++index) {
    SynthTrackInfoDocument row;
    row.sound = synthStudioTrackSound();
    row.instrumentID = QStringLiteral("aetherGlass");
    row.noteCount = 0;
    row.lengthBeats = 4;
    document.tracks.push_back(row);
  }
  std::vector<SynthTrackNote> notes;
  for (std::uint32_t index = 0; index < 10; ++index)
    notes.push_back({index * 0.25, 0.2, index + 1, 1000 + index, std::uint8_t(60 + index), 100, 0, 0});
  // The document and the side data must agree: the noteCount of 10 set below describes the ten
  // notes stored here, and hasAudio goes with the audio buffer in the same way.
  snapshot.notes[0] = std::make_shared<SynthNoteStorage>(notes);
  document.tracks[0].noteCount = 10;
  document.tracks[0].instrumentID = QStringLiteral("marimba");
  document.tracks[0].sound->instrument = SynthInstrument::marimba;
  snapshot.controllers[0] = {{0.5, 0, 64, 127}, {1.5, 0, 64, 0}, {2.0, 1, 128, -300}};
  // One bar of 4 beats at 180 bpm lasts 4 * 60 / 180 = 4/3 s, which at 48,000 frames a second
  // gives 64,000. A change of tempo or bars needs another length.
  snapshot.audio[2] = std::make_shared<SynthLoopAudio>(64'000);
  auto samples = snapshot.audio[2]->samples();
  // A ramp from -0.5 to 0.495 that repeats every 200 samples, so shifted, swapped or missing
  // samples would show in a comparison.
  for (std::size_t index = 0; index < samples.size(); ++index)
    samples[index] = static_cast<float>((static_cast<int>(index % 200) - 100) / 200.0);
  document.tracks[2].hasAudio = true;
  document.tracks[3].instrumentID = QStringLiteral("drumKit");
  document.tracks[3].solo = true;
  document.tracks[3].gain = 0.5;
  return snapshot;
}

TEST(SynthStudioPackage, ASessionReadsBackWholeAndAnEarlierPackageIsReplaced) {
  QTemporaryDir folder;
  const fs::path package = packagePathIn(folder, "Song.kestloop");
  SynthStudioSnapshot first = sampleSnapshot();
  first.document.bpm = 120;
  // At 120 bpm a bar is 96,000 frames, so the 64,000-frame loop no longer fits. It is removed
  // together with its hasAudio flag to keep this first package valid.
  first.audio[2].reset();
  first.document.tracks[2].hasAudio = false;
  ASSERT_TRUE(writeSynthStudioPackage(first, package));

  const SynthStudioSnapshot snapshot = sampleSnapshot();
  // The second save goes to the same path. The loop and tempo checked below come from it and not
  // from the first package.
  ASSERT_TRUE(writeSynthStudioPackage(snapshot, package));
  auto read = readSynthStudioPackage(package);
  ASSERT_TRUE(read) << read.error().toStdString();
  EXPECT_EQ(read->document, snapshot.document);
  ASSERT_TRUE(read->notes[0]);
  EXPECT_EQ(read->notes[0]->notes(), snapshot.notes[0]->notes());
  EXPECT_EQ(read->controllers[0], snapshot.controllers[0]);
  ASSERT_TRUE(read->audio[2]);
  // The samples are compared without tolerance, so the loop file must keep them exactly.
  EXPECT_TRUE(std::ranges::equal(read->audio[2]->samples(), snapshot.audio[2]->samples()));
  // Parts that a track does not have come back as null pointers, not as empty objects.
  EXPECT_FALSE(read->audio[0] || read->notes[1]);
  // Nothing of the staging folder is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path().toStdString())) ++entries;
  // Only the package itself may remain in the folder, even though it was saved twice.
  EXPECT_EQ(entries, 1);

  SynthTrackStudio studio;
  restoreSynthStudio(studio, *read);
  EXPECT_EQ(studio.bpm, 180);
  EXPECT_FALSE(studio.songMode);
  EXPECT_EQ(studio.selected, 2);
  EXPECT_EQ(studio.tracks[0].notes->count(), 10u);
  EXPECT_EQ(studio.tracks[0].sound.instrument, SynthInstrument::marimba);
  EXPECT_EQ(studio.tracks[3].instrumentID, QStringLiteral("drumKit"));
  EXPECT_DOUBLE_EQ(studio.tracks[3].gain, 0.5);
  // Restoring reserves room for all three controllers of the track, so filling the playback list
  // with them later needs no allocation.
  EXPECT_GE(studio.tracks[0].controllerPlayback.capacity(), 3u);
}

// Each call makes a new id, so two pedals from here never stand for the same effect. Copying a
// pedal keeps its id, which the tests use on purpose.
SynthPedalSettings studioPedal(SynthPedalKind kind, double amount) {
  SynthPedalSettings pedal;
  pedal.id = QUuid::createUuid();
  pedal.kind = kind;
  pedal.amount = amount;
  return pedal;
}

// A point for an effect its track no longer holds (or holds as another
// kind) is dropped and the session opens; the other points keep their order.
TEST(SynthStudioPackage, AutomationOfAMissingEffectIsDroppedAndTheSessionOpens) {
  QTemporaryDir folder;
  const fs::path package = packagePathIn(folder, "Song.kestloop");
  SynthStudioSnapshot snapshot = sampleSnapshot();
  const SynthPedalSettings kept = studioPedal(SynthPedalKind::tremolo, 0.3);
  const SynthPedalSettings removed = studioPedal(SynthPedalKind::reverb, 0.6);
  // Same id as the kept pedal but another kind, which is not enough for a match.
  SynthPedalSettings otherKind = kept;
  otherKind.kind = SynthPedalKind::chorus;
  snapshot.document.tracks[0].pedals = {kept};
  SynthPedalSettings later = kept;
  // The amount differs from the track's own pedal and the point is still kept: only id and kind
  // are compared, since automation exists to change the other settings.
  later.amount = 0.9;
  // Of these four points the second has an unknown id and the third the wrong kind. The first and
  // last remain, in that order.
  snapshot.automation[0] = {{0, kept}, {0, removed}, {1, otherKind}, {2, later}};
  ASSERT_TRUE(writeSynthStudioPackage(snapshot, package));
  const auto read = readSynthStudioPackage(package);
  ASSERT_TRUE(read) << read.error().toStdString();
  EXPECT_EQ(read->automation[0], (std::vector<SynthEffectAutomation>{{0, kept}, {2, later}}));
  ASSERT_TRUE(read->notes[0]);
  EXPECT_EQ(read->notes[0]->count(), 10u);
  ASSERT_TRUE(read->audio[2]);
  EXPECT_EQ(read->document.tracks[3].instrumentID, QStringLiteral("drumKit"));
}

// A package that would not read back replaces nothing: the earlier one stays.
TEST(SynthStudioPackage, APackageThatDoesNotReadBackLeavesTheEarlierOne) {
  QTemporaryDir folder;
  const fs::path package = packagePathIn(folder, "Song.kestloop");
  ASSERT_TRUE(writeSynthStudioPackage(sampleSnapshot(), package));
  SynthStudioSnapshot damaged = sampleSnapshot();
  SynthPedalSettings loud = studioPedal(SynthPedalKind::tremolo, 0.3);
  // The track receives the pedal while it is still valid. Only the copy in the automation point
  // gets a mix of 2, and because its id and kind match the track's pedal it is not dropped but
  // fails the read.
  damaged.document.tracks[0].pedals = {loud};
  loud.mix = 2;
  damaged.automation[0] = {{0, loud}};
  damaged.document.bpm = 120;
  // Without its loop the snapshot is consistent at 120 bpm, which leaves the mix as the one reason
  // for the failure.
  damaged.audio[2].reset();
  damaged.document.tracks[2].hasAudio = false;
  const auto written = writeSynthStudioPackage(damaged, package);
  ASSERT_FALSE(written);
  // The message begins with this sentence, which tells a failed read-back apart from an error
  // while writing.
  EXPECT_TRUE(written.error().startsWith(QStringLiteral("The written session does not read back"))) << written.error().toStdString();
  const auto read = readSynthStudioPackage(package);
  ASSERT_TRUE(read) << read.error().toStdString();
  // The tempo tells the two sessions apart: 180 is the earlier one and 120 would be the damaged
  // one.
  EXPECT_EQ(read->document.bpm, 180);
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path().toStdString())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(SynthStudioPackage, AFolderThatIsNoSessionIsNeverReplaced) {
  QTemporaryDir folder;
  const fs::path other = packagePathIn(folder, "Photos");
  fs::create_directory(other);
  writePackageText(other / "keep.txt", "mine");
  // The folder exists but holds no session, so the save is refused before anything in it is
  // touched.
  EXPECT_FALSE(writeSynthStudioPackage(sampleSnapshot(), other));
  EXPECT_EQ(packageTextOf(other / "keep.txt"), "mine");
}

// The package's own save makes no missing folder above it: it fails with
// the file system's error and leaves nothing.
TEST(SynthStudioPackage, AMissingParentFolderFailsWithTheFileSystemsError) {
  QTemporaryDir folder;
  const fs::path missing = packagePathIn(folder, "Missing");
  // Two levels are missing. The last check looks at the upper one, so a partly created path would
  // be noticed too.
  const auto written = writeSynthStudioPackage(sampleSnapshot(), missing / "Deeper" / "Song.kestloop");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message()));
  EXPECT_FALSE(fs::exists(missing));
}

// One way to damage a saved package and whether it should still read. The name becomes part of the
// test's name, where only letters, digits and underscores are allowed.
struct Tamper {
  const char* name;
  std::function<void(const fs::path&)> change;
  bool reads;
};

// Changes the first match only, and from must be spelled as the file has it, without spaces around
// the colon. The ASSERT makes a pattern that is not found fail the test; without it the case would
// run on an undamaged package. It also requires a void return type.
void replaceInSession(const fs::path& package, const std::string& from, const std::string& to) {
  std::string text = packageTextOf(package / "session.json");
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << text;
  text.replace(at, from.size(), to);
  writePackageText(package / "session.json", text);
}

// The first note's beat follows the 12-byte header. The size of the file and all other notes stay
// as they were.
void writeFirstBeat(const fs::path& notes, double beat) {
  std::string bytes = packageTextOf(notes);
  std::memcpy(bytes.data() + 12, &beat, sizeof beat);
  writePackageText(notes, bytes);
}

// The file moved out of the package, a link to its untouched copy in its
// place: the reader never follows it.
void linkOutside(const fs::path& package, const char* name) {
  // The copy lies beside the package under its own name and remains intact, so its content gives
  // the reader no reason to refuse it.
  const fs::path outside = package.parent_path() / (std::string("outside-") + name);
  fs::rename(package / name, outside);
  fs::create_symlink(outside, package / name);
}

class SynthStudioPackageTamper : public ::testing::TestWithParam<Tamper> {};

// Every case saves its own package in a new temporary folder, so the cases are independent of each
// other and of their order.
TEST_P(SynthStudioPackageTamper, EachCheckOfTheReader) {
  QTemporaryDir folder;
  const fs::path package = packagePathIn(folder, "Song.kestloop");
  ASSERT_TRUE(writeSynthStudioPackage(sampleSnapshot(), package));
  GetParam().change(package);
  const auto read = readSynthStudioPackage(package);
  // The reader's error is printed when a case that should read does not, since the parameter alone
  // would not tell which check refused it.
  EXPECT_EQ(read.has_value(), GetParam().reads) << (read ? std::string() : read.error().toStdString());
}

// File names count differently: notes and controllers are numbered from 0, so track 0 has
// notes-0.midi-data, but loops are numbered from 1, so the audio at index 2 is track-3.wav.
// Setting 120 bpm in the session makes the bar 96,000 frames long while the loop still has 64,000.
// A first beat of 9 is later than the second note's 0.25, which breaks the rising order.
INSTANTIATE_TEST_SUITE_P(
    Cases, SynthStudioPackageTamper,
    ::testing::Values(
        Tamper{"untouched", [](const fs::path&) {}, true},
        Tamper{"olderMagic",
               [](const fs::path& p) {
                 // The replacement has the same four-byte length, so the count and the notes
                 // behind it keep their offsets.
                 std::string bytes = packageTextOf(p / "notes-0.midi-data");
                 bytes.replace(0, 4, "KSN2");
                 writePackageText(p / "notes-0.midi-data", bytes);
               },
               true},
        Tamper{"tempoOutOfRange", [](const fs::path& p) { replaceInSession(p, "\"bpm\":180", "\"bpm\":200"); }, false},
        Tamper{"barsNotAllowed", [](const fs::path& p) { replaceInSession(p, "\"bars\":1", "\"bars\":3"); }, false},
        Tamper{"noteCountDiffers",
               [](const fs::path& p) { replaceInSession(p, "\"noteCount\":10", "\"noteCount\":11"); }, false},
        Tamper{"notesTruncated",
               [](const fs::path& p) {
                 // Five bytes are less than one 28-byte note, so the file ends in the middle of
                 // the last one.
                 const std::string bytes = packageTextOf(p / "notes-0.midi-data");
                 writePackageText(p / "notes-0.midi-data", bytes.substr(0, bytes.size() - 5));
               },
               false},
        Tamper{"fallingBeat", [](const fs::path& p) { writeFirstBeat(p / "notes-0.midi-data", 9.0); }, false},
        Tamper{"loopMissing", [](const fs::path& p) { fs::remove(p / "track-3.wav"); }, false},
        Tamper{"loopOfAnotherTempo", [](const fs::path& p) { replaceInSession(p, "\"bpm\":180", "\"bpm\":120"); },
               false},
        Tamper{"badController",
               [](const fs::path& p) {
                 // The text is valid JSON with all its keys; only the value 300, above the 127
                 // allowed for this controller, is wrong.
                 writePackageText(p / "controllers-0.json", R"([{"beat":1,"channel":0,"controller":7,"value":300}])");
               },
               false},
        Tamper{"unknownInstrument",
               [](const fs::path& p) {
                 replaceInSession(p, "\"instrumentID\":\"drumKit\"", "\"instrumentID\":\"kazoo\"");
               },
               false},
        Tamper{"sessionTooLarge", [](const fs::path& p) { writePackageText(p / "session.json", std::string(70'000, ' ')); },
               false},
        Tamper{"sessionLinked", [](const fs::path& p) { linkOutside(p, "session.json"); }, false},
        Tamper{"notesLinked", [](const fs::path& p) { linkOutside(p, "notes-0.midi-data"); }, false},
        Tamper{"controllersLinked", [](const fs::path& p) { linkOutside(p, "controllers-0.json"); }, false},
        Tamper{"loopLinked", [](const fs::path& p) { linkOutside(p, "track-3.wav"); }, false},
        Tamper{"notesAFIFO",
               [](const fs::path& p) {
                 // Opening a FIFO for reading normally waits until something opens it for writing,
                 // and nothing does here. The reader has to notice the file type without such a
                 // wait, or the test would hang instead of failing.
                 fs::remove(p / "notes-0.midi-data");
                 ASSERT_EQ(::mkfifo((p / "notes-0.midi-data").c_str(), 0600), 0);
               },
               false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
