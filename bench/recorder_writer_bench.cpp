// The recorder's session writer with three 48 kHz stereo sources and its
// once-a-second checkpoints, beside a plain write-and-fsync loop of the same
// bytes (three files, one fsync per second of audio each) in the same run.
// Prints both rates, their ratio and the writer's multiple of real time
// (goal: 20x or more), and then feeds the writer at real-time pace for two
// seconds, counting the chunks it had to drop (goal: none).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/audio/recorder/AudioRecordingSessionWriter.h"

namespace {

using namespace Orvanta;
using Clock = std::chrono::steady_clock;

constexpr int benchSeconds = 20;
constexpr std::size_t benchChunkFrames = 4800;  // 0.1 s
constexpr int benchChunksPerSecond = 10;
constexpr std::array benchSources{AudioRecorderSource::systemAudio, AudioRecorderSource::audioInput,
                                  AudioRecorderSource::secondAudioInput};

RecorderPCMChunk benchChunk() {
  RecorderPCMChunk chunk;
  chunk.sampleRate = 48000;
  chunk.channelCount = 2;
  chunk.pcm16Interleaved = QByteArray(static_cast<qsizetype>(benchChunkFrames * 4), '\x11');
  return chunk;
}

double benchSecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds to write `benchSeconds` of three sources through the session writer.
double writerSeconds(const std::filesystem::path& root) {
  auto queue = std::make_shared<RecorderWriterQueue>();
  std::atomic<int> failures{0};
  auto writer = AudioRecordingSessionWriter::create(root, {benchSources.begin(), benchSources.end()},
                                                    AudioRecordingStorage::maximumPartDataBytes, queue,
                                                    [&](QString) { ++failures; });
  if (!writer) return -1;
  const auto chunk = benchChunk();
  const auto start = Clock::now();
  for (int i = 0; i < benchSeconds * benchChunksPerSecond; ++i) {
    for (const auto source : benchSources) (*writer)->append(chunk, source);
    // Stays below the 32 pending chunks: this measures the disk, not drops.
    if (i % 9 == 8) queue->sync([] {});
  }
  (*writer)->finish(std::nullopt, AudioRecordingStatus::complete);
  const double seconds = benchSecondsSince(start);
  return failures == 0 ? seconds : -1;
}

// The same bytes with plain write() and one fsync per second of audio.
double plainSeconds(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  int files[3];
  for (int f = 0; f < 3; ++f) {
    files[f] = ::open((folder / ("plain-" + std::to_string(f) + ".raw")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  const auto chunk = benchChunk();
  const auto start = Clock::now();
  for (int i = 0; i < benchSeconds * benchChunksPerSecond; ++i) {
    for (const int fd : files) {
      if (::write(fd, chunk.pcm16Interleaved.constData(), static_cast<std::size_t>(chunk.pcm16Interleaved.size())) < 0) {
        return -1;
      }
      if (i % benchChunksPerSecond == benchChunksPerSecond - 1) ::fsync(fd);
    }
  }
  for (const int fd : files) {
    ::fsync(fd);
    ::close(fd);
  }
  return benchSecondsSince(start);
}

// Chunks dropped while three sources arrive at real-time pace for 2 s.
int dropsAtRealTime(const std::filesystem::path& root) {
  std::atomic<int> failures{0};
  auto writer = AudioRecordingSessionWriter::create(root, {benchSources.begin(), benchSources.end()},
                                                    AudioRecordingStorage::maximumPartDataBytes, nullptr,
                                                    [&](QString) { ++failures; });
  if (!writer) return -1;
  const auto chunk = benchChunk();
  const auto start = Clock::now();
  for (int i = 0; i < 2 * benchChunksPerSecond; ++i) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * i));
    for (const auto source : benchSources) (*writer)->append(chunk, source);
  }
  (*writer)->finish(std::nullopt, AudioRecordingStatus::complete);
  return failures.load();
}

void BM_RecorderSessionWriter(benchmark::State& state) {
  QTemporaryDir dir;
  const std::filesystem::path root = dir.path().toStdString();
  const double bytes = 3.0 * benchSeconds * 48000 * 4;
  double writer = 0;
  double plain = 0;
  int run = 0;
  for (auto _ : state) {
    writer = writerSeconds(root / ("writer-" + std::to_string(run)));
    plain = plainSeconds(root / ("plain-" + std::to_string(run)));
    ++run;
    if (writer <= 0 || plain <= 0) {
      state.SkipWithError("a write failed");
      return;
    }
  }
  state.counters["writerMBps"] = bytes / writer / 1e6;
  state.counters["plainMBps"] = bytes / plain / 1e6;
  state.counters["writerOverPlain"] = plain / writer;
  state.counters["realTimeMultiple"] = benchSeconds / writer;
  state.counters["dropsAt1x"] = dropsAtRealTime(root / "paced");
}
BENCHMARK(BM_RecorderSessionWriter)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
