// System audio recorded from the private server's 44.1 kHz sink into a
// 48 kHz take while every second of audio costs the disk a 250 ms sync, as
// a slow USB stick does.
#include "app/audio/recorder/AudioRecordingSessionWriter.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "app/platform/audio/SystemAudioTap.h"
#include "app/support/DominantFrequency.h"
#include "app/support/PrivateSoundServer.h"

namespace {

using namespace Orvanta;
using namespace OrvantaTest;

class SlowDiskCaptureTest : public PrivateSoundServerTest {};

TEST_F(SlowDiskCaptureTest, ATakeKeepsUpWithASlowSyncAndKeepsItsPitch) {
  QTemporaryDir dir;
  constexpr double toneHz = 440.0;
  const QString tone = dir.filePath("tone.wav");
  {
    auto part = CrashResilientWAVFile::create(tone.toStdString(), 44'100, 1);
    ASSERT_TRUE(part);
    std::string samples(44'100 * 2 * 8, '\0');
    for (int i = 0; i < 44'100 * 8; ++i) {
      const auto value = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * toneHz * i / 44'100));
      std::memcpy(samples.data() + 2 * i, &value, 2);
    }
    ASSERT_TRUE(part->append(samples));
    ASSERT_TRUE(part->close());
  }
  ChildProcess speaker;
  play(speaker, tone);

  const std::filesystem::path root = std::filesystem::path(dir.path().toStdString()) / "Recordings";
  auto queue = std::make_shared<RecorderWriterQueue>();
  auto writer = AudioRecordingSessionWriter::create(root, {AudioRecorderSource::systemAudio},
                                                    AudioRecordingStorage::maximumPartDataBytes, queue);
  ASSERT_TRUE(writer);
  // The disk's sync, once per second of audio appended.
  std::atomic<std::uint64_t> appendedFrames{0};
  // When the server delivered the first block, the take's wall-clock start.
  std::atomic<std::int64_t> firstBlockNs{0};
  const auto now = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  SystemAudioTap tap({}, [&](const RecorderPCMChunk& chunk) {
    std::int64_t none = 0;
    firstBlockNs.compare_exchange_strong(none, now());
    const auto before = appendedFrames.fetch_add(chunk.frameCount());
    (*writer)->append(chunk, AudioRecorderSource::systemAudio);
    if ((before + chunk.frameCount()) / 48'000 != before / 48'000) {
      queue->async([] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); });
    }
  });
  const auto started = tap.start();
  ASSERT_TRUE(started) << message(started.error()).toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return appendedFrames.load() >= 4 * 48'000 || (*writer)->firstFailure(); }, 20'000));
  tap.stop();
  // The first block was whole when it came.
  const double wallSeconds = static_cast<double>(now() - firstBlockNs.load()) / 1e9 + 1024.0 / 48'000;
  const auto summary = (*writer)->finish(QDateTime::currentDateTimeUtc(), AudioRecordingStatus::complete);
  ASSERT_FALSE((*writer)->firstFailure()) << (*writer)->firstFailure()->toStdString();
  EXPECT_EQ(summary.status, AudioRecordingStatus::complete);
  ASSERT_TRUE(summary.recordedDuration);
  // Within a block (the server's last, unsent one) and the scheduling of a
  // busy machine.
  EXPECT_NEAR(*summary.recordedDuration, wallSeconds, 1024.0 / 48'000 + 0.05);

  const auto parts = AudioRecordingStorage::partPaths((*writer)->folder(), AudioRecorderSource::systemAudio);
  ASSERT_EQ(parts.size(), 1U);
  QFile file(QString::fromStdString(parts[0].string()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray wave = file.readAll();
  // From the second second on, left channel.
  std::vector<float> left(32'768);
  const auto first = static_cast<qsizetype>(CrashResilientWAVFile::headerSize) + 48'000 * 4;
  ASSERT_GT(wave.size(), first + 32'768 * 4);
  for (std::size_t i = 0; i < left.size(); ++i) {
    std::int16_t value = 0;
    std::memcpy(&value, wave.constData() + first + static_cast<qsizetype>(i) * 4, 2);
    left[i] = static_cast<float>(value) / 32768.0F;
  }
  EXPECT_NEAR(dominantFrequency(left, 48'000), toneHz, 2.0) << "the server's resampling keeps the pitch";
}

}  // namespace
