/*
 * Builds recording folders in a temporary directory, scans them with `loadRecordings`, and checks
 * both the summaries returned and what the scan changed on disk. A test writes a manifest with a
 * chosen status, then WAV parts whose header may claim fewer bytes than follow it, as a cut-off
 * write leaves them. The scan has to settle status, length and headers from the bytes present.
 * File stamps taken around a scan show whether it rewrote a manifest. The last test gets its
 * cut-off session from a forked child that records through the session writer until it is killed.
 */
#include "app/audio/recorder/AudioRecordingSessionWriter.h"
#include "app/audio/recorder/AudioRecordingStorage.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RecorderFileFixtures.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
namespace Storage = AudioRecordingStorage;

// Bytes in one second of 16-bit stereo at 48 kHz: 48000 frames of 4 bytes, 192000. A mono second
// is half that, the 96000 used below.
constexpr std::uint64_t kStereoSecond = 48000 * 4;

// Each test gets a new fixture and so an empty `dir_`; the recordings root does not exist until
// `session` or the test itself creates it.
class RecordingScanTest : public ::testing::Test {
 protected:
  // One level below `dir_`, so a test can also put folders beside the root, where the scan should
  // not reach.
  fs::path root() const { return fs::path(dir_.path().toStdString()) / "Recordings"; }

  // A session folder whose manifest says `status`, with no tracks listed.
  fs::path session(const char* name, AudioRecordingStatus status, int startSecond = 0,
                   std::optional<QDateTime> endedAt = std::nullopt) {
    const fs::path folder = root() / name;
    fs::create_directories(folder);
    AudioRecordingManifest manifest;
    manifest.id = QUuid::createUuid();
    // `startSecond` sets sessions apart in time, which fixes their place in the newest-first list.
    manifest.startedAt = started.addSecs(startSecond);
    manifest.endedAt = endedAt;
    manifest.status = status;
    manifest.requestedSources = {AudioRecorderSource::systemAudio, AudioRecorderSource::audioInput};
    EXPECT_TRUE(Storage::writeManifest(folder, manifest));
    return folder;
  }

  const QDateTime started = QDateTime(QDate(2026, 12, 16), QTime(5, 21, 5), QTimeZone::utc());
  QTemporaryDir dir_;
};

TEST_F(RecordingScanTest, CutOffSessionIsRepairedAndRebuiltFromItsFrames) {
  const fs::path folder = session("cut", AudioRecordingStatus::recording);
  // The first number is the data size the header claims, the second the bytes really written: here
  // 9 s claimed and 10 s present.
  writeCutOffPart(folder / "system-audio-part-001.wav", 9 * kStereoSecond, 10 * kStereoSecond);
  writeCutOffPart(folder / "system-audio-part-002.wav", 0, 3 * kStereoSecond);
  // Twelve mono seconds and one byte more, half a 16-bit sample, which the repaired header must
  // not count.
  writeCutOffPart(folder / "audio-input-part-001.wav", 0, 12 * 96000 + 1, 48000, 1);
  writeCutOffPart(folder / "audio-input-2-part-001.wav", 0, 0);  // header only

  const auto summaries = Storage::loadRecordings(root()).value();
  ASSERT_EQ(summaries.size(), 1U);
  const auto& summary = summaries[0];
  EXPECT_EQ(summary.status, AudioRecordingStatus::recovered);
  EXPECT_EQ(summary.trackCount, 3);
  EXPECT_EQ(summary.sources, (std::vector{AudioRecorderSource::systemAudio, AudioRecorderSource::audioInput}));
  // Parts of one source add up and the longest source counts: system audio has 10 + 3 = 13 s,
  // Input 1 has 12. With no end in the manifest, the end becomes the start plus these 13 s.
  EXPECT_DOUBLE_EQ(*summary.recordedDuration, 13);
  EXPECT_EQ(summary.endedAt, started.addSecs(13));
  const auto manifest = Storage::decodeManifest(fileBytes(folder / "recording.json"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->status, AudioRecordingStatus::recovered);
  std::vector<QString> names;
  for (const auto& track : manifest->tracks) names.push_back(track.fileName);
  // Tracks come in file name order, and the part with a header but no samples is not listed,
  // though its file stays.
  EXPECT_EQ(names, (std::vector<QString>{"audio-input-part-001.wav", "system-audio-part-001.wav",
                                         "system-audio-part-002.wav"}));
  EXPECT_EQ(headerField32(folder / "system-audio-part-001.wav", 40), 10 * kStereoSecond);
  EXPECT_EQ(headerField32(folder / "audio-input-part-001.wav", 40), 12 * 96000U);
  EXPECT_EQ(fs::file_size(folder / "audio-input-part-001.wav"), 44 + 12 * 96000U + 1) << "stray bytes stay";
  EXPECT_TRUE(fs::exists(folder / "audio-input-2-part-001.wav"));

  // Taken after the first scan, which had to rewrite the manifest; from here on nothing is left to
  // repair.
  const auto stamp = statStamp(folder / "recording.json");
  EXPECT_EQ(Storage::loadRecordings(root()), summaries);
  EXPECT_EQ(statStamp(folder / "recording.json"), stamp) << "a second scan writes nothing";
}

TEST_F(RecordingScanTest, EachFoundStatusEndsAsItShould) {
  // Complete and healthy: read only. Complete with one stale header:
  // recovered, keeps its end. Interrupted: rebuilt from disk, stays so.
  const QDateTime end = started.addSecs(60);
  // Start seconds 1 to 4 make the summaries come back in reverse order of creation: empty,
  // interrupted, stale, healthy.
  const fs::path healthy = session("healthy", AudioRecordingStatus::complete, 1, end);
  writeCutOffPart(healthy / "system-audio-part-001.wav", kStereoSecond, kStereoSecond);
  const fs::path stale = session("stale", AudioRecordingStatus::complete, 2, end);
  writeCutOffPart(stale / "system-audio-part-001.wav", kStereoSecond, 2 * kStereoSecond);
  const fs::path interrupted = session("interrupted", AudioRecordingStatus::interrupted, 3, end);
  writeCutOffPart(interrupted / "audio-input-part-001.wav", kStereoSecond, 2 * kStereoSecond);
  const fs::path empty = session("empty", AudioRecordingStatus::recording, 4);
  // Taken before any scan, since even the first one must leave a healthy manifest untouched.
  const auto healthyStamp = statStamp(healthy / "recording.json");

  const auto summaries = Storage::loadRecordings(root()).value();
  ASSERT_EQ(summaries.size(), 4U);
  // Newest first.
  EXPECT_EQ(summaries[0].folderURL.toLocalFile().toStdString(), empty.string());
  EXPECT_EQ(summaries[0].status, AudioRecordingStatus::recovered);
  EXPECT_EQ(summaries[0].recordedDuration, 0.0);
  EXPECT_EQ(summaries[0].endedAt, summaries[0].startedAt);
  EXPECT_EQ(summaries[1].status, AudioRecordingStatus::interrupted);
  // The header claims 1 s, but the 2 s on disk count.
  EXPECT_DOUBLE_EQ(*summaries[1].recordedDuration, 2);
  EXPECT_EQ(summaries[2].status, AudioRecordingStatus::recovered);
  // The end already in the manifest wins over start plus recorded length, which would be 2 s after
  // the start instead of 60.
  EXPECT_EQ(summaries[2].endedAt, end);
  EXPECT_EQ(headerField32(stale / "system-audio-part-001.wav", 40), 2 * kStereoSecond);
  EXPECT_EQ(summaries[3].status, AudioRecordingStatus::complete);
  // The manifest lists no tracks and is not rewritten, so this 1 comes from the part found in the
  // folder.
  EXPECT_EQ(summaries[3].trackCount, 1);
  EXPECT_FALSE(summaries[3].recordedDuration) << "a healthy manifest is read as it stands";
  EXPECT_EQ(statStamp(healthy / "recording.json"), healthyStamp);

  const auto interruptedStamp = statStamp(interrupted / "recording.json");
  EXPECT_EQ(Storage::loadRecordings(root()), summaries);
  EXPECT_EQ(statStamp(interrupted / "recording.json"), interruptedStamp);
}

TEST_F(RecordingScanTest, ForeignEntriesAreSkippedAndLeftAlone) {
  fs::create_directories(root() / "no manifest");
  // Here `recording.json` is itself a directory, so the name exists but cannot be read as a
  // manifest.
  fs::create_directories(root() / "manifest folder" / "recording.json");
  writeBytes(root() / "loose.json", "{}");
  fs::create_directories(root() / "bad manifest");
  writeBytes(root() / "bad manifest" / "recording.json", "{\"id\": 1}");
  const fs::path real = session("real", AudioRecordingStatus::recording);
  writeCutOffPart(real / "system-audio-part-001.wav", 0, kStereoSecond);
  // None of the next three names is a part's: one has no source and number, one starts with a dot,
  // one names a third input.
  writeCutOffPart(real / "Audio.wav", 0, kStereoSecond);
  writeCutOffPart(real / ".system-audio-part-002.wav", 0, kStereoSecond);
  writeCutOffPart(real / "audio-input-3-part-001.wav", 0, kStereoSecond);
  writeBytes(real / "notes.txt", "notes");
  // The link has a proper part name; following it would make the track count 2.
  fs::create_symlink(real / "system-audio-part-001.wav", real / "system-audio-part-003.wav");
  fs::create_directories(root() / "linked manifest");
  fs::create_symlink(real / "recording.json", root() / "linked manifest" / "recording.json");
  const fs::path outside = fs::path(dir_.path().toStdString()) / "outside";
  fs::create_directories(outside);
  AudioRecordingManifest manifest;
  manifest.startedAt = started;
  ASSERT_TRUE(Storage::writeManifest(outside, manifest));
  const std::string outsideBytes = fileBytes(outside / "recording.json");
  // The target holds a manifest the writer itself made, so only the link keeps it out of the list.
  fs::create_directory_symlink(outside, root() / "link to outside");

  const auto summaries = Storage::loadRecordings(root()).value();
  ASSERT_EQ(summaries.size(), 1U);
  EXPECT_EQ(summaries[0].trackCount, 1);
  EXPECT_EQ(fileBytes(root() / "bad manifest" / "recording.json"), "{\"id\": 1}");
  EXPECT_EQ(fileBytes(outside / "recording.json"), outsideBytes);
  // Still 0 although a second of samples follows: the scan repairs headers only in files it takes
  // for parts.
  EXPECT_EQ(headerField32(real / "Audio.wav", 40), 0U);
  EXPECT_EQ(headerField32(real / ".system-audio-part-002.wav", 40), 0U);
  EXPECT_TRUE(fs::is_symlink(root() / "linked manifest" / "recording.json"));
}

// A child records two sources until it is killed without warning, mid
// write; the next scan brings the session back within a second of what it
// had written.
TEST_F(RecordingScanTest, WriterKilledMidRecordingIsRecovered) {
  fs::create_directories(root());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  constexpr int kBlocksBeforeKill = 36;  // 0.1 s each: past three checkpoints
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // A fork carries over only the calling thread, so queue and writer are made in the child,
    // where any thread they start will exist.
    auto queue = std::make_shared<RecorderWriterQueue>();
    auto writer = AudioRecordingSessionWriter::create(
        root(), {AudioRecorderSource::systemAudio, AudioRecorderSource::audioInput}, Storage::maximumPartDataBytes,
        queue);
    // `_exit` skips destructors and exit handlers, so the child cannot remove the temporary
    // directory it shares with the parent.
    if (!writer) ::_exit(2);
    const auto chunk = toneChunk(4800);
    for (int block = 1;; ++block) {
      (*writer)->append(chunk, AudioRecorderSource::systemAudio);
      (*writer)->append(chunk, AudioRecorderSource::audioInput);
      // The byte goes out once, after 36 blocks or 3.6 s are written; the loop then carries on, so
      // the kill lands while recording.
      if (block == kBlocksBeforeKill) {
        queue->sync([] {});  // on disk, header still at the last checkpoint
        const char byte = 1;
        (void)!::write(ready[1], &byte, 1);
      }
      ::usleep(2000);
    }
  }
  ::close(ready[1]);
  char byte = 0;
  pollfd wait{ready[0], POLLIN, 0};
  // If the child exits early, the pipe closes and `read` returns 0, so only a received byte
  // counts. The wait ends after 20 s.
  const bool signalled = ::poll(&wait, 1, 20000) == 1 && ::read(ready[0], &byte, 1) == 1;
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  // Checked only after the child is killed and reaped, so a failure here leaves no process behind.
  ASSERT_TRUE(signalled);
  ASSERT_TRUE(WIFSIGNALED(status));

  const auto summaries = Storage::loadRecordings(root()).value();
  ASSERT_EQ(summaries.size(), 1U);
  EXPECT_EQ(summaries[0].status, AudioRecordingStatus::recovered);
  EXPECT_EQ(summaries[0].trackCount, 2);
  ASSERT_TRUE(summaries[0].recordedDuration);
  // At least the 3.6 s confirmed by the byte, less a rounding allowance; below 4.6 s, which leaves
  // room for blocks appended before the kill arrived.
  EXPECT_GE(*summaries[0].recordedDuration, kBlocksBeforeKill * 0.1 - 1e-9);
  EXPECT_LT(*summaries[0].recordedDuration, kBlocksBeforeKill * 0.1 + 1.0);
  const fs::path folder = summaries[0].folderURL.toLocalFile().toStdString();
  for (const char* part : {"system-audio-part-001.wav", "audio-input-part-001.wav"}) {
    const auto size = fs::file_size(folder / part);
    // Whole 4-byte frames only: 14 bytes after the header would count as 12, dropping a frame torn
    // by the kill.
    EXPECT_EQ(headerField32(folder / part, 40), (size - 44) / 4 * 4) << part;
  }
  // An outside reading of the repaired header, made only when `toolOutput` returns a result.
  if (const auto probe = toolOutput("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                "default=nw=1:nk=1",
                                                QString::fromStdString((folder / "system-audio-part-001.wav").string())})) {
    EXPECT_NEAR(probe->trimmed().toDouble(), *summaries[0].recordedDuration, 0.2) << probe->toStdString();
  }
}

}  // namespace
