/*
 * Runs a session writer against a temporary folder and checks what it leaves on disk and what
 * finish returns. Sound goes in through append, tagged with its source; finish closes the session,
 * and recording.json is then read back so that the track sizes can be compared with the bytes
 * handed in. finish has to come before that comparison, because the manifest written at the start
 * lists no tracks. Failure texts arrive through a callback that may run on another thread, so the
 * fixture gathers them behind a mutex.
 */
#include "app/audio/recorder/AudioRecordingSessionWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <mutex>

#include "RecorderFileFixtures.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;
namespace Storage = AudioRecordingStorage;

constexpr auto kSystem = AudioRecorderSource::systemAudio;
constexpr auto kInput = AudioRecorderSource::audioInput;

class SessionWriterTest : public ::testing::Test {
 protected:
  std::unique_ptr<AudioRecordingSessionWriter> start(std::vector<AudioRecorderSource> sources,
                                                     std::uint64_t limit = Storage::maximumPartDataBytes,
                                                     std::shared_ptr<RecorderWriterQueue> queue = nullptr) {
    // The callback holds the fixture by pointer. That works because every writer is a local of its
    // test body and is destroyed before the fixture.
    auto writer = AudioRecordingSessionWriter::create(root(), std::move(sources), limit, std::move(queue),
                                                      [this](QString message) {
                                                        const std::lock_guard lock(mutex_);
                                                        failures_.push_back(message);
                                                      });
    // A fatal ASSERT can't be used in a function that returns a value, so a failed creation is
    // recorded here and comes back as null.
    EXPECT_TRUE(writer);
    return writer ? std::move(*writer) : nullptr;
  }
  // Nothing in the fixture creates this subfolder, so the writer has to make it together with the
  // session folder inside.
  fs::path root() const { return fs::path(dir_.path().toStdString()) / "Recordings"; }
  // Returns a copy taken under the lock, so a test can compare the list while another thread may
  // still add to it.
  std::vector<QString> failures() {
    const std::lock_guard lock(mutex_);
    return failures_;
  }
  // The writer thread reports what a capture thread met: soon, not at once.
  std::vector<QString> failuresOnceReported() {
    // Stops at the first failure. On a timeout the empty list is returned, so the caller's
    // comparison fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (failures().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return failures();
  }
  // Reads the file again at each call, so the tests see what was written to disk and not the
  // writer's state in memory. If decoding fails, a default manifest lets the remaining checks run.
  static AudioRecordingManifest manifestOf(const AudioRecordingSessionWriter& writer) {
    const auto manifest = Storage::decodeManifest(fileBytes(writer.folder() / "recording.json"));
    EXPECT_TRUE(manifest);
    return manifest.value_or(AudioRecordingManifest{});
  }

  QTemporaryDir dir_;
  // Guards failures_, which the failure callback fills.
  std::mutex mutex_;
  std::vector<QString> failures_;
};

TEST_F(SessionWriterTest, FolderAndManifestExistBeforeAudioAndFinishWritesTheTracks) {
  auto writer = start({kSystem, kInput});
  ASSERT_TRUE(writer);
  EXPECT_EQ(writer->folder().parent_path(), root());
  // Owner only, as every store's folders.
  EXPECT_EQ(fs::status(root()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(writer->folder()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(QString::fromStdString(writer->folder().filename().string()),
            Storage::sessionFolderName(writer->startedAt(), writer->id()));
  const auto first = manifestOf(*writer);
  EXPECT_EQ(first.status, AudioRecordingStatus::recording);
  EXPECT_EQ(first.requestedSources, (std::vector{kSystem, kInput}));
  EXPECT_TRUE(first.tracks.empty());

  // Ten stereo chunks make 48000 frames of 4 bytes: 192000 bytes, or 1 s. Five mono chunks make
  // 24000 frames of 2 bytes: 48000 bytes, or 0.5 s. The summary's duration is therefore that of
  // the longer source, 1.0, and not the sum of 1.5.
  for (int i = 0; i < 10; ++i) writer->append(toneChunk(4800), kSystem);
  for (int i = 0; i < 5; ++i) writer->append(toneChunk(4800, 48000, 1), kInput);
  writer->append(toneChunk(4800), AudioRecorderSource::secondAudioInput);  // not requested: dropped quietly
  const QDateTime ended = QDateTime::currentDateTimeUtc();
  const auto summary = writer->finish(ended, AudioRecordingStatus::complete);
  EXPECT_TRUE(failures().empty());
  EXPECT_EQ(summary.status, AudioRecordingStatus::complete);
  EXPECT_EQ(summary.trackCount, 2);
  EXPECT_EQ(summary.sources, (std::vector{kSystem, kInput}));
  EXPECT_DOUBLE_EQ(*summary.recordedDuration, 1.0);
  EXPECT_EQ(summary.folderURL.toLocalFile().toStdString(), writer->folder().string());
  const auto last = manifestOf(*writer);
  EXPECT_EQ(last.status, AudioRecordingStatus::complete);
  ASSERT_EQ(last.tracks.size(), 2U);
  // The manifest puts the input track first although the system source was requested and fed
  // first; summary.sources keeps the system source in front.
  EXPECT_EQ(last.tracks[0], (AudioRecordingTrack{kInput, "audio-input-part-001.wav", 48000, 1, 48000}));
  EXPECT_EQ(last.tracks[1], (AudioRecordingTrack{kSystem, "system-audio-part-001.wav", 48000, 2, 192000}));
  EXPECT_FALSE(fs::exists(writer->folder() / "audio-input-2-part-001.wav"));
  // The different end time and status are ignored: the session was already closed as complete.
  EXPECT_EQ(writer->finish(std::nullopt, AudioRecordingStatus::interrupted), summary) << "a second finish repeats";
  const QString part = QString::fromStdString((writer->folder() / "system-audio-part-001.wav").string());
  // An outside reader confirms the length; without output from the tool the check is skipped.
  if (const auto probe = toolOutput("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                "default=nw=1:nk=1", part})) {
    EXPECT_NEAR(probe->trimmed().toDouble(), 1.0, 0.01) << probe->toStdString();
  }
}

TEST_F(SessionWriterTest, PartsRollOverOnAFormatChangeAndAtTheLimit) {
  // 16000 bytes a part: a 10000-byte chunk meeting 6000 bytes of room fills
  // that part and starts the next with the other 4000.
  auto writer = start({kSystem}, 16000);
  ASSERT_TRUE(writer);
  writer->append(toneChunk(2500), kSystem);  // 10000 bytes
  writer->append(toneChunk(2500), kSystem);
  // This chunk is 4000 bytes and the second part still has 12000 bytes of room, so the third part
  // comes from the new sample rate alone.
  writer->append(toneChunk(1000, 44100), kSystem);
  const auto summary = writer->finish(QDateTime::currentDateTimeUtc(), AudioRecordingStatus::complete);
  EXPECT_TRUE(failures().empty());
  const auto tracks = manifestOf(*writer).tracks;
  ASSERT_EQ(tracks.size(), 3U);
  EXPECT_EQ(tracks[0], (AudioRecordingTrack{kSystem, "system-audio-part-001.wav", 48000, 2, 16000}));
  EXPECT_EQ(tracks[1], (AudioRecordingTrack{kSystem, "system-audio-part-002.wav", 48000, 2, 4000}));
  EXPECT_EQ(tracks[2], (AudioRecordingTrack{kSystem, "system-audio-part-003.wav", 44100, 2, 4000}));
  // The limit counts sound data only; the 44 header bytes come on top.
  EXPECT_EQ(fs::file_size(writer->folder() / "system-audio-part-001.wav"), 16044U);
  EXPECT_EQ(summary.trackCount, 3);
}

// A source that hands over seconds of audio at once is no slow disk: only a
// writer that falls the whole margin behind, in audio time, ends the take.
TEST_F(SessionWriterTest, ABurstIsTakenAndOnlyAWriterFarBehindEndsTheTake) {
  auto queue = std::make_shared<RecorderWriterQueue>();
  WriterGate gate;
  auto writer = start({kSystem, kInput}, Storage::maximumPartDataBytes, queue);
  ASSERT_TRUE(writer);
  // Held before the first append, so that every block below stays in the backlog.
  gate.hold(*queue);
  // 2 s in blocks of 1,024 frames, delivered together, from each source.
  constexpr int burst = 94;
  for (int i = 0; i < burst; ++i) writer->append(toneChunk(1024), kSystem);
  for (int i = 0; i < burst; ++i) writer->append(toneChunk(1024, 48000, 1), kInput);
  EXPECT_TRUE(failures().empty()) << "a 2 s burst on a writer that has not started yet";

  // 468 blocks are 9.98 s behind; the next passes 10 s.
  constexpr int margin = 468;
  // The margin is counted for each source by itself. With the 94 input blocks added, the backlog
  // would be 562 blocks or 11.99 s, yet all 468 system blocks are accepted, as the track size at
  // the end shows.
  for (int i = burst; i < margin; ++i) writer->append(toneChunk(1024), kSystem);
  EXPECT_TRUE(failures().empty());
  // Block 469 brings the source to 480256 frames, 10.005 s, and is refused. The block and the
  // empty chunk after it come when the take has already failed, and must not add a second message.
  writer->append(toneChunk(1024), kSystem);
  writer->append(toneChunk(1024), kSystem);
  writer->append(RecorderPCMChunk{}, kSystem);
  EXPECT_TRUE(failures().empty()) << "the capture thread reports nothing itself";
  // The writer thread is held, so the owner's timer reports it.
  writer->reportCaptureFailure();
  // The report is made on the calling thread before the call returns, so the list can be read
  // without waiting.
  EXPECT_EQ(failures(), std::vector<QString>{QStringLiteral("The recording disk could not keep up with audio capture.")});
  // The waiting blocks can only be written once the queue runs again, and the sizes below count
  // them.
  gate.release();
  const auto summary = writer->finish(QDateTime::currentDateTimeUtc(), AudioRecordingStatus::complete);
  EXPECT_EQ(summary.status, AudioRecordingStatus::interrupted);
  const auto tracks = manifestOf(*writer).tracks;
  ASSERT_EQ(tracks.size(), 2U);
  // Input is mono at 2 bytes a frame, 192512 bytes in all; system audio is stereo at 4 bytes a
  // frame, 1916928 bytes.
  EXPECT_EQ(tracks[0].dataBytes, static_cast<std::uint64_t>(burst) * 1024 * 2) << "the accepted input blocks are kept";
  EXPECT_EQ(tracks[1].dataBytes, static_cast<std::uint64_t>(margin) * 1024 * 4) << "the accepted system blocks are kept";
  EXPECT_EQ(failures().size(), 1U);
}

TEST_F(SessionWriterTest, FailuresEndTheSessionWithTheirText) {
  {
    auto writer = start({kSystem});
    // Three bytes are no whole stereo frame of 4. The sound chunk that follows is well formed but
    // comes after the failure, so it leaves no track.
    writer->append(RecorderPCMChunk{QByteArray(3, '\0'), 48000, 2}, kSystem);
    writer->append(toneChunk(480), kSystem);
    EXPECT_EQ(failuresOnceReported(), std::vector<QString>{recorderInvalidPCMBufferMessage()});
    const auto summary = writer->finish(std::nullopt, AudioRecordingStatus::complete);
    EXPECT_EQ(summary.status, AudioRecordingStatus::interrupted);
    EXPECT_EQ(summary.trackCount, 0);
  }
  failures_.clear();
  {
    // A part that cannot be created: its folder is gone.
    auto writer = start({kSystem});
    // The session folder exists from the start but a part file is only created when sound arrives,
    // so the loss of the folder shows at the first append.
    fs::remove_all(writer->folder());
    writer->append(toneChunk(480), kSystem);
    writer->append(toneChunk(480), kSystem);
    // No polling is needed here: a failure met while writing is in the list by the time finish
    // returns.
    const auto summary = writer->finish(std::nullopt, AudioRecordingStatus::complete);
    ASSERT_FALSE(failures().empty());
    EXPECT_EQ(failures()[0], QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message()));
    EXPECT_EQ(summary.status, AudioRecordingStatus::interrupted);
  }
  failures_.clear();
  {
    // A limit below one frame refuses every chunk of a stereo source.
    auto writer = start({kSystem}, 3);
    // The limit of 3 passes creation and fails only here, where the chunk brings its channel
    // count: a mono frame of 2 bytes would fit, a stereo frame of 4 does not.
    writer->append(toneChunk(480), kSystem);
    const auto summary = writer->finish(std::nullopt, AudioRecordingStatus::complete);
    EXPECT_EQ(failures(), std::vector<QString>{QString::fromStdString(
                              make_error_code(RecorderFormatError::invalidPCMFormat).message())});
    EXPECT_EQ(summary.status, AudioRecordingStatus::interrupted);
  }
}

// No failure: the status is the one the stop asked for, tracks or none.
TEST_F(SessionWriterTest, ASessionWithoutAudioFinishesAsAsked) {
  auto writer = start({kSystem, kInput});
  const auto summary = writer->finish(std::nullopt, AudioRecordingStatus::complete);
  EXPECT_EQ(summary.trackCount, 0);
  EXPECT_TRUE(summary.sources.empty());
  // The duration is optional, and an absent value would not equal 0.0: a session without sound has
  // a known length of zero.
  EXPECT_EQ(summary.recordedDuration, 0.0);
  EXPECT_EQ(summary.status, AudioRecordingStatus::complete);
  EXPECT_EQ(manifestOf(*writer).status, AudioRecordingStatus::complete);
}

}  // namespace
