/*
 * Checks the rules by which a recording session is named, described and found again on disk. Part
 * names are built from a source and a number, parsed back and ordered; manifests are encoded to
 * JSON text, edited as text and decoded, to see which changes the decoder still takes. The last
 * test joins the two: it fills a folder with parts, a link and a manifest, and partPaths must
 * return the real files in part order. The tests share no state.
 */
#include "app/audio/recorder/AudioRecordingStorage.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "RecorderFileFixtures.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
namespace Storage = AudioRecordingStorage;

// An empty expected value means that the name must be refused.
struct PartNameCase {
  const char* name;
  std::optional<AudioRecordingPartInfo> expected;
};

TEST(AudioRecordingStorage, PartNamesParseOnlyTheirOwnGrammar) {
  // Numbers start at 1, so 000 is refused. Three digits are the padding, not a maximum, so 1000
  // parses. The sign in +1 is refused although a general number parser may take it, and the row of
  // twenty nines is too large even for 64 bits.
  const PartNameCase cases[] = {
      {"system-audio-part-001.wav", AudioRecordingPartInfo{AudioRecorderSource::systemAudio, 1}},
      {"audio-input-2-part-012.wav", AudioRecordingPartInfo{AudioRecorderSource::secondAudioInput, 12}},
      {"audio-input-part-1000.wav", AudioRecordingPartInfo{AudioRecorderSource::audioInput, 1000}},
      {"audio-input-part-007.wav", AudioRecordingPartInfo{AudioRecorderSource::audioInput, 7}},
      {"system-audio-part-000.wav", std::nullopt},
      {"system-audio-part-.wav", std::nullopt},
      {"system-audio-part-01a.wav", std::nullopt},
      {"system-audio-part-+1.wav", std::nullopt},
      {"system-audio-part-001.WAV", std::nullopt},
      {"folder/system-audio-part-001.wav", std::nullopt},
      {"audio-input-3-part-001.wav", std::nullopt},
      {"system-audio-part-99999999999999999999.wav", std::nullopt},
      {"notes.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Storage::partFileInfo(QString::fromUtf8(c.name)), c.expected) << c.name;
  EXPECT_EQ(Storage::partFileName(AudioRecorderSource::secondAudioInput, 2), "audio-input-2-part-002.wav");
  EXPECT_EQ(Storage::partFileName(AudioRecorderSource::systemAudio, 1000), "system-audio-part-1000.wav");
}

TEST(AudioRecordingStorage, PartOrderIsNumericWithinASourceOnly) {
  // Plain string order would put 10 before 2, since it compares the digit 1 with the digit 2.
  EXPECT_TRUE(Storage::partFileNamePrecedes("audio-input-part-2.wav", "audio-input-part-10.wav"));
  EXPECT_FALSE(Storage::partFileNamePrecedes("audio-input-part-10.wav", "audio-input-part-2.wav"));
  // Different sources and foreign names fall back to string order.
  EXPECT_TRUE(Storage::partFileNamePrecedes("audio-input-part-2.wav", "system-audio-part-10.wav"));
  // The fallback is case-sensitive: a capital A sorts before a small one.
  EXPECT_TRUE(Storage::partFileNamePrecedes("Audio.wav", "audio-input-part-1.wav"));
  // Sorting needs a strict order, so a name may not precede itself. The names 01 and 1 carry the
  // same number; either may come first, but not both.
  EXPECT_FALSE(Storage::partFileNamePrecedes("audio-input-part-1.wav", "audio-input-part-1.wav"));
  EXPECT_FALSE(Storage::partFileNamePrecedes("audio-input-part-01.wav", "audio-input-part-1.wav") &&
               Storage::partFileNamePrecedes("audio-input-part-1.wav", "audio-input-part-01.wav"));
}

TEST(AudioRecordingStorage, DurationIsTheLongestSource) {
  // Turns seconds into data bytes at 2 bytes a sample: 100 s of stereo at 48000 Hz is 19200000
  // bytes.
  const auto track = [](AudioRecorderSource source, std::uint32_t rate, std::uint16_t channels, double seconds) {
    return AudioRecordingTrack{source, "x.wav", rate, channels,
                               static_cast<std::uint64_t>(seconds * rate * channels * 2)};
  };
  EXPECT_EQ(Storage::recordedDuration({}), 0);
  EXPECT_DOUBLE_EQ(Storage::recordedDuration({track(AudioRecorderSource::systemAudio, 48000, 2, 100)}), 100);
  // A rate of zero would mean a division by zero, so such a track counts as no time.
  EXPECT_EQ(Storage::recordedDuration({{AudioRecorderSource::systemAudio, "x.wav", 0, 2, 4000}}), 0);
  // Parts of one source follow each other and are added, even across formats: 40 + 20 = 60 s.
  // Sources run side by side, so the 58 s of input are compared with that sum and not added to it.
  EXPECT_DOUBLE_EQ(Storage::recordedDuration({track(AudioRecorderSource::systemAudio, 48000, 2, 40),
                                              track(AudioRecorderSource::systemAudio, 44100, 1, 20),
                                              track(AudioRecorderSource::audioInput, 48000, 1, 58)}),
                   60);
}

TEST(AudioRecordingStorage, ManifestFormRoundTripsWithSortedKeysAndNoNulls) {
  AudioRecordingManifest manifest;
  manifest.id = QUuid("{3f9a1c00-1111-4222-8333-444455556666}");
  manifest.startedAt = QDateTime(QDate(2026, 12, 16), QTime(5, 21, 5), QTimeZone::utc());
  manifest.requestedSources = {AudioRecorderSource::systemAudio, AudioRecorderSource::audioInput};
  const std::string started = Storage::encodeManifest(manifest);
  // Values that are not known yet are left out altogether, not written as null.
  EXPECT_EQ(started.find("endedAt"), std::string::npos);
  EXPECT_EQ(started.find("recordedDuration"), std::string::npos);
  EXPECT_EQ(started.find("null"), std::string::npos);
  ASSERT_TRUE(Storage::decodeManifest(started));
  EXPECT_TRUE(Storage::decodeManifest(started)->tracks.empty());
  // Times are written in UTC with whole seconds, and the spaces around the colon are part of the
  // form that the text edits below search for.
  EXPECT_NE(started.find("\"startedAt\" : \"2026-12-16T05:21:05Z\""), std::string::npos) << started;
  EXPECT_NE(started.find("3F9A1C00-1111-4222-8333-444455556666"), std::string::npos);
  EXPECT_LT(started.find("\"id\""), started.find("\"requestedSources\""));
  EXPECT_LT(started.find("\"startedAt\""), started.find("\"status\""));

  manifest.status = AudioRecordingStatus::complete;
  manifest.endedAt = manifest.startedAt.addSecs(13);
  // 13 s of mono at 48000 Hz and 2 bytes a sample give the 1248000 bytes.
  manifest.tracks = {{AudioRecorderSource::audioInput, "audio-input-part-001.wav", 48000, 1, 1248000}};
  manifest.recordedDuration = 13;
  const auto decoded = Storage::decodeManifest(Storage::encodeManifest(manifest));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, manifest);
  // Encoding again must give the same text, so nothing is lost or reordered on the way through the
  // decoder.
  EXPECT_EQ(Storage::encodeManifest(*decoded), Storage::encodeManifest(manifest));

  std::string text = Storage::encodeManifest(manifest);
  // Each edit starts from a fresh copy, so just one thing differs from a valid manifest. The
  // searched text must be present: replace throws when find returns npos.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string copy = text;
    copy.replace(copy.find(from), from.size(), to);
    return copy;
  };
  // An unknown key is ignored. An unknown status or source, a time with a fraction and a missing
  // status each make the whole manifest unreadable.
  EXPECT_TRUE(Storage::decodeManifest(replaced("\"id\"", "\"extra\" : 1,\n  \"id\"")));
  EXPECT_FALSE(Storage::decodeManifest(replaced("\"complete\"", "\"paused\"")));
  EXPECT_FALSE(Storage::decodeManifest(replaced("\"source\" : \"audio-input\"", "\"source\" : \"audio-input-3\"")));
  EXPECT_FALSE(Storage::decodeManifest(replaced("05:21:05Z", "05:21:05.250Z")));
  EXPECT_FALSE(Storage::decodeManifest(replaced("\"status\"", "\"state\"")));
}

TEST(AudioRecordingStorage, SessionFoldersOfOneSecondDifferByTheirIds) {
  // One time serves both names, so only the part taken from the id can tell them apart.
  const QDateTime now = QDateTime::currentDateTime();
  const QString first = Storage::sessionFolderName(now, QUuid::createUuid());
  const QString second = Storage::sessionFolderName(now, QUuid::createUuid());
  EXPECT_TRUE(first.startsWith("Orvanta Recording " + now.toString("yyyy-MM-dd_HH-mm-ss") + " "));
  EXPECT_EQ(first.size(), second.size());
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.right(6).contains(QRegularExpression("^[0-9A-F]{6}$")));
}

TEST(AudioRecordingStorage, PartPathsJoinManifestAndDiskInPartOrder) {
  QTemporaryDir root;
  const fs::path folder = root.path().toStdString();
  // Written out of order, so that sorted output can't come from the order of creation.
  for (int part : {1, 3, 10, 2}) writeCutOffPart(folder / Storage::partFileName(AudioRecorderSource::systemAudio, part).toStdString(), 0, 4);
  writeCutOffPart(folder / "audio-input-2-part-001.wav", 0, 4);
  // The link carries a valid part name and leads to a real part, yet it must not appear in the
  // result.
  fs::create_symlink(folder / "system-audio-part-001.wav", folder / "system-audio-part-004.wav");
  AudioRecordingManifest manifest;
  // Part 005 is listed but not on disk, part 002 is in both places and must come back once, and
  // the third name leads out of the folder.
  manifest.tracks = {{AudioRecorderSource::systemAudio, "system-audio-part-005.wav", 48000, 2, 4},
                     {AudioRecorderSource::systemAudio, "system-audio-part-002.wav", 48000, 2, 4},
                     {AudioRecorderSource::systemAudio, "../escape-part-001.wav", 48000, 2, 4}};
  ASSERT_TRUE(Storage::writeManifest(folder, manifest));

  std::vector<std::string> names;
  for (const auto& path : Storage::partPaths(folder, AudioRecorderSource::systemAudio)) {
    EXPECT_EQ(path.parent_path(), folder);
    names.push_back(path.filename().string());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"system-audio-part-001.wav", "system-audio-part-002.wav",
                                             "system-audio-part-003.wav", "system-audio-part-010.wav"}));
  // The second input's part must not be counted as one of the first input, although both names
  // begin with audio-input.
  EXPECT_TRUE(Storage::partPaths(folder, AudioRecorderSource::audioInput).empty());
  EXPECT_EQ(Storage::partPaths(folder, AudioRecorderSource::secondAudioInput).size(), 1U);
  // A session folder reached through a link yields nothing, even though its parts are real.
  fs::create_directory_symlink(folder, folder.parent_path() / (folder.filename().string() + "-link"));
  EXPECT_TRUE(Storage::partPaths(folder.parent_path() / (folder.filename().string() + "-link"),
                                 AudioRecorderSource::systemAudio)
                  .empty());
  // The link lies beside the temporary folder, so the folder's own clean-up would leave it behind.
  fs::remove(folder.parent_path() / (folder.filename().string() + "-link"));
  EXPECT_TRUE(Storage::partPaths(folder / "system-audio-part-001.wav", AudioRecorderSource::systemAudio).empty());
}

}  // namespace
